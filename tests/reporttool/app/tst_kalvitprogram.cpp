// The report tool as laid out in bin/: no build path in its run paths, and a copy of the whole
// bin/ folder starts kalvit with the report library and the prompter of the copy.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Checks in two ways that the bin/ folder can be moved. One test reads the dynamic section of each
// listed binary with readelf and compares its run path with a table. The other copies the tree to
// a temporary folder, starts kalvit from there and reads the process's memory maps to see which
// library files the loader took.
class KalvitProgramTest : public QObject
{
    Q_OBJECT

private slots:
    void runPathsNameNoBuildFolder_data();
    void runPathsNameNoBuildFolder();
    void aCopyOfBinRuns();
};

namespace {

const QString binDir = QStringLiteral(VORN_BIN_DIR);

bool copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // Rebuilds the path below the new root: with from "/b" and path "/b/kalvit/kalvit" the
        // target is to + "/kalvit/kalvit".
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
        if (info.isDir() && !info.isSymLink()) {
            if (!QDir().mkpath(target))
                return false;
        } else if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(path, target)) {
            qWarning() << "cannot copy" << path;
            return false;
        }
    }
    return true;
}

// Gives an empty string when the process is gone or its maps cannot be opened, so a search for a
// library in it simply finds nothing.
QString mapsOf(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(maps.readAll()) : QString();
}

} // namespace

void KalvitProgramTest::runPathsNameNoBuildFolder_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("runpath");
    QTest::newRow("kalvit") << "kalvit/kalvit" << "$ORIGIN:$ORIGIN/..";
    QTest::newRow("report library") << "kalvit/libtabulon.so" << "$ORIGIN:$ORIGIN/..";
    // No run path is expected here: without a RUNPATH entry the pattern does not match, and
    // captured(1) is empty, equal to "".
    QTest::newRow("prompter") << "libvorn_prompter.so" << "";
}

void KalvitProgramTest::runPathsNameNoBuildFolder()
{
    QFETCH(QString, file);
    QFETCH(QString, runpath);
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), binDir + QLatin1Char('/') + file});
    QVERIFY(readelf.waitForFinished(60000));
    QCOMPARE(readelf.exitCode(), 0);
    const QString dynamic = QString::fromLocal8Bit(readelf.readAllStandardOutput());
    QVERIFY(!dynamic.contains(QStringLiteral(VORN_BUILD_ROOT)));
    QVERIFY(!dynamic.contains(QStringLiteral(VORN_SOURCE_ROOT)));
    QVERIFY(!dynamic.contains(QStringLiteral("(RPATH)")));
    const QRegularExpression entry(QStringLiteral("\\(RUNPATH\\)\\s+Library runpath: \\[([^\\]]*)\\]"));
    QCOMPARE(entry.match(dynamic).captured(1), runpath);
}

void KalvitProgramTest::aCopyOfBinRuns()
{
    QTemporaryDir copy;
    QVERIFY(copy.isValid());
    const QString bin = copy.filePath(QStringLiteral("bin"));
    QVERIFY(copyTree(binDir, bin));

    QProcess kalvit;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The loader searches LD_LIBRARY_PATH before RUNPATH, so an inherited value could supply
    // libraries from elsewhere and hide a wrong run path.
    environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("VORN_HOME"), copy.path());
    kalvit.setProcessEnvironment(environment);
    kalvit.start(bin + QStringLiteral("/kalvit/kalvit"), {QStringLiteral("-ipc")});
    QVERIFY(kalvit.waitForStarted());
    // The loader maps every library before main runs; a missing one ends the program at once.
    const QString library = bin + QStringLiteral("/kalvit/libtabulon.so");
    const QString prompter = bin + QStringLiteral("/libvorn_prompter.so");
    // Leaving the Running state also ends the wait, so an early exit is reported by the next check
    // at once instead of after 60 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(kalvit.state() != QProcess::Running
                                 || (mapsOf(kalvit.processId()).contains(library)
                                     && mapsOf(kalvit.processId()).contains(prompter)),
                             60000);
    QCOMPARE(kalvit.state(), QProcess::Running);
    // A single mapping from the source folder would mean the copy still depends on it.
    QVERIFY(!mapsOf(kalvit.processId()).contains(binDir + QLatin1Char('/')));
    kalvit.kill();
    kalvit.waitForFinished();
}

QTEST_GUILESS_MAIN(KalvitProgramTest)
#include "tst_kalvitprogram.moc"
