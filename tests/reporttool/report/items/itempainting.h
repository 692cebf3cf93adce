#pragma once
// An item painted as on a prepared page into a white image, one pixel a scene unit.

#include "basedesignintf.h"

#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

namespace Fixtures {

// Into an image of the given size, so that what is drawn beyond the item shows too.
inline QImage renderItemOnCanvas(Tabulon::BaseDesignIntf *item, QSize canvas)
{
    QImage image(canvas, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    option.exposedRect = item->rect();
    item->paint(&painter, &option, nullptr);
    return image;
}

inline QImage renderItem(Tabulon::BaseDesignIntf *item)
{
    return renderItemOnCanvas(item, item->size().toSize());
}

inline bool isAllWhite(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white))
                return false;
    return true;
}

// Whether a painting holds black borders alone: black at the middle of its left edge, white
// everywhere three pixels or more inside its edges.
inline bool showsOnlyBlackBorders(const QImage &image)
{
    return image.pixelColor(0, image.height() / 2) == QColor(Qt::black)
        && isAllWhite(image.copy(3, 3, image.width() - 6, image.height() - 6));
}

// What a picture item's design placeholder looks like: the text in the scene's Arial 10, black,
// centred in the rectangle shrunk by 4.
inline QImage placeholderImage(QSize size, const QString &text)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(Tabulon::BaseDesignIntf::toSceneFont(QFont(QStringLiteral("Arial"), 10)));
    painter.setPen(Qt::black);
    painter.drawText(QRectF(4, 4, size.width() - 8, size.height() - 8), Qt::AlignCenter, text);
    return image;
}

} // namespace Fixtures
