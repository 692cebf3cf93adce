#include "pagelimits.h"

#include <QDebug>
#include <QFile>
#include <QImageReader>

#include "tiffpages.h"

#include <tiffio.h>

#include <climits>

namespace PageLimits {

namespace {

bool isTiff(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    return head == QByteArray("II*\0", 4) || head == QByteArray("MM\0*", 4) || head == QByteArray("II+\0", 4)
        || head == QByteArray("MM\0+", 4);
}

// Sizes of every directory; an unreadable file is left to the decoder to judge.
bool tiffWithinLimit(const QString &path, QSize *tooLargeSize)
{
    // Its header is read with report handlers of its own open (see TiffReports).
    TIFF *tiff = vorn::openTiffQuietly(path, "rm");
    bool within = true;
    if (tiff) {
        do {
            uint32_t width = 0;
            uint32_t height = 0;
            TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
            TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
            if (!withinLimit(qint64(width), qint64(height))) {
                *tooLargeSize = QSize(int(qMin<uint32_t>(width, INT_MAX)), int(qMin<uint32_t>(height, INT_MAX)));
                within = false;
            }
        } while (within && TIFFReadDirectory(tiff));
        TIFFClose(tiff);
    }
    return within;
}

} // namespace

bool withinLimit(qint64 width, qint64 height)
{
    if (width <= 0 || height <= 0)
        return true;
    return width <= maxPixels / height;
}

bool withinLimit(const QSize &size)
{
    return withinLimit(size.width(), size.height());
}

QString tooLarge(const QString &path, const QSize &size)
{
    return QStringLiteral("图像尺寸过大（%1×%2像素），不予处理：%3").arg(size.width()).arg(size.height()).arg(path);
}

bool fileWithinLimit(const QString &path, QString *why)
{
    if (isTiff(path)) {
        QSize size;
        if (tiffWithinLimit(path, &size))
            return true;
        qWarning() << "page beyond the pixel limit" << path << size;
        if (why)
            *why = tooLarge(path, size);
        return false;
    }
    // Qt's readers look at the header alone; the format is judged by the content, whatever the name.
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const int count = qMax(1, reader.imageCount());
    for (int page = 0; page < count; ++page) {
        if (page > 0 && !reader.jumpToImage(page))
            break;
        const QSize size = reader.size();
        if (!withinLimit(size)) {
            qWarning() << "page beyond the pixel limit" << path << page << size;
            if (why)
                *why = tooLarge(path, size);
            return false;
        }
    }
    return true;
}

} // namespace PageLimits
