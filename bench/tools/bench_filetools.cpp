// Prints the figures of the file tools over 5,000 files, one core on both sides:
// - every name exchanged (file i takes the name of file 5001 - i) by the two-pass rename, beside
//   Debian's rename exchanging the same names through temporary ones (two runs of it);
// - the rename tools' code naming (0001.jpg, 0002.jpg, ... in name order), beside Debian's
//   rename numbering the same files in the same order;
// - the folder series preview rebuilt, and drawn, for 100,000 codes (target: under 200 ms).
// Every output is checked file by file by its contents.
#include "batchrename.h"
#include "foldercreatordlg.h"
#include "renamewalk.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProcess>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace {

// File numbers run from 1 to this count in every generator and check here. Four-digit padding
// keeps name order equal to number order only up to 9999.
constexpr int fileCount = 5000;
// An odd count gives median() a true middle value: with 3 rounds it takes index 1 of the sorted
// times.
constexpr int rounds = 3;

QTextStream out(stdout);

QString pageName(int i)
{
    return QStringLiteral("page%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
}

QString scanName(int i)
{
    return QStringLiteral("scan_%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
}

void makeFiles(const QString &folder, QString (*name)(int))
{
    for (int i = 1; i <= fileCount; ++i) {
        QFile f(folder + QLatin1Char('/') + name(i));
        f.open(QIODevice::WriteOnly);
        // The content records the number a file was created with, so it still identifies the file
        // after any renaming.
        f.write("page " + QByteArray::number(i));
    }
}

// True when file i holds the content of page source(i) for every i.
bool contentsAre(const QString &folder, QString (*name)(int), int (*source)(int))
{
    // The count is compared first, so a lost file or a visible leftover under a temporary name
    // fails the check even when every expected name reads correctly.
    if (QDir(folder).entryList(QDir::Files).size() != fileCount)
        return false;
    for (int i = 1; i <= fileCount; ++i) {
        QFile f(folder + QLatin1Char('/') + name(i));
        if (!f.open(QIODevice::ReadOnly) || f.readAll() != "page " + QByteArray::number(source(i)))
            return false;
    }
    return true;
}

int exchanged(int i)
{
    // With 5000 files, 1 gives 5000 and 5000 gives 1. The mapping is its own inverse, so it serves
    // both as the new name of file i and as the page that name must hold afterwards. The count is
    // even, so no file keeps its name.
    return fileCount + 1 - i;
}

int same(int i)
{
    return i;
}

QString codeName(int i)
{
    return QStringLiteral("%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
}

bool runRename(const QString &folder, const QString &expression, const QStringList &files)
{
    QProcess p;
    // The file arguments are bare names, so they resolve only from inside the folder.
    p.setWorkingDirectory(folder);
    // No shell is involved: the Perl expression arrives with its dollar signs and backslashes
    // intact.
    p.start(QStringLiteral("rename"), QStringList{expression} + files);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QStringList names(QString (*name)(int))
{
    QStringList list;
    for (int i = 1; i <= fileCount; ++i)
        list.append(name(i));
    return list;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    // Needs at least one value. For an even count this is the upper of the two middle ones: 10
    // values give index 5, the sixth smallest.
    return values.at(values.size() / 2);
}

template <typename Prepare, typename Work, typename Check>
double timed(const QString &what, Prepare prepare, Work work, Check check, bool *allChecked)
{
    QList<double> times;
    for (int r = 0; r < rounds; ++r) {
        // Each round gets a fresh folder because the work uses up the original names. Filling it
        // happens before the timer starts.
        QTemporaryDir dir;
        prepare(dir.path());
        QElapsedTimer timer;
        timer.start();
        const bool worked = work(dir.path());
        // Taken before the check, so reading all files back is not timed. A failed round still
        // counts in the median but clears allChecked.
        times.append(timer.nsecsElapsed() / 1e6);
        if (!worked || !check(dir.path())) {
            out << what << ": output check FAILED\n";
            *allChecked = false;
        }
    }
    return median(times);
}

void printPair(const QString &what, double ours, double theirs)
{
    // A ratio above 1 means ours was slower. The target is only printed and does not change the
    // exit code.
    out << QStringLiteral("%1: ours %2 ms, rename %3 ms, ratio %4 (target <= 2)\n")
               .arg(what)
               .arg(ours, 0, 'f', 1)
               .arg(theirs, 0, 'f', 1)
               .arg(ours / theirs, 0, 'f', 2);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    if (QStandardPaths::findExecutable(QStringLiteral("rename")).isEmpty()) {
        out << "Debian's rename is missing (scripts/install-deps.sh installs it)\n";
        return 1;
    }
    bool ok = true;
    out << fileCount << " files, median of " << rounds << " runs, one core each\n";

    // Every name exchanged.
    const auto makePages = [](const QString &d) { makeFiles(d, pageName); };
    const auto exchangedPages = [](const QString &d) { return contentsAre(d, pageName, exchanged); };
    const double twoPass = timed(
        "two-pass rename", makePages,
        [](const QString &d) {
            // Building the rows is part of the measured time, as building the name lists is for
            // the other side.
            QList<BatchRename::Row> rows;
            for (int i = 1; i <= fileCount; ++i)
                rows.append({pageName(i), pageName(exchanged(i))});
            const BatchRename::Report report = BatchRename::renameTwoPass(d, rows, BatchRename::Files);
            return report.failures.isEmpty() && report.leftTemporary.isEmpty();
        },
        exchangedPages, &ok);
    const double renameExchange = timed(
        "rename exchange", makePages,
        [](const QString &d) {
            QStringList temporary;
            for (int i = 1; i <= fileCount; ++i)
                temporary.append(QStringLiteral("tmp%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
            // Going straight to the final names would collide, as page0001.jpg becomes
            // page5000.jpg while that still exists. The first run therefore moves everything to
            // tmp names, and the second computes the target: tmp0001.jpg gives 5001 - 1, so
            // page5000.jpg. It is skipped if the first fails.
            return runRename(d, QStringLiteral("s/^page(\\d+)\\.jpg$/tmp$1.jpg/"), names(pageName))
                && runRename(d, QStringLiteral("s/^tmp(\\d+)\\.jpg$/sprintf(\"page%04d.jpg\", %1 - $1)/e").arg(fileCount + 1),
                             temporary);
        },
        exchangedPages, &ok);
    printPair(QStringLiteral("every name exchanged"), twoPass, renameExchange);

    // Code naming in name order.
    const auto makeScans = [](const QString &d) { makeFiles(d, scanName); };
    const auto coded = [](const QString &d) { return contentsAre(d, codeName, same); };
    const double codes = timed(
        "rename tools code naming", makeScans,
        [](const QString &d) {
            RenameWalk::Job job;
            job.pass = RenameWalk::Pass::Prefix;
            job.prefix.codeNaming = true;
            RenameWalk::Walker walker(job, [](const QFileInfo &) { return RenameWalk::Stop; });
            walker.run(QFileInfo(d));
            return walker.failed() == 0;
        },
        coded, &ok);
    const double renameCodes = timed(
        "rename code naming", makeScans,
        [](const QString &d) {
            // The package variable keeps its value from file to file, so numbers follow argument
            // order: scan_00001.jpg becomes 0001.jpg.
            return runRename(d, QStringLiteral("s/^.*\\.jpg$/sprintf(\"%04d.jpg\", ++$main::n)/e"), names(scanName));
        },
        coded, &ok);
    printPair(QStringLiteral("code naming"), codes, renameCodes);

    // The series preview of 100,000 codes, rebuilt on a keystroke and drawn.
    FolderCreatorDlg dialog(QDir::tempPath());
    dialog.resize(567, 505);
    dialog.show();
    dialog.findChild<QSpinBox *>(QStringLiteral("spinBox_code_end"))->setValue(100000);
    dialog.findChild<QSpinBox *>(QStringLiteral("spinBox_code_len"))->setValue(6);
    // Handles the events pending from showing and filling the dialog, so they do not fall into the
    // first measurement.
    QApplication::processEvents();
    auto *prefix = dialog.findChild<QLineEdit *>(QStringLiteral("edit_prefix"));
    QList<double> rebuilds;
    for (int k = 0; k < 10; ++k) {
        QElapsedTimer timer;
        timer.start();
        // The text differs on each pass, since setting an unchanged text would emit no change
        // signal.
        prefix->setText(QStringLiteral("卷%1-").arg(k));
        // repaint() draws immediately, which keeps the drawing inside the timed span.
        dialog.findChild<QTableView *>(QStringLiteral("tableView"))->viewport()->repaint();
        QApplication::processEvents();
        rebuilds.append(timer.nsecsElapsed() / 1e6);
    }
    FolderSeriesModel *model = dialog.previewModel();
    // Rows count from 0, so row 99999 is code 100000. The last pass had k = 9, hence the expected
    // prefix.
    if (model->rowCount() != 100000 || model->folderName(99999) != QStringLiteral("卷9-100000")) {
        out << "series preview: output check FAILED\n";
        ok = false;
    }
    out << QStringLiteral("series preview of 100,000 codes: rebuild and draw median %1 ms, worst %2 ms (target < 200)\n")
               .arg(median(rebuilds), 0, 'f', 2)
               .arg(*std::max_element(rebuilds.begin(), rebuilds.end()), 0, 'f', 2);
    out << (ok ? "all outputs checked\n" : "SOME OUTPUTS WRONG\n");
    out.flush();
    return ok ? 0 : 1;
}
