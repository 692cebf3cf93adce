#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace Tabulon {

// What the picture editor needs of an item that shows a picture (raster or SVG): its data as file
// bytes and the path it may be loaded from.
class IEditableImageItem
{
public:
    virtual ~IEditableImageItem() = default;
    virtual QByteArray imageAsByteArray() const = 0;
    virtual void setImageAsByteArray(QByteArray data) = 0;
    virtual QString resourcePath() const = 0;
    virtual void setResourcePath(const QString &path) = 0;
    virtual QString fileFilter() const = 0;
};

} // namespace Tabulon

Q_DECLARE_INTERFACE(Tabulon::IEditableImageItem, "IEditableImageItem")
