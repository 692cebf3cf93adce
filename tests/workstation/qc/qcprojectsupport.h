#pragma once

#include "ofdhelper.h"
#include "qctestsupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTemporaryDir>

// Fixtures of the quality-check project tests: catalogue workbooks written by openpyxl, image
// folders, PDFs from img2pdf (damaged, or encrypted by qpdf) and OFD packages.

// One sheet of a fixture workbook: rows from row 1, cells from column A. QVariant() leaves no
// cell; styledEmpty() a cell without value.
struct FixtureSheet
{
    QString name;
    QList<QVariantList> rows;
};

inline QVariant styledEmpty()
{
    return QVariantMap{{QStringLiteral("styled"), true}};
}

inline bool makeWorkbook(const QString &path, const QList<FixtureSheet> &sheets)
{
    QJsonArray list;
    for (const FixtureSheet &sheet : sheets) {
        QJsonArray rows;
        for (const QVariantList &row : sheet.rows)
            rows.append(QJsonArray::fromVariantList(row));
        list.append(QJsonObject{{QStringLiteral("name"), sheet.name}, {QStringLiteral("rows"), rows}});
    }
    return runTool(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(VORN_TEST_SOURCE_DIR "/fixtures/make_qc_workbook.py"), path,
                    QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact))});
}

// What openpyxl reads back from a workbook: per sheet (in workbook order) its name and its rows
// as JSON values, so numbers and texts stay apart.
inline QJsonArray readBackWorkbook(const QString &path)
{
    const QString script = QStringLiteral(
        "import json, sys\n"
        "from openpyxl import load_workbook\n"
        "book = load_workbook(sys.argv[1])\n"
        "out = []\n"
        "for ws in book.worksheets:\n"
        "    rows = [list(r) for r in ws.iter_rows(values_only=True)]\n"
        "    head = [ws.cell(row=1, column=c).font.b for c in range(1, ws.max_column + 1)]\n"
        "    fill = [ws.cell(row=1, column=c).fill.fgColor.rgb for c in range(1, ws.max_column + 1)]\n"
        "    width = ws.column_dimensions['A'].width\n"
        "    out.append({'name': ws.title, 'rows': rows, 'bold': head, 'fill': fill, 'width': width})\n"
        "print(json.dumps(out))\n");
    QByteArray out;
    if (!python(script, {path}, &out))
        return {};
    return QJsonDocument::fromJson(out).array();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Small real pictures; the format follows the suffix, whatever its case.
inline bool makeImages(const QString &folder, const QStringList &names)
{
    QDir().mkpath(folder);
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (const QString &name : names) {
        const QByteArray format = QFileInfo(name).suffix().toLower().toLatin1();
        if (!image.save(folder + QLatin1Char('/') + name, format.constData()))
            return false;
    }
    return true;
}

// n small pictures p0.<suffix>, p1.<suffix>, ... in folder; their paths, empty when one failed.
inline QStringList makePages(const QString &folder, int n, const QString &suffix)
{
    QStringList names;
    for (int i = 0; i < n; ++i)
        names << QStringLiteral("p%1.%2").arg(i).arg(suffix);
    if (!makeImages(folder, names))
        return {};
    QStringList paths;
    for (const QString &name : names)
        paths << folder + QLatin1Char('/') + name;
    return paths;
}

// An n-page PDF made by img2pdf from n pictures.
inline bool makePdf(const QString &path, int pages)
{
    QTemporaryDir scratch;
    const QStringList images = makePages(scratch.path(), pages, QStringLiteral("png"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    return !images.isEmpty() && runTool(QStringLiteral("img2pdf"), images + QStringList{QStringLiteral("-o"), path});
}

// A PDF that needs a user password, which the empty one is not.
inline bool makeEncryptedPdf(const QString &path, int pages)
{
    const QString plain = path + QStringLiteral(".plain");
    const bool made = makePdf(plain, pages)
                      && runTool(QStringLiteral("qpdf"), {QStringLiteral("--encrypt"), QStringLiteral("user"),
                                                          QStringLiteral("owner"), QStringLiteral("256"),
                                                          QStringLiteral("--"), plain, path});
    QFile::remove(plain);
    return made;
}

// The workstation's own OFD writer: one page per picture.
inline bool makeWriterOfd(const QString &path, int pages)
{
    QTemporaryDir scratch;
    const QStringList images = makePages(scratch.path(), pages, QStringLiteral("jpg"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    return !images.isEmpty() && OFDHelper::mergeImagesToOfd(images, path);
}

// A package zipped here with one document per entry of pages, each with that many pages (and a
// template page, which is no page of the document). Without documents only OFD.xml is packed,
// naming documents the package does not hold.
inline bool makeZippedOfd(const QString &path, const QList<int> &pages, bool withDocuments = true)
{
    QStringList counts;
    for (int n : pages)
        counts << QString::number(n);
    const QString script = QStringLiteral(
        "import sys, zipfile\n"
        "counts = [int(c) for c in sys.argv[2].split(',')]\n"
        "ns = 'xmlns:ofd=\"http://www.ofdspec.org/2016\"'\n"
        "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
        "    roots = ''.join('<ofd:DocBody><ofd:DocRoot>Doc_%d/Document.xml</ofd:DocRoot></ofd:DocBody>' % i\n"
        "                    for i in range(len(counts)))\n"
        "    z.writestr('OFD.xml', '<ofd:OFD %s Version=\"1.0\">%s</ofd:OFD>' % (ns, roots))\n"
        "    for i, n in enumerate(counts if sys.argv[3] == '1' else []):\n"
        "        pages = ''.join('<ofd:Page ID=\"%d\" BaseLoc=\"Pages/Page_%d/Content.xml\"/>' % (k, k)\n"
        "                        for k in range(n))\n"
        "        z.writestr('Doc_%d/Document.xml' % i, '<ofd:Document %s><ofd:CommonData>'\n"
        "                   '<ofd:TemplatePage ID=\"99\" BaseLoc=\"Tpls/Tpl_0/Content.xml\"/></ofd:CommonData>'\n"
        "                   '<ofd:Pages>%s</ofd:Pages></ofd:Document>' % (ns, pages))\n");
    QDir().mkpath(QFileInfo(path).absolutePath());
    return python(script, {path, counts.join(QLatin1Char(',')), withDocuments ? "1" : "0"});
}

// Every message logged while it lives, at every level.
class LogRecorder
{
public:
    LogRecorder() { s_current = this; s_previous = qInstallMessageHandler(&LogRecorder::handle); }
    ~LogRecorder() { qInstallMessageHandler(s_previous); s_current = nullptr; }
    QStringList all;
    QString joined() const { return all.join(QLatin1Char('\n')); }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        static QMutex mutex;
        QMutexLocker lock(&mutex);
        if (s_current)
            s_current->all << text;
    }
    static inline LogRecorder *s_current = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
};
