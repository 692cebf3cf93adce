#pragma once

#include <QString>

class QBoxLayout;
class QKeyEvent;
class QPushButton;
class QWidget;

// Small pieces the cataloguing dialogs share: their toasts, their buttons and how they sit in a
// window or in a page of the management window.
namespace CatalogueSupport {

// The workstation's toasts in the cataloguing colours: blue or red text on white.
void toastSuccess(const QString &message);
void toastFailure(const QString &message);

// A push button with its object name, caption and (when not empty) the style sheet's "state",
// added to the layout.
QPushButton *addButton(QBoxLayout *layout, const char *objectName, const QString &text,
                       const QString &state = QString());

// A stretch, then "取消" (btn_cancel, state cancel) and the confirming button (btn_confirm,
// state ok), both 30 pixels high: the bottom row of the small cataloguing dialogs.
void addConfirmButtons(QBoxLayout *layout, const QString &confirmText);

// The 11 pt bold of captions and titles.
void setCaptionFont(QWidget *widget);

// Window flags of a management page: a plain child widget with a parent, otherwise a window
// with the given title-bar hints.
void setPageFlags(QWidget *page, QWidget *parent, int windowHints);

// Turns the dialog's context-help button off.
void removeContextHelp(QWidget *dialog);

// Escape rejects a dialog, which hides it: a dialog shown as a page would vanish from its window.
// True (the key taken) for Escape on a page that is not a window of its own.
bool takePageEscape(QWidget *page, QKeyEvent *event);

} // namespace CatalogueSupport
