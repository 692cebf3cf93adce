// The shared progress dialog under a test prompter: with a cancel button it takes the queued
// progress answer (cancel from the start, or once a value is reached); without one it is only
// recorded and leaves the queue to the dialogs after it.
#include "prompteddialogs.h"
#include "testprompter.h"

#include <QtTest>

using vorn::PromptKind;
using vorn::TestPrompter;

// Steps a vorn::Progress while a TestPrompter is alive, then reads back from the prompter what was
// recorded and what is left in its queue. An answer has to be queued before the Progress is
// constructed, as both tests do.
class ProgressDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void cancelFollowsTheAnswer_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<int>("firstCancelled"); // -1: never
        QTest::addColumn<int>("unanswered");
        // An invalid QVariant queues nothing, so the dialog counts as one unanswered prompt.
        QTest::newRow("no answer: runs to the end") << QVariant() << -1 << 1;
        QTest::newRow("not cancelled") << QVariant(false) << -1 << 0;
        QTest::newRow("cancelled at once") << QVariant(true) << 0 << 0;
        QTest::newRow("cancelled at 3") << QVariant(3) << 3 << 0;
    }

    void cancelFollowsTheAnswer()
    {
        QFETCH(QVariant, answer);
        QFETCH(int, firstCancelled);
        QFETCH(int, unanswered);
        TestPrompter prompter;
        // The bool case comes first because a bool also converts to int: true would otherwise
        // become a cancel at value 1.
        if (answer.type() == QVariant::Bool)
            prompter.answerProgress(answer.toBool());
        else if (answer.isValid())
            prompter.answerProgressCancelAt(answer.toInt());
        vorn::Progress progress(QStringLiteral("t"), QStringLiteral("正在检测空白页..."), 5, nullptr,
                                QStringLiteral("取消"));
        QVERIFY(!progress.dialog());
        int cancelledAt = -1;
        // Stops at the first value reported as cancelled. With a cancel at 3 the values 0, 1 and 2
        // pass and cancelledAt becomes 3; without a cancel it stays -1, as the rows expect.
        for (int i = 0; i <= 5 && cancelledAt < 0; ++i) {
            progress.setValue(i);
            if (progress.wasCanceled())
                cancelledAt = i;
        }
        QCOMPARE(cancelledAt, firstCancelled);
        QCOMPARE(prompter.unanswered(), unanswered);
        QCOMPARE(prompter.prompts().last().kind, PromptKind::Progress);
        QCOMPARE(prompter.prompts().last().text, QStringLiteral("正在检测空白页..."));
    }

    void withoutCancelButtonTakesNoAnswer()
    {
        TestPrompter prompter;
        prompter.answerProgress(true);
        // No cancel text is passed, which makes this a dialog without a cancel button.
        vorn::Progress progress(QStringLiteral("提示"), QStringLiteral("图像加载中..."), 2);
        progress.setValue(2);
        QVERIFY(!progress.wasCanceled());
        // The queued true is still pending, and the dialog does not count as unanswered either,
        // since it never asked for one.
        QCOMPARE(prompter.pendingAnswers(), 1);
        QCOMPARE(prompter.unanswered(), 0);
        QCOMPARE(prompter.prompts().size(), 1);
        QCOMPARE(prompter.prompts().first().title, QStringLiteral("提示"));
    }
};

QTEST_MAIN(ProgressDialogTest)
#include "tst_progressdialog.moc"
