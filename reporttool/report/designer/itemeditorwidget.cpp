/*
 * Lets a toolbar follow one object at a time. Switching objects drops the old connections, stores
 * the new object, disables the bar and then calls the subclass hook, which may enable it. When the
 * followed object dies, the bar is disabled again.
 */
#include "itemeditorwidget.h"

#include <QAction>

namespace Tabulon {

ItemEditorWidget::ItemEditorWidget(const QString &title, QWidget *parent) : QToolBar(title, parent)
{
}

QAction *ItemEditorWidget::addToggle(const QString &text, const QString &icon)
{
    QAction *action = addAction(QIcon(icon), text);
    action->setCheckable(true);
    return action;
}

void ItemEditorWidget::setItem(QObject *item)
{
    // Null does not clear the bar: the present item stays followed.
    if (!item || item == m_item)
        return;
    if (m_item)
        disconnect(m_item, nullptr, this, nullptr);
    m_item = item;
    connect(item, &QObject::destroyed, this, &ItemEditorWidget::slotItemDestroyed);
    // Checked first because a string-based connect to a missing signal fails with a warning at run
    // time.
    if (item->metaObject()->indexOfSignal("propertyChanged(QString,QVariant,QVariant)") >= 0)
        connect(item, SIGNAL(propertyChanged(QString, QVariant, QVariant)), this,
                SLOT(slotPropertyChanged(QString, QVariant, QVariant)));
    setEnabled(false);
    onItemAttached(item);
}

void ItemEditorWidget::onItemPropertyChanged(QString, QVariant, QVariant) {}

void ItemEditorWidget::slotItemDestroyed(QObject *item)
{
    // The guarded pointer is already null here when the item was the one followed.
    if (!m_item || m_item == item) {
        m_item = nullptr;
        setEnabled(false);
    }
}

void ItemEditorWidget::slotPropertyChanged(QString propertName, QVariant oldValue, QVariant newValue)
{
    onItemPropertyChanged(propertName, oldValue, newValue);
}

} // namespace Tabulon
