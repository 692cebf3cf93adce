#include "pagelimits.h"

#include <QDebug>
#include <QImageReader>

namespace PageLimits {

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
