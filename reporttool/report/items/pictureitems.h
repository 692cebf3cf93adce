#pragma once
// What the raster and the SVG picture items share: their context menu, the design placeholder,
// the painting opacity and the expansion of a picture path against the current row.

#include "basedesignintf.h"

class QAction;
class QMenu;
class QPainter;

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

} // namespace Tabulon
