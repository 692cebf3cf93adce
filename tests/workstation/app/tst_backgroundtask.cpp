// The background task runner: a job on the pool behind the modal waiting dialog.
#include "../../longwait.h"
#include "backgroundtask.h"
#include "uihelper.h"
#include "waitingdlg.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <stdexcept>

namespace {

// Gives null when no modal widget is up, when the modal one is of another class, and when the
// dialog is hidden. A caller that gets a pointer can therefore act on it at once.
WaitingDlg *shownWaitingDialog()
{
    auto *dialog = qobject_cast<WaitingDlg *>(QApplication::activeModalWidget());
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

// The label is found by its object name and used without a null check, so label_2 has to exist in
// the dialog.
QString progressText(WaitingDlg *dialog)
{
    return dialog->findChild<QLabel *>(QStringLiteral("label_2"))->text();
}

// Waits on a worker thread until the test lets it go (or a generous guard of real time runs out,
// so a broken runner fails the test instead of hanging it; a busy machine can take long to let go).
void waitFor(const std::atomic<bool> &flag)
{
    QElapsedTimer waited;
    waited.start();
    // Returning does not tell which condition ended the loop, so the tests check their flags after
    // the run.
    while (!flag && waited.elapsed() < LongWait::limitMs)
        QThread::msleep(5);
}

// Runs step on the GUI thread every few milliseconds while the runner's dialog is up, until step
// returns true.
class DialogDriver
{
public:
    // The driver has to be built before BackgroundTask::run, which returns only once the task is
    // over; the timer then fires inside the dialog's event loop. A step captures locals of the
    // test by reference, so those are declared ahead of the driver and outlive it.
    explicit DialogDriver(std::function<bool(WaitingDlg *)> step)
        : m_step(std::move(step))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            WaitingDlg *dialog = shownWaitingDialog();
            // While no dialog is shown the step is skipped and the timer goes on, so a step may be
            // written as if the dialog were there.
            if (dialog && m_step(dialog))
                m_timer.stop();
        });
        m_timer.start(5);
    }

private:
    QTimer m_timer;
    std::function<bool(WaitingDlg *)> m_step;
};

} // namespace

class BackgroundTaskTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void finishedJobShowsItsMessage_data();
    void finishedJobShowsItsMessage();
    void jobReportsThroughTheWatcherFromItsFirstStep();
    void progressTextsArriveInOrder();
    void cancelButtonEndsTheJobWithoutMessage();
    void escapeKeepsTheDialogUntilTheJobReturns();
    void nextTaskStartsWithTheFlagCleared();

private:
    QObject m_owner;
    // Handed to the runner, which sets it while a job runs; the tests expect it to be null again
    // once run returns.
    QFutureWatcher<void> *m_watcher = nullptr;
};

void BackgroundTaskTest::init()
{
    // QtTest calls init before each test function and data row, so a pointer left by a failed test
    // does not reach the next one.
    m_watcher = nullptr;
}

void BackgroundTaskTest::finishedJobShowsItsMessage_data()
{
    // Kind 0 is a job that does nothing, 1 a job that throws, 2 a std::function left empty.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("finishText");
    QTest::addColumn<bool>("boxShown");
    // An instant job may end before the dialog runs; the watcher still reports it.
    QTest::newRow("instant job") << 0 << QStringLiteral("合并完成") << true;
    // An empty finish text means that no box is shown, although the job ended normally.
    QTest::newRow("no message") << 0 << QString() << false;
    // The exception must stay inside the runner, and the finish text is still shown.
    QTest::newRow("job throws") << 1 << QStringLiteral("分件完成") << true;
    QTest::newRow("empty job") << 2 << QStringLiteral("处理完成") << true;
}

void BackgroundTaskTest::finishedJobShowsItsMessage()
{
    QFETCH(int, kind);
    QFETCH(QString, finishText);
    QFETCH(bool, boxShown);

    // For kind 2 this stays empty. Calling an empty std::function throws std::bad_function_call,
    // so the runner must cope with that too.
    std::function<void()> job;
    if (kind == 0)
        job = [] {};
    else if (kind == 1)
        job = [] { throw std::runtime_error("broken page"); };

    UiHelper::TestPrompter prompter;
    BackgroundTask::run(&m_owner, m_watcher, job, finishText);

    QCOMPARE(m_watcher, nullptr);
    QCOMPARE(prompter.prompts().size(), boxShown ? 1 : 0);
    // The size check above returns from the test when it fails, so first() is reached only with
    // one record present.
    if (boxShown) {
        const UiHelper::PromptRecord &box = prompter.prompts().first();
        QCOMPARE(box.kind, UiHelper::PromptKind::Info);
        QCOMPARE(box.title, QStringLiteral("提示"));
        QCOMPARE(box.text, finishText);
    }
    QCOMPARE(shownWaitingDialog(), nullptr);
}

void BackgroundTaskTest::jobReportsThroughTheWatcherFromItsFirstStep()
{
    std::atomic<bool> hadWatcher{false};
    UiHelper::TestPrompter prompter;
    BackgroundTask::run(&m_owner, m_watcher, [&] {
        // Runs on a pool thread, which is why the result is atomic. The null check lets a missing
        // watcher show up as a failed QVERIFY instead of a crash.
        hadWatcher = m_watcher != nullptr;
        if (m_watcher)
            emit m_watcher->progressTextChanged(QStringLiteral("正在分件：1"));
    }, QString());
    QVERIFY(hadWatcher);
    QCOMPARE(m_watcher, nullptr);
}

void BackgroundTaskTest::progressTextsArriveInOrder()
{
    std::atomic<bool> emitted{false};
    std::atomic<bool> release{false};
    QStringList seen;
    // The driver samples the label every 5 ms, so texts that come and go between two ticks are
    // missed. The test therefore asks for rising numbers, not for all fifty.
    DialogDriver driver([&](WaitingDlg *dialog) {
        const QString text = progressText(dialog);
        if (!text.isEmpty() && (seen.isEmpty() || seen.last() != text))
            seen.append(text);
        // The signals come from another thread, so the last text can reach the label after emitted
        // is set. Both must hold before the job is let go.
        if (emitted && text == QStringLiteral("步骤 50")) {
            release = true;
            return true;
        }
        return false;
    });

    UiHelper::TestPrompter prompter;
    BackgroundTask::run(&m_owner, m_watcher, [&] {
        for (int i = 1; i <= 50; ++i)
            emit m_watcher->progressTextChanged(QStringLiteral("步骤 %1").arg(i));
        emitted = true;
        // Keeps the dialog up until the driver has seen the last text; without it the job could
        // end with texts still unsampled.
        waitFor(release);
    }, QString());

    QVERIFY(release);
    // last() needs a filled list. The check of release ensures that, as release is set only after
    // a text was appended.
    QCOMPARE(seen.last(), QStringLiteral("步骤 50"));
    int previous = 0;
    for (const QString &text : qAsConst(seen)) {
        // Cuts the two characters and the space in front of the number: "步骤 50" gives 50. Text of
        // another form gives 0 and fails the check below.
        const int step = text.mid(3).toInt();
        QVERIFY2(step > previous, qPrintable(seen.join(QLatin1Char(','))));
        previous = step;
    }
}

void BackgroundTaskTest::cancelButtonEndsTheJobWithoutMessage()
{
    std::atomic<bool> sawCancel{false};
    std::atomic<bool> started{false};
    DialogDriver driver([&](WaitingDlg *dialog) {
        // The button is pressed only once the job runs, so the cancellation meets a running job.
        if (!started)
            return false;
        auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("pushButton"));
        cancel->click();
        cancel->click(); // a second press changes nothing
        return true;
    });

    UiHelper::TestPrompter prompter;
    BackgroundTask::run(&m_owner, m_watcher, [&] {
        started = true;
        // Ends on cancellation or on the time guard; the next line reads the flag to tell the two
        // apart.
        waitFor(taskCancelled);
        sawCancel = taskCancelled.load();
    }, QStringLiteral("合并完成"));

    QVERIFY(sawCancel);
    // The flag stays set after the run; it is cleared when the next task starts, as the last test
    // checks.
    QVERIFY(taskCancelled);
    QVERIFY(prompter.prompts().isEmpty());
    QCOMPARE(m_watcher, nullptr);
}

void BackgroundTaskTest::escapeKeepsTheDialogUntilTheJobReturns()
{
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    std::atomic<bool> jobReturned{false};
    // Only the GUI thread touches these two, so they are plain bools, unlike the flags shared with
    // the job.
    bool escaped = false;
    bool shownAgain = false;
    DialogDriver driver([&](WaitingDlg *dialog) {
        if (!started)
            return false;
        if (!escaped) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            escaped = true;
            // Polling goes on, and the next call of this step needs a visible dialog, so getting
            // past this branch shows that the dialog is still up or has come back.
            return false;
        }
        // Still running: the dialog is up again and the job was asked to stop.
        shownAgain = taskCancelled && !jobReturned;
        // Set only after shownAgain was worked out; the other way round the job could return first
        // and make jobReturned true.
        release = true;
        return true;
    });

    UiHelper::TestPrompter prompter;
    BackgroundTask::run(&m_owner, m_watcher, [&] {
        started = true;
        waitFor(release);
        jobReturned = true;
    }, QStringLiteral("合并完成"));

    QVERIFY(escaped);
    QVERIFY(shownAgain);
    QVERIFY(jobReturned);
    // Escape counts as a cancellation, so the finish text is dropped.
    QVERIFY(prompter.prompts().isEmpty());
    QCOMPARE(m_watcher, nullptr);
}

void BackgroundTaskTest::nextTaskStartsWithTheFlagCleared()
{
    taskCancelled = true;
    // Starts as true, so a job that never ran fails the test as well.
    std::atomic<bool> flagAtStart{true};
    UiHelper::TestPrompter prompter;
    BackgroundTask::run(&m_owner, m_watcher, [&] { flagAtStart = taskCancelled.load(); }, QStringLiteral("完成"));
    QVERIFY(!flagAtStart);
    QCOMPARE(prompter.prompts().size(), 1);
}

QTEST_MAIN(BackgroundTaskTest)
#include "tst_backgroundtask.moc"
