/*
 * Shows the report library's message, font and print dialogs, or answers them from a test. Each
 * function first looks for an active TestPrompter: if there is one, it hands over the title and
 * text and returns before any window is built. Otherwise the message functions go through runBox,
 * which draws the box with a sign from signOf, while fonts and printing use Qt's own dialogs.
 * Answers from a test arrive as QVariant and are turned into the type the caller expects.
 */
#include "tabulondialogs.h"

#include "testprompter.h"
#include "themepictures.h"

#include <QFontDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace Tabulon::Dialogs {

using vorn::PromptKind;
using vorn::TestPrompter;

namespace {

// The sign beside a box's text: the theme's drawing of its kind, like every other picture of the
// library (the style's own signs are not the theme's).
QPixmap signOf(QMessageBox::Icon icon)
{
    // Each icon either sets a name or returns early, so the pointer is no longer null when the
    // drawing is loaded.
    const char *name = nullptr;
    switch (icon) {
    case QMessageBox::Information:
        name = "status/22/dialog-information.svg";
        break;
    case QMessageBox::Warning:
        name = "status/22/dialog-warning.svg";
        break;
    case QMessageBox::Critical:
        name = "status/22/dialog-error.svg";
        break;
    case QMessageBox::Question:
        name = "status/22/dialog-question.svg";
        break;
    case QMessageBox::NoIcon:
        return QPixmap();
    }
    return QPixmap::fromImage(vorn::ThemePictures::drawInstalled(QLatin1String(name)));
}

// Every box of the library is shown here. Escape, or closing the box, gives escapeButton.
QMessageBox::StandardButton runBox(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                   const QString &text, QMessageBox::StandardButtons buttons,
                                   QMessageBox::StandardButton defaultButton,
                                   QMessageBox::StandardButton escapeButton)
{
    // The box starts with NoIcon so that the style adds no sign of its own; the theme's pixmap is
    // set afterwards.
    QMessageBox box(QMessageBox::NoIcon, title, text, buttons, parent);
    box.setIconPixmap(signOf(icon));
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    box.setEscapeButton(escapeButton);
    const int pressed = box.exec();
    // If the box ended without a clicked button, the number from exec names no button, so
    // escapeButton stands in for it.
    return box.clickedButton() ? QMessageBox::StandardButton(pressed) : escapeButton;
}

} // namespace

// The test's answer is read as the button's number: 16384 gives Yes, and the fallback 65536 is No.
// With NoButton as default, runBox leaves the default to Qt.
QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text)
{
    if (auto *p = TestPrompter::active())
        return QMessageBox::StandardButton(
            p->take(PromptKind::Question, title, text, {}, int(QMessageBox::No)).toInt());
    return runBox(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                  QMessageBox::NoButton, QMessageBox::No);
}

QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton,
                                     QMessageBox::StandardButton escapeButton, QMessageBox::Icon icon)
{
    // The answer is not compared with buttons, so a test must queue one that the caller offers.
    if (auto *p = TestPrompter::active())
        return QMessageBox::StandardButton(
            p->take(PromptKind::Question, title, text, {}, int(escapeButton)).toInt());
    return runBox(parent, icon, title, text, buttons, defaultButton, escapeButton);
}

void information(QWidget *parent, const QString &title, const QString &text)
{
    if (auto *p = TestPrompter::active())
        return p->recordInfo(title, text);
    runBox(parent, QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok);
}

void warning(QWidget *parent, const QString &title, const QString &text)
{
    if (auto *p = TestPrompter::active())
        return p->recordInfo(title, text);
    runBox(parent, QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok);
}

void critical(QWidget *parent, const QString &title, const QString &text)
{
    if (auto *p = TestPrompter::active())
        return p->recordInfo(title, text);
    runBox(parent, QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok);
}

QFont getFont(bool *ok, const QFont &initial, QWidget *parent, const QString &title)
{
    if (auto *p = TestPrompter::active()) {
        // The invalid QVariant is the fallback, which makes "no font chosen" distinct from any
        // font. Here ok is written unchecked, so it must not be null.
        const QVariant answer = p->take(PromptKind::Font, title, initial.toString(), {}, QVariant());
        *ok = answer.isValid();
        return *ok ? answer.value<QFont>() : initial;
    }
    return QFontDialog::getFont(ok, initial, parent, title);
}

bool print(QPrinter *printer, QWidget *parent, const QString &title)
{
    if (auto *p = TestPrompter::active()) {
        const QVariant answer = p->take(PromptKind::Print, title, {}, {}, false);
        // A bool answer is the plain accept or cancel; a string is taken as the path of the output
        // file.
        if (answer.userType() != QMetaType::QString)
            return answer.toBool();
        // As if the operator chose printing to a PDF file in the dialog.
        printer->setOutputFormat(QPrinter::PdfFormat);
        // Qt picks PDF by itself only for names ending in .pdf; with the format set first, a name
        // like "out.tmp" gives a PDF too.
        printer->setOutputFileName(answer.toString());
        return true;
    }
    QPrintDialog dialog(printer, parent);
    if (!title.isEmpty())
        dialog.setWindowTitle(title);
    return dialog.exec() == QDialog::Accepted;
}

// The button text is translated in the QObject context, so its translation must be filed there.
Progress::Progress(const QString &title, const QString &label, int maximum, QWidget *parent)
    : vorn::Progress(title, label, maximum, parent, QObject::tr("Cancel"))
{
}

} // namespace Tabulon::Dialogs
