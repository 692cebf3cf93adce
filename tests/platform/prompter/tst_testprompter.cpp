// The answer queue of the shared prompter: every kind takes only answers of its own sort, and a
// dialog without a fitting answer gets the caller's cancel value and leaves the queue alone.
#include "testprompter.h"

#include <QColor>
#include <QFont>
#include <QtTest>

using vorn::PromptKind;
using vorn::TestPrompter;

// Checks TestPrompter's queue by calling take() directly, without any dialog. For each kind the
// test first queues an answer of a different sort and expects the cancel value back, then clears
// the prompter and expects a fitting answer to be handed out and recorded. A second test covers
// active(), which follows the lifetime of the instance.
Q_DECLARE_METATYPE(vorn::PromptKind)

class TestPrompterTest : public QObject
{
    Q_OBJECT

private slots:
    void eachKindTakesItsOwnSort_data();
    void eachKindTakesItsOwnSort();
    void oneInstanceIsActiveWhileItLives();
};

void TestPrompterTest::eachKindTakesItsOwnSort_data()
{
    // A column of this type needs PromptKind known to Qt's meta-type system, which the declaration
    // above the class provides.
    QTest::addColumn<PromptKind>("kind");
    QTest::addColumn<QVariant>("answer");
    QTest::addColumn<QVariant>("cancel");
    QTest::newRow("colour") << PromptKind::Colour << QVariant(QColor(1, 2, 3)) << QVariant(QColor());
    QTest::newRow("font") << PromptKind::Font << QVariant(QFont(QStringLiteral("Arial"), 12))
                          << QVariant();
    QTest::newRow("print") << PromptKind::Print << QVariant(true) << QVariant(false);
    QTest::newRow("progress") << PromptKind::Progress << QVariant(true) << QVariant(false);
    QTest::newRow("question") << PromptKind::Question << QVariant(0x400) << QVariant(0x400000);
    QTest::newRow("ok or cancel") << PromptKind::OkCancel << QVariant(0x400) << QVariant(0x400000);
    // The cancel value here is an invalid QVariant, which the test can tell apart from an empty
    // text.
    QTest::newRow("text input") << PromptKind::TextInput << QVariant(QStringLiteral("方案")) << QVariant();
    QTest::newRow("number input") << PromptKind::IntInput << QVariant(7) << QVariant();
    QTest::newRow("choice") << PromptKind::Choice << QVariant(1) << QVariant(-1);
    QTest::newRow("path") << PromptKind::SaveFileName << QVariant(QStringLiteral("/tmp/a"))
                          << QVariant(QString());
}

void TestPrompterTest::eachKindTakesItsOwnSort()
{
    QFETCH(PromptKind, kind);
    QFETCH(QVariant, answer);
    QFETCH(QVariant, cancel);

    TestPrompter prompter;
    // Maps a kind to the call that queues its sort of answer. Question and OkCancel share one
    // call, as do TextInput and IntInput, so an answer queued for one of such a pair is no wrong
    // answer for the other.
    const auto queue = [&](PromptKind k, const QVariant &value) {
        switch (k) {
        case PromptKind::Colour: prompter.answerColour(value); break;
        case PromptKind::Font: prompter.answerFont(value); break;
        case PromptKind::Print: prompter.answerPrint(value.toBool()); break;
        case PromptKind::Progress: prompter.answerProgress(value.toBool()); break;
        case PromptKind::Question:
        case PromptKind::OkCancel: prompter.answerQuestion(value.toInt()); break;
        case PromptKind::TextInput:
        case PromptKind::IntInput: prompter.answerInput(value); break;
        case PromptKind::Choice: prompter.answerChoice(value.toInt()); break;
        default: prompter.answerPath(value.toString()); break;
        }
    };
    // An answer of every other sort first: the dialog must not take it.
    const QList<PromptKind> kinds = {PromptKind::Colour, PromptKind::Font, PromptKind::Print,
                                     PromptKind::Progress, PromptKind::Question,
                                     PromptKind::TextInput, PromptKind::SaveFileName,
                                     PromptKind::IntInput, PromptKind::OkCancel, PromptKind::Choice};
    // Takes the next kind in the list, wrapping round: Choice at index 9 gives (9 + 1) % 10 = 0,
    // Colour. Kinds that share an answer call must therefore not stand next to each other here, or
    // take() would be offered a fitting answer.
    const PromptKind other = kinds.at((kinds.indexOf(kind) + 1) % kinds.size());
    // A plain true serves the other sorts because the lambda converts it, to 1 for a choice for
    // example; a colour needs a real QColor.
    queue(other, other == PromptKind::Colour ? QVariant(QColor(9, 9, 9)) : QVariant(true));
    QCOMPARE(prompter.take(kind, QStringLiteral("t"), {}, {}, cancel), cancel);
    QCOMPARE(prompter.unanswered(), 1);
    // The answer that did not fit is still in the queue.
    QCOMPARE(prompter.pendingAnswers(), 1);

    // Has to drop the queued answer, the unanswered count and the recorded prompt alike, since the
    // checks below expect 0, 0 and exactly one prompt.
    prompter.clear();
    queue(kind, answer);
    QCOMPARE(prompter.take(kind, QStringLiteral("t"), QStringLiteral("x"), {}, cancel), answer);
    QCOMPARE(prompter.unanswered(), 0);
    QCOMPARE(prompter.pendingAnswers(), 0);
    QCOMPARE(prompter.prompts().size(), 1);
    QCOMPARE(prompter.prompts().first().kind, kind);
    QVERIFY(prompter.prompts().first().answered);
}

void TestPrompterTest::oneInstanceIsActiveWhileItLives()
{
    // Holds only if the prompters of earlier tests are gone, which their local scope sees to.
    QVERIFY(!TestPrompter::active());
    {
        TestPrompter prompter;
        QCOMPARE(TestPrompter::active(), &prompter);
        prompter.recordInfo(QStringLiteral("提示"), QStringLiteral("完成"));
        // Nothing was queued: an information message is recorded with the fixed infoAnswer.
        QCOMPARE(prompter.prompts().first().answer.toInt(), TestPrompter::infoAnswer);
    }
    QVERIFY(!TestPrompter::active());
}

QTEST_GUILESS_MAIN(TestPrompterTest)
#include "tst_testprompter.moc"
