// A server killed in an insert, with the filing journal in the form the server wrote before its
// shift was a renaming chain (the shift's renames in one "shift" record of paths and file
// identities, "shifted" after the last rename): the scan server program started on it finishes
// the insert as an unkilled one leaves the folder, or, killed before the shift was recorded,
// keeps the folder as it was and the new pages once under unfiled/. Nothing else is left: no
// hidden file in the folder, no empty folder under unfiled/, nothing in the scan folder.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QUrl>

#include "pennowsession.h"

#include <sys/stat.h>

using namespace pennowtest;

namespace {

constexpr int FolderPages = 40;
constexpr int ScannedPages = 3;
// The insert goes before A0003-s.jpg.
constexpr int InsertAt = 3;

QString pageName(int code, const QString &extension = QStringLiteral("jpg"))
{
    return QStringLiteral("A%1-s.%2").arg(code, 4, 10, QLatin1Char('0')).arg(extension);
}

QString identity(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    return QStringLiteral("%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
}

// One record of a journal as it lies on the disk: its fields percent-encoded, between tabs.
QByteArray journalLine(const QStringList &fields)
{
    QByteArrayList encoded;
    for (const QString &field : fields)
        encoded << QUrl::toPercentEncoding(field);
    return encoded.join('\t') + '\n';
}

// A folder's files, each with its bytes.
QMap<QString, QByteArray> contents(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (const QFileInfo &fi : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        files.insert(fi.fileName(), readAll(fi.absoluteFilePath()));
    return files;
}

} // namespace

class TestPennowInsertJournal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_run.setUp(); }
    void cleanup() { m_run.stop(); }

    void earlierServersInsertIsFinishedAtTheStart_data();
    void earlierServersInsertIsFinishedAtTheStart();

private:
    ScanServerRun m_run;
};

void TestPennowInsertJournal::earlierServersInsertIsFinishedAtTheStart_data()
{
    QTest::addColumn<bool>("shiftRecorded");
    QTest::addColumn<int>("renamed"); // of the shift's renames, from the last page down; -1: all
    QTest::addColumn<bool>("shiftedRecorded");
    QTest::addColumn<int>("named"); // new pages under their names

    QTest::newRow("killed while staging the new pages") << false << 0 << false << 0;
    QTest::newRow("killed before the first rename") << true << 0 << false << 0;
    QTest::newRow("killed in the middle of the shift") << true << 19 << false << 0;
    QTest::newRow("killed after the last rename") << true << -1 << false << 0;
    QTest::newRow("killed while naming the new pages") << true << -1 << true << 1;
}

void TestPennowInsertJournal::earlierServersInsertIsFinishedAtTheStart()
{
    QFETCH(bool, shiftRecorded);
    QFETCH(int, renamed);
    QFETCH(bool, shiftedRecorded);
    QFETCH(int, named);

    // The folder: pages A0001-s.jpg to A0040-s.jpg, a document of another kind under a page's
    // number (it moves with the pages) and a file outside the naming rule (it stays).
    const QString folder = m_run.work.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(folder));
    for (int i = 1; i <= FolderPages; ++i)
        QVERIFY(writeFile(folder + '/' + pageName(i), "page " + QByteArray::number(i)));
    QVERIFY(writeFile(folder + '/' + pageName(7, QStringLiteral("tif")), "document 7"));
    QVERIFY(writeFile(folder + QStringLiteral("/A12-s.jpg"), "outside the rule"));
    const QMap<QString, QByteArray> before = contents(folder);

    // The folder as the insert leaves it.
    QMap<QString, QByteArray> expected;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QString name = it.key();
        const int code = name.size() == 11 ? name.mid(1, 4).toInt() : 0;
        if (code >= InsertAt)
            expected.insert(pageName(code + ScannedPages, name.right(3)), it.value());
        else
            expected.insert(name, it.value());
    }
    const QString scan = m_run.scanFolder();
    QVERIFY(QDir().mkpath(scan));
    QVERIFY(::chmod(QFile::encodeName(scan).constData(), 0700) == 0);
    QStringList pages;
    QStringList fileRecord{QStringLiteral("file")};
    for (int j = 0; j < ScannedPages; ++j) {
        const QString page = scan + (j == 0 ? QStringLiteral("/temp.jpg") : QStringLiteral("/temp%1.jpg").arg(j + 1));
        const QByteArray content = "scanned " + QByteArray::number(j);
        QVERIFY(writeFile(page, content));
        pages << page;
        fileRecord << page << folder + '/' + pageName(InsertAt + j);
        expected.insert(pageName(InsertAt + j), content);
    }

    // What the earlier server had done: recorded the pages it files, staged them in the folder,
    // recorded the shift, made some of its renames (from the last page down), recorded its end,
    // named some of the new pages.
    QByteArray journal = journalLine({"open", "filing", "200", "90"}) + journalLine(fileRecord);
    for (const QString &page : pages)
        QVERIFY(QFile::copy(page, folder + "/." + QFileInfo(page).fileName() + ".scanning"));
    QList<QPair<QString, QString>> shift;
    for (const QString &name : QDir(folder).entryList({"*.jpg", "*.tif"}, QDir::Files, QDir::Name | QDir::Reversed)) {
        const int code = name.size() == 11 ? name.mid(1, 4).toInt() : 0;
        if (code >= InsertAt)
            shift << qMakePair(folder + '/' + name, folder + '/' + pageName(code + ScannedPages, name.right(3)));
    }
    QCOMPARE(shift.size(), FolderPages - InsertAt + 2);
    if (shiftRecorded) {
        QStringList record{QStringLiteral("shift")};
        for (const auto &step : qAsConst(shift))
            record << step.first << step.second << identity(step.first);
        journal += journalLine(record);
        for (int i = 0; i < (renamed < 0 ? shift.size() : renamed); ++i)
            QVERIFY(::rename(QFile::encodeName(shift.at(i).first).constData(),
                             QFile::encodeName(shift.at(i).second).constData()) == 0);
    }
    if (shiftedRecorded)
        journal += journalLine({"shifted"});
    for (int j = 0; j < named; ++j)
        QVERIFY(QFile::rename(folder + "/." + QFileInfo(pages.at(j)).fileName() + ".scanning",
                              folder + '/' + pageName(InsertAt + j)));
    QVERIFY(writeFile(scan + QStringLiteral("/.filing"), journal));

    // The new server's start takes the insert up.
    m_run.start();
    QVERIFY2(strays(folder).isEmpty(), qPrintable(strays(folder).join(", ")));
    QVERIFY2(strays(m_run.unfiledRoot()).isEmpty(), qPrintable(strays(m_run.unfiledRoot()).join(", ")));
    QVERIFY2(QDir(scan).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             qPrintable(QDir(scan).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(", ")));
    const QStringList kept = QDir(m_run.unfiledRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (!shiftRecorded) {
        QCOMPARE(contents(folder), before);
        QCOMPARE(kept.size(), 1);
        const QMap<QString, QByteArray> keptPages = contents(m_run.unfiledRoot() + '/' + kept.first());
        QCOMPARE(keptPages.keys(), QStringList({"temp.jpg", "temp2.jpg", "temp3.jpg"}));
        QCOMPARE(keptPages.value("temp3.jpg"), QByteArray("scanned 2"));
        QVERIFY(QDir(m_run.unfiledRoot() + '/' + kept.first()).removeRecursively());
        return;
    }
    QCOMPARE(kept, QStringList());
    const QMap<QString, QByteArray> got = contents(folder);
    QCOMPARE(got.keys(), expected.keys());
    QCOMPARE(got, expected);
}

QTEST_GUILESS_MAIN(TestPennowInsertJournal)
#include "tst_pennowinsertjournal.moc"
