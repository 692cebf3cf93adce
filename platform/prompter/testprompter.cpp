/*
 * Keeps a first-in, first-out queue of tagged answers and hands them to dialog functions in place
 * of a user. The answer functions append a value with its sort; take() turns the requested kind
 * into a sort through sortFor(), compares that with the head of the queue and logs the outcome.
 * Boxes without a choice and toasts are logged without touching the queue. Constructing an
 * instance installs it in the pointer that active() returns, and destroying it uninstalls it.
 */
#include "testprompter.h"

#include <QDebug>

namespace vorn {

namespace {

// The one installed prompter of the process: this library is loaded once, so the program and
// every library it loads read the same pointer.
TestPrompter *activePrompter = nullptr;

} // namespace

TestPrompter::TestPrompter()
{
    Q_ASSERT_X(!activePrompter, "TestPrompter", "only one prompter at a time");
    activePrompter = this;
}

TestPrompter::~TestPrompter()
{
    // Clears the pointer only while this instance is the installed one, so its end cannot
    // uninstall another.
    if (activePrompter == this)
        activePrompter = nullptr;
}

TestPrompter *TestPrompter::active()
{
    return activePrompter;
}

void TestPrompter::answerQuestion(int button)
{
    m_answers.append({AnswerSort::Question, button});
}

void TestPrompter::answerText(const QString &text)
{
    m_answers.append({AnswerSort::Text, text});
}

void TestPrompter::answerData(const QVariant &value)
{
    m_answers.append({AnswerSort::Data, value});
}

void TestPrompter::answerPath(const QString &path)
{
    m_answers.append({AnswerSort::Path, path});
}

void TestPrompter::answerPaths(const QStringList &paths)
{
    m_answers.append({AnswerSort::Paths, paths});
}

void TestPrompter::answerColour(const QVariant &colour)
{
    m_answers.append({AnswerSort::Colour, colour});
}

void TestPrompter::answerFont(const QVariant &font)
{
    m_answers.append({AnswerSort::Font, font});
}

void TestPrompter::answerPrint(bool print)
{
    m_answers.append({AnswerSort::Print, print});
}

void TestPrompter::answerPrintToFile(const QString &pdfPath)
{
    // Shares the Print sort with answerPrint(), so both are used in one order; the variant holds a
    // string here and a bool there, which tells them apart.
    m_answers.append({AnswerSort::Print, pdfPath});
}

void TestPrompter::answerProgress(bool cancel)
{
    m_answers.append({AnswerSort::Progress, cancel});
}

void TestPrompter::answerProgressCancelAt(int value)
{
    // Stored as an int where answerProgress() stores a bool: 1 and true differ only in the
    // variant's type, so a reader must check the type before converting.
    m_answers.append({AnswerSort::Progress, value});
}

void TestPrompter::answerInput(const QVariant &value)
{
    m_answers.append({AnswerSort::Input, value});
}

void TestPrompter::answerChoice(int button)
{
    m_answers.append({AnswerSort::Choice, button});
}

const QList<PromptRecord> &TestPrompter::prompts() const
{
    return m_prompts;
}

const QList<ToastRecord> &TestPrompter::toasts() const
{
    return m_toasts;
}

int TestPrompter::unanswered() const
{
    return m_unanswered;
}

int TestPrompter::pendingAnswers() const
{
    return m_answers.size();
}

void TestPrompter::clear()
{
    // The instance stays installed; only its queue, records and count start afresh.
    m_answers.clear();
    m_prompts.clear();
    m_toasts.clear();
    m_unanswered = 0;
}

TestPrompter::AnswerSort TestPrompter::sortFor(PromptKind kind)
{
    // Without a default case, a compiler that checks enum switches can report a new kind that has
    // no sort.
    switch (kind) {
    case PromptKind::Question:
    case PromptKind::OkCancel:
        return AnswerSort::Question;
    case PromptKind::TextInput:
    case PromptKind::IntInput:
        return AnswerSort::Input;
    case PromptKind::ComboData:
        return AnswerSort::Data;
    case PromptKind::OpenFileName:
    case PromptKind::SaveFileName:
    case PromptKind::ExistingDirectory:
        return AnswerSort::Path;
    case PromptKind::OpenFileNames:
        return AnswerSort::Paths;
    case PromptKind::Colour:
        return AnswerSort::Colour;
    case PromptKind::Font:
        return AnswerSort::Font;
    case PromptKind::Print:
        return AnswerSort::Print;
    case PromptKind::Progress:
        return AnswerSort::Progress;
    case PromptKind::Choice:
        return AnswerSort::Choice;
    case PromptKind::Info:
    case PromptKind::Warning:
    case PromptKind::Information:
    case PromptKind::ComboText:
    case PromptKind::LineText:
    case PromptKind::FileNameText:
        break;
    }
    return AnswerSort::Text;
}

QVariant TestPrompter::take(PromptKind kind, const QString &title, const QString &text,
                            const QStringList &options, const QVariant &cancelValue)
{
    PromptRecord record{kind, title, text, options, cancelValue, false};
    // Only the head is compared, never a later entry. With Text "a" then Question Ok queued, a
    // question box gets cancelValue, unanswered becomes 1 and both answers stay; a following text
    // prompt still takes "a".
    if (!m_answers.isEmpty() && m_answers.first().sort == sortFor(kind)) {
        record.answer = m_answers.takeFirst().value;
        record.answered = true;
    } else {
        ++m_unanswered;
        qWarning().noquote() << "TestPrompter: no answer for dialog" << title << text;
    }
    m_prompts.append(record);
    return record.answer;
}

void TestPrompter::recordInfo(const QString &title, const QString &text)
{
    recordBox(PromptKind::Info, title, text);
}

void TestPrompter::recordBox(PromptKind kind, const QString &title, const QString &text)
{
    // Recorded as answered, so such a box does not raise the unanswered count.
    m_prompts.append({kind, title, text, {}, infoAnswer, true});
}

void TestPrompter::recordToast(const QString &message, const QString &textColor,
                               const QString &backgroundColor)
{
    m_toasts.append({message, textColor, backgroundColor});
}

} // namespace vorn
