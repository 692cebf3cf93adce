// The one writer of the user's files on real folders: the replaced file's permissions and owner
// kept, links under the name replaced as names (planted by another user, when run as root), flushes
// that fail (injected by the preloaded failsync library), what a killed writer left, long names and
// libraries that open the file they write by name.
#include "../../longwait.h"
#include "replacingfile.h"
#include "settingsfile.h"
#include "writertesting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace WriterTesting;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

struct stat statOf(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Every name in folder, hidden ones too.
QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The ways a caller puts bytes under a name: each must keep every rule.
enum class Way { Commit, CommitNew, WriteWhole, CopyInto, CopyIntoNew, PutInPlace };

bool replaces(Way way)
{
    return way != Way::CommitNew && way != Way::CopyIntoNew;
}

bool writeBy(Way way, const QString &destination, const QByteArray &bytes, QString *error)
{
    const QString folder = QFileInfo(destination).absolutePath();
    switch (way) {
    case Way::Commit:
    case Way::CommitNew: {
        ReplacingFile file(destination);
        const bool ok = file.isOpen() && file.write(bytes) && (way == Way::Commit ? file.commit() : file.commitNew());
        *error = file.errorString();
        return ok;
    }
    case Way::WriteWhole:
        return ReplacingFile::writeWhole(destination, bytes, error);
    case Way::CopyInto:
    case Way::CopyIntoNew: {
        QTemporaryDir elsewhere;
        const QString source = elsewhere.filePath("source");
        writeFile(source, bytes);
        return ReplacingFile::copyInto(source, destination, way == Way::CopyInto, error);
    }
    case Way::PutInPlace: {
        const QString finished = folder + "/.finished-copy";
        writeFile(finished, bytes);
        const bool ok = ReplacingFile::putInPlace(finished, destination, error);
        if (!ok)
            QFile::remove(finished);
        return ok;
    }
    }
    return false;
}

void wayRows(const char *prefix, const std::function<void(QTestData &)> &more = {}, bool replacingOnly = false)
{
    const QList<QPair<const char *, Way>> ways{{"commit", Way::Commit},         {"commitNew", Way::CommitNew},
                                               {"writeWhole", Way::WriteWhole}, {"copyInto", Way::CopyInto},
                                               {"copyInto new", Way::CopyIntoNew}, {"putInPlace", Way::PutInPlace}};
    for (const auto &way : ways) {
        if (replacingOnly && !replaces(way.second))
            continue;
        QTestData &row = QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(prefix, way.first))) << int(way.second);
        if (more)
            more(row);
    }
}

// Some megabytes of a document, every megabyte different.
QByteArray volumeContent()
{
    QByteArray content(24 << 20, '\0');
    for (int i = 0; i < content.size(); i += 4096)
        std::memcpy(content.data() + i, &i, sizeof i);
    return content;
}

// Writes content a megabyte at a time and waits until a flush of the file has been made before
// its commit.
void writeWhileFlushed(ReplacingFile &writer, const QByteArray &content)
{
    QVERIFY(writer.isOpen());
    const long flushes = fileFlushes();
    for (int at = 0; at < content.size(); at += 1 << 20)
        QVERIFY(writer.write(content.constData() + at, 1 << 20));
    QTRY_VERIFY_WITH_TIMEOUT(fileFlushes() > flushes, LongWait::limitMs);
}

} // namespace

class TestReplacingFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Another user reaches the shared folders of the tests below it.
        openToOthers(m_dir.path());
    }

    void keepsTheReplacedFilesPermissions_data()
    {
        QTest::addColumn<int>("way");
        QTest::addColumn<int>("mode");
        for (const int mode : {0600, 0444, 0640, 0660, 0755, 0400}) {
            wayRows(qPrintable(QString::number(mode, 8)), [mode](QTestData &row) { row << mode; }, true);
        }
    }
    void keepsTheReplacedFilesPermissions()
    {
        QFETCH(int, way);
        QFETCH(int, mode);
        const QString folder = path(QStringLiteral("modes-%1-%2").arg(way).arg(mode, 0, 8));
        QVERIFY(QDir().mkpath(folder));
        const QString page = folder + "/page.jpg";
        writeFile(page, "earlier");
        QVERIFY(::chmod(QFile::encodeName(page).constData(), mode_t(mode)) == 0);
        QString error;
        QVERIFY2(writeBy(Way(way), page, "edited", &error), qPrintable(error));
        QCOMPARE(int(statOf(page).st_mode & 07777), mode);
        QCOMPARE(contentOf(page), QByteArray("edited"));
        QCOMPARE(namesIn(folder), QStringList{"page.jpg"});
    }

    void keepsOwnerAndGroupWherePermitted()
    {
        if (::geteuid() != 0)
            QSKIP("only root may give a file to another user");
        const QString folder = path("owners");
        QVERIFY(QDir().mkpath(folder));
        const QString page = folder + "/page.tif";
        writeFile(page, "earlier");
        const QByteArray name = QFile::encodeName(page);
        QVERIFY(::chown(name.constData(), 65534, 65534) == 0);
        // The set-user bit stays with the owner it was given by.
        QVERIFY(::chmod(name.constData(), 04750) == 0);
        QString error;
        QVERIFY2(ReplacingFile::writeWhole(page, "edited", &error), qPrintable(error));
        const struct stat st = statOf(page);
        QCOMPARE(st.st_uid, uid_t(65534));
        QCOMPARE(st.st_gid, gid_t(65534));
        QCOMPARE(int(st.st_mode & 07777), 04750);
    }

    void newNamesTakeTheUsersUmask()
    {
        const mode_t old = ::umask(027);
        QString error;
        const bool ok = ReplacingFile::writeWhole(path("new-under-umask.xlsx"), "book", &error);
        ::umask(old);
        QVERIFY2(ok, qPrintable(error));
        QCOMPARE(int(statOf(path("new-under-umask.xlsx")).st_mode & 07777), 0640);
    }

    void linkUnderTheNameIsReplacedAsAName_data()
    {
        QTest::addColumn<int>("way");
        QTest::addColumn<bool>("hard");
        wayRows("symbolic", [](QTestData &row) { row << false; });
        wayRows("hard", [](QTestData &row) { row << true; });
    }
    void linkUnderTheNameIsReplacedAsAName()
    {
        QFETCH(int, way);
        QFETCH(bool, hard);
        const QString folder = path(QStringLiteral("shared-%1-%2").arg(way).arg(hard));
        PlantedLink planted;
        if (!plantLink(folder, "report.pdf", planted, hard))
            QSKIP("no process can run as another user here");
        QString error;
        const bool ok = writeBy(Way(way), planted.link, "our own export", &error);
        // Whatever the writer did, the other user's file is as it was.
        QCOMPARE(contentOf(planted.theirFile), planted.theirContent);
        QCOMPARE(statOf(planted.theirFile).st_nlink, nlink_t(hard ? (replaces(Way(way)) ? 1 : 2) : 1));
        if (replaces(Way(way))) {
            QVERIFY2(ok, qPrintable(error));
            QVERIFY(S_ISREG(statOf(planted.link).st_mode));
            QCOMPARE(statOf(planted.link).st_nlink, nlink_t(1));
            QCOMPARE(contentOf(planted.link), QByteArray("our own export"));
        } else {
            // A new name only: the name is taken, by a link too.
            QVERIFY(!ok);
            QVERIFY(!error.isEmpty());
            QCOMPARE(contentOf(planted.link), planted.theirContent);
        }
        QCOMPARE(namesIn(folder), QStringList{"report.pdf"});
    }

    void failingFlushFailsAndKeepsTheEarlierFile_data()
    {
        QTest::addColumn<int>("way");
        QTest::addColumn<QString>("what");
        for (const char *what : {"files", "folders"})
            wayRows(what, [what](QTestData &row) { row << QString::fromLatin1(what); });
    }
    void failingFlushFailsAndKeepsTheEarlierFile()
    {
        QFETCH(int, way);
        QFETCH(QString, what);
        QVERIFY2(syncFailuresInjectable(), "run through ctest: failsync must be preloaded");
        const QString folder = path(QStringLiteral("flush-%1-%2").arg(way).arg(what));
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + "/template.xml";
        const bool earlier = replaces(Way(way));
        if (earlier)
            writeFile(file, "the earlier template");
        const QStringList before = namesIn(folder);
        QString error;
        bool ok = false;
        {
            const FailingSync failing(qPrintable(what), folder);
            ok = writeBy(Way(way), file, "a new template", &error);
        }
        QVERIFY(!ok);
        QVERIFY2(error.contains(QString::fromLocal8Bit(std::strerror(EIO))), qPrintable(error));
        if (earlier)
            QCOMPARE(contentOf(file), QByteArray("the earlier template"));
        else
            QVERIFY(!QFileInfo::exists(file));
        QCOMPARE(namesIn(folder), before);
        // Once the disk flushes again, the same write goes through.
        QVERIFY2(writeBy(Way(way), file + ".again", "a new template", &error), qPrintable(error));
    }

    // A large file goes to the disk while it is written, so that commit has little left to wait
    // for; what comes to the name is the whole of it.
    void largeFilesAreFlushedWhileTheyAreWritten()
    {
        QVERIFY2(syncFailuresInjectable(), "run through ctest: failsync must be preloaded");
        const QString file = path("volume.pdf");
        const QByteArray content = volumeContent();
        ReplacingFile writer(file);
        writeWhileFlushed(writer, content);
        QVERIFY2(writer.commit(), qPrintable(writer.errorString()));
        QVERIFY(contentOf(file) == content);
    }

    // The kernel reports a failed writeback to one flush alone: when that flush is one made behind
    // the writer, the commit still fails and the earlier file stays under the name.
    void aFlushThatFailsWhileWritingFailsTheCommit()
    {
        QVERIFY2(syncFailuresInjectable(), "run through ctest: failsync must be preloaded");
        const QString folder = path("flush-behind");
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + "/volume.pdf";
        writeFile(file, "the earlier volume");
        const QStringList before = namesIn(folder);
        const QByteArray content = volumeContent();
        {
            const FailingSync failing("files", folder, 1);
            ReplacingFile writer(file);
            writeWhileFlushed(writer, content);
            QVERIFY(!writer.commit());
            QVERIFY2(writer.errorString().contains(QString::fromLocal8Bit(std::strerror(EIO))),
                     qPrintable(writer.errorString()));
        }
        QCOMPARE(contentOf(file), QByteArray("the earlier volume"));
        QCOMPARE(namesIn(folder), before);
    }

    void killedWriterLeavesNothingAfterTheNextWrite()
    {
        const QString folder = path("killed");
        QVERIFY(QDir().mkpath(folder));
        writeFile(folder + "/report.pdf", "an earlier export");
        QProcess writer;
        writer.start(QCoreApplication::applicationFilePath(), {"--write-and-die", folder + "/report.pdf"});
        QVERIFY(writer.waitForFinished(30000));
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
        const QStringList left = namesIn(folder);
        QCOMPARE(left.size(), 2);
        QVERIFY2(left.at(0).startsWith(".report.pdf.writing."), qPrintable(left.at(0)));
        // A writer at work in the same folder keeps its temporary file.
        ReplacingFile living(folder + "/other.pdf");
        QVERIFY(living.write("at work"));
        // The next write into the folder, of any name, removes what the killed one left.
        QString error;
        QVERIFY2(ReplacingFile::writeWhole(folder + "/statistics.xlsx", "book", &error), qPrintable(error));
        QCOMPARE(contentOf(folder + "/report.pdf"), QByteArray("an earlier export"));
        QStringList now = namesIn(folder);
        QCOMPARE(now.size(), 3);
        QVERIFY(now.contains("report.pdf") && now.contains("statistics.xlsx"));
        now.removeAll("report.pdf");
        now.removeAll("statistics.xlsx");
        QVERIFY2(now.at(0).startsWith(".other.pdf.writing."), qPrintable(now.at(0)));
        QVERIFY(living.commit());
        QCOMPARE(namesIn(folder), (QStringList{"other.pdf", "report.pdf", "statistics.xlsx"}));
    }

    void longNamesAreWritten_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("253 bytes") << QString(249, QLatin1Char('r')) + ".pdf";
        QTest::newRow("255 bytes") << QString(251, QLatin1Char('r')) + ".pdf";
        // Three bytes a character in UTF-8: a character is never cut in half.
        QTest::newRow("255 bytes of Chinese") << QString(84, QChar(0x62a5)) + "pdf";
        QTest::newRow("outside the basic plane") << QString::fromUcs4(U"\U00020000").repeated(62) + ".pdf";
    }
    void longNamesAreWritten()
    {
        QFETCH(QString, name);
        QVERIFY(QFile::encodeName(name).size() <= 255);
        const QString destination = path("long/") + name;
        QVERIFY(QDir().mkpath(path("long")));
        ReplacingFile file(destination);
        QVERIFY2(file.isOpen(), qPrintable(file.errorString()));
        QVERIFY(QFileInfo(QFile::decodeName(file.temporaryName())).fileName().toUtf8().size() <= 255);
        QVERIFY(QFileInfo(QFile::decodeName(file.temporaryName())).fileName().isValidUtf16());
        QVERIFY(file.write("pages"));
        QVERIFY2(file.commit(), qPrintable(file.errorString()));
        QCOMPARE(contentOf(destination), QByteArray("pages"));
        QCOMPARE(namesIn(path("long")).size(), 1);
        QVERIFY(QFile::remove(destination));
    }

    void writersByNameReachOnlyTheTemporaryFile()
    {
        const QString folder = path("by-name");
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + "/report.pdf";
        writeFile(target, "an earlier export");
        const QString victim = path("victim.txt");
        writeFile(victim, "keep me");
        ReplacingFile file(target);
        QVERIFY(file.isOpen());
        // Someone takes the temporary name away and puts a link to another file there.
        const QString temporary = QFile::decodeName(file.temporaryName());
        QVERIFY(QFile::rename(temporary, folder + "/moved-away"));
        QVERIFY(QFile::link(victim, temporary));
        // A library that opens its output by name (a printer, a PDF library) as it does.
        QFile byName(file.writablePath());
        QVERIFY(byName.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(byName.write("printed pages"), qint64(13));
        byName.close();
        QCOMPARE(contentOf(victim), QByteArray("keep me"));
        QCOMPARE(contentOf(folder + "/moved-away"), QByteArray("printed pages"));
        // The name no longer names the file written: nothing is put in place.
        QVERIFY(!file.commit());
        QCOMPARE(contentOf(target), QByteArray("an earlier export"));
        QCOMPARE(contentOf(victim), QByteArray("keep me"));
    }

    // An edit goes to the file the name leads to: through this user's links (a chain of them too),
    // into the linked file's own folder, keeping the link; never through another user's link, and
    // never into a file with further names, which would keep the old content.
    void editsGoToTheFileTheNameLeadsTo()
    {
        const QString folder = path("edits");
        const QString elsewhere = path("edits-elsewhere");
        QVERIFY(QDir().mkpath(folder) && QDir().mkpath(elsewhere));
        const QString page = elsewhere + "/0001.jpg";
        writeFile(page, "the page");
        QVERIFY(::chmod(QFile::encodeName(page).constData(), 0600) == 0);
        QVERIFY(QFile::link(page, folder + "/0001.jpg"));
        QVERIFY(QFile::link("0001.jpg", folder + "/0002.jpg"));
        QCOMPARE(ReplacingFile::editedFile(folder + "/0002.jpg"), QFileInfo(page).canonicalFilePath());
        for (const QString &name : {QString("0001.jpg"), QString("0002.jpg")}) {
            QString error;
            QVERIFY2(ReplacingFile::writeWhole(folder + "/" + name, "edited through " + name.toUtf8(), &error,
                                               ReplacingFile::Target::EditedFile),
                     qPrintable(error));
            QVERIFY(QFileInfo(folder + "/" + name).isSymLink());
            QCOMPARE(contentOf(page), "edited through " + name.toUtf8());
            QCOMPARE(int(statOf(page).st_mode & 07777), 0600);
        }
        QCOMPARE(namesIn(folder), (QStringList{"0001.jpg", "0002.jpg"}));
        QCOMPARE(namesIn(elsewhere), QStringList{"0001.jpg"});
        // A name where nothing is yet is written as it is.
        QCOMPARE(ReplacingFile::editedFile(folder + "/new.jpg"), folder + "/new.jpg");
    }

    void editsThatWouldSplitOrMisleadAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("second hard link") << "hard";
        QTest::newRow("link that leads nowhere") << "dangling";
        QTest::newRow("folder") << "folder";
        QTest::newRow("link of another user") << "theirs";
    }
    void editsThatWouldSplitOrMisleadAreRefused()
    {
        QFETCH(QString, kind);
        const QString folder = path("refused-" + kind);
        QVERIFY(QDir().mkpath(folder));
        const QString page = folder + "/0001.tif";
        QString other;
        QByteArray otherContent = "the page";
        if (kind == "hard") {
            writeFile(page, otherContent);
            other = folder + "/copy-of-0001.tif";
            QVERIFY(::link(QFile::encodeName(page).constData(), QFile::encodeName(other).constData()) == 0);
        } else if (kind == "dangling") {
            QVERIFY(QFile::link(folder + "/gone.tif", page));
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(page));
        } else {
            PlantedLink planted;
            if (!plantLink(folder, "0001.tif", planted))
                QSKIP("no process can run as another user here");
            other = planted.theirFile;
            otherContent = planted.theirContent;
        }
        const QStringList before = namesIn(folder);
        QString why;
        QVERIFY(ReplacingFile::editedFile(page, &why).isEmpty());
        QVERIFY(!why.isEmpty());
        ReplacingFile file(page, ReplacingFile::Target::EditedFile);
        QVERIFY(!file.isOpen());
        QVERIFY(file.refused());
        QCOMPARE(file.errorString(), why);
        QVERIFY(!file.commit());
        QString error;
        QVERIFY(!ReplacingFile::writeWhole(page, "an edit", &error, ReplacingFile::Target::EditedFile));
        QCOMPARE(error, why);
        if (!other.isEmpty()) {
            QCOMPARE(contentOf(other), otherContent);
            QCOMPARE(contentOf(page), otherContent);
        }
        QCOMPARE(namesIn(folder), before);
    }

    // A second name given to a page while its edit is written refuses the edit at the commit.
    void aNameAddedDuringTheEditRefusesIt()
    {
        const QString folder = path("linked-meanwhile");
        QVERIFY(QDir().mkpath(folder));
        const QString page = folder + "/0001.png";
        writeFile(page, "the page");
        ReplacingFile file(page, ReplacingFile::Target::EditedFile);
        QVERIFY(file.isOpen());
        QVERIFY(file.write("an edit"));
        QVERIFY(::link(QFile::encodeName(page).constData(), QFile::encodeName(folder + "/second.png").constData()) == 0);
        QVERIFY(!file.commit());
        QVERIFY(file.refused());
        QCOMPARE(contentOf(page), QByteArray("the page"));
        QCOMPARE(namesIn(folder), (QStringList{"0001.png", "second.png"}));
    }

    // A settings file changed through the writer reads as QSettings would have written it, keeps its
    // permissions, replaces a planted link as a name, is made in a missing folder as QSettings
    // makes it, and keeps its earlier content when a flush fails.
    void settingsFilesAreWrittenThroughTheWriter()
    {
        const QString folder = path("settings");
        const QString ini = folder + "/settings.ini";
        const QString byQt = path("settings-by-qt.ini");
        const auto change = [](QSettings &s) {
            s.setIniCodec("UTF-8");
            s.setValue("pageno/prefix", QStringLiteral("第"));
            s.setValue("settings/savemode", 2);
            s.setValue("margins/top", 1.5);
        };
        {
            vorn::SettingsFile file(ini);
            change(file.settings());
            QString error;
            QVERIFY2(file.commit(&error), qPrintable(error));
        }
        {
            QSettings qt(byQt, QSettings::IniFormat);
            change(qt);
        }
        QCOMPARE(contentOf(ini), contentOf(byQt));
        QVERIFY(::chmod(QFile::encodeName(ini).constData(), 0600) == 0);
        {
            vorn::SettingsFile file(ini);
            file.settings().setIniCodec("UTF-8");
            QCOMPARE(file.settings().value("pageno/prefix").toString(), QStringLiteral("第"));
            file.settings().setValue("settings/savemode", 3);
            QVERIFY(file.commit());
        }
        QCOMPARE(int(statOf(ini).st_mode & 07777), 0600);
        QCOMPARE(QSettings(ini, QSettings::IniFormat).value("settings/savemode").toInt(), 3);
        const QByteArray earlier = contentOf(ini);
        {
            QVERIFY2(syncFailuresInjectable(), "run through ctest: failsync must be preloaded");
            vorn::SettingsFile file(ini);
            file.settings().setValue("settings/savemode", 1);
            const FailingSync failing("files", folder);
            QString error;
            QVERIFY(!file.commit(&error));
            QVERIFY(!error.isEmpty());
        }
        QCOMPARE(contentOf(ini), earlier);
        QCOMPARE(namesIn(folder), QStringList{"settings.ini"});

        PlantedLink planted;
        if (!plantLink(path("settings-shared"), "winId.ini", planted, false, "[sys]\nwinId=7\n"))
            QSKIP("no process can run as another user here");
        vorn::SettingsFile file(planted.link);
        file.settings().setValue("sys/winId", "42");
        QVERIFY(file.commit());
        QCOMPARE(contentOf(planted.theirFile), planted.theirContent);
        QVERIFY(!QFileInfo(planted.link).isSymLink());
        QCOMPARE(QSettings(planted.link, QSettings::IniFormat).value("sys/winId").toString(), QStringLiteral("42"));
    }

    void aFolderInTheWayIsNeverReplaced()
    {
        const QString folder = path("folder-in-the-way");
        QVERIFY(QDir().mkpath(folder + "/report.pdf"));
        QString error;
        QVERIFY(!ReplacingFile::writeWhole(folder + "/report.pdf", "pages", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(QFileInfo(folder + "/report.pdf").isDir());
        QCOMPARE(namesIn(folder), QStringList{"report.pdf"});
    }
};

int main(int argc, char **argv)
{
    // A writer killed before its commit, for the test of what it leaves.
    if (argc == 3 && std::strcmp(argv[1], "--write-and-die") == 0) {
        QCoreApplication app(argc, argv);
        ReplacingFile file(QString::fromLocal8Bit(argv[2]));
        file.write("half an export");
        std::raise(SIGKILL);
    }
    QCoreApplication app(argc, argv);
    TestReplacingFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_replacingfile.moc"
