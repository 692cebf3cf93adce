#pragma once

#include "package.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <private/qzipwriter_p.h>

// The committed workbooks the xlsx tests read, the parts of a workbook file, a zip of parts, and
// what openpyxl and LibreOffice read from a workbook.
inline QString fixture(const char* name)
{
    return QStringLiteral(VORN_TEST_SOURCE_DIR "/fixtures/") + QLatin1String(name);
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QMap<QString, QByteArray> partsOf(const QString& path)
{
    Xlsx::detail::PackageReader package;
    QMap<QString, QByteArray> parts;
    if (!package.open(path))
        return parts;
    for (const QString& name : package.names()) {
        QByteArray data;
        if (package.read(name, &data))
            parts.insert(name, data);
    }
    return parts;
}

inline QByteArray zipOf(const QMap<QString, QByteArray>& parts)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QZipWriter zip(&buffer);
    for (auto at = parts.constBegin(); at != parts.constEnd(); ++at)
        zip.addFile(at.key(), at.value());
    zip.close();
    return bytes;
}

// A title of 40 to 80 ideographs and digits, as the long lists of archive catalogues have them.
inline QString longTitle(int row)
{
    return QStringLiteral("关于第%1号档案").arg(row) + QStringLiteral("馆藏纸质档案数字化加工、整理与质量检查").repeated(1 + row % 3)
        + QStringLiteral("的报告");
}

// How the rows of a big sheet are written: as openpyxl and most writers write them, without their
// numbers, or with the first and the last row swapped.
enum class BigRows { Numbered, Unnumbered, FirstAndLastSwapped };

// The rows of a sheet that unpacks to tens of megabytes, as openpyxl writes them: every cell an
// inline string, every ideograph a character reference. Column A holds "A001-" and the row number
// (from 1), column B longTitle(row).
inline QByteArray bigSheetRows(int rows, BigRows order)
{
    QByteArray out;
    out.reserve(rows * 640);
    const auto referenced = [](const QString& text) {
        QByteArray bytes;
        for (const QChar c : text)
            bytes += c.unicode() < 0x80 ? QByteArray(1, char(c.unicode())) : "&#" + QByteArray::number(c.unicode()) + ';';
        return bytes;
    };
    for (int i = 1; i <= rows; ++i) {
        int row = i;
        if (order == BigRows::FirstAndLastSwapped && (i == 1 || i == rows))
            row = i == 1 ? rows : 1;
        const QByteArray number = QByteArray::number(row);
        const bool numbered = order != BigRows::Unnumbered;
        out += numbered ? "<row r=\"" + number + "\">" : QByteArray("<row>");
        out += (numbered ? "<c r=\"A" + number + "\" t=\"inlineStr\">" : QByteArray("<c t=\"inlineStr\">")) + "<is><t>A001-"
            + number + "</t></is></c>";
        out += (numbered ? "<c r=\"B" + number + "\" t=\"inlineStr\">" : QByteArray("<c t=\"inlineStr\">")) + "<is><t>"
            + referenced(longTitle(row)) + "</t></is></c></row>";
    }
    return out;
}

// The parts with the rows put into the first sheet's sheetData.
inline QMap<QString, QByteArray> withRows(QMap<QString, QByteArray> parts, const QByteArray& rows)
{
    QByteArray& sheet = parts["xl/worksheets/sheet1.xml"];
    const int start = sheet.indexOf("<sheetData>") + 11;
    sheet.replace(start, sheet.indexOf("</sheetData>") - start, rows);
    return parts;
}

// What openpyxl reads from the workbook at path (see read_with_openpyxl.py).
inline QJsonObject readWithOpenpyxl(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VORN_TEST_SOURCE_DIR "/read_with_openpyxl.py"), path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning() << process.readAllStandardError();
        return QJsonObject();
    }
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

// Converts every file with one LibreOffice run into outDir, with a profile of its own under
// work (a user's running LibreOffice and its settings stay out of it). The profile has it compute
// every formula again on loading, so that a formula it no longer reads right shows in the result
// instead of the cached value. For "csv" each sheet of a workbook becomes "<name>-<sheet>.csv",
// in UTF-8, cells as shown.
inline bool convertWithLibreOffice(const QStringList& files, const QString& format, const QString& work, const QString& outDir)
{
    QDir profile(QDir(work).filePath(QStringLiteral("profile")));
    if (!profile.mkpath(QStringLiteral("user")))
        return false;
    QFile settings(profile.filePath(QStringLiteral("user/registrymodifications.xcu")));
    if (!settings.exists()) {
        if (!settings.open(QIODevice::WriteOnly))
            return false;
        settings.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
                       "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop oor:name=\"OOXMLRecalcMode\" oor:op=\"fuse\">"
                       "<value>0</value></prop></item>\n"
                       "</oor:items>\n");
        settings.close();
    }
    const QString filter = format == QLatin1String("csv")
                               ? QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1")
                               : format;
    QProcess office;
    office.setProcessChannelMode(QProcess::MergedChannels);
    office.start(QStringLiteral("soffice"), QStringList{QStringLiteral("--headless"),
                                                        QStringLiteral("-env:UserInstallation=file://") + QDir(work).filePath(QStringLiteral("profile")),
                                                        QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"), outDir}
                                                + files);
    if (!office.waitForFinished(300000) || office.exitCode() != 0) {
        qWarning() << office.readAll();
        return false;
    }
    return true;
}

// The part as people and some programs write XML: every tag on a line of its own, indented, with
// CR LF line ends. Text between tags is left exactly as it is, and an element written without
// content (<v></v>) stays so.
inline QByteArray indented(const QByteArray& xml)
{
    QByteArray out;
    int depth = 0;
    enum Kind { None, Text, Open, Close, Empty, Other } previous = None;
    for (int i = 0; i < xml.size();) {
        if (xml.at(i) != '<') {
            int next = xml.indexOf('<', i);
            if (next < 0)
                next = xml.size();
            QByteArray text = xml.mid(i, next - i);
            if (text.trimmed().isEmpty())
                text.replace("\r\n", "\n").replace("\n", "\r\n");
            out += text;
            previous = Text;
            i = next;
            continue;
        }
        int end = i + 1;
        if (xml.mid(i, 4) == "<!--") {
            end = xml.indexOf("-->", i) + 2;
        } else {
            char quote = 0;
            for (; end < xml.size(); ++end) {
                const char c = xml.at(end);
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
        }
        const QByteArray tag = xml.mid(i, end - i + 1);
        const Kind kind = tag.startsWith("</") ? Close : tag.startsWith("<?") || tag.startsWith("<!") ? Other
                          : tag.endsWith("/>") ? Empty : Open;
        if (kind == Close)
            --depth;
        if (previous != None && previous != Text && !(previous == Open && kind == Close))
            out += "\r\n" + QByteArray(2 * depth, ' ');
        if (kind == Open)
            ++depth;
        out += tag;
        previous = kind;
        i = end + 1;
    }
    return out;
}

// A CSV file as rows of fields (quotes and doubled quotes undone), trailing empty fields and
// trailing empty rows dropped, so that two tables compare by their contents.
inline QList<QStringList> csvRows(const QByteArray& data)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    const QString text = QString::fromUtf8(data);
    const auto endRow = [&] {
        row << field;
        field.clear();
        while (!row.isEmpty() && row.last().isEmpty())
            row.removeLast();
        rows << row;
        row.clear();
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"'))
                field += text.at(++i);
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                field += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
        } else if (c == QLatin1Char('\n')) {
            endRow();
        } else if (c != QLatin1Char('\r')) {
            field += c;
        }
    }
    if (!field.isEmpty() || !row.isEmpty())
        endRow();
    while (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}
