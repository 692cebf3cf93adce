#pragma once

#include <QList>
#include <QMap>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QVariant>

class QWidget;

// How the workstation talks to the operator: the fading toast, the question and information
// boxes, the small input dialogs and the file dialogs. Every window goes through these functions,
// so one look is kept and tests can answer every dialog in advance (see TestPrompter).
// GUI thread only; the dialogs have no parent and run modally.
namespace UiHelper {

// A toast that fades out over 3 s; returns at once. Colours as style sheets take them:
// "#FF0000" text for failures, "#0000FF" for successes, both on "#FFFFFF".
void showToast(const QString &message, const QString &textColor, const QString &backgroundColor);

// Buttons "确认" and "取消"; icon is a QMessageBox::Icon number (0 none .. 4 question).
// Returns QMessageBox::Ok or QMessageBox::Cancel (also when closed or on Escape).
int showQuestionBox(const QString &title, const QString &text, int icon = 0);

// Button "确认"; always returns QMessageBox::Ok.
int showInfoBox(const QString &title, const QString &text, int icon = 0);

// Choose a text from the list; empty text when cancelled.
QString getComboText(const QString &title, const QStringList &items);

// Choose by label; returns the value of the chosen label (labels listed in ascending order), or
// an invalid QVariant when cancelled.
QVariant getComboData(const QString &title, const QMap<QString, QVariant> &items);

// Type a line; pattern is a regular expression the text must match while typing (empty: any).
// Empty text when cancelled.
QString getLineText(const QString &title, const QString &pattern = QString());

// Type a file name starting from initialText. With restrict set the characters file names cannot
// hold (< > : " | ? * \ / and control characters) cannot be typed. Empty text when cancelled.
QString getFileNameText(const QString &title, const QString &label, const QString &initialText,
                        bool restrict);

// The file dialogs, with QFileDialog's arguments. Empty results when cancelled.
QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir = QString(),
                        const QString &filter = QString());
QStringList getOpenFileNames(QWidget *parent, const QString &caption,
                             const QString &dir = QString(), const QString &filter = QString());
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir = QString(),
                        const QString &filter = QString());
QString getExistingDirectory(QWidget *parent, const QString &caption,
                             const QString &dir = QString());

// What kind of dialog was asked for.
enum class PromptKind {
    Question,
    Info,
    ComboText,
    ComboData,
    LineText,
    FileNameText,
    OpenFileName,
    OpenFileNames,
    SaveFileName,
    ExistingDirectory
};

// One dialog a test prompter stood in for. text is the box text, the input dialog's label or the
// file dialog's start folder; options are the combo labels or the file dialog's filter.
struct PromptRecord
{
    PromptKind kind;
    QString title;
    QString text;
    QStringList options;
    QVariant answer;       // what the caller got back
    bool answered = false; // false: no fitting answer was queued, the caller got a cancel
};

// One toast (of UiHelper or Utils) shown while a test prompter was installed.
struct ToastRecord
{
    QString message;
    QString textColor;
    QString backgroundColor;
};

// Stands in for the operator in tests. While an instance exists no dialog or toast is shown:
// each dialog takes the next queued answer and every dialog and toast is recorded.
//
//     UiHelper::TestPrompter prompter;
//     prompter.answerQuestion(QMessageBox::Ok);   // the next question box is confirmed
//     prompter.answerText(QStringLiteral("卷01")); // the next combo/line/file-name dialog
//     runTheCommand();
//     QCOMPARE(prompter.toasts().last().message, QStringLiteral("重命名成功"));
//     QCOMPARE(prompter.unanswered(), 0);
//
// Answers are used in the order queued. Information boxes take no answer (they return Ok). A
// dialog whose next queued answer is of another sort, or with none left, gets its cancel result
// (Cancel, empty text, invalid value, no path), leaves the queue as it is and counts as
// unanswered, so a test never hangs on a modal dialog. One instance at a time; GUI thread only.
class TestPrompter
{
public:
    TestPrompter();
    ~TestPrompter();
    TestPrompter(const TestPrompter &) = delete;
    TestPrompter &operator=(const TestPrompter &) = delete;

    void answerQuestion(int button);             // QMessageBox::Ok or QMessageBox::Cancel
    void answerText(const QString &text);        // combo text, line text, file name text
    void answerData(const QVariant &value);      // combo data (QVariant() for cancel)
    void answerPath(const QString &path);        // open file, save file, directory
    void answerPaths(const QStringList &paths);  // open files

    const QList<PromptRecord> &prompts() const;
    const QList<ToastRecord> &toasts() const;
    int unanswered() const;      // dialogs that found no fitting answer
    int pendingAnswers() const;  // answers queued but not used yet
    void clear();                // forget records and queued answers

    // The installed prompter, or nullptr when dialogs are really shown.
    static TestPrompter *active();

    // Used by the dialog functions.
    QVariant take(PromptKind kind, const QString &title, const QString &text,
                  const QStringList &options, const QVariant &cancelValue);
    void recordInfo(const QString &title, const QString &text);
    void recordToast(const QString &message, const QString &textColor,
                     const QString &backgroundColor);

private:
    enum class AnswerSort { Question, Text, Data, Path, Paths };
    struct Answer
    {
        AnswerSort sort;
        QVariant value;
    };
    static AnswerSort sortFor(PromptKind kind);

    QList<Answer> m_answers;
    QList<PromptRecord> m_prompts;
    QList<ToastRecord> m_toasts;
    int m_unanswered = 0;
};

} // namespace UiHelper
