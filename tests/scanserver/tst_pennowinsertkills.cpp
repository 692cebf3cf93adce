// The scan server program killed (SIGKILL) at random moments while it inserts ten feeder pages
// before the third of a folder's 2,000 numbered pages, shifting every later page's number, then
// started again: the folder ends as an insert that was not killed leaves it (every old page once,
// under its shifted name, the new pages under theirs, no gap and no duplicate), or, for a kill
// before the first page was renamed, as it was with the new pages kept once under unfiled/; also
// when the start after the kill is killed in its turn. Nothing
// else is left: no hidden file in the folder, no empty folder under unfiled/, nothing in the scan
// folder. The seed of the kill moments is printed (VORN_KILL_SEED repeats it).
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>

#include "../platform/core/killseed.h"
#include "pennowsession.h"


using namespace pennowtest;

namespace {

constexpr int FolderPages = 2000;
constexpr int ScannedPages = 10;
constexpr int Rounds = 14;

// A folder as its tests see it: each file's name with a digest of its bytes.
using Snapshot = QMap<QString, QByteArray>;

Snapshot snapshot(const QString &folder)
{
    Snapshot files;
    for (const QFileInfo &fi : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        files.insert(fi.fileName(), QCryptographicHash::hash(readAll(fi.absoluteFilePath()), QCryptographicHash::Sha1));
    return files;
}

// The names in which two folders differ, for the failure message.
QString difference(const Snapshot &got, const Snapshot &expected)
{
    QStringList lines;
    for (auto it = got.cbegin(); it != got.cend(); ++it) {
        if (!expected.contains(it.key()))
            lines << QStringLiteral("+") + it.key();
        else if (expected.value(it.key()) != it.value())
            lines << QStringLiteral("~") + it.key();
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (!got.contains(it.key()))
            lines << QStringLiteral("-") + it.key();
    }
    return lines.mid(0, 12).join(QLatin1Char(' ')) + (lines.size() > 12 ? QStringLiteral(" ...") : QString());
}

// The folder an insert goes into: pages A0001-s.jpg to A2000-s.jpg, a document of another kind
// under a page's number (it moves with the pages) and a file outside the naming rule (it stays).
void fillFolder(const QString &folder)
{
    QVERIFY(QDir().mkpath(folder));
    for (int i = 1; i <= FolderPages; ++i)
        QVERIFY(writeFile(folder + QStringLiteral("/A%1-s.jpg").arg(i, 4, 10, QLatin1Char('0')),
                          QByteArray("page ") + QByteArray::number(i)));
    QVERIFY(writeFile(folder + QStringLiteral("/A0007-s.tif"), "document 7"));
    QVERIFY(writeFile(folder + QStringLiteral("/A12-s.jpg"), "outside the rule"));
}

} // namespace

class TestPennowInsertKills : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup() { m_run.stop(); }

    void killedInsertEndsAsAnUnkilledOne();

private:
    QString journal() const { return m_run.scanFolder() + QStringLiteral("/.filing"); }
    void sendInsert(const QString &folder);
    // Waits until the running job has recorded the pages it files (it then starts to file them).
    bool waitUntilFiling(QElapsedTimer *clock);
    // How far the job had come when it was killed, as its journal says.
    QString stateAtTheKill() const;

    ScanServerRun m_run;
    QString m_folders;
};

void TestPennowInsertKills::initTestCase()
{
    m_run.setUp();
    m_folders = m_run.work.filePath(QStringLiteral("folders"));
    QVERIFY(QDir().mkpath(m_folders));
    if (!mountTmpfs(m_folders))
        qInfo() << "folders on the scan folder's file system: no tmpfs can be mounted here";
}

void TestPennowInsertKills::cleanupTestCase()
{
    m_run.stop();
    unmountLazily(m_folders);
}

void TestPennowInsertKills::sendInsert(const QString &folder)
{
    m_run.send(request(2, folder, folder + QStringLiteral("/A0003-s.jpg"), 200, scanParameters(true, 2, 20)));
}

bool TestPennowInsertKills::waitUntilFiling(QElapsedTimer *clock)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 120000) {
        if (readAll(journal()).contains("\nfile\t")) {
            clock->start();
            return true;
        }
        if (jobAnswered(m_run.client.get()))
            return false;
        QThread::usleep(200);
    }
    return false;
}

QString TestPennowInsertKills::stateAtTheKill() const
{
    const QByteArray records = readAll(journal());
    if (records.isEmpty())
        return QStringLiteral("the job's end");
    if (records.contains("\nshifted"))
        return QStringLiteral("naming the new pages");
    if (records.contains("\nshift\t"))
        return QStringLiteral("shifting the later pages");
    return QStringLiteral("staging the new pages");
}

void TestPennowInsertKills::killedInsertEndsAsAnUnkilledOne()
{
    const QString original = m_folders + QStringLiteral("/original");
    fillFolder(original);
    const Snapshot before = snapshot(original);
    m_run.start();

    // The insert as it goes when it is not killed: the folder it leaves, and how long it files.
    const QString whole = m_folders + QStringLiteral("/whole");
    fillFolder(whole);
    sendInsert(whole);
    QElapsedTimer clock;
    QVERIFY2(waitUntilFiling(&clock), "the insert files nothing");
    compareReply(readScanReply(m_run.client.get(), 120000), 2, 1, ScannedPages);
    const int filing = int(clock.nsecsElapsed() / 1000);
    const Snapshot expected = snapshot(whole);
    QCOMPARE(expected.size(), before.size() + ScannedPages);
    QCOMPARE(expected.value(QStringLiteral("A0013-s.jpg")), before.value(QStringLiteral("A0003-s.jpg")));
    QCOMPARE(expected.value(QStringLiteral("A0017-s.tif")), before.value(QStringLiteral("A0007-s.tif")));
    QCOMPARE(expected.value(QStringLiteral("A12-s.jpg")), before.value(QStringLiteral("A12-s.jpg")));
    // The new pages as the unkilled insert filed them, in their order.
    QList<QByteArray> scanned;
    for (int i = 3; i < 3 + ScannedPages; ++i)
        scanned << expected.value(QStringLiteral("A%1-s.jpg").arg(i, 4, 10, QLatin1Char('0')));

    // The kills fall anywhere from the moment the job begins to file its pages to a little after
    // it has answered: while it stages them, shifts the later pages, names the new ones, settles.
    // Every other one falls in the later three fifths, where the later pages are renamed.
    QRandomGenerator moments(killSeed(QStringLiteral("an insert filing for %1 us").arg(filing)));
    QMap<QString, int> reached;
    qint64 slowestStart = 0;
    for (int round = 0; round < Rounds; ++round) {
        const QString target = m_folders + QStringLiteral("/killed-%1").arg(round);
        fillFolder(target);
        const QStringList keptBefore = QDir(m_run.unfiledRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        const int from = round % 2 == 0 ? 0 : filing * 2 / 5;
        const int moment = from + int(moments.bounded(quint32(filing + filing / 5 - from + 1)));
        // Every other start after a kill is killed too, at a moment of its first 800 ms, perhaps
        // while it takes up the killed insert: the start after it takes up what is left.
        const int startKilledAt = round % 2 == 1 ? int(moments.bounded(800u)) : -1;
        sendInsert(target);
        QVERIFY2(waitUntilFiling(&clock), qPrintable(QStringLiteral("round %1: the insert files nothing").arg(round)));
        while (clock.nsecsElapsed() / 1000 < moment)
            QThread::usleep(50);
        m_run.kill();
        const QString state = stateAtTheKill();
        reached[state] += 1;

        // The next start takes up what the killed server left.
        m_run.stop();
        if (startKilledAt >= 0) {
            m_run.server = launchScanServer(m_run.env, {QStringLiteral("-ipc")});
            QVERIFY(m_run.server->waitForStarted(10000));
            QTest::qSleep(startKilledAt);
            m_run.kill();
            m_run.stop();
        }
        QElapsedTimer starting;
        starting.start();
        m_run.start();
        slowestStart = qMax(slowestStart, starting.elapsed());
        const QString where = QStringLiteral("round %1, killed %2 us into the filing (%3), its start killed at %4 ms: ")
                                  .arg(round).arg(moment).arg(state).arg(startKilledAt);
        QVERIFY2(strays(target).isEmpty(), qPrintable(where + strays(target).join(", ")));
        QVERIFY2(strays(m_run.unfiledRoot()).isEmpty(), qPrintable(where + strays(m_run.unfiledRoot()).join(", ")));
        QVERIFY2(strays(m_run.scanFolder()).isEmpty() && QDir(m_run.scanFolder()).entryList(QDir::Files).isEmpty(),
                 qPrintable(where + QStringLiteral("the scan folder holds ")
                            + QDir(m_run.scanFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(", ")));
        QList<QByteArray> kept;
        for (const QString &folder : QDir(m_run.unfiledRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (keptBefore.contains(folder))
                continue;
            QStringList names = QDir(m_run.unfiledRoot() + QLatin1Char('/') + folder).entryList(QDir::Files);
            std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
                return a.size() != b.size() ? a.size() < b.size() : a < b;
            });
            for (const QString &name : names)
                kept << QCryptographicHash::hash(readAll(m_run.unfiledRoot() + QLatin1Char('/') + folder + QLatin1Char('/') + name),
                                                 QCryptographicHash::Sha1);
        }
        const Snapshot got = snapshot(target);
        if (kept.isEmpty()) {
            QVERIFY2(got == expected, qPrintable(where + difference(got, expected)));
        } else {
            // Only an insert that had renamed nothing yet is left undone, its pages kept once.
            QVERIFY2(got == before, qPrintable(where + QStringLiteral("pages kept, but the folder is changed: ")
                                               + difference(got, before)));
            QVERIFY2(kept == scanned, qPrintable(where + QStringLiteral("%1 pages kept").arg(kept.size())));
        }
        QVERIFY(QDir(target).removeRecursively());
    }
    qInfo() << "states the kills found:" << reached << "slowest start again:" << slowestStart << "ms";
}

QTEST_GUILESS_MAIN(TestPennowInsertKills)
#include "tst_pennowinsertkills.moc"
