/*
 * Asks the operator, or takes the answer from the test prompter when one is active, in which case
 * no dialog opens. Otherwise a function builds a modal dialog on the stack, runs it and turns the
 * outcome into a plain value, where cancelling gives Cancel, empty text or an invalid QVariant.
 * runMessageBox serves the question and information boxes, and runInputDialog the combo and line
 * inputs; the save question and the file name input build their own dialogs. Toasts go straight on
 * to vorn::showFadingToast, which checks for the prompter itself.
 */
#include "uihelper.h"

#include "staticdata.h"
#include "toast.h"

#include <QComboBox>
#include <QDebug>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <functional>

namespace UiHelper {

namespace {

// Ties the prompter's constant to the value showInfoBox returns, so a change to one of them stops
// the build.
static_assert(TestPrompter::infoAnswer == QMessageBox::Ok, "an information box answers Ok");

constexpr int inputDialogWidth = 260;
constexpr int inputDialogHeight = 100;

int runMessageBox(const QString &title, const QString &text, int icon, bool withCancel)
{
    // Created without buttons; setStandardButtons adds them below, and only then does button()
    // return something to label and style.
    QMessageBox box(static_cast<QMessageBox::Icon>(icon), title, text, QMessageBox::NoButton);
    box.setWindowFlags(Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    box.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Qt treats Cancel as the escape button, so closing the box or pressing Escape gives Cancel.
    // With Ok alone, that gives Ok.
    box.setStandardButtons(withCancel ? (QMessageBox::Ok | QMessageBox::Cancel) : QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确认"));
    box.button(QMessageBox::Ok)->setStyleSheet(acceptButtonStyle);
    if (withCancel) {
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
        box.button(QMessageBox::Cancel)->setStyleSheet(rejectButtonStyle);
    }
    box.setMinimumWidth(200);
    return box.exec();
}

// The frame shared by the three small input dialogs: input on top, "确认" and "取消" below.
// read takes the result from the input while the dialog still exists.
template <typename Input, typename Result>
Result runInputDialog(const QString &title, const std::function<void(Input *)> &setup,
                      const std::function<Result(Input *)> &read, const Result &cancelled)
{
    QDialog dialog;
    dialog.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    dialog.setFixedSize(inputDialogWidth, inputDialogHeight);
    dialog.setWindowTitle(title);
    // Input is a widget class such as QComboBox or QLineEdit. The dialog owns it, and setup fills
    // it before the dialog is shown.
    auto *input = new Input(&dialog);
    setup(input);

    auto *ok = new QPushButton(QStringLiteral("确认"), &dialog);
    // Style sheet selectors on a property are evaluated when the widget is polished, so it is set
    // before the dialog is shown.
    ok->setProperty("state", QStringLiteral("ok"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), &dialog);
    cancel->setProperty("state", QStringLiteral("cancel"));
    // 260 / 3 gives buttons 86 pixels wide.
    for (QPushButton *button : {ok, cancel})
        button->setFixedWidth(inputDialogWidth / 3);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(input);
    layout->addLayout(buttons);
    // The input dies with the dialog on return, so read has to run here and return a value, not a
    // pointer into the widget.
    return dialog.exec() == QDialog::Accepted ? read(input) : cancelled;
}

} // namespace

void showToast(const QString &message, const QString &textColor, const QString &backgroundColor)
{
    // The last argument keeps this toast above other windows.
    vorn::showFadingToast(message, textColor, backgroundColor, true);
}

void showFailureToast(const QString &message)
{
    showToast(message, QStringLiteral("#FF0000"), QStringLiteral("#FFFFFF"));
}

int showQuestionBox(const QString &title, const QString &text, int icon)
{
    // Cancel is passed along as the fallback value, the answer that agrees to nothing.
    if (auto *p = TestPrompter::active())
        return p->take(PromptKind::Question, title, text, {}, int(QMessageBox::Cancel)).toInt();
    return runMessageBox(title, text, icon, true);
}

int showSaveQuestionBox(const QString &title, const QString &text)
{
    // Both branches below set this, and the last line narrows it to the three permitted results.
    int answer = QMessageBox::Cancel;
    if (auto *p = TestPrompter::active()) {
        answer = p->take(PromptKind::Question, title, text,
                         {QStringLiteral("保存"), QStringLiteral("不保存"), QStringLiteral("取消")},
                         int(QMessageBox::Cancel)).toInt();
    } else {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton);
        box.setWindowFlags(Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
        box.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        box.button(QMessageBox::Save)->setText(QStringLiteral("保存"));
        box.button(QMessageBox::Save)->setStyleSheet(acceptButtonStyle);
        box.button(QMessageBox::Discard)->setText(QStringLiteral("不保存"));
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
        box.button(QMessageBox::Cancel)->setStyleSheet(rejectButtonStyle);
        box.setDefaultButton(QMessageBox::Save);
        // Escape and the close button must not count as "不保存", which would drop the operator's
        // changes.
        box.setEscapeButton(QMessageBox::Cancel);
        box.setMinimumWidth(200);
        answer = box.exec();
    }
    // Turns every other number into Cancel. A test answer of Ok, for example, comes back as
    // Cancel, so callers need to handle just three values.
    return answer == QMessageBox::Save || answer == QMessageBox::Discard ? answer : int(QMessageBox::Cancel);
}

int showInfoBox(const QString &title, const QString &text, int icon)
{
    if (auto *p = TestPrompter::active()) {
        p->recordInfo(title, text);
        return QMessageBox::Ok;
    }
    // The result is dropped, since closing the box means the same as confirming it.
    runMessageBox(title, text, icon, false);
    return QMessageBox::Ok;
}

QString getComboText(const QString &title, const QStringList &items)
{
    if (auto *p = TestPrompter::active())
        return p->take(PromptKind::ComboText, title, {}, items, QString()).toString();
    // The template arguments are spelled out because a lambda cannot be deduced as a
    // std::function. An empty list gives empty text even when accepted, just like cancelling.
    return runInputDialog<QComboBox, QString>(
        title, [&](QComboBox *combo) { combo->addItems(items); },
        [](QComboBox *combo) { return combo->currentText(); }, QString());
}

QVariant getComboData(const QString &title, const QMap<QString, QVariant> &items)
{
    // The prompter gets the labels in the same ascending order as the combo box would show them.
    if (auto *p = TestPrompter::active())
        return p->take(PromptKind::ComboData, title, {}, items.keys(), QVariant());
    return runInputDialog<QComboBox, QVariant>(
        title,
        [&](QComboBox *combo) {
            for (auto it = items.cbegin(); it != items.cend(); ++it)
                combo->addItem(it.key(), it.value());
        },
        [](QComboBox *combo) { return combo->currentData(); }, QVariant());
}

QString getLineText(const QString &title, const QString &pattern)
{
    // The pattern is handed over in the place of the text, so a test can see which rule the caller
    // asked for.
    if (auto *p = TestPrompter::active())
        return p->take(PromptKind::LineText, title, pattern, {}, QString()).toString();
    return runInputDialog<QLineEdit, QString>(
        title,
        [&](QLineEdit *edit) {
            // An empty pattern installs no validator, since an empty expression would match
            // nothing but empty text. The edit owns the validator.
            if (!pattern.isEmpty())
                edit->setValidator(
                    new QRegularExpressionValidator(QRegularExpression(pattern), edit));
        },
        [](QLineEdit *edit) { return edit->text(); }, QString());
}

QString getFileNameText(const QString &title, const QString &label, const QString &initialText,
                        bool restrict)
{
    // The proposed name is passed as the single option, so a test can check what the operator
    // would have been offered.
    if (auto *p = TestPrompter::active())
        return p->take(PromptKind::FileNameText, title, label, {initialText}, QString()).toString();

    QInputDialog dialog;
    dialog.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    dialog.setOkButtonText(QStringLiteral("确定"));
    dialog.setCancelButtonText(QStringLiteral("取消"));
    dialog.setWindowTitle(title);
    dialog.setTextValue(initialText);
    dialog.setTextEchoMode(QLineEdit::Normal);
    dialog.setLabelText(label);
    // QInputDialog creates its inner widgets on demand, so the lookup comes after the setters
    // above. The buttons are told apart by role, which does not depend on their order or text.
    if (auto *box = dialog.findChild<QDialogButtonBox *>()) {
        for (QAbstractButton *button : box->buttons()) {
            const auto role = box->buttonRole(button);
            if (role == QDialogButtonBox::AcceptRole)
                button->setStyleSheet(acceptButtonStyle);
            else if (role == QDialogButtonBox::RejectRole)
                button->setStyleSheet(rejectButtonStyle);
        }
    }
    if (restrict) {
        if (auto *edit = dialog.findChild<QLineEdit *>()) {
            // The validator matches the whole text, so "a.b" can be typed while the slash of "a/b"
            // is refused. Empty text counts as unfinished, not wrong, so the field can still be
            // cleared.
            const QRegularExpression allowed(QStringLiteral("[^<>:\"|?*\\\\/\\x00-\\x1F]+"));
            edit->setValidator(new QRegularExpressionValidator(allowed, edit));
            edit->setToolTip(QStringLiteral("命名不能包含下列任意字符：\n \\ / : * ? < > | "));
        }
    }
    // Accepting an empty field and cancelling both give empty text, so a caller cannot tell them
    // apart.
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

} // namespace UiHelper
