#include "pictureitems.h"

#include "pagedesignintf.h"
#include "scriptenginemanager.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPainter>

namespace Tabulon {

namespace {
const char menuContext[] = "Tabulon::PictureItems";
QString editText() { return QCoreApplication::translate(menuContext, "Edit"); }
QString watermarkText() { return QCoreApplication::translate(menuContext, "Watermark"); }
} // namespace

void addPictureMenuActions(QMenu *menu, bool watermark)
{
    QAction *first = menu->actions().isEmpty() ? nullptr : menu->actions().first();
    auto *edit = new QAction(QIcon(QStringLiteral(":/report/images/edit_pecil2.png")), editText(), menu);
    menu->insertAction(first, edit);
    menu->insertSeparator(first);
    menu->addSeparator();
    QAction *mark = menu->addAction(watermarkText());
    mark->setCheckable(true);
    mark->setChecked(watermark);
}

void handlePictureMenuAction(BaseDesignIntf *item, QAction *action)
{
    if (action->text() == watermarkText()) {
        if (PageDesignIntf *owningPage = item->page())
            owningPage->setPropertyOfSelection("watermark", action->isChecked());
    }
    if (action->text() == editText())
        item->openEditorDialog();
}

qreal pictureOpacity(const BaseDesignIntf *item)
{
    return item->isSelected() ? 0.3 : qreal(item->opacity()) / 100;
}

QString pictureSourceLabel(const QString &datasource, const QString &field, const QString &fallback)
{
    return !datasource.isEmpty() && !field.isEmpty() ? datasource + QLatin1Char('.') + field : fallback;
}

void drawPicturePlaceholder(QPainter *painter, const QRectF &rect, const QString &text)
{
    painter->setFont(BaseDesignIntf::toSceneFont(QFont(QStringLiteral("Arial"), 10)));
    painter->setPen(Qt::black);
    painter->drawText(rect.adjusted(4, 4, -4, -4), Qt::AlignCenter, text);
}

QString expandPicturePath(BaseDesignIntf *item, const QString &path, RenderPass pass,
                          DataSourceManager *dataManager)
{
    Q_UNUSED(pass)
    return item->expandReferences(path, FieldReferences | VariableReferences, NoEscape, dataManager);
}

} // namespace Tabulon
