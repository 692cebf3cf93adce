// Program folder, per-user temporary folders and the daily log.
#include "dailylog.h"
#include "plantedfifo.h"
#include "durablefiles.h"
#include "programpaths.h"
#include "replacingfile.h"
#include "usertempdirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

#include <csignal>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void writeText(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(content), qint64(content.size()));
}

QByteArray readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True when another open of the folder holds the lock a run takes on its folder.
bool isHeld(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

} // namespace

class TestPlatformCore : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_home.reset(new QTemporaryDir);
        QVERIFY(m_home->isValid());
        qputenv("VORN_HOME", m_home->path().toLocal8Bit());
    }

    void programDirFollowsVornHome()
    {
        QCOMPARE(vorn::programDir(), QDir(m_home->path()).absolutePath());
        qunsetenv("VORN_HOME");
        QCOMPARE(vorn::programDir(), QCoreApplication::applicationDirPath());
        // Programs are found beside the executable, whatever VORN_HOME says.
        qputenv("VORN_HOME", m_home->path().toLocal8Bit());
        QCOMPARE(vorn::suiteProgram("pennow_bin/pennow"),
                 QCoreApplication::applicationDirPath() + "/pennow_bin/pennow");
    }

    void tempDirsArePrivate()
    {
        QTemporaryDir runtime;
        QVERIFY(::chmod(QFile::encodeName(runtime.path()).constData(), 0700) == 0);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        const QString img = vorn::userTempDir("vorn_img");
        QCOMPARE(img, runtime.path() + "/vorn_img");
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(img).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
        QCOMPARE(vorn::userTempDir("vorn_img"), img); // stable across calls
        QVERIFY(vorn::userTempDir("../x").isEmpty());

        // A runtime folder open to others is not used; the fallback is the user's own folder in temp.
        QVERIFY(::chmod(QFile::encodeName(runtime.path()).constData(), 0755) == 0);
        QCOMPARE(vorn::userTempRoot(), QDir::tempPath() + QStringLiteral("/vorn-%1").arg(::getuid()));
        qunsetenv("XDG_RUNTIME_DIR");
    }

    // Without a runtime folder, the shared temp folder's name for this user can be taken by another
    // user first (a folder or a link of theirs): a private folder in the user's cache serves, the
    // same for every program, and the log says why.
    void takenFallbackTempFolderGivesWayToAPrivateOne_data()
    {
        QTest::addColumn<QString>("taker");
        QTest::newRow("folder of another user") << "folder";
        QTest::newRow("link") << "link";
    }
    void takenFallbackTempFolderGivesWayToAPrivateOne()
    {
        QFETCH(QString, taker);
        if (taker == "folder" && ::geteuid() != 0)
            QSKIP("a folder of another user needs root");
        QTemporaryDir tmp;
        QTemporaryDir cache;
        QVERIFY(tmp.isValid() && cache.isValid());
        const QByteArray previousTmp = qgetenv("TMPDIR");
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        auto restore = qScopeGuard([&] {
            qputenv("TMPDIR", previousTmp);
            qunsetenv("XDG_CACHE_HOME");
        });
        QVERIFY(::chmod(QFile::encodeName(tmp.path()).constData(), 01777) == 0);
        const QString name = QStringLiteral("vorn-%1").arg(::getuid());
        const QString shared = tmp.path() + '/' + name;
        if (taker == "folder") {
            QVERIFY(QDir().mkdir(shared));
            QVERIFY(::chown(QFile::encodeName(shared).constData(), 65534, 65534) == 0);
            QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0777) == 0);
        } else {
            QVERIFY(QFile::link(cache.path(), shared));
        }
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("临时目录不可用.*改用.*%1").arg(name)));
        const QString root = vorn::userTempRoot();
        QCOMPARE(root, cache.path() + '/' + name);
        const QString img = vorn::userTempDir("vorn_img");
        QCOMPARE(img, root + "/vorn_img");
        QVERIFY(vorn::isOwnDirectory(img));
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(root).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
        QCOMPARE(vorn::userTempRoot(), root);  // the same folder every time
        if (taker == "folder")
            QVERIFY(QDir(shared).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }

    // Runs at once each have a folder of their own, held while they live and gone with them; what an
    // ended run left (a killed program's folder, or files an older program left in the folder
    // itself) goes when the next run is made, but never a folder another live process holds.
    void runFoldersAreOwnAndGoWithTheirRun()
    {
        QTemporaryDir runtime;
        QVERIFY(::chmod(QFile::encodeName(runtime.path()).constData(), 0700) == 0);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        auto restore = qScopeGuard([] { qunsetenv("XDG_RUNTIME_DIR"); });
        const QString parent = runtime.path() + "/ofd_temp1";
        QVERIFY(QDir().mkpath(parent + "/merge-killed/Doc_0"));
        QVERIFY(QDir().mkpath(parent + "/merge-elsewhere"));
        QFile old(parent + "/OFD.xml");
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        // Another process of the user's holds one folder, as a run of its own would.
        QProcess holder;
        holder.start("/usr/bin/python3", {"-c", "import fcntl, os, sys\n"
                                                "fd = os.open(sys.argv[1], os.O_RDONLY | os.O_DIRECTORY)\n"
                                                "fcntl.flock(fd, fcntl.LOCK_EX)\n"
                                                "sys.stdin.read()\n",
                                          parent + "/merge-elsewhere"});
        QVERIFY(holder.waitForStarted(30000));
        auto stopHolder = qScopeGuard([&holder] {
            holder.kill();
            holder.waitForFinished(30000);
        });
        QTRY_VERIFY_WITH_TIMEOUT(isHeld(parent + "/merge-elsewhere"), 60000);

        QStringList seen;
        {
            const vorn::RunFolder one("ofd_temp1", "merge-");
            const vorn::RunFolder two("ofd_temp1", "merge-");
            QVERIFY(one.isValid() && two.isValid());
            QVERIFY(one.path() != two.path());
            for (const vorn::RunFolder *run : {&one, &two}) {
                QCOMPARE(QFileInfo(run->path()).path(), parent);
                QVERIFY(QFileInfo(run->path()).fileName().startsWith("merge-"));
                QVERIFY(vorn::isPrivateFolder(run->path()));
                QVERIFY(isHeld(run->path()));
            }
            QVERIFY(QDir().mkpath(one.path() + "/Doc_0/Res"));
            // A run made beside live ones leaves them be.
            QCOMPARE(vorn::RunFolder::removeAbandoned(parent), 0);
            QVERIFY(QFileInfo::exists(one.path() + "/Doc_0/Res"));
            QVERIFY(QFileInfo::exists(two.path()));
            seen = QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        }
        QCOMPARE(seen.size(), 3);
        QVERIFY(seen.contains("merge-elsewhere"));
        QCOMPARE(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"merge-elsewhere"});
        holder.kill();
        QVERIFY(holder.waitForFinished(30000));
        QTRY_VERIFY_WITH_TIMEOUT(!isHeld(parent + "/merge-elsewhere"), 60000);
        {
            const vorn::RunFolder next("ofd_temp1", "merge-");
            QVERIFY(next.isValid());
            QCOMPARE(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList{QFileInfo(next.path()).fileName()});
        }
        QVERIFY(!vorn::RunFolder("ofd_temp1", "../out-").isValid());
        QVERIFY(!vorn::RunFolder("../x", "merge-").isValid());
    }

    void linkedTempFolderIsRefusedAndNotEmptied()
    {
        QTemporaryDir runtime;
        QVERIFY(::chmod(QFile::encodeName(runtime.path()).constData(), 0700) == 0);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        QTemporaryDir victim;
        QFile precious(victim.path() + "/precious.txt");
        QVERIFY(precious.open(QIODevice::WriteOnly));
        precious.write("keep");
        precious.close();
        QVERIFY(QFile::link(victim.path(), runtime.path() + "/vorn"));
        QVERIFY(vorn::userTempDir("vorn").isEmpty());
        QVERIFY(!vorn::clearOwnDirectory(runtime.path() + "/vorn"));
        QVERIFY(QFile::exists(victim.path() + "/precious.txt"));

        // Clearing a real folder removes a link inside it, not what the link points to.
        const QString own = vorn::userTempDir("vorn_img");
        QVERIFY(QFile::link(victim.path(), own + "/link"));
        QFile f(own + "/page.jpg");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(QDir().mkpath(own + "/sub/deeper"));
        QVERIFY(vorn::clearOwnDirectory(own));
        QVERIFY(QDir(own).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).isEmpty());
        QVERIFY(QFile::exists(victim.path() + "/precious.txt"));
        qunsetenv("XDG_RUNTIME_DIR");
    }

    void logLinesAreWholeUtf8WithCrLf()
    {
        QVERIFY(!QFileInfo::exists(logFolder()));
        const QMessageLogContext ctx;
        logMessageHandler(QtDebugMsg, ctx, QStringLiteral("扫描完成 3"));
        logMessageHandler(QtWarningMsg, ctx, QStringLiteral("warn"));
        logMessageHandler(QtCriticalMsg, ctx, QStringLiteral("crit"));

        const QString path = logFolder() + "/log" + QDate::currentDate().toString("yyyyMMdd") + ".txt";
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        QVERIFY(!data.startsWith("\xEF\xBB\xBF"));
        const QList<QByteArray> lines = data.split('\n');
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines.last().isEmpty());
        const QRegularExpression form(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d (.*)\r$"));
        const QStringList texts = {QStringLiteral("扫描完成 3"), "warn", "crit"};
        for (int i = 0; i < 3; ++i) {
            const auto m = form.match(QString::fromUtf8(lines[i]));
            QVERIFY2(m.hasMatch(), lines[i].constData());
            QCOMPARE(m.captured(1), texts[i]);
        }
    }

    void linesOfManyThreadsStayWhole()
    {
        const QMessageLogContext ctx;
        QList<QThread *> threads;
        for (int t = 0; t < 8; ++t) {
            threads << QThread::create([t, &ctx] {
                for (int i = 0; i < 200; ++i)
                    logMessageHandler(QtDebugMsg, ctx, QStringLiteral("thread %1 line %2 ").arg(t).arg(i).repeated(5));
            });
            threads.last()->start();
        }
        for (QThread *th : threads) {
            th->wait();
            delete th;
        }
        QFile file(logFolder() + "/log" + QDate::currentDate().toString("yyyyMMdd") + ".txt");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.size(), 8 * 200 + 1);
        const QRegularExpression form(QStringLiteral("^\\S+ \\S+ (thread \\d+ line \\d+ ){5}\r$"));
        for (int i = 0; i < lines.size() - 1; ++i)
            QVERIFY2(form.match(QString::fromUtf8(lines[i])).hasMatch(), lines[i].constData());
    }

    // The day's log name is known in advance: what was put there before the day began is never
    // written through, nor waited on.
    void logNeverGoesThroughWhatWasPlantedUnderItsName_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("link to another file") << false;
        QTest::newRow("fifo") << true;
    }
    void logNeverGoesThroughWhatWasPlantedUnderItsName()
    {
        QFETCH(bool, fifo);
        QVERIFY(QDir().mkpath(logFolder()));
        const QString path = logFolder() + "/log" + QDate::currentDate().toString("yyyyMMdd") + ".txt";
        const QString other = m_home->filePath("someone else's file");
        writeText(other, "kept\n");
        if (fifo)
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0666), 0);
        else
            QVERIFY(QFile::link(other, path));
        const QMessageLogContext ctx;
        const bool inTime = PlantedFifo::returnsWithin(
            [&ctx] { logMessageHandler(QtDebugMsg, ctx, QStringLiteral("扫描完成 3")); }, 10, path);
        QVERIFY2(inTime, "the log waited on a FIFO under its name");
        QCOMPARE(readText(other), QByteArray("kept\n"));
    }

    void oldLogsAreRemovedAfterSevenDays()
    {
        QVERIFY(QDir().mkpath(logFolder()));
        for (const char *name : {"log20200101.txt", "other.dat"}) {
            QFile f(logFolder() + "/" + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        // Born today: still there seven days on, gone on the eighth, whatever the name.
        removeOldLogs(QDate::currentDate().addDays(7));
        QCOMPARE(QDir(logFolder()).entryList(QDir::Files).size(), 2);
        removeOldLogs(QDate::currentDate());
        QCOMPARE(QDir(logFolder()).entryList(QDir::Files).size(), 2);
        removeOldLogs(QDate::currentDate().addDays(8));
        QVERIFY(QDir(logFolder()).entryList(QDir::Files).isEmpty());
    }

    void filesAreStagedAndNamedWithoutReplacing()
    {
        QTemporaryDir dir;
        const QString page = dir.filePath("temp.jpg");
        writeText(page, "page");
        const QString staging = dir.filePath(".temp.jpg.scanning");
        // A leftover of an interrupted attempt is replaced; a folder in the way is not touched.
        writeText(staging, "half");
        QVERIFY(vorn::stageFile(page, staging));
        QCOMPARE(readText(staging), QByteArray("page"));
        QCOMPARE(readText(page), QByteArray("page"));
        const QString taken = dir.filePath("A001.jpg");
        writeText(taken, "earlier");
        QString error;
        QVERIFY(!vorn::renameNoReplace(staging, taken, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(readText(taken), QByteArray("earlier"));
        QVERIFY(vorn::renameNoReplace(staging, dir.filePath("A002.jpg")));
        QVERIFY(!QFileInfo::exists(staging));
        QVERIFY(QDir().mkpath(staging));
        QVERIFY(!vorn::stageFile(page, staging));
        QVERIFY(QFileInfo(staging).isDir());
        QVERIFY(vorn::renameReplacing(dir.filePath("A002.jpg"), taken));
        QCOMPARE(readText(taken), QByteArray("page"));
        // A page that has another name already (filed, and left behind by a killed job) is copied:
        // linked, the staged page would share its content with that name for good.
        const QString filed = dir.filePath("A003.jpg");
        writeText(filed, "filed");
        const QString left = dir.filePath("temp3.jpg");
        QCOMPARE(::link(QFile::encodeName(filed).constData(), QFile::encodeName(left).constData()), 0);
        const QString kept = dir.filePath(".temp3.jpg.scanning");
        QVERIFY(vorn::stageFile(left, kept));
        QCOMPARE(readText(kept), QByteArray("filed"));
        struct stat staged {};
        QCOMPARE(::stat(QFile::encodeName(kept).constData(), &staged), 0);
        QCOMPARE(int(staged.st_nlink), 1);
    }

    // A page swapped for a FIFO (or a link to one) in a shared folder is no file to copy: each way
    // of copying refuses it at once and leaves nothing under the new name.
    void copiesOfAFifoAreRefusedAtOnce_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("throughLink");
        for (const char *way : {"stageFile", "workingCopy", "copyFileNoReplace", "copyFileWhole", "copyInto"}) {
            QTest::newRow(way) << way << false;
            QTest::newRow(qPrintable(QStringLiteral("%1 through a link").arg(way))) << way << true;
        }
    }
    void copiesOfAFifoAreRefusedAtOnce()
    {
        QFETCH(QString, way);
        QFETCH(bool, throughLink);
        QTemporaryDir dir;
        const QString fifo = dir.filePath("page.jpg");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0666), 0);
        const QString from = throughLink ? dir.filePath("alias.jpg") : fifo;
        if (throughLink)
            QVERIFY(QFile::link(fifo, from));
        const QString to = dir.filePath("copy.jpg");
        bool copied = true;
        const bool inTime = PlantedFifo::returnsWithin(
            [&] {
                if (way == "stageFile")
                    copied = vorn::stageFile(from, to);
                else if (way == "workingCopy")
                    copied = vorn::workingCopy(from, to);
                else if (way == "copyFileNoReplace")
                    copied = vorn::copyFileNoReplace(from, to);
                else if (way == "copyFileWhole")
                    copied = vorn::copyFileWhole(from, to);
                else
                    copied = ReplacingFile::copyInto(from, to, true);
            },
            10, fifo);
        QVERIFY2(inTime, "the copy waited on the FIFO");
        QVERIFY(!copied);
        QFileInfo made(to);
        QVERIFY2(!made.exists() && !made.isSymLink(), qPrintable(made.fileName()));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
                 throughLink ? 2 : 1);
    }

    // A job's folders below the chosen one are folders of their own: a link put there (to another
    // user's folder) or a file in the way is refused, and nothing is made beyond it.
    void outputFoldersBelowTheChosenOneAreNeverLinks_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("ok");
        QTest::newRow("made") << "" << "out/A/B" << true;
        QTest::newRow("there already") << "dir out/A" << "out/A/B" << true;
        QTest::newRow("link on the way") << "link out/A" << "out/A/B" << false;
        QTest::newRow("link at the end") << "link out/A/B" << "out/A/B" << false;
        QTest::newRow("file in the way") << "file out/A" << "out/A/B" << false;
        QTest::newRow("outside") << "" << "elsewhere/A" << false;
        QTest::newRow("chosen folder through a link") << "" << "chosen/A" << true;
    }
    void outputFoldersBelowTheChosenOneAreNeverLinks()
    {
        QFETCH(QString, planted);
        QFETCH(QString, folder);
        QFETCH(bool, ok);
        QTemporaryDir dir;
        const QString other = dir.filePath("other user's");
        QVERIFY(QDir().mkpath(other));
        QVERIFY(QDir().mkpath(dir.filePath("out")));
        QVERIFY(QFile::link(dir.filePath("out"), dir.filePath("chosen")));
        const QString at = dir.filePath(planted.section(' ', 1));
        if (planted.startsWith("dir"))
            QVERIFY(QDir().mkpath(at));
        else if (planted.startsWith("link"))
            QVERIFY(QDir().mkpath(QFileInfo(at).path()) && QFile::link(other, at));
        else if (planted.startsWith("file"))
            writeText(at, "a page");
        const QString root = folder.startsWith("chosen") ? dir.filePath("chosen") : dir.filePath("out");
        QString why;
        bool made = false;
        QCOMPARE(vorn::makeFolderBelow(root, dir.filePath(folder), &why, &made), ok);
        QCOMPARE(why.isEmpty(), ok);
        QCOMPARE(made, ok);
        if (ok)
            QVERIFY(QFileInfo(dir.filePath(folder)).isDir());
        QVERIFY(QDir(other).isEmpty());
        QVERIFY(!QFileInfo::exists(dir.filePath("elsewhere")));
    }

    void workingCopiesNeverReplaceAndFollowLinks()
    {
        QTemporaryDir dir;
        const QString page = dir.filePath("page.jpg");
        writeText(page, "page");
        // A relative symbolic link would point elsewhere from the copy's folder: the file is taken.
        QVERIFY(QFile::link("page.jpg", dir.filePath("alias.jpg")));
        QVERIFY(QDir().mkpath(dir.filePath("Res")));
        const QString copy = dir.filePath("Res/Image_1.jpg");
        QVERIFY(vorn::workingCopy(dir.filePath("alias.jpg"), copy));
        QVERIFY(!QFileInfo(copy).isSymLink());
        QCOMPARE(readText(copy), QByteArray("page"));
        // A name already taken, or a source that is gone, fails and leaves what was there.
        writeText(dir.filePath("Res/Image_2.jpg"), "other");
        QString error;
        QVERIFY(!vorn::workingCopy(page, dir.filePath("Res/Image_2.jpg"), &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(readText(dir.filePath("Res/Image_2.jpg")), QByteArray("other"));
        QVERIFY(!vorn::workingCopy(dir.filePath("gone.jpg"), dir.filePath("Res/Image_3.jpg")));
        QVERIFY(!QFileInfo::exists(dir.filePath("Res/Image_3.jpg")));
        // Removing the copy keeps the source.
        QVERIFY(QDir(dir.filePath("Res")).removeRecursively());
        QCOMPARE(readText(page), QByteArray("page"));
    }

    void copiesNeverReplace()
    {
        QTemporaryDir dir;
        const QString page = dir.filePath("page.jpg");
        QByteArray content(3 * 1024 * 1024 + 17, Qt::Uninitialized);
        for (int i = 0; i < content.size(); ++i)
            content[i] = char(i * 31 + i / 4096);
        writeText(page, content);
        QVERIFY(vorn::copyFileNoReplace(page, dir.filePath("copy.jpg")));
        QCOMPARE(readText(dir.filePath("copy.jpg")), content);
        // A file of its own, not a second link: changing the copy leaves the source.
        writeText(dir.filePath("copy.jpg"), "edited");
        QCOMPARE(readText(page), content);
        // An existing file, folder or link at the target is left as it was.
        const QString taken = dir.filePath("taken.jpg");
        writeText(taken, "earlier");
        QString error;
        QVERIFY(!vorn::copyFileNoReplace(page, taken, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(readText(taken), QByteArray("earlier"));
        QVERIFY(QDir().mkpath(dir.filePath("folder.jpg")));
        QVERIFY(!vorn::copyFileNoReplace(page, dir.filePath("folder.jpg")));
        QVERIFY(QFile::link(dir.filePath("nowhere"), dir.filePath("link.jpg")));
        QVERIFY(!vorn::copyFileNoReplace(page, dir.filePath("link.jpg")));
        QVERIFY(!QFileInfo::exists(dir.filePath("nowhere")));
        // A missing source leaves nothing behind.
        QVERIFY(!vorn::copyFileNoReplace(dir.filePath("missing.jpg"), dir.filePath("new.jpg")));
        QVERIFY(!QFileInfo::exists(dir.filePath("new.jpg")));
    }

    void wholeFilesAreWrittenWholeOrNotAtAll_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("written");
        QTest::newRow("within the limit") << 3000 << 5000 << true;
        // Less than a save file's buffer: a buffered write would report success at commit.
        QTest::newRow("short, inside the buffer") << 10000 << 5000 << false;
        QTest::newRow("short, past the buffer") << 300000 << 100000 << false;
    }
    void wholeFilesAreWrittenWholeOrNotAtAll()
    {
        QFETCH(int, size);
        QFETCH(int, limit);
        QFETCH(bool, written);
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.json");
        writeText(path, "previous");
        // The file size limit stands in for a full disk: writes past it stop short.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old;
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = rlim_t(limit);
        ::setrlimit(RLIMIT_FSIZE, &small);
        QString error;
        const bool ok = vorn::writeWholeFile(path, QByteArray(size, 'x'), &error);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        QCOMPARE(ok, written);
        QCOMPARE(readText(path), written ? QByteArray(size, 'x') : QByteArray("previous"));
        QCOMPARE(error.isEmpty(), written);
        // The system's reason, never a word that says nothing.
        if (!written)
            QVERIFY2(error == QString::fromLocal8Bit(std::strerror(EFBIG)), qPrintable(error));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.json"});
    }

    void fileContentIsWrittenWholeOrFails_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("written");
        // Sizes around the blocks a direct write takes, which the last part block follows.
        for (const int size : {0, 1, 4095, 4096, 4097, 3 * 4096 + 5, 2 * 1024 * 1024 + 77})
            QTest::newRow(qPrintable(QStringLiteral("%1 bytes").arg(size))) << size << 0 << true;
        QTest::newRow("short within the blocks") << 300000 << 100000 << false;
        QTest::newRow("short in the last part block") << 10000 << 9000 << false;
    }
    void fileContentIsWrittenWholeOrFails()
    {
        QFETCH(int, size);
        QFETCH(int, limit);
        QFETCH(bool, written);
        QTemporaryDir dir;
        const QString path = dir.filePath("page.jpg");
        // A longer file there before is emptied first.
        writeText(path, QByteArray(3 * 1024 * 1024, 'o'));
        QByteArray bytes(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            bytes[i] = char((i * 7 + i / 4096) & 0xff);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old;
        ::getrlimit(RLIMIT_FSIZE, &old);
        if (limit > 0) {
            rlimit small = old;
            small.rlim_cur = rlim_t(limit);
            ::setrlimit(RLIMIT_FSIZE, &small);
        }
        QString error;
        const bool ok = vorn::writeFileContent(path, bytes, &error);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        QCOMPARE(ok, written);
        QCOMPARE(error.isEmpty(), written);
        if (written)
            QVERIFY(readText(path) == bytes);
        else
            QVERIFY2(error.contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(error));
    }

    void stagingOnAFullDiskLeavesNothing()
    {
        if (::geteuid() != 0)
            QSKIP("mounting a small file system needs root");
        QTemporaryDir dir;
        const QString mount = dir.filePath("small");
        QVERIFY(QDir().mkpath(mount));
        QProcess p;
        p.start("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", mount});
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            QSKIP("a small file system cannot be mounted here");
        auto unmount = qScopeGuard([&] { QProcess::execute("umount", {"-l", mount}); });
        const QString page = dir.filePath("big.tif");
        writeText(page, QByteArray(200 * 1024, 'x'));
        const QString staging = mount + "/.big.tif.scanning";
        QString error;
        // Another file system: the page is copied, and the copy fails part-way.
        QVERIFY(!vorn::stageFile(page, staging, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFileInfo::exists(staging));
        QCOMPARE(readText(page).size(), 200 * 1024);
        // A plain copy that runs out of room leaves nothing either.
        QVERIFY(!vorn::copyFileNoReplace(page, mount + "/big.tif"));
        QVERIFY(!QFileInfo::exists(mount + "/big.tif"));
        const QString small = dir.filePath("small.tif");
        writeText(small, QByteArray(1000, 'y'));
        QVERIFY(vorn::stageFile(small, mount + "/.small.tif.scanning"));
        // The same for a working copy: unflushed, but never a part of a file left behind.
        QVERIFY(!vorn::workingCopy(page, mount + "/big.tif"));
        QVERIFY(!QFileInfo::exists(mount + "/big.tif"));
        QVERIFY(vorn::renameNoReplace(mount + "/.small.tif.scanning", mount + "/A001.tif"));
        QCOMPARE(readText(mount + "/A001.tif"), QByteArray(1000, 'y'));
    }

private:
    std::unique_ptr<QTemporaryDir> m_home;

};

QTEST_GUILESS_MAIN(TestPlatformCore)
#include "tst_platformcore.moc"
