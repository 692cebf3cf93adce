#pragma once

// Fixtures of the statistics and PDF tool tests, made in the test's own folder by Debian's tools
// (ImageMagick, img2pdf, openpyxl) and Qt's PDF writer, and the tools that read results back.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QDebug>
#include <QJsonArray>
#include <QStringList>

namespace ToolFixtures {

// Standard output of a program that must succeed; a failure is reported as a test failure.
inline QString run(const QString &program, const QStringList &arguments, const QByteArray &input = QByteArray())
{
    QProcess process;
    process.start(program, arguments);
    if (!input.isEmpty()) {
        process.write(input);
        process.closeWriteChannel();
    }
    if (!process.waitForFinished(180000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qWarning().noquote() << program << arguments.join(' ') << process.readAllStandardError();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A picture made by ImageMagick: size "WxH", canvas colour, density in dpi (0: none stored),
// extra arguments before the output (e.g. "-type", "bilevel").
inline QString image(const QString &path, const QString &size, int dpi, const QStringList &extra = {},
                     const QString &canvas = QStringLiteral("white"))
{
    QDir().mkpath(QFileInfo(path).path());
    QStringList arguments{QStringLiteral("-size"), size, QStringLiteral("xc:") + canvas};
    if (dpi > 0)
        arguments << QStringLiteral("-units") << QStringLiteral("PixelsPerInch") << QStringLiteral("-density")
                  << QString::number(dpi);
    arguments << extra << path;
    run(QStringLiteral("convert"), arguments);
    return path;
}

// An image-only PDF by img2pdf of pages pictures of WxH pixels at dpi, each in a shade of its own.
inline QString imagePdf(const QString &path, int pages, const QString &size = QStringLiteral("600x300"),
                        int dpi = 300)
{
    QDir().mkpath(QFileInfo(path).path());
    QStringList pictures;
    for (int i = 0; i < pages; ++i) {
        const QString picture = path + QStringLiteral(".%1.png").arg(i);
        image(picture, size, dpi, {}, QStringLiteral("gray%1").arg(20 + 60 * i / qMax(1, pages)));
        pictures << picture;
    }
    run(QStringLiteral("img2pdf"), pictures + QStringList{QStringLiteral("-o"), path});
    for (const QString &picture : pictures)
        QFile::remove(picture);
    return path;
}

// A PDF of pages A4 pages by Qt's writer, each with a line of text and a small black square.
inline QString textPdf(const QString &path, int pages)
{
    QDir().mkpath(QFileInfo(path).path());
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        painter.setFont(QFont(QStringLiteral("Liberation Sans"), 20));
        painter.drawText(QPointF(72, 144), QStringLiteral("Archive page %1").arg(i + 1));
        painter.fillRect(QRectF(300, 400, 20, 20), Qt::black);
    }
    painter.end();
    return path;
}

// The first bytes of a good file: a damaged copy.
inline QString truncatedCopy(const QString &good, const QString &path, int bytes = 400)
{
    QFile in(good);
    in.open(QIODevice::ReadOnly);
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(in.read(bytes));
    return path;
}

// pdfinfo's page count.
inline int pdfinfoPages(const QString &path)
{
    for (const QString &line : run(QStringLiteral("pdfinfo"), {path}).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

// identify's "%w %h %x %y %U" of a picture, e.g. "300 150 150 150 PixelsPerInch".
inline QString identify(const QString &path)
{
    return run(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%w %h %x %y %U"), path}).trimmed();
}

// What openpyxl reads of a workbook: {"sheets": [...], "cells": {"A1": [value, type], ...}, "widths":
// {"A": w}, "heights": {"1": h}, "fills": {"A1": "FF00B050"}, "fonts": {"A1": [bold, colour, size]},
// "align": {"A2": [horizontal, vertical]}} of its first sheet.
inline QJsonObject openpyxlRead(const QString &path)
{
    static const QByteArray script = R"(
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
out = {"sheets": book.sheetnames, "cells": {}, "widths": {}, "heights": {}, "fills": {}, "fonts": {}, "align": {}}
for row in sheet.iter_rows():
    for c in row:
        if c.value is None:
            continue
        out["cells"][c.coordinate] = [c.value, type(c.value).__name__]
        if c.fill is not None and c.fill.fill_type == "solid":
            out["fills"][c.coordinate] = c.fill.fgColor.rgb
        f = c.font
        out["fonts"][c.coordinate] = [bool(f.b), f.color.rgb if f.color is not None else None, f.sz]
        out["align"][c.coordinate] = [c.alignment.horizontal, c.alignment.vertical]
for k, d in sheet.column_dimensions.items():
    if d.width is not None:
        out["widths"][k] = d.width
for k, d in sheet.row_dimensions.items():
    if d.height is not None:
        out["heights"][str(k)] = d.height
print(json.dumps(out, ensure_ascii=False))
)";
    const QString output = run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    return QJsonDocument::fromJson(output.toUtf8()).object();
}

// Whether a cell read by openpyxlRead has the reports' header look: bold white 12-point text on a
// solid fill of RGB (0, 176, 80), vertically centred.
inline bool isReportHeader(const QJsonObject &read, const QString &cell)
{
    const QJsonArray font = read[QStringLiteral("fonts")].toObject()[cell].toArray();
    return read[QStringLiteral("fills")].toObject()[cell].toString() == QLatin1String("FF00B050")
           && font.at(0).toBool() && font.at(1).toString() == QLatin1String("FFFFFFFF") && font.at(2).toDouble() == 12.0
           && read[QStringLiteral("align")].toObject()[cell].toArray().at(1).toString() == QLatin1String("center");
}

} // namespace ToolFixtures
