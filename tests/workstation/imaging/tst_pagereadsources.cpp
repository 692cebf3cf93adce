// Every page file of the operator's is read by the page reader (PageFile) alone: nothing else in the
// programs' sources decodes a page file itself. The sources of the workstation, the scan server and
// the platform layers are searched for the ways other libraries read an image file (OpenCV's
// readers, Qt's on a path, ImageMagick's, libtiff opened for reading, the OCR engine given a file)
// outside the reader. A few places read files that are no pages of the operator's; each is named
// here with why.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

QString sourceRoot()
{
    const QByteArray other = qgetenv("VORN_SOURCE_ROOT");
    return other.isEmpty() ? QStringLiteral(VORN_SOURCE_DIR) : QString::fromLocal8Bit(other);
}

// The page reader itself, which alone decodes page files.
bool inTheReader(const QString &file)
{
    static const QRegularExpression reader(QStringLiteral("^workstation/imaging/(pagefile[a-z_]*|pagereads)\\.(cpp|h)$"));
    return reader.match(file).hasMatch();
}

// Places that read a file that is no page of the operator's, and why they may.
const QHash<QString, QString> &allowed()
{
    static const QHash<QString, QString> places{
        // It hands OpenCV a TIFF header of its own making once, so that OpenCV sets its libtiff
        // handlers before the process-wide ones are put in place, never later.
        {QStringLiteral("workstation/imaging/tiffreports.cpp"), QStringLiteral("cv::imdecode")},
        // The scan server salvages its own unfinished multi-page scan after a kill, page by page
        // until the page it was writing.
        {QStringLiteral("scanserver/scanacquisition.cpp"), QStringLiteral("QImageReader")},
        // The scan server's multi-page writer takes in the pages of its own unfinished scan (kept
        // apart while it was written, or left by a kill) to go on with it.
        {QStringLiteral("workstation/imaging/pageencoder.cpp"), QStringLiteral("TIFFOpen")},
        // The TIFF merge reads back the one-page TIFFs it compressed in memory, to copy their strips.
        {QStringLiteral("workstation/imaging/tiffmerge.cpp"), QStringLiteral("TIFFClientOpen")},
        // The OCR engine library's own entry for a file, which the workstation never calls with a
        // page (it hands the engine decoded pages).
        {QStringLiteral("platform/ocr/tesseractengine.cpp"), QStringLiteral("cv::imread|cv::imdecode")},
        {QStringLiteral("platform/ocr/ocrengine.cpp"), QStringLiteral("ocr file")},
        {QStringLiteral("platform/ocr/ocrengine.h"), QStringLiteral("ocr file")},
        // The mosaic reads back the picture it composed and encoded a moment before, to write it.
        {QStringLiteral("workstation/tools/images/mosaicwidget.cpp"), QStringLiteral("Magick read")},
        // A seal's picture inside an OFD signature (no page, and never a JPEG or PNG: the signature is
        // a DER sequence), bounded as every picture from outside is.
        {QStringLiteral("workstation/ofd/ofdfile.cpp"), QStringLiteral("QImageReader")},
        // The bounds every picture from outside is judged by before Qt's readers decode it: it asks
        // the reader it is given for the picture's size.
        {QStringLiteral("platform/core/picturebounds.cpp"), QStringLiteral("QImageReader")},
        {QStringLiteral("platform/core/picturebounds.h"), QStringLiteral("QImageReader")},
        // The suite's own theme pictures, drawn or read from its theme folders.
        {QStringLiteral("platform/pictures/themepictures.cpp"), QStringLiteral("QImage")},
        // The program's own logo among its resources.
        {QStringLiteral("workstation/mainwindow/mainwindow.cpp"), QStringLiteral("QPixmap|QIcon")},
        // The splash picture among the resources, a member made of its path.
        {QStringLiteral("workstation/app/loading.cpp"), QStringLiteral("member")},
        // The waiting dialog's turning picture among the resources.
        {QStringLiteral("workstation/app/waitingdlg.cpp"), QStringLiteral("QMovie")},
        // The report library's one reader of pictures (reports take any picture format Qt reads;
        // no page of the operator's is a report picture), and icons among its resources.
        {QStringLiteral("reporttool/report/items/pictureitems.cpp"), QStringLiteral("QImageReader")},
        {QStringLiteral("reporttool/report/panels/databrowser.cpp"), QStringLiteral("QIcon")},
        {QStringLiteral("reporttool/report/panels/objectbrowser.cpp"), QStringLiteral("QIcon")},
        // The catalogue's archive cache, which holds no image.
        {QStringLiteral("workstation/catalogue/mainwindow_catalogue.cpp"), QStringLiteral("load")},
    };
    return places;
}

// The source with its comments blanked (line ends kept), which name these calls in passing; string
// literals are kept (a file's open mode is one).
QString codeOf(const QString &source)
{
    static const QRegularExpression pieces(QStringLiteral("//[^\\n]*|/\\*.*?\\*/|\"(?:\\\\.|[^\"\\\\\\n])*\""),
                                           QRegularExpression::DotMatchesEverythingOption);
    QString code = source;
    for (QRegularExpressionMatchIterator m = pieces.globalMatch(source); m.hasNext();) {
        const QRegularExpressionMatch piece = m.next();
        if (piece.captured().startsWith(QLatin1Char('"')))
            continue;
        for (int i = piece.capturedStart(); i < piece.capturedEnd(); ++i) {
            if (code.at(i) != QLatin1Char('\n'))
                code[i] = QLatin1Char(' ');
        }
    }
    return code;
}

// The ways another library reads an image file, each a name and what its call looks like.
struct Way
{
    const char *tag;
    QString way;
    QString pattern;
};

// A name for the path argument: a path, file, name or URL, a member or call of one, or a chain
// of calls that leads to one (urls.first().toLocalFile(), dir.filePath(name), ui->path->text()).
QString onAPath()
{
    return QStringLiteral(
        "\\(\\s*([\\w.:>-]|\\([^()]*\\))*?([Pp]ath|[Ff]ile|[Nn]ame|[Uu]rl)\\w*(\\([^()]*\\)|[\\w.:>-]|\\[[^\\]]*\\])*\\s*[,)+]");
}

const QList<Way> &ways()
{
    const QString onAPath = ::onAPath();
    static const QList<Way> all{
        {"OpenCV's readers", "cv::imread", "\\bcv::(imread|imreadmulti|imcount)\\s*\\("},
        {"OpenCV's decoder", "cv::imdecode", "\\bcv::imdecode\\s*\\("},
        {"Qt's readers", "QImageReader", "(?<![<\\w])QImageReader\\b(?!::supportedImageFormats)(?!>)"},
        {"QImage on a path", "QImage", "\\bQImage\\s*(\\w+\\s*)?" + onAPath},
        {"QPixmap on a path", "QPixmap", "\\bQPixmap\\s*(\\w+\\s*)?" + onAPath},
        {"loading a path", "load", "\\.load\\s*" + onAPath},
        {"loading into a picture", "load",
         "\\b\\w*([Ii]mage|[Pp]ixmap|[Pp]icture)\\w*\\s*(\\.|->)\\s*load\\s*\\((?!\\s*\\)|\\s*std::memory_order)"},
        {"QIcon on a path", "QIcon", "\\bQIcon\\s*(\\w+\\s*)?" + onAPath},
        {"QMovie on a file", "QMovie", "(\\bnew\\s+QMovie|make_unique<QMovie>|\\bQMovie\\s+\\w+)\\s*\\("},
        {"ImageMagick's readers", "Magick read",
         "\\.(read|ping)\\s*(\\(\\s*(Magick::Blob|(MagickFiles::)?magickPath)|" + onAPath + ")"},
        {"ImageMagick's core readers", "MagickCore", "\\bMagickCore::(ReadImages?|PingImages?|BlobToImage|PingBlob)\\s*\\("},
        {"Magick++ list readers", "Magick read", "\\bMagick::(readImages|pingImages)\\s*\\("},
        {"ImageMagick's image made of a file", "Magick read",
         "\\bMagick::Image\\s*(\\w+\\s*)?(\\(\\s*(Magick::Blob|(MagickFiles::)?magickPath|std::string)|" + onAPath + ")"},
        {"Qt's decoders of bytes", "fromData", "\\b(QImage|QPixmap)::fromData\\s*\\(|\\.loadFromData\\s*\\("},
        {"libtiff opened to read", "TIFFOpen", "\\bTIFF(Open|OpenExt|OpenW|FdOpen|FdOpenExt)\\s*\\([^;]*\"r"},
        {"libtiff on a client", "TIFFClientOpen", "\\bTIFFClientOpen(Ext)?\\s*\\("},
        {"libtiff opened quietly to read", "TIFFOpen", "\\bopenTiffQuietly\\s*\\([^;]*\"r"},
        {"libjpeg on a file", "jpeg_stdio_src", "\\bjpeg_stdio_src\\s*\\("},
        {"libpng reading", "png_create_read_struct", "\\bpng_create_read_struct\\s*\\("},
        {"the OCR engine on a file", "ocr file", "\\b(ocrImageText|ocrImageBoxes|ocr2txt)\\s*\\("},
    };
    return all;
}

struct Finding
{
    QString file;
    int line = 0;
    QString what;
};

// The members a header declares of a picture type (QImage, QPixmap, QIcon, QMovie).
QStringList pictureMembers(const QString &header)
{
    static const QRegularExpression member(
        QStringLiteral("\\b(QImage|QPixmap|QIcon|QMovie)\\s+(\\w+)\\s*(;|\\{)"));
    QStringList names;
    for (QRegularExpressionMatchIterator m = member.globalMatch(header); m.hasNext();)
        names << m.next().captured(2);
    return names;
}

// Where the code makes one of the members of a file: name(path) in an initialiser list.
QStringList membersMadeOfAFile(const QString &code, const QStringList &members)
{
    QStringList found;
    for (const QString &name : members) {
        const QRegularExpression made(QStringLiteral("[:,]\\s*") + QRegularExpression::escape(name) + QStringLiteral("\\s*")
                                      + onAPath());
        for (QRegularExpressionMatchIterator m = made.globalMatch(code); m.hasNext();) {
            const QRegularExpressionMatch match = m.next();
            found << QStringLiteral("%1: %2").arg(code.left(match.capturedStart()).count(QLatin1Char('\n')) + 1).arg(match.captured());
        }
    }
    return found;
}

const QStringList &searchedTops()
{
    static const QStringList tops{QStringLiteral("workstation"), QStringLiteral("scanserver"), QStringLiteral("platform"),
                                  QStringLiteral("reporttool")};
    return tops;
}

} // namespace

class TestPageReadSources : public QObject
{
    Q_OBJECT

private slots:
    void onlyThePageReaderReadsPageFiles_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("pattern");
        for (const Way &way : ways())
            QTest::newRow(way.tag) << way.way << way.pattern;
    }
    void onlyThePageReaderReadsPageFiles()
    {
        QFETCH(QString, way);
        QFETCH(QString, pattern);
        const QRegularExpression call(pattern);
        QVERIFY2(call.isValid(), qPrintable(call.errorString()));
        const QString root = sourceRoot();
        QList<Finding> found;
        int files = 0;
        for (const QString &top : searchedTops()) {
            QDirIterator it(root + QLatin1Char('/') + top, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                const QString file = path.mid(root.size() + 1);
                ++files;
                if (inTheReader(file) || allowed().value(file).split(QLatin1Char('|')).contains(way))
                    continue;
                QFile source(path);
                QVERIFY(source.open(QIODevice::ReadOnly));
                const QString code = codeOf(QString::fromUtf8(source.readAll()));
                for (QRegularExpressionMatchIterator m = call.globalMatch(code); m.hasNext();) {
                    const QRegularExpressionMatch match = m.next();
                    found.append({file, code.left(match.capturedStart()).count(QLatin1Char('\n')) + 1, match.captured()});
                }
            }
        }
        QVERIFY2(files > 100, qPrintable(root));
        QStringList lines;
        for (const Finding &f : qAsConst(found))
            lines << QStringLiteral("%1:%2: %3").arg(f.file).arg(f.line).arg(f.what);
        QVERIFY2(found.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
    }

    // Every libjpeg decompressor has its header judged by JpegBounds::guard before it decodes (a few
    // bytes of arithmetic coding claim a page of any size, scans of ten bytes a pass over it each):
    // a file that reads a JPEG header guards as many.
    void everyJpegHeaderIsGuarded()
    {
        const QRegularExpression header(QStringLiteral("\\bjpeg_read_header\\s*\\("));
        const QRegularExpression guard(QStringLiteral("\\bJpegBounds::guard\\s*\\("));
        const QString root = sourceRoot();
        QStringList found;
        int readers = 0;
        for (const QString &top : searchedTops()) {
            QDirIterator it(root + QLatin1Char('/') + top, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QFile source(path);
                QVERIFY(source.open(QIODevice::ReadOnly));
                const QString code = codeOf(QString::fromUtf8(source.readAll()));
                int guards = 0;
                for (QRegularExpressionMatchIterator m = guard.globalMatch(code); m.hasNext(); m.next())
                    ++guards;
                int read = 0;
                for (QRegularExpressionMatchIterator m = header.globalMatch(code); m.hasNext(); m.next())
                    ++read;
                readers += read;
                if (read > guards)
                    found << QStringLiteral("%1: %2 headers read, %3 guarded").arg(path.mid(root.size() + 1)).arg(read).arg(guards);
            }
        }
        QVERIFY2(readers > 0, qPrintable(root));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // A picture member made of a path in a constructor's initialiser list reads the file as surely
    // as a call does.
    void noPictureMemberIsMadeOfAFile()
    {
        const QString root = sourceRoot();
        QStringList found;
        for (const QString &top : searchedTops()) {
            QDirIterator it(root + QLatin1Char('/') + top, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                const QString file = path.mid(root.size() + 1);
                if (inTheReader(file) || allowed().value(file).split(QLatin1Char('|')).contains(QStringLiteral("member")))
                    continue;
                QFile header(path.left(path.size() - 4) + QStringLiteral(".h"));
                QFile source(path);
                if (!header.open(QIODevice::ReadOnly))
                    continue;
                QVERIFY(source.open(QIODevice::ReadOnly));
                const QStringList members = pictureMembers(codeOf(QString::fromUtf8(header.readAll())));
                for (const QString &where : membersMadeOfAFile(codeOf(QString::fromUtf8(source.readAll())), members))
                    found << file + QLatin1Char(':') + where;
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    void theMemberSearchFindsAPictureMadeOfAFile()
    {
        const QStringList members = pictureMembers(QStringLiteral("class Splash {\n    QPixmap m_picture;\n    QString m_path;\n};"));
        QCOMPARE(members, QStringList{QStringLiteral("m_picture")});
        QCOMPARE(membersMadeOfAFile(QStringLiteral("Splash::Splash(const QString &imagePath)\n    : m_picture(imagePath)\n{}"), members).size(), 1);
        QVERIFY(membersMadeOfAFile(QStringLiteral("Splash::Splash(const QSize &size)\n    : m_picture(size)\n{}"), members).isEmpty());
    }

    // The search finds what it is to find: each way of reading a page, written as the programs
    // would write it (and once did).
    void theSearchFindsEachWay_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("imread") << "cv::Mat m = cv::imread(path.toStdString(), cv::IMREAD_COLOR);";
        QTest::newRow("imcount") << "pageCount = int(cv::imcount(path, cv::IMREAD_ANYCOLOR));";
        QTest::newRow("imdecode") << "image = cv::imdecode(cv::Mat(bytes), cv::IMREAD_COLOR);";
        QTest::newRow("reader") << "const QSize size = QImageReader(path).size();";
        QTest::newRow("image") << "read.image = QImage(path);";
        QTest::newRow("pixmap") << "page = QPixmap(m_paths.at(index));";
        QTest::newRow("magick") << "image.read(magickPath(path) + \"[1]\");";
        QTest::newRow("magick blob") << "check.read(Magick::Blob(bytes.constData(), size));";
        QTest::newRow("ping") << "image.ping(path.toStdString());";
        QTest::newRow("magick image") << "Magick::Image page(magickPath(path));";
        QTest::newRow("magick image of a name") << "Magick::Image page(fileName.toStdString());";
        QTest::newRow("from data") << "const QImage page = QImage::fromData(file.readAll());";
        QTest::newRow("load from data") << "pixmap.loadFromData(bytes);";
        QTest::newRow("core") << "MagickCore::Image *pages = MagickCore::PingImages(info, exception);";
        QTest::newRow("tiff") << "TIFF *t = TIFFOpen(QFile::encodeName(path).constData(), \"rm\");";
        QTest::newRow("tiff opened quietly") << "TIFF *in = openTiffQuietly(path, \"rm\", &reported);";
        QTest::newRow("ocr") << "boxes = ocrImageBoxes(page.path);";
        QTest::newRow("pixmap of a dropped file") << "const QPixmap picture(urls.first().toLocalFile());";
        QTest::newRow("image of a file in a folder") << "const QImage page(dir.filePath(name));";
        QTest::newRow("image of a text field") << "image = QImage(ui->resourcePath->text());";
        QTest::newRow("image loaded") << "image.load(&buffer, \"PNG\");";
        QTest::newRow("pixmap loaded") << "m_pixmap->load(path);";
        QTest::newRow("icon") << "button->setIcon(QIcon(info.absoluteFilePath()));";
        QTest::newRow("movie") << "m_movie = std::make_unique<QMovie>(path);";
        QTest::newRow("reader on a device") << "QImageReader reader(&buffer, format);";
    }
    void theSearchFindsEachWay()
    {
        QFETCH(QString, code);
        bool found = false;
        for (const Way &way : ways())
            found = found || QRegularExpression(way.pattern).match(codeOf(code)).hasMatch();
        QVERIFY2(found, qPrintable(code));
    }

    // Writing a TIFF, and the same call in a comment, are no reads.
    void writesAndCommentsAreNoReads()
    {
        const QString code = QStringLiteral("TIFF *t = TIFFOpen(name, \"w\"); // cv::imread(path) once read it\n");
        for (const Way &way : ways())
            QVERIFY2(!QRegularExpression(way.pattern).match(codeOf(code)).hasMatch(), way.tag);
    }
};

QTEST_APPLESS_MAIN(TestPageReadSources)
#include "tst_pagereadsources.moc"
