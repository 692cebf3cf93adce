#include "tabulondialogs.h"

#include "testprompter.h"

#include <QFontDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace Tabulon::Dialogs {

using vorn::PromptKind;
using vorn::TestPrompter;

QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text)
{
    if (auto *p = TestPrompter::active())
        return QMessageBox::StandardButton(
            p->take(PromptKind::Question, title, text, {}, int(QMessageBox::No)).toInt());
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No);
}

QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton,
                                     QMessageBox::StandardButton escapeButton, QMessageBox::Icon icon)
{
    if (auto *p = TestPrompter::active())
        return QMessageBox::StandardButton(
            p->take(PromptKind::Question, title, text, {}, int(escapeButton)).toInt());
    QMessageBox box(icon, title, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    box.setEscapeButton(escapeButton);
    const int pressed = box.exec();
    return box.clickedButton() ? QMessageBox::StandardButton(pressed) : escapeButton;
}

void information(QWidget *parent, const QString &title, const QString &text)
{
    if (auto *p = TestPrompter::active())
        return p->recordInfo(title, text);
    QMessageBox::information(parent, title, text);
}

void warning(QWidget *parent, const QString &title, const QString &text)
{
    if (auto *p = TestPrompter::active())
        return p->recordInfo(title, text);
    QMessageBox::warning(parent, title, text);
}

void critical(QWidget *parent, const QString &title, const QString &text)
{
    if (auto *p = TestPrompter::active())
        return p->recordInfo(title, text);
    QMessageBox::critical(parent, title, text);
}

QFont getFont(bool *ok, const QFont &initial, QWidget *parent, const QString &title)
{
    if (auto *p = TestPrompter::active()) {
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
        if (answer.userType() != QMetaType::QString)
            return answer.toBool();
        // As if the operator chose printing to a PDF file in the dialog.
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(answer.toString());
        return true;
    }
    QPrintDialog dialog(printer, parent);
    if (!title.isEmpty())
        dialog.setWindowTitle(title);
    return dialog.exec() == QDialog::Accepted;
}

Progress::Progress(const QString &title, const QString &label, int maximum, QWidget *parent)
    : vorn::Progress(title, label, maximum, parent, QObject::tr("Cancel"))
{
}

} // namespace Tabulon::Dialogs
