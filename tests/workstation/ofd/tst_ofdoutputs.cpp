// The OFD tools' output files: written under a temporary name and renamed when complete, so that a
// run killed at any moment leaves no broken package under its final name, and the next run
// removes what it left; a full disk fails the run; long source names still give a temporary name
// the file system takes. The program runs itself as the tool that is killed (--run).
#include "imagemagickhelper.h"
#include "ocrengine.h"
#include "ofdhelper.h"
#include "ofdtestsupport.h"
#include "writertesting.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include <csignal>
#include <sys/resource.h>

using namespace OfdTest;

namespace {

// One run of a tool: single or double layer conversion, or the merge.
bool runOfdTool(const QString &mode, const QStringList &images, const QString &out)
{
    if (mode == "double")
        return OFDHelper::imagesToDoubleLayerOfd(images, out);
    if (mode == "merge")
        return OFDHelper::mergeImagesToOfd(images, out);
    return OFDHelper::imagesToOfd(images, out);
}

// What a killed run may leave in its folder.
QStringList temporaries(const QString &folder)
{
    return QDir(folder).entryList({".*.writing.*", "ofd_writer_*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

// Files at most this large can be written while it lives, as on a nearly full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_old {};
    void (*m_handler)(int) = nullptr;
};

} // namespace

class TestOfdOutputs : public OfdTest::FolderTest
{
    Q_OBJECT

    QStringList m_pages;

    // The run of the tool in a process of its own.
    QProcess *startRun(const QString &mode, const QString &out)
    {
        auto *process = new QProcess(this);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QCoreApplication::applicationFilePath(), QStringList{"--run", mode, out} + m_pages);
        return process;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (int i = 0; i < 3; ++i) {
            m_pages << path(QString("page%1.jpg").arg(i));
            QVERIFY(makePage(m_pages.last(), 2480, 3508, 300, 300, QColor(250 - i, 250, 250)));
        }
        m_pages << path("four.tif");
        QVERIFY(makeFourPageTiff(m_pages.last()));
    }

    // Killed at ten random moments, the tool leaves either no package or a whole one under the
    // final name; its next run removes every temporary the killed ones left, those of earlier
    // writers too, and finishes the package.
    void killedRunsLeaveNoBrokenPackage_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("single layer") << "single";
        QTest::newRow("double layer") << "double";
        QTest::newRow("merge") << "merge";
    }
    void killedRunsLeaveNoBrokenPackage()
    {
        QFETCH(QString, mode);
        const QString folder = path("killed-" + mode);
        QVERIFY(QDir().mkpath(folder));
        const QString out = folder + "/doc.ofd";
        QElapsedTimer clock;
        clock.start();
        QProcess *whole = startRun(mode, out);
        QVERIFY(whole->waitForFinished(240000));
        QCOMPARE(whole->exitCode(), 0);
        const qint64 duration = clock.elapsed();
        QCOMPARE(OFDHelper(out).pageCount(0), 7);
        QVERIFY(QFile::remove(out));

        QRandomGenerator random(20261227);
        int broken = 0;
        int whole_ = 0;
        for (int i = 0; i < 10; ++i) {
            QProcess *run = startRun(mode, out);
            QVERIFY(run->waitForStarted());
            QThread::msleep(ulong(random.bounded(int(duration * 11 / 10) + 1)));
            run->kill();
            QVERIFY(run->waitForFinished());
            if (QFile::exists(out)) {
                int code = -1;
                OfdPeer::runTool("unzip", {"-tq", out}, &code);
                broken += code != 0 || OFDHelper(out).pageCount(0) != 7;
                ++whole_;
                QVERIFY(QFile::remove(out));
            }
        }
        QCOMPARE(broken, 0);
        qInfo() << mode << "run of" << duration << "ms killed ten times; finished before the kill:" << whole_
                << "left:" << temporaries(folder);
        // What writers of earlier versions left beside their packages.
        QVERIFY(QDir(folder).mkpath("ofd_writer_0a1b2c3d-0000-4000-8000-00000000abcd/Doc_0"));
        QVERIFY(writeBytes(folder + "/.doc.ofd.writing.Zq81Xy", "part of a package"));
        QProcess *next = startRun(mode, out);
        QVERIFY(next->waitForFinished(240000));
        QCOMPARE(next->exitCode(), 0);
        QCOMPARE(temporaries(folder), QStringList());
        QCOMPARE(OFDHelper(out).pageCount(0), 7);
    }

    // A disk that fills up fails the run, with nothing left under the final name or beside it.
    void fullDiskFailsTheRun_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("single layer") << "single";
        QTest::newRow("merge") << "merge";
    }
    void fullDiskFailsTheRun()
    {
        QFETCH(QString, mode);
        const QString folder = path("full-" + mode);
        QVERIFY(QDir().mkpath(folder));
        const QString out = folder + "/doc.ofd";
        // Every page is read before the package is written; the package alone outgrows the disk.
        QVERIFY(runOfdTool(mode, m_pages, out));
        const qint64 size = QFileInfo(out).size();
        QVERIFY(QFile::remove(out));
        bool written = true;
        {
            FileSizeLimit limit(rlim_t(size / 2));
            written = runOfdTool(mode, m_pages, out);
        }
        QVERIFY(!written);
        QVERIFY(!QFile::exists(out));
        QCOMPARE(temporaries(folder), QStringList());
        if (mode == "merge")
            QVERIFY2(OFDHelper::lastError.contains("写入OFD文件失败"), qPrintable(OFDHelper::lastError));
    }

    // In a shared folder, a link that another user planted under the package's name is replaced as
    // a name: that user's file stays as it was.
    void linkPlantedUnderThePackageName_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("single layer") << "single";
        QTest::newRow("merge") << "merge";
    }
    void linkPlantedUnderThePackageName()
    {
        QFETCH(QString, mode);
        WriterTesting::openToOthers(m_dir.path());
        const QString folder = path("shared-" + mode);
        WriterTesting::PlantedLink planted;
        if (!WriterTesting::plantLink(folder, "doc.ofd", planted))
            QSKIP("no process can run as another user here");
        QVERIFY(runOfdTool(mode, {m_pages.first()}, planted.link));
        QCOMPARE(WriterTesting::contentOf(planted.theirFile), planted.theirContent);
        QVERIFY(!QFileInfo(planted.link).isSymLink());
        QCOMPARE(OFDHelper(planted.link).pageCount(0), 1);
        QCOMPARE(temporaries(folder), QStringList());
    }

    // A flush that fails fails the run and keeps the earlier package.
    void failingFlushKeepsTheEarlierPackage_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("what");
        for (const char *mode : {"single", "merge"}) {
            for (const char *what : {"files", "folders"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(mode, what))) << QString(mode) << QString(what);
        }
    }
    void failingFlushKeepsTheEarlierPackage()
    {
        QFETCH(QString, mode);
        QFETCH(QString, what);
        QVERIFY2(WriterTesting::syncFailuresInjectable(), "run through ctest: failsync must be preloaded");
        const QString folder = path("flush-" + mode + "-" + what);
        QVERIFY(QDir().mkpath(folder));
        const QString out = folder + "/doc.ofd";
        QVERIFY(runOfdTool(mode, {m_pages.first()}, out));
        const QByteArray earlier = WriterTesting::contentOf(out);
        bool written = true;
        {
            const WriterTesting::FailingSync failing(qPrintable(what), folder);
            written = runOfdTool(mode, m_pages, out);
        }
        QVERIFY(!written);
        QCOMPARE(WriterTesting::contentOf(out), earlier);
        QCOMPARE(temporaries(folder), QStringList());
    }

    // A source name of 80 Chinese characters gives a package name of 244 bytes: its temporary
    // name is shortened to what a file name may be.
    void longNamesAreWritten()
    {
        const QString name = QString(80, QChar(0x6863));
        const QString out = path(name + ".ofd");
        QVERIFY(OFDHelper::imagesToOfd({m_pages.first()}, out));
        QCOMPARE(OFDHelper(out).pageCount(0), 1);
        QVERIFY(OFDHelper::mergeImagesToOfd({m_pages.first()}, out));
        QCOMPARE(OFDHelper(out).pageCount(0), 1);
        const QString pdf = path(name + ".pdf");
        QVERIFY(ImageMagickHelper::imagesToPdf({m_pages.first()}, pdf));
        QVERIFY(QFileInfo(pdf).size() > 0);
        QCOMPARE(temporaries(m_dir.path()), QStringList());
    }
};

int main(int argc, char **argv)
{
    if (argc > 3 && QByteArray(argv[1]) == "--run") {
        ImageMagickHelper::initImageLibrary(argv[0]);
        QApplication app(argc, argv);
        if (QByteArray(argv[2]) == "double" && !vorn::processOcrEngine().init(QStringLiteral(VORN_BIN_DIR)))
            return 2;
        QStringList images;
        for (int i = 4; i < argc; ++i)
            images << QString::fromLocal8Bit(argv[i]);
        return runOfdTool(QString::fromLocal8Bit(argv[2]), images, QString::fromLocal8Bit(argv[3])) ? 0 : 1;
    }
    TestOfdOutputs test;
    return OfdTest::runTests(test, argc, argv);
}

#include "tst_ofdoutputs.moc"
