/*
 * Turns the form editor's message and file dialog requests into calls of the Dialogs functions.
 * The three message overloads join their texts into one and meet in showBox, which either tells or
 * asks, depending on how many buttons are wanted, and returns a button in both cases. The file
 * functions pass parent, caption, folder and filter on and return the result unchanged. No state
 * is kept between calls.
 */
#include "formeditordialogs.h"

#include "tabulondialogs.h"

namespace Tabulon {

namespace {

// Picks the button that stands for closing the box without an answer, the first of Cancel, No and
// Close that is offered. Yes|No|Cancel gives Cancel and Yes|No gives No; Save|Discard has none of
// them and falls back to the default button, which may be NoButton.
QMessageBox::StandardButton escapeOf(QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton)
{
    for (QMessageBox::StandardButton button : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Close})
        if (buttons & button)
            return button;
    return defaultButton;
}

// A box of one button only tells; a box of several asks.
QMessageBox::StandardButton showBox(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                    const QString &text, QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton)
{
    // Each button is one bit, so n & (n - 1), which clears the lowest set bit, is zero when at
    // most one button is set. Ok alone is 0x400 and gives 0; Ok|Cancel is 0x400400 and leaves
    // 0x400000, so it asks. The icon matters only for boxes that tell.
    const bool oneButton = buttons == QMessageBox::NoButton || (int(buttons) & (int(buttons) - 1)) == 0;
    if (!oneButton)
        return Dialogs::question(parent, title, text, buttons, defaultButton, escapeOf(buttons, defaultButton));
    if (icon == QMessageBox::Critical)
        Dialogs::critical(parent, title, text);
    else if (icon == QMessageBox::Warning)
        Dialogs::warning(parent, title, text);
    else
        Dialogs::information(parent, title, text);
    // A telling box returns no choice, so its single button is reported as the one pressed, and Ok
    // when no button was named.
    return buttons == QMessageBox::NoButton ? QMessageBox::Ok : QMessageBox::StandardButton(int(buttons));
}

// Leaves empty parts out, so that a missing informative text makes no gap: "A", "" and "B" give A
// and B with one blank line between them.
QString joined(const QStringList &parts)
{
    QStringList shown;
    for (const QString &part : parts)
        if (!part.isEmpty())
            shown << part;
    return shown.join(QStringLiteral("\n\n"));
}

} // namespace

QMessageBox::StandardButton FormEditorDialogs::message(QWidget *parent, Message, QMessageBox::Icon icon,
                                                       const QString &title, const QString &text,
                                                       QMessageBox::StandardButtons buttons,
                                                       QMessageBox::StandardButton defaultButton)
{
    return showBox(parent, icon, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton FormEditorDialogs::message(QWidget *parent, Message, QMessageBox::Icon icon,
                                                       const QString &title, const QString &text,
                                                       const QString &informativeText,
                                                       QMessageBox::StandardButtons buttons,
                                                       QMessageBox::StandardButton defaultButton)
{
    return showBox(parent, icon, title, joined({text, informativeText}), buttons, defaultButton);
}

QMessageBox::StandardButton FormEditorDialogs::message(QWidget *parent, Message, QMessageBox::Icon icon,
                                                       const QString &title, const QString &text,
                                                       const QString &informativeText,
                                                       const QString &detailedText,
                                                       QMessageBox::StandardButtons buttons,
                                                       QMessageBox::StandardButton defaultButton)
{
    // The detailed text goes into the visible message as its last paragraph; there is no separate
    // part to unfold.
    return showBox(parent, icon, title, joined({text, informativeText, detailedText}), buttons, defaultButton);
}

QString FormEditorDialogs::getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir,
                                                QFileDialog::Options)
{
    return Dialogs::getExistingDirectory(parent, caption, dir);
}

// The options and the selected filter are not used. The caller's filter string is left untouched,
// so after the call it still holds what it held before.
QString FormEditorDialogs::getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                           const QString &filter, QString *, QFileDialog::Options)
{
    return Dialogs::getOpenFileName(parent, caption, dir, filter);
}

QStringList FormEditorDialogs::getOpenFileNames(QWidget *parent, const QString &caption, const QString &dir,
                                                const QString &filter, QString *, QFileDialog::Options)
{
    return Dialogs::getOpenFileNames(parent, caption, dir, filter);
}

QString FormEditorDialogs::getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                           const QString &filter, QString *, QFileDialog::Options)
{
    return Dialogs::getSaveFileName(parent, caption, dir, filter);
}

} // namespace Tabulon
