// Starts real processes (copies of the shell under names of their own) and checks that the
// /proc scan finds them and that ending them ends exactly their trees.
#include "../../longwait.h"
#include "livingprocess.h"
#include "processlist.h"
#include "programpaths.h"
#include "programstart.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <unistd.h>

using namespace vorn;

namespace {

// How long a process started here may take to start, to start its own children or to end.
constexpr int longWait = LongWait::limitMs;

QList<qint64> childrenOf(qint64 pid)
{
    QList<qint64> children;
    for (const ProcessEntry &p : userProcesses()) {
        if (p.parentPid == pid)
            children.append(p.pid);
    }
    return children;
}

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

const QStringList twoSleepingChildren{"-c", "sleep 300 & sleep 300 & wait"};

} // namespace

class ProcessControlTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listsThisProcess();
    void countsTheProcessorTimeSpent();
    void findsProgramsByNameAndExecutable();
    void endsOnlyTheProgramsTrees();
    void ownedProcessEndsItsWholeGroup();
    void ownedProcessDiscardsUnreadOutput();
    void endsTheScanServersOfThisUser();
    void startsProgramsWithArgumentsAsGiven();
    void refusesRelativePrograms();
    void startsScriptsByPathOnly();
    void opensLocalFilesWithTheDesktop();

private:
    // A copy of the shell at path, so processes run from an executable of their own.
    void installShell(const QString &path);
    void startWithChildren(QProcess *process, const QString &program, QList<qint64> *children);

    QTemporaryDir m_dir;
};

void ProcessControlTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void ProcessControlTest::installShell(const QString &path)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile::remove(path);
    QVERIFY(QFile::copy("/bin/sh", path));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void ProcessControlTest::startWithChildren(QProcess *process, const QString &program,
                                           QList<qint64> *children)
{
    process->start(program, twoSleepingChildren);
    QVERIFY(process->waitForStarted(longWait));
    QTRY_COMPARE_WITH_TIMEOUT(childrenOf(process->processId()).size(), 2, longWait);
    *children = childrenOf(process->processId());
}

void ProcessControlTest::listsThisProcess()
{
    const QList<ProcessEntry> processes = userProcesses();
    const auto self = std::find_if(processes.begin(), processes.end(),
                                   [](const ProcessEntry &p) { return p.pid == ::getpid(); });
    QVERIFY(self != processes.end());
    QCOMPARE(self->executable, QCoreApplication::applicationFilePath());
    QCOMPARE(self->name, QString("tst_processcontrol"));
    QCOMPARE(self->parentPid, qint64(::getppid()));
    QVERIFY(runningProgramListing().split('\n').contains("tst_processcontrol"));
}

// A child spinning in a loop is charged the processor time it spends, growing while it runs; a
// process that is gone has none to read.
void ProcessControlTest::countsTheProcessorTimeSpent()
{
    QProcess child;
    child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
    QVERIFY(child.waitForStarted());
    const qint64 pid = child.processId();
    // A busy machine gives the child a processor in its own time.
    double seconds = 0;
    QElapsedTimer waited;
    waited.start();
    while (seconds < 0.3 && waited.elapsed() < longWait) {
        QThread::msleep(20);
        seconds = processorSeconds(pid);
    }
    QVERIFY2(seconds >= 0.3, qPrintable(QString::number(seconds)));
    QVERIFY(processorSeconds(::getpid()) > 0);
    child.kill();
    QVERIFY(child.waitForFinished());
    QCOMPARE(processorSeconds(pid), -1.0);
}

void ProcessControlTest::findsProgramsByNameAndExecutable()
{
    const QString program = m_dir.filePath("bin/scanprobe_x7");
    installShell(program);
    QVERIFY(!isProcessRunning("scanprobe_x7"));
    // Its own process group, so that its sleeping child goes with it at the end.
    OwnedProcess process;
    process.start(program, {"-c", "sleep 300"});
    QVERIFY(process.waitForStarted(longWait));
    QVERIFY(isProcessRunning("scanprobe_x7"));
    QVERIFY(isProcessRunning("probe_x"));
    QVERIFY(!isProcessRunning("SCANPROBE_X7"));
    QCOMPARE(processesWithExecutable(program), QList<qint64>{process.processId()});
    QCOMPARE(processesWithExecutable(m_dir.filePath("bin/../bin/scanprobe_x7")),
             QList<qint64>{process.processId()});
    QVERIFY(process.killGroup());
    process.waitForFinished(longWait);
    QVERIFY(processesWithExecutable(program).isEmpty());
}

void ProcessControlTest::endsOnlyTheProgramsTrees()
{
    const QString program = m_dir.filePath("tree/pennow");
    installShell(program);
    QProcess target;
    QList<qint64> children;
    startWithChildren(&target, program, &children);
    // Its own process group, so that its children go with it at the end.
    OwnedProcess bystander;
    bystander.start("/bin/sh", twoSleepingChildren);
    QVERIFY(bystander.waitForStarted(longWait));

    QCOMPARE(endProgramInstances(program), 3);
    QVERIFY(target.waitForFinished(longWait));
    QCOMPARE(target.exitStatus(), QProcess::CrashExit);
    for (const qint64 child : children)
        QTRY_VERIFY_WITH_TIMEOUT(!isAlive(child), longWait);
    QVERIFY(isAlive(bystander.processId()));
    QCOMPARE(endProgramInstances(program), 0);
    QVERIFY(bystander.killGroup());
    bystander.waitForFinished(longWait);
}

void ProcessControlTest::ownedProcessEndsItsWholeGroup()
{
    OwnedProcess process;
    QVERIFY(!process.killGroup());
    QList<qint64> children;
    startWithChildren(&process, "/bin/sh", &children);
    QCOMPARE(qint64(::getpgid(process.processId())), process.processId());
    QCOMPARE(qint64(::getsid(process.processId())), process.processId());

    QVERIFY(process.killGroup());
    QVERIFY(process.waitForFinished(longWait));
    for (const qint64 child : children)
        QTRY_VERIFY_WITH_TIMEOUT(!isAlive(child), longWait);
    QVERIFY(!process.killGroup());
}

void ProcessControlTest::ownedProcessDiscardsUnreadOutput()
{
    OwnedProcess process;
    process.start("/bin/sh", {"-c", "head -c 200000 /dev/zero; echo failure >&2"});
    QVERIFY(process.waitForFinished(longWait));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(process.readAllStandardOutput().isEmpty());
    QVERIFY(process.readAllStandardError().isEmpty());
}

// Our own scan server lies at pennow_bin/pennow beside this executable; one copy is started
// as the owned child, another as a leftover of an earlier run.
void ProcessControlTest::endsTheScanServersOfThisUser()
{
    const QString server = suiteProgram("pennow_bin/pennow");
    installShell(server);
    OwnedProcess started;
    QList<qint64> startedChildren;
    startWithChildren(&started, server, &startedChildren);
    qint64 leftover = 0;
    QVERIFY(startProgramDetached(server, {"-c", "sleep 300"}, QString(), &leftover));
    QTRY_VERIFY_WITH_TIMEOUT(processesWithExecutable(server).contains(leftover), longWait);

    endScanServers(&started);
    QVERIFY(started.waitForFinished(longWait));
    QTRY_VERIFY_WITH_TIMEOUT(!isAlive(leftover), longWait);
    for (const qint64 child : startedChildren)
        QTRY_VERIFY_WITH_TIMEOUT(!isAlive(child), longWait);
    QFile::remove(server);
    QDir().rmdir(QFileInfo(server).absolutePath());
}

void ProcessControlTest::startsProgramsWithArgumentsAsGiven()
{
    const QString work = m_dir.filePath("work dir");
    QVERIFY(QDir().mkpath(work));
    const QString odd = "a b;$HOME `id` \"q\" 档案";
    qint64 pid = 0;
    QVERIFY(startProgramDetached("/bin/sh", {"-c", "pwd > out.txt; printf '%s' \"$1\" > arg.txt",
                                             "sh", odd}, work, &pid));
    QVERIFY(pid > 0);
    QTRY_COMPARE_WITH_TIMEOUT(readAll(work + "/arg.txt"), odd, longWait);
    QCOMPARE(readAll(work + "/out.txt").trimmed(), work);
}

void ProcessControlTest::refusesRelativePrograms()
{
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("relative path"));
    QVERIFY(!startProgramDetached("pennow_bin/pennow", {}));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("absolute path"));
    QVERIFY(!startScriptDetached("tool.sh", m_dir.path()));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("absolute path"));
    QVERIFY(!startScriptDetached(m_dir.filePath("missing.sh"), m_dir.path()));
}

// A script whose name holds shell characters runs as that one file; a file "x" appearing
// would mean its name was read by a shell.
void ProcessControlTest::startsScriptsByPathOnly()
{
    const QString work = m_dir.filePath("scripts");
    QVERIFY(QDir().mkpath(work));
    const QString script = work + "/AI tool; touch x.sh";
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("pwd > ran.txt\n");
    file.close();
    QVERIFY(startScriptDetached(script, work));
    QTRY_COMPARE_WITH_TIMEOUT(readAll(work + "/ran.txt").trimmed(), work, longWait);
    QVERIFY(!QFile::exists(work + "/x.sh"));
    QVERIFY(!QFile::exists(work + "/x"));
}

void ProcessControlTest::opensLocalFilesWithTheDesktop()
{
    const QString fakeBin = m_dir.filePath("fakebin");
    QVERIFY(QDir().mkpath(fakeBin));
    const QString record = m_dir.filePath("opened.txt");
    QFile opener(fakeBin + "/xdg-open");
    QVERIFY(opener.open(QIODevice::WriteOnly));
    opener.write(QString("#!/bin/sh\nprintf '%s|' \"$@\" > '%1'\n").arg(record).toUtf8());
    opener.close();
    QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", fakeBin.toUtf8() + ":" + oldPath);

    const QString document = m_dir.filePath("-用户 手册.pdf");
    int failures = 0;
    const auto failed = [&failures] { ++failures; };
    QVERIFY(openWithDesktop(document, failed));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), longWait);
    QTRY_COMPARE_WITH_TIMEOUT(readAll(record),
                              QUrl::fromLocalFile(document).toString(QUrl::FullyEncoded) + "|",
                              longWait);
    // The handler has ended well: nothing is reported.
    QTest::qWait(300);
    QCOMPARE(failures, 0);
    QVERIFY(!openWithDesktop(QString(), failed));
    QCOMPARE(failures, 1);

    // A handler that starts and finds no program for the path (xdg-open's exit code 3) is a failure
    // too, told once it has ended.
    QVERIFY(opener.open(QIODevice::WriteOnly | QIODevice::Truncate));
    opener.write("#!/bin/sh\nsleep 0.2\nexit 3\n");
    opener.close();
    QVERIFY(openWithDesktop(document, failed));
    QCOMPARE(failures, 1);
    QTRY_COMPARE_WITH_TIMEOUT(failures, 2, longWait);
    QTest::qWait(300);
    QCOMPARE(failures, 2);

    qputenv("PATH", fakeBin.toUtf8() + "/none");
    QVERIFY(!openWithDesktop(document, failed));
    QCOMPARE(failures, 3);
    QVERIFY(!openWithDesktop(document));
    qputenv("PATH", oldPath);
}

QTEST_GUILESS_MAIN(ProcessControlTest)
#include "tst_processcontrol.moc"
