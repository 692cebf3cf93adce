#pragma once
// An item painted as on a prepared page into a white image, one pixel a scene unit.

#include "basedesignintf.h"

#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

namespace Fixtures {

inline QImage renderItem(Tabulon::BaseDesignIntf *item)
{
    QImage image(item->size().toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    option.exposedRect = item->rect();
    item->paint(&painter, &option, nullptr);
    return image;
}

} // namespace Fixtures
