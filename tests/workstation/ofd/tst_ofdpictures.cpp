// The pictures of a package made side by side within the recoding budget: a made picture holds
// only its bytes, so the workers go on with the next pictures while a slow one is still in work at
// the front; the costliest pictures in the window are begun first; what the pictures in work hold
// stays within the budget and one picture; a writer that stops early is never held up.
#include "ofdpictures.h"

#include <QElapsedTimer>
#include <QThreadPool>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

constexpr qint64 MB = qint64(1) << 20;

struct Picture
{
    int index = -1;
    QByteArray bytes;
};

// What the pictures in work hold at once, as the jobs themselves count it.
struct Tally
{
    std::mutex mutex;
    std::condition_variable changed;
    int made = 0;
    qint64 inWork = 0;
    qint64 mostInWork = 0;

    void begun(qint64 cost)
    {
        std::lock_guard<std::mutex> lock(mutex);
        inWork += cost;
        mostInWork = std::max(mostInWork, inWork);
    }
    void ended(qint64 cost)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            inWork -= cost;
            ++made;
        }
        changed.notify_all();
    }
    // Waits until others pictures besides the one asking are made; false after the time given.
    bool waitForMade(int others, std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, limit, [&] { return made >= others; });
    }
};

} // namespace

class TestOfdPictures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QThreadPool::globalInstance()->setMaxThreadCount(4); }

    void madePicturesLetTheNextBegin_data()
    {
        QTest::addColumn<qint64>("cost");
        QTest::addColumn<int>("others");
        // A colour A4 page at 300 dpi: four in work at once fit the budget, the fifth not.
        QTest::newRow("colour pages") << qint64(52 * MB) << 8;
        QTest::newRow("grey pages") << qint64(17 * MB) << 15;
        // Only two fit at once: each made one makes room for the next.
        QTest::newRow("over a third of the budget") << qint64(100 * MB) << 5;
    }
    // The first picture is made only once others behind it are made: on four workers they are,
    // each made one giving back all but its bytes.
    void madePicturesLetTheNextBegin()
    {
        QFETCH(qint64, cost);
        QFETCH(int, others);
        Tally tally;
        std::atomic<bool> frontSawThem{false};
        const int count = 24;
        OfdPictures::OrderedPictures<Picture> pictures(
            count,
            [&](int i) {
                tally.begun(cost);
                if (i == 0)
                    frontSawThem = tally.waitForMade(others, std::chrono::seconds(5));
                tally.ended(cost);
                return Picture{i, QByteArray(1000 + i, 'p')};
            },
            [cost](int) { return cost; });
        for (int i = 0; i < count; ++i) {
            const Picture picture = pictures.next();
            QCOMPARE(picture.index, i);
            QCOMPARE(picture.bytes.size(), 1000 + i);
        }
        QVERIFY2(frontSawThem, "the pictures behind the first were not begun while it was in work");
        QVERIFY2(tally.mostInWork <= OfdPictures::recodingBudget, qPrintable(QString::number(tally.mostInWork / MB)));
    }

    // Free workers begin the costliest picture in the window once the one the writer waits for is
    // begun: a slow page near the end of the window is not left to the last.
    void costliestPicturesBeginFirst()
    {
        std::mutex mutex;
        QVector<int> begun;
        const int count = 16;
        const int costly = 12;
        OfdPictures::OrderedPictures<Picture> pictures(
            count,
            [&](int i) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    begun << i;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(i == costly ? 100 : 30));
                return Picture{i, QByteArray(10, 'p')};
            },
            [](int i) { return i == costly ? 52 * MB : 1 * MB; });
        for (int i = 0; i < count; ++i)
            QCOMPARE(pictures.next().index, i);
        std::lock_guard<std::mutex> lock(mutex);
        QCOMPARE(begun.size(), count);
        QStringList order;
        for (int i : begun)
            order << QString::number(i);
        // Four workers: the first begins the one waited for, the others the costliest.
        QVERIFY2(begun.indexOf(costly) < 4, qPrintable("begun in the order " + order.join(' ')));
    }

    // Pictures of many costs, made in random times, one over the whole budget: handed over in
    // order, and the pictures in work never hold more than the budget and the one written next.
    void memoryStaysWithinTheBudget()
    {
        const QVector<qint64> costs{52 * MB, 2 * MB, 17 * MB, 300 * MB, 52 * MB, 52 * MB, 52 * MB, 52 * MB,
                                    17 * MB, 2 * MB, 120 * MB, 52 * MB, 0,       52 * MB, 17 * MB, 52 * MB};
        const int count = 200;
        Tally tally;
        OfdPictures::OrderedPictures<Picture> pictures(
            count,
            [&](int i) {
                const qint64 cost = costs.at(i % costs.size());
                tally.begun(cost);
                std::this_thread::sleep_for(std::chrono::microseconds((i * 7919) % 3000));
                tally.ended(cost);
                // A made picture holds a part of what making it held.
                return Picture{i, QByteArray(int(cost / (1 << 10)), 'p')};
            },
            [&costs](int i) { return costs.at(i % costs.size()); });
        for (int i = 0; i < count; ++i)
            QCOMPARE(pictures.next().index, i);
        const qint64 largest = *std::max_element(costs.begin(), costs.end());
        QVERIFY2(tally.mostInWork <= OfdPictures::recodingBudget + largest,
                 qPrintable(QString::number(tally.mostInWork / MB)));
        QCOMPARE(tally.made, count);
    }

    // The writer stops after the first picture while the next ones wait for memory the first still
    // holds: finishing returns at once and nothing more is made.
    void finishingLetsWaitingPicturesGo()
    {
        std::atomic<int> made{0};
        QElapsedTimer timer;
        timer.start();
        {
            OfdPictures::OrderedPictures<Picture> pictures(
                40,
                [&](int i) {
                    ++made;
                    // The first picture keeps all it cost: no other fits beside it.
                    return Picture{i, QByteArray(i == 0 ? int(200 * MB) : 10, 'p')};
                },
                [](int i) { return i == 0 ? 200 * MB : 100 * MB; });
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            pictures.finish();
            QVERIFY2(made.load() <= 1, qPrintable(QString::number(made.load())));
        }
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestOfdPictures)
#include "tst_ofdpictures.moc"
