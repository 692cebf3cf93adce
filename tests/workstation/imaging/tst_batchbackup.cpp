// The batch copies and their journal on real folders: what a later start reads back, a journal
// line cut short, pages saved just before a kill, and copies made and put back on full disks
// (small tmpfs mounts, when run as root).
#include "batchbackup.h"
#include "stepjournal.h"
#include "testtools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace {

using TestTools::digestOf;

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

using TestTools::fillDisk;

QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random.generate());
    return bytes;
}

} // namespace

class TestBatchBackup : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_mounts = 0;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // A small file system of its own; empty when the test cannot mount one.
    QString mountSmall(const QString &size)
    {
        const QString mount = path(QStringLiteral("small-%1").arg(++m_mounts));
        QDir().mkpath(mount);
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=" + size, "tmpfs", mount}) != 0)
            return QString();
        return mount;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void journalOutlivesTheProgram()
    {
        const QString pages = path("pages");
        QDir().mkpath(pages);
        writeFile(pages + "/a.jpg", "page a");
        writeFile(pages + "/b.png", "page b");
        {
            BatchBackup backup(path("backup"));
            QVERIFY(backup.start());
            QVERIFY(backup.backUp(pages + "/a.jpg"));
            QVERIFY(backup.backUp(pages + "/b.png"));
            QVERIFY(backup.begin("edit", pages + "/a.jpg"));
            writeFile(pages + "/a.jpg", "page a, edited");
            QVERIFY(backup.finish("edit", pages + "/a.jpg"));
            QVERIFY(backup.begin("edit", pages + "/b.png"));
        }
        // What a start of the program after a kill finds.
        BatchBackup later(path("backup"));
        QVERIFY(later.unfinished());
        QCOMPARE(later.copies().keys(), QStringList({pages + "/a.jpg", pages + "/b.png"}));
        QCOMPARE(digestOf(later.copies().value(pages + "/a.jpg")), TestTools::digestOf(path("backup/a.jpg")));
        QVERIFY(later.isDone("edit", pages + "/a.jpg"));
        QVERIFY(!later.isDone("edit", pages + "/b.png"));
        QVERIFY(!later.isDone("number", pages + "/a.jpg"));
        // b.png saved just before the kill: its bytes are no longer those the pass began with.
        writeFile(pages + "/b.png", "page b, edited");
        QVERIFY(later.isDone("edit", pages + "/b.png"));

        QCOMPARE(later.restore(pages + "/a.jpg", later.copies().value(pages + "/a.jpg")), BatchBackup::Restore::Restored);
        QVERIFY(later.markFinished());
        BatchBackup after(path("backup"));
        QVERIFY(!after.unfinished());
        QCOMPARE(after.copies().keys(), QStringList({pages + "/b.png"}));
        QFile copy(pages + "/a.jpg");
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("page a"));
        QVERIFY(after.clear());
        QCOMPARE(QDir(path("backup")).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // An undo killed inside the step that puts a page back, after the copy took the page's name
    // and before the name of the copy (which then holds the edited page) went: the undo taken up
    // again keeps the page it put back, and does not put the edited page back over it.
    void aPagePutBackByAKilledUndoIsKeptWhenTheUndoGoesOn()
    {
        const QString pages = path("undone");
        QDir().mkpath(pages);
        const QString page = pages + "/a.jpg";
        writeFile(page, "page a");
        const QString folder = path("undone-backup");
        QString copy;
        {
            BatchBackup backup(folder);
            QVERIFY(backup.start());
            QVERIFY(backup.backUp(page));
            writeFile(page, "page a, edited");
            QVERIFY(backup.markFinished());
            copy = backup.copies().value(page);
            backup.beginUndo();
        }
        // Where the kill left it: the page recorded as being put back, and the copy swapped in.
        QVERIFY(vorn::StepJournal(folder + "/.batch-journal").append({"restoring", page, vorn::entryIdentity(copy)}));
        QCOMPARE(::renameat2(AT_FDCWD, QFile::encodeName(copy).constData(), AT_FDCWD, QFile::encodeName(page).constData(),
                             RENAME_EXCHANGE),
                 0);
        BatchBackup later(folder);
        QVERIFY(later.undoUnfinished());
        QCOMPARE(later.restore(page, later.copies().value(page)), BatchBackup::Restore::Restored);
        QFile back(page);
        QVERIFY(back.open(QIODevice::ReadOnly));
        QCOMPARE(back.readAll(), QByteArray("page a"));
        QVERIFY(!QFileInfo::exists(copy));
        QVERIFY(BatchBackup(folder).copies().isEmpty());
    }

    // A line the kill cut short counts for nothing; the lines before it hold.
    void journalLineCutShortIsNoRecord()
    {
        const QString folder = path("cut");
        writeFile(path("cut-page.jpg"), "page");
        {
            BatchBackup backup(folder);
            QVERIFY(backup.start());
            QVERIFY(backup.backUp(path("cut-page.jpg")));
        }
        QFile journal(folder + "/.batch-journal");
        QVERIFY(journal.open(QIODevice::Append));
        journal.write("finis");
        journal.close();
        BatchBackup later(folder);
        QVERIFY(later.unfinished());
        QCOMPARE(later.copies().size(), 1);
    }

    // The end of a run is recorded on a disk without a byte of room: a later start does not take
    // the finished run for one that was killed.
    void theEndOfARunIsRecordedOnAFullDisk()
    {
        if (::geteuid() != 0)
            QSKIP("mounting a small file system needs root");
        const QString mount = mountSmall("256k");
        QVERIFY(!mount.isEmpty());
        auto unmount = qScopeGuard([&] { QProcess::execute("umount", {"-l", mount}); });
        writeFile(path("ended.jpg"), randomBytes(20 * 1024, 4));
        BatchBackup backup(mount + "/backup");
        QVERIFY(backup.start());
        QVERIFY(backup.backUp(path("ended.jpg")));
        // The journal fills its last block to the byte: one more line would need another block.
        const QString journal = mount + "/backup/.batch-journal";
        qint64 room = 4096 - QFileInfo(journal).size() % 4096;
        if (room < 16) {
            QVERIFY(backup.finish("edit", "p"));
            room = 4096 - QFileInfo(journal).size() % 4096;
        }
        // "done\t<pass>\tp\n"
        QVERIFY(backup.finish(QString(int(room) - 8, QLatin1Char('x')), "p"));
        QCOMPARE(QFileInfo(journal).size() % 4096, 0);
        fillDisk(mount, 0);
        QVERIFY(!backup.finish("edit", path("ended.jpg")));
        QVERIFY(backup.markFinished());
        const BatchBackup later(mount + "/backup");
        QVERIFY(!later.unfinished());
        QCOMPARE(later.copies().keys(), QStringList{path("ended.jpg")});
    }

    // A record the full disk cut short is no record, and the next one, written once there is room
    // again, is read as it was written: not glued to the part that was cut.
    void aRecordCutShortByAFullDiskLosesNoLaterOne()
    {
        if (::geteuid() != 0)
            QSKIP("mounting a small file system needs root");
        const QString mount = mountSmall("256k");
        QVERIFY(!mount.isEmpty());
        auto unmount = qScopeGuard([&] { QProcess::execute("umount", {"-l", mount}); });
        writeFile(path("cut.jpg"), randomBytes(20 * 1024, 5));
        BatchBackup backup(mount + "/backup");
        QVERIFY(backup.start());
        QVERIFY(backup.backUp(path("cut.jpg")));
        // The journal's last block has room for a part of the next record only.
        const QString journal = mount + "/backup/.batch-journal";
        const qint64 room = 4096 - QFileInfo(journal).size() % 4096;
        fillDisk(mount, 0);
        QVERIFY(!backup.finish(QString(int(room) + 100, QLatin1Char('x')), "p"));
        QVERIFY(QFile::remove(mount + "/filler"));
        QVERIFY(backup.finish("edit", path("cut.jpg")));
        const BatchBackup later(mount + "/backup");
        QVERIFY(later.unfinished());
        QVERIFY(later.isDone("edit", path("cut.jpg")));
        QVERIFY(!later.isDone(QString(int(room) + 100, QLatin1Char('x')), "p"));
    }

    // A page the run never changed (its save failed) has nothing to put back: its copy goes, and
    // the restore says so, whatever room its disk has.
    void aPageNeverChangedIsNotPutBack()
    {
        writeFile(path("kept.png"), "page kept");
        BatchBackup backup(path("never-changed"));
        QVERIFY(backup.start());
        QVERIFY(backup.backUp(path("kept.png")));
        const QString copy = backup.copies().value(path("kept.png"));
        QCOMPARE(backup.restore(path("kept.png"), copy), BatchBackup::Restore::NeverChanged);
        QVERIFY(!QFileInfo::exists(copy));
        QVERIFY(backup.copies().isEmpty());
        QVERIFY(BatchBackup(path("never-changed")).copies().isEmpty());
        QCOMPARE(digestOf(path("kept.png")), QCryptographicHash::hash("page kept", QCryptographicHash::Sha1));
    }

    // A copy that does not fit fails whole: no partial copy and no record of one.
    void backupOnAFullDiskFails()
    {
        if (::geteuid() != 0)
            QSKIP("mounting a small file system needs root");
        const QString mount = mountSmall("256k");
        QVERIFY(!mount.isEmpty());
        auto unmount = qScopeGuard([&] { QProcess::execute("umount", {"-l", mount}); });
        writeFile(path("big.tif"), randomBytes(200 * 1024, 1));
        BatchBackup backup(mount + "/backup");
        QVERIFY(backup.start());
        fillDisk(mount, 16 * 1024);
        QVERIFY(!backup.backUp(path("big.tif")));
        QVERIFY(backup.copies().isEmpty());
        QCOMPARE(QDir(mount + "/backup").entryList(QDir::Files | QDir::Hidden), QStringList({".batch-journal"}));
        QVERIFY(BatchBackup(mount + "/backup").copies().isEmpty());
    }

    // Putting pages back on a full disk: from a copy on the same disk by rename; from a copy on
    // another disk, whose staging cannot fit, not at all, with page and copy as they were.
    void restoreOnAFullDisk()
    {
        if (::geteuid() != 0)
            QSKIP("mounting a small file system needs root");
        const QString mount = mountSmall("1m");
        QVERIFY(!mount.isEmpty());
        auto unmount = qScopeGuard([&] { QProcess::execute("umount", {"-l", mount}); });
        const QString pages = mount + "/pages";
        QDir().mkpath(pages);
        const QByteArray original = randomBytes(150 * 1024, 2);
        writeFile(pages + "/same.jpg", original);
        writeFile(pages + "/other.jpg", original);
        BatchBackup same(mount + "/backup");
        QVERIFY(same.start());
        QVERIFY(same.backUp(pages + "/same.jpg"));
        BatchBackup other(path("other-disk"));
        QVERIFY(other.start());
        QVERIFY(other.backUp(pages + "/other.jpg"));
        // The batch results, then not a page's room left.
        writeFile(pages + "/same.jpg", randomBytes(160 * 1024, 3));
        writeFile(pages + "/other.jpg", randomBytes(160 * 1024, 3));
        const QByteArray processed = digestOf(pages + "/other.jpg");
        fillDisk(mount, 8 * 1024);

        // The other disk's copy first: putting back same.jpg frees the room of its batch result.
        const QString copy = other.copies().value(pages + "/other.jpg");
        QCOMPARE(other.restore(pages + "/other.jpg", copy), BatchBackup::Restore::NotRestored);
        QCOMPARE(digestOf(pages + "/other.jpg"), processed);
        QFile kept(copy);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), original);
        QCOMPARE(other.copies().size(), 1);
        QCOMPARE(same.restore(pages + "/same.jpg", same.copies().value(pages + "/same.jpg")), BatchBackup::Restore::Restored);
        QFile back(pages + "/same.jpg");
        QVERIFY(back.open(QIODevice::ReadOnly));
        QCOMPARE(back.readAll(), original);
        QVERIFY(same.copies().isEmpty());

        QCOMPARE(QDir(pages).entryList(QDir::Files | QDir::Hidden), QStringList({"other.jpg", "same.jpg"}));
    }
};

QTEST_GUILESS_MAIN(TestBatchBackup)
#include "tst_batchbackup.moc"
