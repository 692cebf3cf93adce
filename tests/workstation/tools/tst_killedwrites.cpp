// Each file-writing tool killed at ten random moments of its work (in a process of its own,
// writingtool): whatever lies under a final name afterwards is a complete file, read back by
// identify or pdfinfo, and the next run of the tool leaves no temporary file beside its outputs.
#include "toolfixtures.h"

#include <QGuiApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

// One tool's run as job() prepares it and killedRunsLeaveNoBrokenFile() uses it. The entries of
// outputs and pages are paired by index, so both lists must have the same length and order.
struct Job
{
    QStringList arguments;  // of writingtool
    QStringList outputs;    // final names the tool writes
    QList<int> pages;       // pages each output holds when complete
    // hiddenIn() looks only at the direct entries of these folders, so a folder nested in one of
    // them needs an entry of its own.
    QStringList folders;    // where its temporaries would lie
};

// Expects the writingtool executable in the same folder as the test's own binary. The application
// object must exist by then, because applicationDirPath() depends on it.
QString writingTool()
{
    return QGuiApplication::applicationDirPath() + QStringLiteral("/writingtool");
}

// Runs the tool to its end and returns its exit code. A crash gives -1, so it can't pass for the 0
// that callers compare with.
int runTool(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(writingTool(), arguments);
    process.waitForFinished(120000);
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Starts the tool and kills it after delay milliseconds (or lets it end first).
void killAfter(const QStringList &arguments, int delay)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(writingTool(), arguments);
    // Waiting for the start first makes the delay count from a running process. A failed QVERIFY
    // here returns from this helper only; the caller goes on with the failure recorded.
    QVERIFY(process.waitForStarted());
    // The wait doubles as the timer: it returns true as soon as the tool ends by itself, and then
    // nothing is killed.
    if (!process.waitForFinished(delay)) {
        // On Unix this sends SIGKILL, which the tool can't catch, so none of its own cleanup code
        // runs.
        process.kill();
        // The process must be gone before the caller examines the outputs, or they could still
        // change during the check.
        process.waitForFinished();
    }
}

// Like runTool() but for a program by name, with its standard output handed back through out when
// that is not null. A crash gives -1 here too.
int exitCodeOf(const QString &program, const QStringList &arguments, QString *out = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    if (out)
        *out = QString::fromUtf8(process.readAllStandardOutput());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// True when the file reads back whole with its pages.
bool complete(const QString &path, int pages)
{
    QString out;
    if (path.endsWith(QLatin1String(".pdf"))) {
        if (exitCodeOf(QStringLiteral("pdfinfo"), {path}, &out) != 0)
            return false;
        // The whitespace before the number and the newline after it pin the whole count: with
        // pages 4, neither "Pages: 14" nor "Pages: 40" matches.
        return out.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages)));
    }
    // With -regard-warnings a mere warning about a damaged picture also gives a failing exit code.
    // The format prints one line for each image in the file.
    if (exitCodeOf(QStringLiteral("identify"), {QStringLiteral("-regard-warnings"), QStringLiteral("-format"),
                                                QStringLiteral("%p\\n"), path}, &out) != 0)
        return false;
    // A four-page TIFF prints "0" to "3" on four lines. Without trimmed() the last newline would
    // add an empty fifth part.
    return out.trimmed().split('\n').size() == pages;
}

// Returns the full paths of the entries whose names start with a dot, so that a failed comparison
// with an empty list names what was left behind.
QStringList hiddenIn(const QStringList &folders)
{
    QStringList hidden;
    for (const QString &folder : folders) {
        // Without QDir::Hidden, dot files would be missing from the list on Unix and the check
        // would find nothing.
        for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (name.startsWith(QLatin1Char('.')))
                hidden << folder + QLatin1Char('/') + name;
        }
    }
    return hidden;
}

// The fixed seed makes the same fractal on every run, while different seeds give the pages of one
// job different content.
void makeImage(const QString &path, const QString &size, int seed)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QCOMPARE(exitCodeOf(QStringLiteral("convert"), {QStringLiteral("-seed"), QString::number(seed), QStringLiteral("-size"),
                                                     size, QStringLiteral("plasma:fractal"), QStringLiteral("-units"),
                                                     QStringLiteral("PixelsPerInch"), QStringLiteral("-density"),
                                                     QStringLiteral("300"), path}),
             0);
}

} // namespace

// The slots share one temporary folder, but each tool works in a subfolder named after it, so no
// tool's files reach another's checks.
class TestKilledWrites : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Creates the tool's input files and describes the run. The inputs are made once and serve the
    // first run, the killed runs and the runs after them. An unknown name gives an empty Job.
    Job job(const QString &tool)
    {
        Job j;
        if (tool == QLatin1String("tiff") || tool == QLatin1String("pdf")) {
            QStringList pages;
            for (int i = 0; i < 4; ++i) {
                pages << path(QStringLiteral("%1/in/p%2.png").arg(tool).arg(i));
                makeImage(pages.last(), QStringLiteral("900x700"), i);
            }
            const QString out = path(tool + QStringLiteral("/out/doc.") + (tool == QLatin1String("tiff") ? "tif" : "pdf"));
            QDir().mkpath(QFileInfo(out).path());
            j.arguments = QStringList{tool} + pages + QStringList{out};
            j.outputs = QStringList{out};
            // One output holding all four input pictures as pages, unlike the tools below whose
            // outputs have one page each.
            j.pages = {4};
            j.folders = QStringList{QFileInfo(out).path()};
        } else if (tool == QLatin1String("jpg")) {
            const QString in = path(QStringLiteral("jpg/page.png"));
            makeImage(in, QStringLiteral("1800x1300"), 7);
            j.arguments = QStringList{tool, in, path(QStringLiteral("jpg/page.jpg"))};
            j.outputs = QStringList{path(QStringLiteral("jpg/page.jpg"))};
            j.pages = {1};
            j.folders = QStringList{path(QStringLiteral("jpg"))};
        } else if (tool == QLatin1String("join")) {
            const QString a = path(QStringLiteral("join/a.png"));
            const QString b = path(QStringLiteral("join/b.png"));
            makeImage(a, QStringLiteral("1200x900"), 8);
            makeImage(b, QStringLiteral("1200x900"), 9);
            j.arguments = QStringList{tool, a, b, path(QStringLiteral("join/ab.png"))};
            j.outputs = QStringList{path(QStringLiteral("join/ab.png"))};
            j.pages = {1};
            j.folders = QStringList{path(QStringLiteral("join"))};
        } else if (tool == QLatin1String("mosaic")) {
            const QString a = path(QStringLiteral("mosaic/a.png"));
            const QString b = path(QStringLiteral("mosaic/b.png"));
            makeImage(a, QStringLiteral("1200x900"), 16);
            makeImage(b, QStringLiteral("1200x900"), 17);
            j.arguments = QStringList{tool, a, b, path(QStringLiteral("mosaic/ab.png"))};
            j.outputs = QStringList{path(QStringLiteral("mosaic/ab.png"))};
            j.pages = {1};
            j.folders = QStringList{path(QStringLiteral("mosaic"))};
        } else if (tool == QLatin1String("split")) {
            const QString in = path(QStringLiteral("split/page.png"));
            makeImage(in, QStringLiteral("1800x1200"), 10);
            j.arguments = QStringList{tool, in};
            j.outputs = QStringList{path(QStringLiteral("split/page-1.png")), path(QStringLiteral("split/page-2.png"))};
            j.pages = {1, 1};
            j.folders = QStringList{path(QStringLiteral("split"))};
        } else if (tool == QLatin1String("batchsplit")) {
            // Four scans, each split in two, give the eight outputs listed below. They are
            // numbered on from 1 to 8 in a subfolder named after the scan folder.
            for (int i = 0; i < 4; ++i)
                makeImage(path(QStringLiteral("batchsplit/scan/%1.png").arg(i + 1)), QStringLiteral("900x700"), 11 + i);
            QDir().mkpath(path(QStringLiteral("batchsplit/export")));
            j.arguments = QStringList{tool, path(QStringLiteral("batchsplit/scan")), path(QStringLiteral("batchsplit/export"))};
            for (int i = 1; i <= 8; ++i) {
                j.outputs << path(QStringLiteral("batchsplit/export/scan/%1.png").arg(i));
                j.pages << 1;
            }
            j.folders = QStringList{path(QStringLiteral("batchsplit/export/scan"))};
        } else if (tool == QLatin1String("pdfpages")) {
            ToolFixtures::imagePdf(path(QStringLiteral("pdfpages/in/a.pdf")), 4, QStringLiteral("600x850"), 100);
            QDir().mkpath(path(QStringLiteral("pdfpages/out")));
            j.arguments = QStringList{tool, path(QStringLiteral("pdfpages/in")), path(QStringLiteral("pdfpages/out"))};
            for (int i = 1; i <= 4; ++i) {
                // The number is padded with zeros to four digits, so page 1 is expected as
                // a/0001.jpg, in a folder named after a.pdf.
                j.outputs << path(QStringLiteral("pdfpages/out/a/%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
                j.pages << 1;
            }
            j.folders = QStringList{path(QStringLiteral("pdfpages/out/a"))};
        }
        return j;
    }

    // Tools that never replace what they wrote are given a clean folder before each run.
    static void clearOutputs(const QString &tool, const Job &j)
    {
        if (tool == QLatin1String("split") || tool == QLatin1String("pdfpages")) {
            for (const QString &out : j.outputs)
                QFile::remove(out);
        }
    }

    // The tool run once whole, then killed at ten moments of its work, each kill followed by a run
    // to its end.
    void killedRunsLeaveNoBrokenFile(const QString &tool)
    {
        // The inputs are made before the clock starts, so the measured duration covers only the
        // tool's own run, process start included.
        const Job j = job(tool);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(runTool(j.arguments), 0);
        const int duration = int(clock.elapsed());
        for (int i = 0; i < j.outputs.size(); ++i)
            QVERIFY2(complete(j.outputs.at(i), j.pages.at(i)), qPrintable(j.outputs.at(i)));
        // Seeding from the tool's name gives each tool its own repeatable random sequence, though
        // the delays still scale with the measured duration.
        QRandomGenerator random(quint32(qHash(tool)));
        for (int kill = 0; kill < 10; ++kill) {
            clearOutputs(tool, j);
            // The upper bound is exclusive and a tenth beyond the measured time: for 500 ms the
            // delay is 0 to 549, so a late one may let the tool finish. qMax keeps the bound
            // usable when the duration is close to zero.
            const int delay = random.bounded(qMax(2, duration * 11 / 10));
            killAfter(j.arguments, delay);
            // A missing output is allowed after a kill; one that exists must be whole. For tools
            // whose outputs are not cleared, it may be the file of an earlier run, which must not
            // have been damaged either.
            for (int i = 0; i < j.outputs.size(); ++i) {
                if (QFileInfo::exists(j.outputs.at(i)))
                    QVERIFY2(complete(j.outputs.at(i), j.pages.at(i)),
                             qPrintable(QStringLiteral("%1 after a kill at %2 ms").arg(j.outputs.at(i)).arg(delay)));
            }
            // The next run, to its end, clears what the killed one left.
            clearOutputs(tool, j);
            QCOMPARE(runTool(j.arguments), 0);
            // Checked only after a run that reached its end, since a killed run may leave
            // temporaries behind.
            QCOMPARE(hiddenIn(j.folders), QStringList());
            for (int i = 0; i < j.outputs.size(); ++i) {
                if (QFileInfo::exists(j.outputs.at(i)))
                    QVERIFY2(complete(j.outputs.at(i), j.pages.at(i)), qPrintable(j.outputs.at(i)));
            }
        }
    }

    // One function for each tool: QtTest's time limit holds for a whole function, and eight tools
    // killed ten times each take longer than that on a busy machine.
private slots:
    // QtTest calls this before the other slots and skips them if it fails, so a missing
    // writingtool is reported once here.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QFileInfo(writingTool()).isExecutable());
    }

    void killedTiffLeavesNoBrokenFile() { killedRunsLeaveNoBrokenFile(QStringLiteral("tiff")); }
    void killedPdfLeavesNoBrokenFile() { killedRunsLeaveNoBrokenFile(QStringLiteral("pdf")); }
    void killedJpgLeavesNoBrokenFile() { killedRunsLeaveNoBrokenFile(QStringLiteral("jpg")); }
    void killedJoinLeavesNoBrokenFile() { killedRunsLeaveNoBrokenFile(QStringLiteral("join")); }
    void killedMosaicLeavesNoBrokenFile() { killedRunsLeaveNoBrokenFile(QStringLiteral("mosaic")); }
    void killedSplitLeavesNoBrokenFile() { killedRunsLeaveNoBrokenFile(QStringLiteral("split")); }
    void killedBatchSplitLeavesNoBrokenFile() { killedRunsLeaveNoBrokenFile(QStringLiteral("batchsplit")); }
    void killedPdfPagesLeavesNoBrokenFile() { killedRunsLeaveNoBrokenFile(QStringLiteral("pdfpages")); }
};

// The application object is created before the test because writingTool() asks it for the folder.
// The result of qExec becomes the exit code, nonzero when a test fails.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestKilledWrites test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_killedwrites.moc"
