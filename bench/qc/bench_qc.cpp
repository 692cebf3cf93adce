// Prints the figures of the two quality checks: 500 A4 300 dpi JPEGs measured and judged as the
// tool's run task does (one task, one core), with the skew rule off and on, beside one
// `identify -ping` of the same files (one process, one core); and a 20,000 x 30 catalogue sheet
// loaded into the entry check's sheet model and checked with 30 rules, beside openpyxl's read-only
// load of the same workbook (one process, one core). Both sides' outputs are checked.
#include "benchpeer.h"
#include "entrydetection.h"
#include "imagemagickhelper.h"
#include "imageqcrules.h"
#include "sheetcheck.h"
#include "xlsxdocument.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QLoggingCategory>
#include <QTextStream>

namespace {

constexpr int images = 500;
// The Python script in benchSheet writes 20000 rows and 30 columns as literals of its own, so a
// change here must be made there too, or the row count that benchSheet returns on no longer
// matches.
constexpr int sheetRows = 20000;
constexpr int sheetColumns = 30;

QTextStream out(stdout);

using BenchPeer::run;

// Makes one page, copies it under 500 names and times the checks over them twice. False comes only
// from a failed convert or identify; the A4 and line counts are printed for the reader to compare
// with 500.
bool benchImages(const QString &folder)
{
    const QString first = folder + QStringLiteral("/p0000.jpg");
    // Pixels and density together make the page A4: 2480 / 300 * 25.4 is about 210 mm and 3508 /
    // 300 * 25.4 about 297 mm.
    if (!run(QStringLiteral("convert"), {"-size", "2480x3508", "plasma:", "-units", "PixelsPerInch",
                                         "-density", "300", "-quality", "85", first}))
        return false;
    QStringList paths{first};
    for (int i = 1; i < images; ++i) {
        paths << QStringLiteral("%1/p%2.jpg").arg(folder).arg(i, 4, 10, QLatin1Char('0'));
        QFile::copy(first, paths.last());
    }
    for (bool skew : {false, true}) {
        stImageQcCfg cfg;
        cfg.angleEnabled = skew;
        QElapsedTimer timer;
        timer.start();
        // Counts the pages measured as A4, whatever judgeResult finds, so 500 is expected in both
        // rounds.
        int normalOrFailed = 0;
        for (const QString &path : paths) {
            auto info = ImageQcRules::measureImage(path, cfg);
            ImageQcRules::judgeResult(*info, cfg);
            normalOrFailed += info->paperSize == QLatin1String("A4") ? 1 : 0;
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        out << QStringLiteral("image check, skew %1: %2 images in %3 s = %4 images/s (A4: %5)")
                   .arg(skew ? "on" : "off").arg(images).arg(seconds, 0, 'f', 2)
                   .arg(images / seconds, 0, 'f', 1).arg(normalOrFailed) << Qt::endl;
        // Runs in the first round alone, so the printed ratio sets the time without the skew rule
        // against identify: 10 s beside 5 s would print 2.00, and above 1 means ours took longer.
        if (!skew) {
            QElapsedTimer identify;
            identify.start();
            QByteArray listing;
            // The doubled backslash hands identify a literal \n, which it turns into a line end
            // after each picture; that is why counting line ends in the listing counts files.
            if (!run(QStringLiteral("identify"), QStringList{"-ping", "-format", "%w %h %x %y\\n"} + paths, &listing))
                return false;
            const double idSeconds = identify.nsecsElapsed() / 1e9;
            out << QStringLiteral("identify -ping: %1 images in %2 s = %3 images/s (lines: %4); ours/identify time %5")
                       .arg(images).arg(idSeconds, 0, 'f', 2).arg(images / idSeconds, 0, 'f', 1)
                       .arg(listing.count('\n')).arg(seconds / idSeconds, 0, 'f', 2) << Qt::endl;
        }
    }
    return true;
}

bool benchSheet(const QString &folder)
{
    const QString book = folder + QStringLiteral("/sheet.xlsx");
    // Columns whose index divides by 3 hold the bare row number, the others text: in the row r =
    // 12, F3 holds 12 and F4 holds 12-4. The header row comes on top of the 20000.
    const QString make = QStringLiteral(
        "import openpyxl,sys\n"
        "wb=openpyxl.Workbook(write_only=True); ws=wb.create_sheet('目录')\n"
        "ws.append(['F%d'%c for c in range(30)])\n"
        "for r in range(20000): ws.append(['%d-%d'%(r,c) if c%3 else r for c in range(30)])\n"
        "wb.save(sys.argv[1])\n");
    if (!run(QStringLiteral("/usr/bin/python3"), {"-c", make, book}))
        return false;

    // Started before the workbook is opened, so the load time takes in parsing, filling the model
    // and reading the headers.
    QElapsedTimer timer;
    timer.start();
    Xlsx::Document document(book);
    Xlsx::Worksheet *sheet = document.sheet(QStringLiteral("目录"));
    if (!sheet)
        return false;
    QStandardItemModel model;
    EntryDetection::fillSheetModel(*sheet, model);
    const SheetHeaders headers = SheetCheck::readHeaders(*sheet);
    const double loadSeconds = timer.nsecsElapsed() / 1e9;

    QList<SheetFieldRule> rules;
    // Follows the script's c % 3 split: F0, F3 and so on to F27, the number columns, get the 1 and
    // the last string. The sheet must satisfy every rule, as one message fails the run.
    for (int c = 0; c < sheetColumns; ++c)
        rules.append({QStringLiteral("F%1").arg(c), c % 3 ? 0 : 1, QStringLiteral("4:20"),
                      c % 3 ? QString() : QStringLiteral("5:0-100000"), true, c == 0});
    timer.restart();
    const auto messages = SheetCheck::check(*sheet, headers.columns, rules, {});
    const double checkSeconds = timer.nsecsElapsed() / 1e9;

    timer.restart();
    QByteArray counted;
    // In read-only mode openpyxl parses rows as they are iterated, so counting them forces the
    // whole sheet to be read. The time also includes starting Python and importing the module.
    const QString read = QStringLiteral(
        "import openpyxl,sys\n"
        "ws=openpyxl.load_workbook(sys.argv[1],read_only=True)['目录']\n"
        "print(sum(1 for r in ws.iter_rows(values_only=True)))\n");
    if (!run(QStringLiteral("/usr/bin/python3"), {"-c", read, book}, &counted))
        return false;
    const double pySeconds = timer.nsecsElapsed() / 1e9;
    out << QStringLiteral("sheet %1 x %2: loaded into the sheet model in %3 s (model rows %4); "
                          "openpyxl read-only load in %5 s (rows %6); %7x faster")
               .arg(sheetRows).arg(sheetColumns).arg(loadSeconds, 0, 'f', 2).arg(model.rowCount())
               .arg(pySeconds, 0, 'f', 2).arg(QString::fromUtf8(counted).trimmed())
               .arg(pySeconds / loadSeconds, 0, 'f', 1) << Qt::endl;
    out << QStringLiteral("sheet check with %1 rules: %2 s, %3 messages (expected 0)")
               .arg(rules.size()).arg(checkSeconds, 0, 'f', 2).arg(messages.size()) << Qt::endl;
    // The model keeps the header as a row, hence 20001 rows.
    return model.rowCount() == sheetRows + 1 && messages.isEmpty();
}

} // namespace

int main(int argc, char **argv)
{
    // Must precede QApplication, which picks its platform plugin when constructed; offscreen lets
    // the run do without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ImageMagickHelper::initImageLibrary(argv[0]);
    qSetMessagePattern(QString());
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QTemporaryDir dir;
    // A failed image part skips the sheet part. Both work in the one temporary folder, which is
    // removed when main returns.
    const bool ok = benchImages(dir.path()) && benchSheet(dir.path());
    return ok ? 0 : 1;
}
