// Merges and counts that run at the same time (two windows, a merge beside a conversion, two
// workstations of one user) each work in a folder of their own: every package holds its own pages
// only, every count reads its own package, and nothing of a run stays behind when it returns.
#include "ofddocument.h"
#include "ofdfile.h"
#include "ofdhelper.h"
#include "ofdtestsupport.h"
#include "usertempdirs.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QProcess>

#include <future>
#include <thread>

using namespace OfdTest;

namespace {

QStringList leftIn(const QString &name)
{
    return QDir(vorn::userTempDir(name)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QByteArray digest(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

// The digests of the pictures a package stores, sorted.
QByteArrayList storedPictures(const QString &ofd)
{
    QByteArrayList found;
    for (const QString &entry : entries(ofd)) {
        if (entry.startsWith("Doc_0/Res/") && !entry.endsWith('/'))
            found << digest(part(ofd, entry));
    }
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

class TestOfdConcurrentRuns : public FolderTest
{
    Q_OBJECT

    // Pages of one merge: its own colour and size, so that no page of another merge looks alike.
    QStringList pagesOf(const QString &merge, int count, QColor colour)
    {
        QStringList pages;
        for (int i = 0; i < count; ++i) {
            pages << path(QStringLiteral("%1-%2.jpg").arg(merge).arg(i));
            if (!makePage(pages.last(), 400 + 10 * i, 560, 150, 150, colour))
                return {};
        }
        return pages;
    }

    static QByteArrayList digestsOf(const QStringList &files)
    {
        QByteArrayList found;
        for (const QString &file : files)
            found << digest(fileBytes(file));
        std::sort(found.begin(), found.end());
        return found;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void mergesAtOnceKeepTheirOwnPages()
    {
        const QStringList first = pagesOf("first", 24, QColor(250, 250, 235));
        const QStringList second = pagesOf("second", 17, QColor(235, 245, 255));
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        for (int round = 0; round < 3; ++round) {
            const QString a = path(QStringLiteral("first%1.ofd").arg(round));
            const QString b = path(QStringLiteral("second%1.ofd").arg(round));
            bool mergedA = false;
            bool mergedB = false;
            std::thread one([&] { mergedA = OFDHelper::mergeImagesToOfd(first, a); });
            std::thread other([&] { mergedB = OFDHelper::mergeImagesToOfd(second, b); });
            one.join();
            other.join();
            QVERIFY2(mergedA && mergedB, qPrintable(QStringLiteral("round %1").arg(round)));
            QCOMPARE(OFDHelper(a).pageCount(0), first.size());
            QCOMPARE(OFDHelper(b).pageCount(0), second.size());
            QCOMPARE(storedPictures(a), digestsOf(first));
            QCOMPARE(storedPictures(b), digestsOf(second));
        }
        QCOMPARE(leftIn("ofd_temp1"), QStringList());
    }

    // Merges that fail side by side on two threads each report their own error: the second fails
    // after the first has failed and before the first reads its error.
    void mergesFailingAtOnceReportTheirOwnErrors()
    {
        const QString missing = path("gone/missing.jpg");
        std::promise<void> firstFailed;
        std::promise<void> secondFailed;
        std::future<void> firstHasFailed = firstFailed.get_future();
        std::future<void> secondHasFailed = secondFailed.get_future();
        bool firstMerged = true;
        bool secondMerged = true;
        QString firstError;
        QString secondError;
        std::thread one([&] {
            firstMerged = OFDHelper::mergeImagesToOfd({}, path("nothing.ofd"));
            firstFailed.set_value();
            secondHasFailed.wait();
            firstError = OFDHelper::lastError;
        });
        std::thread other([&] {
            firstHasFailed.wait();
            secondMerged = OFDHelper::mergeImagesToOfd({missing}, path("missing.ofd"));
            secondError = OFDHelper::lastError;
            secondFailed.set_value();
        });
        one.join();
        other.join();
        QVERIFY(!firstMerged && !secondMerged);
        QCOMPARE(firstError, QStringLiteral("不存在图片"));
        QVERIFY2(secondError.contains(missing), qPrintable(secondError));
        QVERIFY(!QFile::exists(path("nothing.ofd")) && !QFile::exists(path("missing.ofd")));
    }

    // Two packages open for counting at once: each reads its own pages, however the calls interleave.
    void packagesCountedAtOnceReadTheirOwn()
    {
        const QString five = path("five.ofd");
        const QString three = path("three.ofd");
        QVERIFY(OFDHelper::mergeImagesToOfd(pagesOf("five", 5, Qt::white), five));
        QVERIFY(OFDHelper::mergeImagesToOfd(pagesOf("three", 3, Qt::yellow), three));
        {
            OFDHelper first(five);
            OFDHelper second(three);
            QCOMPARE(first.documentCount(), 1);
            QCOMPARE(second.documentCount(), 1);
            QCOMPARE(first.pageCount(0), 5);
            QCOMPARE(second.pageCount(0), 3);
            // Read again after the other was loaded once more.
            second.load();
            QCOMPARE(first.pageCount(0), 5);
            QCOMPARE(second.pageCount(0), 3);
        }
        QCOMPARE(leftIn("ofd_temp"), QStringList());
    }

    // The first package another program of the user's reads removes what ended runs left in the
    // viewer's cache, but not a package this program has open.
    void aReaderStartingElsewhereLeavesOpenPackagesBe()
    {
        const QString ofd = path("open.ofd");
        QVERIFY(OFDHelper::mergeImagesToOfd(pagesOf("open", 2, Qt::white), ofd));
        const QString stale = OfdFile::cacheDir() + "/ofd_temp_stale";
        QVERIFY(QDir().mkpath(stale + "/Doc_0"));
        OfdFile reader;
        QVERIFY(reader.open(ofd));
        QVERIFY(QFileInfo::exists(reader.tempDir() + "/OFD.xml"));
        QProcess other;
        other.setProcessChannelMode(QProcess::ForwardedChannels);
        other.start(QCoreApplication::applicationFilePath(), {"--first-reader"});
        QVERIFY(other.waitForFinished(120000));
        QCOMPARE(other.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(stale));
        QVERIFY(QFileInfo::exists(reader.tempDir() + "/OFD.xml"));
        QVERIFY(QFileInfo::exists(reader.tempDir() + "/Doc_0/Document.xml"));
        QCOMPARE(reader.document(0)->pageCount(), 2);
    }

    // A merge that fails part-way leaves nothing of its package behind either.
    void failedMergeLeavesNothing()
    {
        const QStringList pages = pagesOf("failing", 3, Qt::white) + QStringList{path("missing.jpg")};
        QString failure;
        QVERIFY(!OFDHelper::mergeImagesToOfd(pages, path("failed.ofd"), &failure));
        QVERIFY(!failure.isEmpty());
        QVERIFY(!QFile::exists(path("failed.ofd")));
        QCOMPARE(leftIn("ofd_temp1"), QStringList());
    }
};

int main(int argc, char **argv)
{
    // Another program of the user's (the runtime folder it was given) that starts the viewer's reader.
    if (argc == 2 && qstrcmp(argv[1], "--first-reader") == 0) {
        QCoreApplication app(argc, argv);
        OfdFile first;
        return 0;
    }
    TestOfdConcurrentRuns test;
    return OfdTest::runTests(test, argc, argv);
}
#include "tst_ofdconcurrentruns.moc"
