/*
 * Opens the usual Qt dialogs or, while TestPrompter::active() gives a prompter, passes their texts
 * to it and opens no window. Questions go through take; for the file, colour and button prompts
 * its last argument is the value a dismissed dialog would give, such as an empty string or Cancel.
 * Boxes with nothing to answer go through recordBox. Progress makes this choice once, in its
 * constructor, and afterwards tells the two ways apart by whether m_dialog is set.
 */
#include "prompteddialogs.h"

#include "testprompter.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

namespace vorn {

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                        const QString &filter)
{
    if (auto *p = TestPrompter::active())
        return p->take(PromptKind::OpenFileName, caption, dir, {filter}, QString()).toString();
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &dir,
                             const QString &filter)
{
    if (auto *p = TestPrompter::active())
        return p->take(PromptKind::OpenFileNames, caption, dir, {filter}, QStringList())
            .toStringList();
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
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

QColor getColour(const QColor &initial, QWidget *parent, const QString &title,
                 QColorDialog::ColorDialogOptions options)
{
    if (auto *p = TestPrompter::active())
        return p->take(PromptKind::Colour, title, initial.name(), {}, QColor()).value<QColor>();
    return QColorDialog::getColor(initial, parent, title, options);
}

void warning(QWidget *parent, const QString &title, const QString &text)
{
    if (auto *p = TestPrompter::active())
        return p->recordBox(PromptKind::Warning, title, text);
    QMessageBox::warning(parent, title, text);
}

void information(QWidget *parent, const QString &title, const QString &text)
{
    if (auto *p = TestPrompter::active())
        return p->recordBox(PromptKind::Information, title, text);
    QMessageBox::information(parent, title, text);
}

bool askOkCancel(QWidget *parent, const QString &title, const QString &text)
{
    if (auto *p = TestPrompter::active())
        return p->take(PromptKind::OkCancel, title, text, {}, int(QMessageBox::Cancel)).toInt()
               == QMessageBox::Ok;
    // Escape and the window's close button count as Cancel, so only a press of Ok gives true.
    return QMessageBox::question(parent, title, text, QMessageBox::Ok | QMessageBox::Cancel)
           == QMessageBox::Ok;
}

int warningChoice(QWidget *parent, const QString &title, const QString &text, const QStringList &buttons,
                  int defaultButton)
{
    if (auto *p = TestPrompter::active())
        return p->take(PromptKind::Choice, title, text, buttons, -1).toInt();
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent);
    QList<QPushButton *> pushButtons;
    for (const QString &caption : buttons)
        pushButtons.append(box.addButton(caption, QMessageBox::ActionRole));
    // An index outside the captions, such as -1, leaves the default button to Qt.
    if (defaultButton >= 0 && defaultButton < pushButtons.size())
        box.setDefaultButton(pushButtons.at(defaultButton));
    box.exec();
    // The result is the caption's position: with Save, Discard and Keep, pressing Discard gives 1.
    // Without captions Qt adds an OK button of its own, which is not in pushButtons, so the result
    // is -1.
    return pushButtons.indexOf(qobject_cast<QPushButton *>(box.clickedButton()));
}

namespace {

// The frame of both input dialogs: modal, fixed size, only a close button.
void prepareInputDialog(QInputDialog &dialog, const QString &title, const QString &label)
{
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setModal(true);
    dialog.adjustSize();
    // The size hint depends on the label and the input field, so the callers set mode and value
    // before coming here; a longer label set later would not widen the dialog.
    dialog.setFixedSize(dialog.sizeHint());
}

} // namespace

QString getText(QWidget *parent, const QString &title, const QString &label, bool *ok,
                const QString &text)
{
    if (auto *p = TestPrompter::active()) {
        // An invalid QVariant stands for cancel. An accepted empty text is a valid one, and ok
        // tells the two apart where the returned string cannot.
        const QVariant answer = p->take(PromptKind::TextInput, title, label, {text}, QVariant());
        if (ok)
            *ok = answer.isValid();
        return answer.toString();
    }
    QInputDialog dialog(parent);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(text);
    prepareInputDialog(dialog, title, label);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (ok)
        *ok = accepted;
    return accepted ? dialog.textValue() : QString();
}

int getInt(QWidget *parent, const QString &title, const QString &label, int value, int minimum,
           int maximum, int step, bool *ok)
{
    if (auto *p = TestPrompter::active()) {
        const QVariant answer = p->take(PromptKind::IntInput, title, label,
                                        {QString::number(minimum), QString::number(maximum)},
                                        QVariant());
        if (ok)
            *ok = answer.isValid();
        // The answer is held to the range as the dialog's spin box would do: 50 in a range of 1 to
        // 10 gives 10. Cancel gives 0 even when the range excludes it, so callers need ok.
        return answer.isValid() ? qBound(minimum, answer.toInt(), maximum) : 0;
    }
    QInputDialog dialog(parent);
    dialog.setInputMode(QInputDialog::IntInput);
    dialog.setIntRange(minimum, maximum);
    dialog.setIntStep(step);
    dialog.setIntValue(value);
    prepareInputDialog(dialog, title, label);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (ok)
        *ok = accepted;
    return accepted ? dialog.intValue() : 0;
}

Progress::Progress(const QString &title, const QString &label, int maximum, QWidget *parent,
                   const QString &cancelText)
{
    if (auto *p = TestPrompter::active()) {
        // A null cancelText makes a QProgressDialog without a cancel button, so there is no
        // question to take; an empty but non-null one still goes to take.
        if (cancelText.isNull()) {
            p->recordBox(PromptKind::Progress, title, label);
            return;
        }
        const QVariant answer = p->take(PromptKind::Progress, title, label, {cancelText}, false);
        // The type is tested first because toInt() turns false into 0, which would cancel at the
        // start. True gives 0, false gives -1 for never, and a number such as 30 cancels once the
        // value reaches 30.
        if (answer.type() == QVariant::Bool)
            m_cancelAt = answer.toBool() ? 0 : -1;
        else
            m_cancelAt = answer.toInt();
        return;
    }
    m_dialog = std::make_unique<QProgressDialog>(label, cancelText, 0, maximum, parent);
    m_dialog->setWindowTitle(title);
    m_dialog->setWindowModality(Qt::WindowModal);
}

Progress::~Progress() = default;

void Progress::setValue(int value)
{
    m_value = value;
    // A window modal QProgressDialog processes events inside setValue, so a press of Cancel is
    // noticed there, and other slots may run during the call.
    if (m_dialog)
        m_dialog->setValue(value);
}

bool Progress::wasCanceled() const
{
    if (m_dialog)
        return m_dialog->wasCanceled();
    return m_cancelAt >= 0 && m_value >= m_cancelAt;
}

} // namespace vorn
