#include "tabulondialogs.h"

#include "testprompter.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QPrintDialog>
#include <QProgressDialog>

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

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                        const QString &filter)
{
    if (auto *p = TestPrompter::active())
        return p->take(PromptKind::OpenFileName, caption, dir, {filter}, QString()).toString();
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                        const QString &filter)
{
    if (auto *p = TestPrompter::active())
        return p->take(PromptKind::SaveFileName, caption, dir, {filter}, QString()).toString();
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    if (auto *p = TestPrompter::active())
        return p->take(PromptKind::ExistingDirectory, caption, dir, {}, QString()).toString();
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

QColor getColour(const QColor &initial, QWidget *parent, const QString &title)
{
    if (auto *p = TestPrompter::active())
        return p->take(PromptKind::Colour, title, initial.name(), {}, QColor()).value<QColor>();
    return QColorDialog::getColor(initial, parent, title);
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
    if (auto *p = TestPrompter::active())
        return p->take(PromptKind::Print, title, {}, {}, false).toBool();
    QPrintDialog dialog(printer, parent);
    if (!title.isEmpty())
        dialog.setWindowTitle(title);
    return dialog.exec() == QDialog::Accepted;
}

Progress::Progress(const QString &title, const QString &label, int maximum, QWidget *parent)
{
    if (auto *p = TestPrompter::active()) {
        m_canceled = p->take(PromptKind::Progress, title, label, {}, false).toBool();
        return;
    }
    m_dialog = std::make_unique<QProgressDialog>(label, QObject::tr("Cancel"), 0, maximum, parent);
    m_dialog->setWindowTitle(title);
    m_dialog->setWindowModality(Qt::WindowModal);
}

Progress::~Progress() = default;

void Progress::setValue(int value)
{
    if (m_dialog)
        m_dialog->setValue(value);
}

bool Progress::wasCanceled() const
{
    return m_dialog ? m_dialog->wasCanceled() : m_canceled;
}

} // namespace Tabulon::Dialogs
