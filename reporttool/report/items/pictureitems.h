#pragma once
// What the raster and the SVG picture items share: their context menu, the design placeholder,
// the painting opacity and the expansion of a picture path against the current row. Raster
// pictures are decoded here too, each content once.

#include "basedesignintf.h"

#include <QImage>

#include <memory>

class QAction;
class QMenu;
class QPainter;
class QSvgRenderer;

namespace Tabulon {

// "Edit" first, then a checkable "Watermark" at the end.
void addPictureMenuActions(QMenu *menu, bool watermark);
// "Watermark" goes to every selected object of the page, "Edit" opens the editor dialog.
void handlePictureMenuAction(BaseDesignIntf *item, QAction *action);
// 0.3 while the item is selected, else its own opacity.
qreal pictureOpacity(const BaseDesignIntf *item);
// "datasource.field" when both are set, else the fallback.
QString pictureSourceLabel(const QString &datasource, const QString &field, const QString &fallback);
// The placeholder text in Arial 10, black, centred in the rectangle shrunk by 4.
void drawPicturePlaceholder(QPainter *painter, const QRectF &rect, const QString &text);
// Variable references, then field references, replaced without escaping.
QString expandPicturePath(BaseDesignIntf *item, const QString &path, RenderPass pass,
                          DataSourceManager *dataManager);

// The picture in the bytes, decoded as QImage::fromData decodes it (format a hint, as there).
// Equal bytes give the same shared image while it is among those decoded last: a report that
// prints the same few pictures on thousands of rows holds each once, not once a row. Safe on any
// thread. Pictures from outside are bounded before they are decoded (vorn::claimOfPicture: a few
// bytes can claim gigabytes): null, with why in refused, for one that claims more pixels than an
// archive page has, more memory decoded than vorn::maxPictureBytes or more bytes than its file
// holds, or an SVG picture svgRefusal refuses. Every raster picture is read through here.
QImage sharedPicture(const QByteArray &data, const QByteArray &format = QByteArray(), QString *refused = nullptr);
// The picture in a file, as QImage(path) reads it (its suffix the format hint), shared and bounded
// as above; null when there is no such file.
QImage sharedPictureFile(const QString &path, QString *refused = nullptr);
// The whole content of a picture's file or of a resource (":/..."); opened set to whether it
// opened. Only a file of bytes is read: anything else (a named pipe, which is never waited on, a
// folder, a device) does not open.
QByteArray pictureFileBytes(const QString &path, bool *opened = nullptr);
// The JPEG file a picture shared above was decoded from, while it is among those decoded last:
// empty for any other picture. A PDF file can hold these bytes as they are.
QByteArray sharedPictureJpeg(const QImage &picture);

// Why an SVG picture from outside (a template, a file, a field, a variable) is not drawn: the
// bound of the template reader its XML passes (Qt's SVG reader compares every attribute of an
// element with each one before it); empty when it keeps them.
QString svgRefusal(const QByteArray &svg);
// The picture ready to draw; null when it is refused (svgRefusal) or no SVG Qt can draw. Every
// SVG picture is read through here.
std::unique_ptr<QSvgRenderer> svgRenderer(const QByteArray &svg);

} // namespace Tabulon
