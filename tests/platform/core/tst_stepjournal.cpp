// A long job's journal as another user of a shared folder may leave its name: a FIFO, a link, a
// folder. None of them is the job's record, and no read or write of the journal waits on one.
#include "plantedfifo.h"
#include "renamingchain.h"
#include "stepjournal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An unreadable file gives the same empty array as an empty one, so two equal results alone don't
// show that the file was read.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Both tests plant an entry under the journal's name in a fresh temporary folder and then use a
// StepJournal on that name. They differ in begin(): the first test never calls it on the planted
// name and expects every read to come back empty and every write to be refused; the second calls
// it first and expects a working journal.
class TestStepJournal : public QObject
{
    Q_OBJECT

private slots:
    void plantedNamesAreNoJournal_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("link to a fifo") << "link to a fifo";
        QTest::newRow("link to another folder's journal") << "link to a journal";
        QTest::newRow("dangling link") << "dangling link";
        QTest::newRow("folder") << "folder";
    }
    void plantedNamesAreNoJournal()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkdir("other"));
        const QString other = dir.filePath("other/.job-journal");
        // This genuine journal is the target of the link in one row. Its bytes are kept so that a
        // write through that link shows at the end.
        const vorn::StepJournal real(other);
        QVERIFY(real.begin({"job", "A"}));
        QVERIFY(real.append({"step", "1"}));
        const QByteArray realBytes = readAll(other);
        const QString fifo = dir.filePath("fifo");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0666), 0);

        QVERIFY(QDir(dir.path()).mkdir("work"));
        const QString name = dir.filePath("work/.job-journal");
        const QByteArray planted = QFile::encodeName(name);
        // The comparison is with the data column, not the row's title: "link to another folder's
        // journal" carries the kind "link to a journal". A kind not named here ends up as a
        // folder.
        if (kind == "fifo")
            QCOMPARE(::mkfifo(planted.constData(), 0666), 0);
        else if (kind == "link to a fifo")
            QVERIFY(QFile::link(fifo, name));
        else if (kind == "link to a journal")
            QVERIFY(QFile::link(other, name));
        else if (kind == "dangling link")
            QVERIFY(QFile::link(dir.filePath("nothing"), name));
        else
            QVERIFY(QDir().mkdir(name));
        // This is the path of the FIFO itself, never of a link to it. Rows that plant no FIFO
        // under the name pass the spare one, which exists in every row.
        const QString waitedOn = kind == "fifo" ? name : fifo;

        const vorn::StepJournal journal(name);
        // Each result starts as the opposite of what is expected, so a call that left it
        // unassigned would fail the checks below.
        bool exists = true, done = true, appended = true, marked = true;
        QList<QStringList> records{{"unread"}};
        QStringList head{"unread"};
        // Opening a FIFO can block until its other end is opened, so the calls run under a time
        // limit instead of hanging the test.
        QVERIFY2(PlantedFifo::returnsWithin(
                     [&] {
                         exists = journal.exists();
                         records = journal.records();
                         head = journal.head();
                         done = journal.done();
                         appended = journal.append({"step", "2"});
                         marked = journal.markDone();
                     },
                     10, waitedOn),
                 "the journal waited on what was planted under its name");
        QVERIFY(!exists);
        QVERIFY2(records.isEmpty(), qPrintable(QString::number(records.size())));
        QVERIFY(head.isEmpty());
        QVERIFY(!done);
        QVERIFY(!appended);
        QVERIFY(!marked);
        // The same for the job that keeps a folder's renames.
        QString takenUp = "unread";
        QVERIFY(QFile::rename(name, dir.filePath("work/.renaming-journal")));
        QVERIFY2(PlantedFifo::returnsWithin([&] { takenUp = vorn::finishKilledChain(dir.filePath("work")); }, 10, waitedOn),
                 "taking up a killed renaming waited on what was planted under its journal's name");
        QVERIFY2(takenUp.isEmpty(), qPrintable(takenUp));
        QCOMPARE(readAll(other), realBytes);
        // The two records are those of begin() and step 1; a followed link would have added step
        // 2. The count also catches a journal that could not be read, where both byte arrays would
        // be empty and equal.
        QCOMPARE(vorn::StepJournal(other).records().size(), 2);
    }

    // A journal begun over a planted name replaces the name; what a link led to is left as it was.
    void aJournalBegunOverAPlantedNameIsAFileOfItsOwn_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("link") << false;
        QTest::newRow("fifo") << true;
    }
    void aJournalBegunOverAPlantedNameIsAFileOfItsOwn()
    {
        QFETCH(bool, fifo);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath("target");
        {
            // The inner scope closes the file, so its buffered text is on disk before the journal
            // is begun.
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("another user's file\n");
        }
        const QString name = dir.filePath(".job-journal");
        if (fifo)
            QCOMPARE(::mkfifo(QFile::encodeName(name).constData(), 0666), 0);
        else
            QVERIFY(QFile::link(target, name));
        const vorn::StepJournal journal(name);
        QVERIFY(journal.begin({"job"}));
        QVERIFY(journal.append({"step", "1"}));
        QVERIFY(journal.markDone());
        QVERIFY(journal.exists());
        // markDone() adds no third record: the first one now reads "done" followed by the field
        // given to begin().
        QCOMPARE(journal.records(), (QList<QStringList>{{"done", "job"}, {"step", "1"}}));
        // Reading the records back would also succeed through a link, so the name itself is
        // checked.
        QVERIFY(!QFileInfo(name).isSymLink());
        QCOMPARE(readAll(target), QByteArray("another user's file\n"));
    }
};

QTEST_GUILESS_MAIN(TestStepJournal)
#include "tst_stepjournal.moc"
