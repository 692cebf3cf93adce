// The shared helpers: name matching, digit and name checks, unit conversion, random names,
// digit runs and the guarded folder clearing.
#include "utils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <cstring>

namespace {

// Creates a one-byte file. The folder must exist already, since opening a file for writing does
// not create its parents. The destructor of QFile closes it.
void touch(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

} // namespace

class TestUtils : public QObject
{
    Q_OBJECT

private slots:
    // A page-sized block freed goes back to the system also after an earlier one was freed (when
    // glibc would have raised its threshold and kept the second in its heap).
    void largeBlocksGoBackToTheSystemWhenFreed()
    {
        // Must come before the first large block is allocated, as both rounds below measure its
        // effect.
        Utils::returnLargeBlocksToSystem();
        // Gives the memory of this process held in RAM, in MB: the VmRSS line states it in kB, so
        // "26624 kB" becomes 26.0. When the figure cannot be read it gives -1, and the growth
        // check below then fails instead of passing unnoticed.
        const auto resident = [] {
            QFile status(QStringLiteral("/proc/self/status"));
            if (!status.open(QIODevice::ReadOnly))
                return -1.0;
            for (const QByteArray &line : status.readAll().split('\n')) {
                if (line.startsWith("VmRSS:"))
                    return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
            }
            return -1.0;
        };
        // An A4 colour page at 300 dpi: 26 MB.
        const std::size_t bytes = std::size_t(26) << 20;
        for (int round = 0; round < 2; ++round) {
            const double before = resident();
            char *page = static_cast<char *>(std::malloc(bytes));
            QVERIFY(page);
            // Allocating alone need not occupy RAM; writing every byte makes the pages resident,
            // so that there is something to give back.
            std::memset(page, round + 1, bytes);
            // The pages are touched for real: no store may be dropped as unused.
            asm volatile("" : : "r"(page) : "memory");
            // The block holds 26 MB. Asking for a growth above 20 and a remainder below 5 leaves
            // room for what else the process allocates meanwhile.
            QVERIFY(resident() > before + 20);
            std::free(page);
            QVERIFY2(resident() < before + 5, qPrintable(QString::number(resident() - before)));
        }
    }

    void matchItem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<QString>("expected");
        const QString dh = QStringLiteral("档号");
        QTest::newRow("exact") << dh << QStringList{"题名", "档号"} << false << dh;
        // The exact item wins although an earlier one also contains the text.
        QTest::newRow("exact before scan") << dh << QStringList{"案卷档号", "档号"} << false << dh;
        // 档 and 号 occur in this order in 档案编号 with other characters between them, which is enough
        // for a match.
        QTest::newRow("in order, apart") << dh << QStringList{"题名", "档案编号"} << false
                                         << QStringLiteral("档案编号");
        QTest::newRow("first containing") << dh << QStringList{"案卷档号", "档案编号"} << false
                                          << QStringLiteral("案卷档号");
        // Nothing matches here or in the "no fallback" row; the flag alone decides between the
        // first item and an empty text.
        QTest::newRow("fallback") << dh << QStringList{"题名", "页数"} << true
                                  << QStringLiteral("题名");
        QTest::newRow("no fallback") << dh << QStringList{"题名", "页数"} << false << QString();
        // An empty text has no character to look for, so the first item matches even without the
        // fallback.
        QTest::newRow("empty text") << QString() << QStringList{"题名", "页数"} << false
                                    << QStringLiteral("题名");
        // With no items there is nothing to fall back to, so the flag has no effect.
        QTest::newRow("empty list") << dh << QStringList() << true << QString();
        // "AB" is passed over because case differs, while "xaxb" holds a and then b.
        QTest::newRow("case counts") << "ab" << QStringList{"AB", "xaxb"} << false << "xaxb";
    }

    void matchItem()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        QFETCH(bool, fallback);
        QFETCH(QString, expected);
        QCOMPARE(Utils::matchItem(text, items, fallback), expected);
    }

    void nameChecks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("digits");
        QTest::addColumn<bool>("fileName");
        QTest::newRow("0012") << "0012" << true << true;
        // Empty text fails both checks, though it contains no wrong character.
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("12a") << "12a" << false << true;
        // The leading space spoils the digit check but is allowed in a file name.
        QTest::newRow(" 12") << " 12" << false << true;
        // Digits of other scripts count for isDigits, whereas splitDigitRuns below leaves the same
        // kind of character in the text.
        QTest::newRow("arabic-indic") << QStringLiteral("\u0661\u0662") << true << true;
        QTest::newRow("a/b") << "a/b" << false << false;
        QTest::newRow("a:b") << "a:b" << false << false;
        QTest::newRow("a|b") << "a|b" << false << false;
        QTest::newRow("a\\b") << "a\\b" << false << false;
        QTest::newRow("quote") << "a\"b" << false << false;
        QTest::newRow("chinese") << QStringLiteral("卷 01.jpg") << false << true;
        QTest::newRow("dots") << "a.b.c" << false << true;
    }

    void nameChecks()
    {
        QFETCH(QString, text);
        QFETCH(bool, digits);
        QFETCH(bool, fileName);
        QCOMPARE(Utils::isDigits(text), digits);
        QCOMPARE(Utils::isValidFileName(text), fileName);
    }

    void units()
    {
        QCOMPARE(Utils::mmToPixel(25.4f, 300), 300);
        // An inch is 25.4 mm, so 210 mm at 300 dpi is 2480.3 pixels and gives 2480. The next line
        // shows rounding, not cutting off: 7015.7 becomes 7016.
        QCOMPARE(Utils::mmToPixel(210.0f, 300), 2480);
        QCOMPARE(Utils::mmToPixel(297.0f, 600), 7016);
        QCOMPARE(Utils::mmToPixel(-25.4f, 300), -300);
        QCOMPARE(Utils::pixelToMm(300, 300), 25.4f);
        // The result is rounded to two decimals: 100 * 25.4 / 300 is 8.4667 and gives 8.47. Hence
        // 210 mm turned into 2480 pixels comes back as 209.97, not 210.
        QCOMPARE(Utils::pixelToMm(100, 300), 8.47f);
        QCOMPARE(Utils::pixelToMm(2480, 300), 209.97f);
    }

    void randomString()
    {
        const QString alphabet =
            QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
        const QString a = Utils::randomString(8);
        QCOMPARE(a.size(), 8);
        for (const QChar c : a)
            QVERIFY(alphabet.contains(c));
        // With 62 characters drawn evenly, two strings of 8 agree about once in 2 * 10^14 pairs,
        // so a chance failure is negligible.
        QVERIFY(Utils::randomString(8) != a);
        QVERIFY(Utils::randomString(0).isEmpty());
        // A negative length is treated like zero.
        QVERIFY(Utils::randomString(-3).isEmpty());
    }

    void splitDigitRuns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("runs");
        QTest::newRow("one run") << "12" << QStringList{"12"};
        QTest::newRow("alternating") << "a1b22" << QStringList{"a", "1", "b", "22"};
        // The text is cut wherever digits and other characters meet, and nowhere else. Leading
        // zeros are kept, so joining the runs gives the text again.
        QTest::newRow("file name") << "IMG_0012a.jpg" << QStringList{"IMG_", "0012", "a.jpg"};
        // The result is an empty list, not a list holding one empty text.
        QTest::newRow("empty") << "" << QStringList();
        QTest::newRow("non-ascii digits stay text")
            << QStringLiteral("a\u0661") << QStringList{QStringLiteral("a\u0661")};
    }

    void splitDigitRuns()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, runs);
        QCOMPARE(Utils::splitDigitRuns(text), runs);
    }

    void clearDirEmptiesButKeepsFolder()
    {
        QTemporaryDir tmp;
        const QString dir = tmp.path() + "/vorn";
        QVERIFY(QDir().mkpath(dir + "/sub/deeper"));
        touch(dir + "/page.jpg");
        touch(dir + "/sub/a.jpg");
        // A hidden file below the top level goes with its folder, unlike .keep beside it.
        touch(dir + "/sub/.hidden");
        touch(dir + "/sub/deeper/b.jpg");
        touch(dir + "/.keep");
        Utils::clearDir(dir);
        QVERIFY(QFileInfo(dir).isDir());
        // This listing leaves hidden entries out, so .keep does not show up here and is checked on
        // its own below.
        QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
        QVERIFY(QFile::exists(dir + "/.keep")); // hidden top-level entries stay
    }

    void clearDirNeverFollowsLinks()
    {
        QTemporaryDir tmp;
        const QString outside = tmp.path() + "/archive";
        QVERIFY(QDir().mkpath(outside));
        touch(outside + "/precious.jpg");

        // A link inside the folder goes; what it points at stays.
        const QString dir = tmp.path() + "/vorn";
        QVERIFY(QDir().mkpath(dir));
        // QFile::link takes the target first and the link's own path second.
        QVERIFY(QFile::link(outside, dir + "/linked"));
        QVERIFY(QFile::link(tmp.path() + "/gone", dir + "/dangling"));
        Utils::clearDir(dir);
        // isSymLink looks at the entry itself. An existence check follows the link, and would
        // report the dangling one as absent even if it were still there.
        QVERIFY(!QFileInfo(dir + "/linked").isSymLink());
        QVERIFY(!QFileInfo(dir + "/dangling").isSymLink());
        QVERIFY(QFile::exists(outside + "/precious.jpg"));

        // The folder itself being a link: nothing is removed.
        const QString trap = tmp.path() + "/trap";
        QVERIFY(QFile::link(outside, trap));
        Utils::clearDir(trap);
        QVERIFY(QFile::exists(outside + "/precious.jpg"));
    }

    void clearDirOfMissingFolderDoesNothing()
    {
        QTemporaryDir tmp;
        Utils::clearDir(tmp.path() + "/missing");
        // The missing folder must not be created by the call either.
        QVERIFY(!QFileInfo::exists(tmp.path() + "/missing"));
    }
};

// No widgets are used here, so a QCoreApplication is enough and the test needs no display.
QTEST_GUILESS_MAIN(TestUtils)
#include "tst_utils.moc"
