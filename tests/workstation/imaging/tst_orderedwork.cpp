// Ordered work on pools of one thread and a few: every result handed over in list order, every job
// run once, lists inside the jobs of a list, and an asker that waits for the workers never making a
// result itself and never waiting for a job no thread will begin. The admission by memory is one
// rule that every writer of pages side by side goes through: the sources are searched for another.
#include "orderedwork.h"

#include "../../platform/core/sourcecode.h"

#include <QThread>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// The shapes of an admission by memory written by hand: a budget class of its own, or what is held
// plus what a job costs compared with a bound of bytes.
const QList<SourceCode::Rule> &budgetRules()
{
    static const QList<SourceCode::Rule> all = {
        {"budget of its own", QRegularExpression(R"(\b(?:class|struct)\s+\w*Budget\b)")},
        {"held plus a cost against a bound",
         QRegularExpression(R"(\b\w*(?:held|Held|used|Used|inWork|InWork)\w*\s*\+\s*[^;{}]*?(?:<=|>=|\s>\s|\s<\s)\s*[\w.:>-]*?)"
                            R"((?:[Bb]udget|[Bb]ytes|[Ll]imit|MiB|MB)\w*\b)")},
        {"a sum against a budget", QRegularExpression(R"(\+[^;{}]*?(?:<=|>=|\s>\s|\s<\s)\s*[\w.:>-]*[Bb]udget\w*)")},
    };
    return all;
}

QList<SourceCode::Found> budgetsIn(const QString &file, const QString &code)
{
    QList<SourceCode::Found> found;
    for (const SourceCode::Rule &rule : budgetRules()) {
        for (auto it = rule.pattern.globalMatch(code); it.hasNext();)
            found.append({file, QString::fromLatin1(rule.name), SourceCode::lineAt(code, it.next().capturedStart())});
    }
    return found;
}

const QList<SourceCode::Allowed> budgetPlaces = {
    {"workstation/imaging/orderedwork.h", "budget of its own", 1, "the one rule itself"},
    {"workstation/imaging/orderedwork.h", "held plus a cost against a bound", 1, "the one rule itself"},
    {"workstation/imaging/orderedwork.h", "a sum against a budget", 1, "the one rule itself"},
    {"workstation/ofd/ofdpage.h", "budget of its own", 1,
     "the records, characters and values a reader of a package's part may take: bounds of reading, no memory of "
     "pages in work"},
    {"platform/ocr/ocrengine.cpp", "held plus a cost against a bound", 1,
     "the recogniser's turns, given in the order asked for against the process's resident memory, in the platform "
     "layer below the page library"},
    {"platform/ocr/ocrengine.cpp", "a sum against a budget", 1,
     "the recogniser's turns, given in the order asked for against the process's resident memory, in the platform "
     "layer below the page library"},
};

// Runs the work on a thread of its own; a deadlocked run ends the test program, as nothing can
// end the threads it holds.
template <typename Work>
void withinSeconds(int seconds, Work work)
{
    std::future<void> done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready)
        qFatal("ordered work did not end within %d s", seconds);
    done.get();
}

} // namespace

class TestOrderedWork : public QObject
{
    Q_OBJECT

private slots:
    // A list of lists: each outer job, on the pool, asks for the results of a list of its own on the
    // same pool, as many jobs as the outer job's place in the list. Whatever the pool's size and the
    // windows ahead, and with the asker waiting for the workers or running queued jobs itself.
    void listsInsideTheJobsOfAList_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("ahead");
        QTest::addColumn<int>("innerAhead");
        QTest::addColumn<bool>("outerWaits");
        QTest::addColumn<bool>("innerWaits");
        for (const int threads : {1, 2, 3}) {
            for (const bool outerWaits : {false, true}) {
                for (const bool innerWaits : {false, true}) {
                    const QString name = QString("%1 thread(s), outer %2, inner %3")
                                             .arg(threads)
                                             .arg(outerWaits ? "waits" : "may run jobs")
                                             .arg(innerWaits ? "waits" : "may run jobs");
                    // Windows smaller than the pool, as large as it, and far larger.
                    QTest::newRow(qPrintable(name + ", windows 1")) << threads << 1 << 1 << outerWaits << innerWaits;
                    QTest::newRow(qPrintable(name + ", windows 8 and 3")) << threads << 8 << 3 << outerWaits << innerWaits;
                }
            }
        }
    }

    void listsInsideTheJobsOfAList()
    {
        QFETCH(int, threads);
        QFETCH(int, ahead);
        QFETCH(int, innerAhead);
        QFETCH(bool, outerWaits);
        QFETCH(bool, innerWaits);
        QThreadPool pool;
        pool.setMaxThreadCount(threads);
        constexpr int outer = 12;
        std::vector<std::atomic<int>> runs(outer * outer);
        for (std::atomic<int> &r : runs)
            r = 0;
        withinSeconds(60, [&] {
            OrderedWork<int> work(
                outer,
                [&](int i) {
                    OrderedWork<int> inner(
                        i,
                        [&, i](int j) {
                            ++runs[size_t(i * outer + j)];
                            QThread::usleep(200);
                            return i * outer + j;
                        },
                        innerAhead, &pool, OrderedWork<int>::Admit(), innerWaits ? Waiting::ForWorkers : Waiting::MayRunJobs);
                    int sum = 0;
                    for (int j = 0; j < i; ++j) {
                        const int made = inner.next();
                        if (made != i * outer + j)
                            return -1;
                        sum += made;
                    }
                    return sum;
                },
                ahead, &pool, OrderedWork<int>::Admit(), outerWaits ? Waiting::ForWorkers : Waiting::MayRunJobs);
            for (int i = 0; i < outer; ++i) {
                int expected = 0;
                for (int j = 0; j < i; ++j)
                    expected += i * outer + j;
                QCOMPARE(work.next(), expected);
            }
        });
        for (int i = 0; i < outer; ++i) {
            for (int j = 0; j < outer; ++j)
                QCOMPARE(runs[size_t(i * outer + j)].load(), j < i ? 1 : 0);
        }
    }

    // Waiting for the workers, the asker (not a thread of the pool) makes no result itself: each is
    // made on the pool's threads, once, even where the window is far longer than the pool and the
    // first jobs are slow; a budget that lets one job in at a time still moves the list.
    void anAskerThatWaitsMakesNoResult_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("ahead");
        QTest::addColumn<bool>("oneAtATime");
        for (const int threads : {1, 2, 4}) {
            QTest::newRow(qPrintable(QString("%1 thread(s), window 1").arg(threads))) << threads << 1 << false;
            QTest::newRow(qPrintable(QString("%1 thread(s), window 16").arg(threads))) << threads << 16 << false;
            QTest::newRow(qPrintable(QString("%1 thread(s), one at a time").arg(threads))) << threads << 16 << true;
        }
    }

    void anAskerThatWaitsMakesNoResult()
    {
        QFETCH(int, threads);
        QFETCH(int, ahead);
        QFETCH(bool, oneAtATime);
        QThreadPool pool;
        pool.setMaxThreadCount(threads);
        constexpr int count = 40;
        std::mutex mutex;
        std::set<QThread *> makers;
        std::vector<std::atomic<int>> runs(count);
        for (std::atomic<int> &r : runs)
            r = 0;
        QThread *asker = nullptr;
        MemoryBudget budget(1, [](int) { return qint64(1); });
        withinSeconds(60, [&] {
            asker = QThread::currentThread();
            OrderedWork<int> work(
                count,
                [&](int i) {
                    {
                        std::lock_guard<std::mutex> lock(mutex);
                        makers.insert(QThread::currentThread());
                    }
                    ++runs[size_t(i)];
                    // The first jobs slowest, so that the asker finds queued ones behind them.
                    QThread::usleep(i < threads ? 20000 : 300);
                    return 3 * i;
                },
                ahead, &pool, oneAtATime ? budget.admitter() : OrderedWork<int>::Admit(), Waiting::ForWorkers);
            for (int i = 0; i < count; ++i) {
                QCOMPARE(work.next(), 3 * i);
                if (oneAtATime)
                    budget.release();
            }
        });
        QVERIFY(!makers.count(asker));
        QVERIFY(int(makers.size()) <= threads);
        for (int i = 0; i < count; ++i)
            QCOMPARE(runs[size_t(i)].load(), 1);
    }

    // Within a budget of two jobs, a result made holds less than making it did: the second job
    // ending while the first still works lets the third begin at once, though the asker still waits
    // for the first, rather than once the first is handed over; so too where the asker may run
    // queued jobs itself (the first is at work on a worker when it is asked for). Every byte is given
    // back at the end.
    void madeResultsLetTheNextBegin_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<bool>("waits");
        for (const int threads : {3, 8}) {
            QTest::newRow(qPrintable(QString("%1 threads, waits for the workers").arg(threads))) << threads << true;
            QTest::newRow(qPrintable(QString("%1 threads, may run jobs").arg(threads))) << threads << false;
        }
    }

    void madeResultsLetTheNextBegin()
    {
        QFETCH(int, threads);
        QFETCH(bool, waits);
        QThreadPool pool;
        pool.setMaxThreadCount(threads);
        constexpr int count = 12;
        MemoryBudget budget(2, [](int) { return qint64(1); });
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<bool> begun(count, false);
        bool thirdBegun = false;
        int mostInWork = 0;
        int inWork = 0;
        withinSeconds(60, [&] {
            OrderedWork<int> work(
                count,
                [&](int i) {
                    std::unique_lock<std::mutex> lock(mutex);
                    begun[size_t(i)] = true;
                    mostInWork = std::max(mostInWork, ++inWork);
                    changed.notify_all();
                    if (i == 0)
                        thirdBegun = changed.wait_for(lock, std::chrono::seconds(5), [&] { return bool(begun[2]); });
                    --inWork;
                    lock.unlock();
                    budget.made(i, 0);
                    return 5 * i;
                },
                8, &pool, budget.admitter(), waits ? Waiting::ForWorkers : Waiting::MayRunJobs);
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return bool(begun[0]); });
            }
            for (int i = 0; i < count; ++i) {
                QCOMPARE(work.next(), 5 * i);
                budget.release();
            }
        });
        QVERIFY(thirdBegun);
        // The pages in work never more than the budget lets in.
        QVERIFY(mostInWork <= 2);
        QCOMPARE(budget.held(), qint64(0));
    }

    // A list given up (finish) waits for the jobs at work and begins none of those still queued,
    // whichever way its asker waits: its results would only be dropped.
    void aListGivenUpBeginsNoQueuedJob_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<bool>("waits");
        for (const int threads : {1, 2}) {
            QTest::newRow(qPrintable(QString("%1 thread(s), waits for the workers").arg(threads))) << threads << true;
            QTest::newRow(qPrintable(QString("%1 thread(s), may run jobs").arg(threads))) << threads << false;
        }
    }

    void aListGivenUpBeginsNoQueuedJob()
    {
        QFETCH(int, threads);
        QFETCH(bool, waits);
        QThreadPool pool;
        pool.setMaxThreadCount(threads);
        constexpr int count = 30;
        std::atomic<int> begun{0};
        std::atomic<bool> release{false};
        withinSeconds(60, [&] {
            OrderedWork<int> work(
                count,
                [&](int i) {
                    ++begun;
                    // The jobs at work when the list is given up hold their threads until then.
                    while (i > 0 && !release)
                        QThread::usleep(100);
                    return i;
                },
                count, &pool, OrderedWork<int>::Admit(), waits ? Waiting::ForWorkers : Waiting::MayRunJobs);
            QCOMPARE(work.next(), 0);
            // Jobs 1.. on every thread, the rest queued.
            while (begun.load() < 1 + threads)
                QThread::usleep(100);
            // Let go well after finish has given up the queued ones.
            std::thread releaser([&] {
                QThread::msleep(300);
                release = true;
            });
            work.finish();
            releaser.join();
        });
        QCOMPARE(begun.load(), 1 + threads);
    }

    // Work that picks its jobs out of order admits each at the cost it knows and lets go of each by
    // its index: what is held is what the jobs still admitted hold, made or not.
    void jobsLetGoOfByTheirIndex()
    {
        MemoryBudget budget(100);
        QVERIFY(budget.admit(4, 60, true));
        QVERIFY(!budget.fits(50, false));
        QVERIFY(!budget.admit(2, 50, false));
        QVERIFY(budget.admit(2, 40, false));
        QCOMPARE(budget.held(), qint64(100));
        budget.made(2, 5);
        QCOMPARE(budget.held(), qint64(65));
        QVERIFY(budget.admit(7, 35, false));
        budget.release(4);
        QCOMPARE(budget.held(), qint64(40));
        budget.release(7);
        budget.release(2);
        QCOMPARE(budget.held(), qint64(0));
        // Alone, a job larger than the whole budget is still admitted, so that the work moves.
        QVERIFY(budget.admit(9, 500, true));
    }

    // Bytes taken by work that learns its cost once begun wait until they fit beside what is held,
    // and are taken at once when nothing is, however many.
    void takenBytesWaitUntilTheyFit()
    {
        MemoryBudget budget(10);
        budget.take(25);
        QCOMPARE(budget.held(), qint64(25));
        std::atomic<bool> taken{false};
        std::thread second([&] {
            budget.take(4);
            taken = true;
        });
        QThread::msleep(100);
        QVERIFY(!taken);
        budget.give(25);
        second.join();
        QVERIFY(taken);
        QCOMPARE(budget.held(), qint64(4));
        budget.take(6);
        QCOMPARE(budget.held(), qint64(10));
        budget.give(6);
        budget.give(4);
        QCOMPARE(budget.held(), qint64(0));
    }

    // Every shape of a budget written by hand is found (as the writers wrote theirs before they
    // went through the one rule), and none is in the sources but the rule and the places listed.
    void noWriterAdmitsByMemoryOnItsOwn()
    {
        const QStringList handWritten = {
            "class DecodeBudget\n{",
            "struct PageBudget {",
            "if ((m_held == 0 || m_held + cost <= m_budget) && (best < 0 || cost > m_costs[size_t(best)]))",
            "if (!alone && used + m_needs.at(index) > m_budget)",
            "while (m_held > 0 && m_held + bytes > m_bytes)",
            "if (inWork + page.cost >= limitBytes)",
            "return pending.size() && ready + next.bytes > memoryBudget;",
        };
        for (const QString &code : handWritten)
            QVERIFY2(!budgetsIn("sample", code).isEmpty(), qPrintable(code));
        QVERIFY(budgetsIn("sample", "if (m_used + i - 1 >= m_files.size())").isEmpty());

        QList<SourceCode::Found> found;
        const QStringList files = SourceCode::sources();
        QVERIFY(files.contains("workstation/imaging/orderedwork.h"));
        for (const QString &file : files) {
            QFile source(SourceCode::root + '/' + file);
            QVERIFY2(source.open(QIODevice::ReadOnly), qPrintable(file));
            found += budgetsIn(file, SourceCode::codeOf(QString::fromUtf8(source.readAll())));
        }
        const QStringList unexplained = SourceCode::unexplained(found, budgetPlaces);
        QVERIFY2(unexplained.isEmpty(), qPrintable("admitted by memory beside MemoryBudget:\n" + unexplained.join('\n')));
        const QStringList stale = SourceCode::stale(found, budgetPlaces);
        QVERIFY2(stale.isEmpty(), qPrintable(stale.join('\n')));
    }

    // The page workers are as many as the workstation's pool has when asked for.
    void pageWorkersFollowTheWorkstationPool()
    {
        QThreadPool *const global = QThreadPool::globalInstance();
        const int before = global->maxThreadCount();
        for (const int threads : {1, 3}) {
            global->setMaxThreadCount(threads);
            QCOMPARE(pageWorkers().maxThreadCount(), threads);
        }
        global->setMaxThreadCount(before);
    }
};

QTEST_GUILESS_MAIN(TestOrderedWork)
#include "tst_orderedwork.moc"
