#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The answer-in-advance seam behind every dialog of the suite's programs: the workstation's
// UiHelper and the report library's dialog functions both ask it before they open a window.
// It is one shared library, so a program and the libraries it loads see the same installed
// prompter (a static copy in each would hold a prompter of its own).
namespace vorn {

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
    ExistingDirectory,
    Colour,   // colour dialog: answered with a QColor (invalid: cancelled)
    Font,     // font dialog: answered with a QFont (invalid QVariant: cancelled)
    Print,    // print dialog: answered with true (print), false (cancel) or a PDF file path (print to it)
    Progress, // progress dialog: answered with true when the operator cancels it
    Warning,      // plain warning box with one OK button: takes no answer
    Information,  // plain information box with one OK button: takes no answer
    OkCancel,     // plain question box with OK and Cancel: answered like Question
    TextInput,    // text input dialog with a label: answered with a text (invalid: cancelled)
    IntInput,     // whole-number input dialog: answered with an int (invalid: cancelled)
    Choice        // box of named buttons: answered with the index of the button pressed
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

// One toast shown while a test prompter was installed.
struct ToastRecord
{
    QString message;
    QString textColor;
    QString backgroundColor;
};

// Stands in for the operator in tests. While an instance exists no dialog or toast is shown:
// each dialog takes the next queued answer and every dialog and toast is recorded.
//
//     vorn::TestPrompter prompter;
//     prompter.answerQuestion(QMessageBox::Ok);   // the next question box is confirmed
//     prompter.answerText(QStringLiteral("卷01")); // the next combo/line/file-name dialog
//     prompter.answerColour(QColor(Qt::red));      // the next colour dialog
//     runTheCommand();
//     QCOMPARE(prompter.toasts().last().message, QStringLiteral("重命名成功"));
//     QCOMPARE(prompter.unanswered(), 0);
//
// Answers are used in the order queued. Information and warning boxes take no answer (they return
// Ok). Text and number inputs take answerInput(): a QString, an int, or QVariant() for a cancel. A
// dialog whose next queued answer is of another sort, or with none left, gets its cancel result
// (Cancel, empty text, invalid value, no path, no colour, no font, no printing, not cancelled,
// no input, button -1),
// leaves the queue as it is and counts as unanswered, so a test never hangs on a modal dialog.
// One instance at a time in the whole process; GUI thread only.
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
    void answerColour(const QVariant &colour);   // a QColor; an invalid one cancels
    void answerFont(const QVariant &font);       // a QFont; QVariant() cancels
    void answerPrint(bool print);                // print dialog accepted or cancelled
    void answerPrintToFile(const QString &pdfPath); // accepted with printing to this PDF file
    void answerProgress(bool cancel);            // the operator cancels the progress dialog
    void answerProgressCancelAt(int value);      // ... once it has reached value
    void answerInput(const QVariant &value);     // text or number input; QVariant() cancels
    void answerChoice(int button);               // index of the button pressed in a choice box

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
    // A box without choice (information, warning) of the given kind.
    void recordBox(PromptKind kind, const QString &title, const QString &text);
    void recordToast(const QString &message, const QString &textColor,
                     const QString &backgroundColor);

    // What an information box answers: the value of QMessageBox::Ok (this library has no widgets).
    static constexpr int infoAnswer = 0x00000400;

private:
    enum class AnswerSort { Question, Text, Data, Path, Paths, Colour, Font, Print, Progress, Input, Choice };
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

} // namespace vorn
