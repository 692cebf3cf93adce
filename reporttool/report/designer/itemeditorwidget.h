#pragma once

#include <QPointer>
#include <QToolBar>
#include <QVariant>

namespace Tabulon {

// A formatting bar that follows one item and shows one of its properties. Where a change goes
// (the design widget for the whole selection, or one page scene) is left to the variants.
class ItemEditorWidget : public QToolBar
{
    Q_OBJECT

public:
    explicit ItemEditorWidget(const QString &title, QWidget *parent = nullptr);

    // Follows item from now on; the bar is disabled until onItemAttached enables it.
    void setItem(QObject *item);
    QObject *item() const { return m_item; }

protected:
    // A checkable action of the bar with its icon from the library's pictures.
    QAction *addToggle(const QString &text, const QString &icon);

protected slots:
    virtual void onItemAttached(QObject *item) = 0;
    virtual void onItemPropertyChanged(QString property, QVariant oldValue, QVariant newValue);

private slots:
    void slotItemDestroyed(QObject *item);
    void slotPropertyChanged(QString propertName, QVariant oldValue, QVariant newValue);

private:
    QPointer<QObject> m_item;
};

} // namespace Tabulon
