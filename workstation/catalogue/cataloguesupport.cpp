/*
 * Gives the cataloguing dialogs their shared toasts, buttons, caption font and window behaviour.
 * The functions keep no state of their own and work on the widget, layout or event they are given.
 * setPageFlags and takePageEscape belong together: the first decides whether a page is a window,
 * the second reads that back when Escape arrives.
 */
#include "cataloguesupport.h"

#include "uihelper.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

namespace CatalogueSupport {

void toastSuccess(const QString &message)
{
    UiHelper::showToast(message, QStringLiteral("#0000FF"), QStringLiteral("#FFFFFF"));
}

void toastFailure(const QString &message)
{
    UiHelper::showToast(message, QStringLiteral("#FF0000"), QStringLiteral("#FFFFFF"));
}

QPushButton *addButton(QBoxLayout *layout, const char *objectName, const QString &text, const QString &state)
{
    // The button has no parent yet. It gets one from the layout's widget, at the latest when the
    // caller nests the layout in a widget's layout.
    auto *button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(objectName));
    // Return belongs to the dialogs' own handling, never to a default button.
    button->setAutoDefault(false);
    if (!state.isEmpty())
        button->setProperty("state", state);
    layout->addWidget(button);
    return button;
}

void addConfirmButtons(QBoxLayout *layout, const QString &confirmText)
{
    layout->addStretch();
    addButton(layout, "btn_cancel", QStringLiteral("取消"), QStringLiteral("cancel"))->setFixedHeight(30);
    addButton(layout, "btn_confirm", confirmText, QStringLiteral("ok"))->setFixedHeight(30);
}

void setCaptionFont(QWidget *widget)
{
    QFont font = widget->font();
    font.setPointSize(11);
    font.setBold(true);
    widget->setFont(font);
}

void setPageFlags(QWidget *page, QWidget *parent, int windowHints)
{
    // A QDialog is a window even with a parent; Qt::Widget is what embeds it.
    if (parent)
        page->setWindowFlags(Qt::Widget);
    else
        page->setWindowFlags(Qt::Window | Qt::WindowFlags(windowHints));
}

void removeContextHelp(QWidget *dialog)
{
    dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

bool takePageEscape(QWidget *page, QKeyEvent *event)
{
    if (page->isWindow() || event->key() != Qt::Key_Escape)
        return false;
    event->accept();
    return true;
}

} // namespace CatalogueSupport
