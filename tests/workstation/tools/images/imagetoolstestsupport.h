#pragma once

#include "../files/filetoolstestsupport.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QString>
#include <QStringList>

// Flat-colour page images made in the test's folder and what Debian's ImageMagick reads back
// from written files.
namespace ImageToolsTest {

inline int dotsPerMetre(int dpi)
{
    return qRound(dpi / 0.0254);
}

// An image of one colour, or two side by side (left half, right half), at a resolution
// (0: the file carries none of its own).
inline bool writeImage(const QString &path, int width, int height, QColor left, QColor right = QColor(),
                       int dpi = 300)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(left);
    if (right.isValid()) {
        QPainter painter(&image);
        painter.fillRect(width / 2, 0, width - width / 2, height, right);
    }
    if (dpi > 0) {
        image.setDotsPerMeterX(dotsPerMetre(dpi));
        image.setDotsPerMeterY(dotsPerMetre(dpi));
        return image.save(path);
    }
    // A BMP whose header gives no resolution at all (no pixels per metre).
    QByteArray bmp;
    QBuffer buffer(&bmp);
    if (!buffer.open(QIODevice::WriteOnly) || !image.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP")
        || bmp.size() < 46)
        return false;
    bmp.replace(38, 8, QByteArray(8, '\0'));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bmp) == bmp.size();
}

// "width height dpi format" of a file as identify reports it, the resolution in dots per inch.
inline QString identify(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("identify"), {QStringLiteral("-units"), QStringLiteral("PixelsPerInch"),
                                               QStringLiteral("-format"), QStringLiteral("%w %h %x %m\\n"), path});
    if (!process.waitForFinished(60000))
        return QStringLiteral("<identify did not end>");
    return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n')).first();
}

using FileToolsTest::child;
using FileToolsTest::digestOf;

// True when the colour is within a JPEG's tolerance of the expected one.
inline bool near(QRgb pixel, QColor expected, int tolerance = 12)
{
    return qAbs(qRed(pixel) - expected.red()) <= tolerance && qAbs(qGreen(pixel) - expected.green()) <= tolerance
        && qAbs(qBlue(pixel) - expected.blue()) <= tolerance;
}

} // namespace ImageToolsTest
