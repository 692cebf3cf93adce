// A batch run killed at random moments: a child process (this program, started again) opens the
// window and runs the real batch over JPEG, PNG and TIFF pages (twelve, nine with the stamps) and
// is killed with SIGKILL while it works. Every page must then be whole. A batch of the edit pass
// alone leaves each page's bytes those before the batch or those a run that was not killed
// writes; a later start of the window offers one-click undo, which brings every page back byte for
// byte. A batch run again after the kill goes on where the killed one stopped, through its
// page-number and watermark passes too, turns no page twice and ends with every page as a run
// that was not killed leaves it. Nothing a killed save left stays in the folder. HOME is a folder
// of this run, so <Documents>/vorn_doc is too. The seed of the kill moments is printed
// (VORN_KILL_SEED repeats it); the build makes one program of the edit pass and one
// (BATCH_STAMP_PASSES) of the stamps.
#include "../mainwindow/mainwindowfixture.h"
#include "../mainwindow/shownwindow.h"
#include "../../platform/core/killseed.h"
#include "testtools.h"

#include "actiontablemodel.h"
#include "batchbackup.h"
#include "mainwindow.h"
#include "ui_mainwindow.h"
#include "uihelper.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <opencv2/core.hpp>

#include <cstdio>
#include <memory>

namespace {

using TestTools::digestOf;

int rowOf(MainWindow &window, const QString &name)
{
    ActionTableModel *model = window.actionTableModel;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 1).data().toString() == name)
            return row;
    }
    return -1;
}

void say(const char *line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The child: "run <folder> <actions>" runs the batch of the actions (names joined by ",") over the
// folder, "run-undo" then undoes it in the same window; "undo" starts the window and, when it
// offers one-click undo, takes it. Exit status 0 when the step was done, 3 when no undo was
// offered, 4 when pages were left to undo.
int child(const QString &mode, const QString &folder, const QStringList &actions)
{
    std::unique_ptr<UiHelper::TestPrompter> prompter;
    std::unique_ptr<MainWindow> window;
    prompter = std::make_unique<UiHelper::TestPrompter>();
    window = std::make_unique<MainWindow>();
    window->resize(1400, 1000);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return 2;
    if (mode == QLatin1String("undo")) {
        if (!window->ui->btn_batch_process_undo->isEnabled())
            return 3;
        prompter->answerQuestion(QMessageBox::Ok);
        window->ui->btn_batch_process_undo->click();
        return window->batchBackup.isEmpty() ? 0 : 4;
    }
    // The page numbers sit where the preview sits on the page shown: at a zoom of its own, not
    // fitted to a view that a loaded machine may give its size late, every run places them alike.
    window->currentFolderPath = folder;
    window->loadFolder(folder);
    window->imageZoom = 0.5;
    window->updateImageView(true);
    for (const QString &name : actions)
        window->actionTableModel->toggleChecked(rowOf(*window, name));
    const PageNumberPlacement placement = window->pageNumberPlacement();
    std::printf("placement %gx%g %g,%g %d\n", placement.shownPage.width(), placement.shownPage.height(),
                placement.position.x(), placement.position.y(), placement.font.pixelSize());
    say("ready");
    window->ui->btn_batch_process->click();
    say("finished");
    // "run-undo": the window the batch ran in undoes it at once.
    if (mode == QLatin1String("run-undo")) {
        if (!window->ui->btn_batch_process_undo->isEnabled())
            return 3;
        prompter->answerQuestion(QMessageBox::Ok);
        say("undoing");
        window->ui->btn_batch_process_undo->click();
        say("undone");
        return window->batchBackup.isEmpty() ? 0 : 4;
    }
    return 0;
}

} // namespace

class TestBatchCrash : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<ProgramFolder> m_program;
    QTemporaryDir m_data;
    QStringList m_names;
    QStringList m_actions;
    // Bytes of every page before the batch and after a whole run.
    QMap<QString, QByteArray> m_before;
    QMap<QString, QByteArray> m_after;
    // A TIFF page holds the time it was written: a new page is known by its pixels.
    QMap<QString, cv::Mat> m_afterPixels;
    qint64 m_runMs = 0;
    QByteArray m_placement;

    bool isNew(const QString &dir, const QString &name) const
    {
        return digestOf(dir + '/' + name) == m_after.value(name)
               || TestTools::samePixels(TestTools::pixelsOf(dir + '/' + name), m_afterPixels.value(name));
    }

    QString backupFolder() const { return m_home.path() + "/Documents/vorn_doc"; }

    QString freshFolder(const QString &name)
    {
        const QString dir = m_data.filePath(name);
        // A folder of an earlier test function's pages starts afresh too.
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        for (const QString &page : m_names)
            QFile::copy(m_data.filePath("originals/" + page), dir + '/' + page);
        return dir;
    }

    QMap<QString, QByteArray> digests(const QString &dir) const
    {
        QMap<QString, QByteArray> sums;
        for (const QString &name : m_names)
            sums.insert(name, digestOf(dir + '/' + name));
        return sums;
    }

    std::unique_ptr<QProcess> start(const QStringList &arguments)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QCoreApplication::applicationFilePath(), QStringList{"--child"} + arguments);
        return process;
    }

    std::unique_ptr<QProcess> startRun(const QString &dir) { return start({"run", dir, m_actions.join(',')}); }

    // Runs a child to its end; its exit status.
    int runChild(const QStringList &arguments)
    {
        auto process = start(arguments);
        if (!process->waitForFinished(120000))
            return -1;
        return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    }

    // Runs the batch again to its end; its exit status. The page numbers must sit where they sat.
    int runAgain(const QString &dir)
    {
        auto process = startRun(dir);
        if (!process->waitForFinished(120000) || process->exitStatus() != QProcess::NormalExit)
            return -1;
        if (placementIn(process->readAllStandardOutput()) != m_placement)
            return -2;
        return process->exitCode();
    }

    // Where the child placed the page numbers, as it says.
    static QByteArray placementIn(const QByteArray &said)
    {
        for (const QByteArray &line : said.split('\n')) {
            if (line.startsWith("placement "))
                return line;
        }
        return QByteArray();
    }

    // Kills the child ms after now, unless it ended before; false when it would not end.
    static bool killAfter(QProcess &process, int ms)
    {
        QTest::qWait(ms);
        if (process.state() == QProcess::NotRunning)
            return true;
        process.kill();
        return process.waitForFinished(30000);
    }

    // Waits for the child to say line; what it said until then goes to said.
    static bool waitForLine(QProcess &process, const QByteArray &line, QByteArray *said = nullptr)
    {
        QByteArray seen;
        while (!seen.contains(line + '\n')) {
            if (!process.waitForReadyRead(60000))
                return false;
            seen += process.readAllStandardOutput();
        }
        if (said)
            *said = seen;
        return true;
    }

    // Makes the pages (square, so that a page turned by the batch is shown at the size it had and
    // the page numbers sit where they sat) and runs the batch once without a kill: its pages are
    // those every later run must end with.
    void prepare(const QStringList &actions, int count, int side)
    {
        m_actions = actions;
        m_names.clear();
        const QString originals = m_data.filePath("originals");
        QDir(originals).removeRecursively();
        QDir().mkpath(originals);
        const QStringList suffixes{"jpg", "png", "tif"};
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("%1.%2").arg(i + 1, 4, 10, QLatin1Char('0')).arg(suffixes[i % 3]);
            m_names.append(name);
            TestTools::make({"-seed", QString::number(i + 1), "-size", QStringLiteral("%1x%1").arg(side),
                             "plasma:fractal", "-depth", "8", "-units", "PixelsPerInch", "-density", "200",
                             originals + '/' + name});
        }

        // A run that is not killed gives the new bytes; its undo the old ones.
        const QString whole = freshFolder("whole");
        m_before = digests(whole);
        // The kills fall within the time the batch itself takes, from its start to its end.
        auto run = startRun(whole);
        QByteArray said;
        QVERIFY(waitForLine(*run, "ready", &said));
        m_placement = placementIn(said);
        QVERIFY(!m_placement.isEmpty());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(waitForLine(*run, "finished"));
        m_runMs = clock.elapsed();
        QVERIFY(run->waitForFinished(120000));
        QCOMPARE(run->exitCode(), 0);
        m_after = digests(whole);
        m_afterPixels.clear();
        for (const QString &name : m_names)
            m_afterPixels.insert(name, TestTools::pixelsOf(whole + '/' + name));
        for (const QString &name : m_names)
            QVERIFY2(m_after.value(name) != m_before.value(name), qPrintable(name));
        // A run that came to its end is undone by the window it ran in, not offered to a later one.
        QCOMPARE(runChild({"undo"}), 3);
        QDir(backupFolder()).removeRecursively();
    }

private slots:
#ifndef BATCH_STAMP_PASSES
    // One-click undo killed while it puts the pages back: every page is whole, the next start of
    // the window offers the undo again (the copies are not dropped with the first folder it opens),
    // and that undo brings every page back byte for byte, naming none as not restored.
    void killedUndoIsTakenUpByTheNextStart()
    {
        prepare({QStringLiteral("向左旋转"), QStringLiteral("内容加深")}, 12, 800);
        if (QTest::currentTestFailed())
            return;
        // The kills fall within the time the undo takes.
        qint64 undoMs = 0;
        {
            const QString dir = freshFolder("undone");
            auto process = start({"run-undo", dir, m_actions.join(',')});
            QVERIFY(waitForLine(*process, "undoing"));
            QElapsedTimer clock;
            clock.start();
            QVERIFY(waitForLine(*process, "undone"));
            undoMs = clock.elapsed();
            QVERIFY(process->waitForFinished(120000));
            QCOMPARE(process->exitCode(), 0);
            QCOMPARE(digests(dir), m_before);
        }
        QRandomGenerator moments(killSeed(QStringLiteral("undo over %1 ms").arg(undoMs)));
        for (int round = 0; round < 10; ++round) {
            const QString dir = freshFolder(QStringLiteral("undo-killed-%1").arg(round));
            auto process = start({"run-undo", dir, m_actions.join(',')});
            QVERIFY(waitForLine(*process, "undoing"));
            const int moment = int(moments.bounded(quint32(qMax<qint64>(undoMs, 1))));
            QVERIFY(killAfter(*process, moment));
            int back = 0;
            for (const QString &name : m_names) {
                const bool old = digestOf(dir + '/' + name) == m_before.value(name);
                QVERIFY2(old || isNew(dir, name), qPrintable(QStringLiteral("round %1 (%2 ms): %3 is neither old nor new")
                                                                 .arg(round).arg(moment).arg(name)));
                back += old ? 1 : 0;
            }
            qInfo() << "round" << round << "killed at" << moment << "ms," << back << "pages back";
            const int undo = runChild({"undo"});
            if (back < m_names.size())
                QVERIFY2(undo == 0, qPrintable(QStringLiteral("round %1 (%2 ms, %3 pages back): the next start "
                                                              "answered %4")
                                                   .arg(round).arg(moment).arg(back).arg(undo)));
            QVERIFY2(digests(dir) == m_before, qPrintable(QStringLiteral("round %1 (%2 ms)").arg(round).arg(moment)));
            QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), m_names);
            QCOMPARE(QDir(backupFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
            QDir(backupFolder()).removeRecursively();
        }
    }

    // An undo killed after it had put every page back, before it dropped its journal: the next
    // start finds no page to put back, and finishes the undo instead of leaving the journal behind.
    void anUndoKilledAfterItsLastPageIsFinishedByTheNextStart()
    {
        prepare({QStringLiteral("向左旋转")}, 3, 300);
        if (QTest::currentTestFailed())
            return;
        const QString dir = freshFolder(QStringLiteral("undo-all-back"));
        QCOMPARE(runChild({"run", dir, m_actions.join(',')}), 0);
        {
            BatchBackup copies(backupFolder());
            const QMap<QString, QString> pages = copies.copies();
            QCOMPARE(pages.size(), m_names.size());
            copies.beginUndo();
            for (auto page = pages.cbegin(); page != pages.cend(); ++page)
                QVERIFY(copies.restore(page.key(), page.value()) == BatchBackup::Restore::Restored);
        }
        QCOMPARE(digests(dir), m_before);
        QVERIFY(!QDir(backupFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        QCOMPARE(runChild({"undo"}), 3);
        QCOMPARE(QDir(backupFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(digests(dir), m_before);
    }
#endif

    void initTestCase()
    {
        QVERIFY(m_home.isValid() && m_data.isValid());
        useHomeOfTheRun(m_home.path());
        m_program = std::make_unique<ProgramFolder>();
    }

    void killedBatchLeavesWholePagesAndUndoBringsThemBack_data()
    {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("side");
        // Every round of a batch with stamping passes runs the batch again after the kill;
        // every other round of the edit pass alone undoes the killed run instead.
        QTest::addColumn<bool>("alwaysRunAgain");
#ifdef BATCH_STAMP_PASSES
        QTest::newRow("page numbers and watermark")
            << QStringList{QStringLiteral("向左旋转"), QStringLiteral("签注页码"), QStringLiteral("添加水印")} << 9 << 320
            << true;
#else
        QTest::newRow("edit pass") << QStringList{QStringLiteral("向左旋转"), QStringLiteral("内容加深")} << 12 << 800
                                   << false;
#endif
    }

    void killedBatchLeavesWholePagesAndUndoBringsThemBack()
    {
        QFETCH(QStringList, actions);
        QFETCH(int, count);
        QFETCH(int, side);
        QFETCH(bool, alwaysRunAgain);
        prepare(actions, count, side);
        if (QTest::currentTestFailed())
            return;
        QRandomGenerator moments(killSeed(QStringLiteral("batch of %1 over %2 ms").arg(actions.join(',')).arg(m_runMs)));
        // Between the passes a page holds the edit without its stamps yet: whole, but neither old
        // nor new.
        const bool passes = actions.contains(QStringLiteral("签注页码")) || actions.contains(QStringLiteral("添加水印"));
        for (int round = 0; round < 10; ++round) {
            const QString dir = freshFolder(QStringLiteral("killed-%1").arg(round));
            auto process = startRun(dir);
            QByteArray said;
            QVERIFY(waitForLine(*process, "ready", &said));
            QCOMPARE(placementIn(said), m_placement);
            const int moment = int(moments.bounded(quint32(qMax<qint64>(m_runMs, 1))));
            QVERIFY(killAfter(*process, moment));

            int changed = 0;
            for (const QString &name : m_names) {
                const bool old = digestOf(dir + '/' + name) == m_before.value(name);
                const bool whole = passes && !TestTools::pixelsOf(dir + '/' + name).empty();
                QVERIFY2(old || isNew(dir, name) || whole,
                         qPrintable(QStringLiteral("round %1 (%2 ms): %3 is neither old nor new")
                                        .arg(round).arg(moment).arg(name)));
                changed += old ? 0 : 1;
            }
            // A kill after the run was recorded as ended (while the window refreshed) leaves the
            // pages of a run that was not killed: nothing is left to undo after a restart.
            const BatchBackup left(backupFolder());
            if (!left.copies().isEmpty() && !left.unfinished()) {
                qInfo() << "round" << round << "killed after the run ended";
                QCOMPARE(changed, m_names.size());
                QCOMPARE(runChild({"undo"}), 3);
                QDir(backupFolder()).removeRecursively();
                continue;
            }
            // The batch run again finishes the pages the killed one left and turns none twice.
            if (alwaysRunAgain || round % 2 == 1) {
                QCOMPARE(runAgain(dir), 0);
                for (const QString &name : m_names)
                    QVERIFY2(isNew(dir, name), qPrintable(QStringLiteral("round %1 (%2 ms): %3")
                                                              .arg(round).arg(moment).arg(name)));
                QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), m_names);
                // A run that came to its end is not offered for undo (checked once for the stamps).
                if (!alwaysRunAgain || round == 1)
                    QCOMPARE(runChild({"undo"}), 3);
                QDir(backupFolder()).removeRecursively();
                continue;
            }
            const int undo = runChild({"undo"});
            if (changed > 0)
                QCOMPARE(undo, 0);
            QCOMPARE(digests(dir), m_before);
            if (undo == 0)
                QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), m_names);
            if (undo == 0)
                QCOMPARE(QDir(backupFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
            QDir(backupFolder()).removeRecursively();
        }
    }
};

int main(int argc, char *argv[])
{
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0) {
        QApplication app(argc, argv);
        return child(QString::fromLocal8Bit(argv[2]), argc >= 4 ? QString::fromLocal8Bit(argv[3]) : QString(),
                     argc >= 5 ? QString::fromLocal8Bit(argv[4]).split(',') : QStringList());
    }
    QApplication app(argc, argv);
    TestBatchCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_batchcrash.moc"
