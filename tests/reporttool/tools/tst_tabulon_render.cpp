// The render command on openpyxl workbooks: the PDF it writes read back by pdfinfo, pdftotext and
// qpdf, and every way it can fail leaving a message, a status other than 0 and no file.
#include "boundedrun.h"
#include "cataloguefixture.h"
#include "chartitem.h"
#include "datadescriptors.h"
#include "datasourcemanager.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <functional>
#include <vector>

extern char **environ;
#include <sys/stat.h>

namespace {

// Runs the command to its end as a process of its own: its exit status and the kernel's account
// of its peak memory in kB.
int runMeasured(const QStringList &arguments, long *peakKb)
{
    std::vector<QByteArray> storage{QByteArray(TABULON_RENDER)};
    for (const QString &argument : arguments)
        storage.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return -1;
    *peakKb = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Run
{
    int exitCode = -1;
    QString errors;
};

Run runCommand(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(TABULON_RENDER), arguments);
    Run run;
    if (process.waitForFinished(300000) && process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    run.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

QString tool(const QString &program, const QStringList &arguments, int *code = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    if (code)
        *code = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput());
}

const QString script = QStringLiteral(VORN_TEST_SOURCE_DIR "/make_catalogue.py");

// A template whose one data band prints text over source, with an SQLite connection "db" to
// database under driver and a query "rows" on it when sql is given.
bool writeDataTemplate(const QString &file, const QString &source, const QString &text,
                       const QString &driver = QString(), const QString &database = QString(),
                       const QString &sql = QString())
{
    Tabulon::ReportEnginePrivate engine;
    Tabulon::PageDesignIntf *page = engine.appendPage(QStringLiteral("page1"));
    if (!sql.isEmpty()) {
        auto *connection = new Tabulon::ConnectionDesc;
        connection->setName(QStringLiteral("db"));
        connection->setDriver(driver);
        connection->setDatabaseName(database);
        connection->setAutoconnect(true);
        engine.dataManager()->addConnection(connection);
        engine.dataManager()->addQuery(QStringLiteral("rows"), sql, QStringLiteral("db"));
    }
    Tabulon::BaseDesignIntf *band = page->addBand(Tabulon::BandDesignIntf::Data);
    band->setProperty("datasource", source);
    CatalogueFixture::addText(band, text, QRectF(0, 0, 800, 90), QStringLiteral("DejaVu Sans"));
    return engine.saveToFile(file);
}

// A template whose report header prints one text, its height following the text.
bool writeTextTemplate(const QString &file, const QString &text)
{
    Tabulon::ReportEnginePrivate engine;
    Tabulon::PageDesignIntf *page = engine.appendPage(QStringLiteral("page1"));
    Tabulon::BaseDesignIntf *header = page->addBand(Tabulon::BandDesignIntf::ReportHeader);
    CatalogueFixture::addText(header, text, QRectF(0, 0, 1900, 50), QStringLiteral("DejaVu Sans"));
    header->childDesignItems().first()->setProperty("autoHeight", true);
    return engine.saveToFile(file);
}

// A catalogue of two entries a page with a band of every kind, each printing a mark of its own
// ("[Kind]") beside what it shows: report and page headers and footers, column headers on every page, a group per ten
// entries with its header and footer, a sub-detail of two lines (a CSV text of the template's)
// with its header and footer under each entry, and the total. The band of the kind hidden
// (isVisible off, as the designer's switch sets it) is written with visibility as given.
// The ways a list is laid out beside the plain one: rows kept with their sub-details and footers
// and groups kept whole, every group on a page of its own with its header again on each page, the
// rows in two columns, and the hidden band printed even when empty.
enum class Layout { Plain, KeptTogether, NewPages, TwoColumns, PrintedIfEmpty };

// The bands by kind, for a change made to them before the template is saved.
using BandChange = std::function<void(const QMap<int, Tabulon::BaseDesignIntf *> &)>;

bool writeEveryBandTemplate(const QString &file, int hidden, const QString &visibility = QStringLiteral("0"),
                            Layout layout = Layout::Plain, const BandChange &change = {})
{
    using Tabulon::BandDesignIntf;
    const QString latin = QStringLiteral("DejaVu Sans");
    Tabulon::ReportEnginePrivate engine;
    engine.dataManager()->addCSV(QStringLiteral("parts"), QStringLiteral("part\nfront\nback"), QStringLiteral(";"), true);
    Tabulon::PageDesignIntf *page = engine.appendPage(QStringLiteral("page1"));
    QMap<int, Tabulon::BaseDesignIntf *> bands;
    const auto add = [&](BandDesignIntf::BandsType type, const QString &mark, const QString &text,
                         Tabulon::BaseDesignIntf *parent = nullptr) {
        page->clearSelection();
        if (parent)
            parent->setSelected(true);
        Tabulon::BaseDesignIntf *band = page->addBand(type);
        page->clearSelection();
        band->setProperty("autoHeight", false);
        band->setHeight(60);
        CatalogueFixture::addText(band, QStringLiteral("[%1] %2").arg(mark, text), QRectF(0, 0, 1900, 50), latin);
        bands.insert(type, band);
        return band;
    };
    add(BandDesignIntf::ReportHeader, QStringLiteral("ReportHeader"), QString());
    add(BandDesignIntf::PageHeader, QStringLiteral("PageHeader"), QString());
    Tabulon::BaseDesignIntf *rows = add(BandDesignIntf::Data, QStringLiteral("Data"), QStringLiteral("$D{data.档号}"));
    rows->setObjectName(QStringLiteral("entries"));
    rows->setProperty("datasource", QStringLiteral("data"));
    // Two entries a page: past the first hundred pages, finished pages are kept compact.
    rows->setHeight(1000);
    add(BandDesignIntf::DataHeader, QStringLiteral("DataHeader"), QString(), rows)->setProperty("reprintOnEachPage", true);
    Tabulon::BaseDesignIntf *group = add(BandDesignIntf::GroupHeader, QStringLiteral("GroupHeader"), QString(), rows);
    group->setProperty("condition", QStringLiteral("$S{Math.floor((parseInt(\"$D{data.页数}\") - 1) / 10)}"));
    add(BandDesignIntf::GroupFooter, QStringLiteral("GroupFooter"), QString(), rows);
    Tabulon::BaseDesignIntf *parts =
        add(BandDesignIntf::SubDetailBand, QStringLiteral("SubDetail"), QStringLiteral("$D{parts.part}"), rows);
    parts->setProperty("datasource", QStringLiteral("parts"));
    add(BandDesignIntf::SubDetailHeader, QStringLiteral("SubDetailHeader"), QString(), parts);
    add(BandDesignIntf::SubDetailFooter, QStringLiteral("SubDetailFooter"), QString(), parts);
    add(BandDesignIntf::DataFooter, QStringLiteral("DataFooter"), QStringLiteral("Total $S{SUM($D{data.页数},\"entries\")}"), rows);
    add(BandDesignIntf::ReportFooter, QStringLiteral("ReportFooter"), QString());
    add(BandDesignIntf::PageFooter, QStringLiteral("PageFooter"), QStringLiteral("Page $V{#PAGE} of $V{#PAGE_COUNT}"));
    add(BandDesignIntf::TearOffBand, QStringLiteral("TearOffBand"), QString());
    switch (layout) {
    case Layout::Plain:
        break;
    case Layout::KeptTogether:
        rows->setProperty("keepSubdetailTogether", true);
        rows->setProperty("keepFooterTogether", true);
        group->setProperty("keepGroupTogether", true);
        break;
    case Layout::NewPages:
        group->setProperty("startNewPage", true);
        group->setProperty("reprintOnEachPage", true);
        rows->setProperty("startFromNewPage", true);
        break;
    case Layout::TwoColumns:
        rows->setProperty("columnsCount", 2);
        bands.value(BandDesignIntf::DataHeader)->setProperty("columnsCount", 2);
        for (Tabulon::BaseDesignIntf *item : rows->childDesignItems())
            item->setWidth(900);
        break;
    case Layout::PrintedIfEmpty:
        if (hidden >= 0)
            bands.value(hidden)->setProperty("printIfEmpty", true);
        break;
    }
    if (hidden >= 0)
        bands.value(hidden)->setProperty("isVisible", false);
    if (change)
        change(bands);
    if (!engine.saveToFile(file))
        return false;
    if (hidden < 0 || visibility == QLatin1String("0"))
        return true;
    // Another value in the stored attribute, as a hand-edited template may hold.
    QFile stored(file);
    if (!stored.open(QIODevice::ReadOnly))
        return false;
    QString xml = QString::fromUtf8(stored.readAll());
    stored.close();
    // The writer puts an element's attributes in either order.
    static const QRegularExpression written(QStringLiteral("<isVisible (Type=\"bool\" Value=\"0\"|Value=\"0\" Type=\"bool\")"));
    if (!xml.contains(written))
        return false;
    xml.replace(written, QStringLiteral("<isVisible Type=\"bool\" Value=\"%1\"").arg(visibility));
    const QByteArray bytes = xml.toUtf8();
    return stored.open(QIODevice::WriteOnly | QIODevice::Truncate) && stored.write(bytes) == bytes.size();
}


// Cells that look like references, scripts and variables, repeats times over, in the column
// "code" of the sheet "cells", each beside "OTHER" and a number.
const QStringList hostileValues = {QStringLiteral("$S{while(true){}}"), QStringLiteral("$S{1+1}"),
                                   QStringLiteral("$D{data.other}"), QStringLiteral("$V{#PAGE}"),
                                   QStringLiteral("$V{x}"), QStringLiteral("{x}")};

bool writeHostileWorkbook(const QString &file, int repeats)
{
    const QString python = QStringLiteral(
        "import sys, openpyxl\n"
        "wb = openpyxl.Workbook()\n"
        "ws = wb.active\n"
        "ws.title = 'cells'\n"
        "ws.append(['code', 'other', 'n'])\n"
        "for r in range(int(sys.argv[2])):\n"
        "    for i, v in enumerate(sys.argv[3:]):\n"
        "        ws.append([v, 'OTHER', i + 1])\n"
        "wb.save(sys.argv[1])\n");
    QProcess maker;
    maker.start(QStringLiteral("/usr/bin/python3"),
                QStringList{QStringLiteral("-c"), python, file, QString::number(repeats)} + hostileValues);
    return maker.waitForFinished(60000) && maker.exitStatus() == QProcess::NormalExit && maker.exitCode() == 0;
}

} // namespace

class TestTabulonRender : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_template = m_dir.filePath(QStringLiteral("catalogue.tbxml"));
        QVERIFY(CatalogueFixture::writeTemplate(m_template));
        m_workbook = m_dir.filePath(QStringLiteral("catalogue.xlsx"));
        QVERIFY(CatalogueFixture::writeWorkbook(script, m_workbook, 120));
        // The catalogue with its column headers and total belonging to a band it does not have.
        {
            QFile catalogue(m_template);
            QVERIFY(catalogue.open(QIODevice::ReadOnly));
            QByteArray xml = catalogue.readAll();
            QVERIFY(xml.contains("<parentBand Type=\"QString\">entries</parentBand>"));
            xml.replace("<parentBand Type=\"QString\">entries</parentBand>", "<parentBand Type=\"QString\">lost</parentBand>");
            QFile orphan(m_dir.filePath(QStringLiteral("orphan.tbxml")));
            QVERIFY(orphan.open(QIODevice::WriteOnly) && orphan.write(xml) == xml.size());
        }
        QVERIFY(writeDataTemplate(m_dir.filePath(QStringLiteral("field.tbxml")), QStringLiteral("data"),
                                  QStringLiteral("$D{data.缺失}")));
        QVERIFY(writeDataTemplate(m_dir.filePath(QStringLiteral("source.tbxml")), QStringLiteral("nosuch"),
                                  QStringLiteral("$D{nosuch.a}")));
        const QString database = m_dir.filePath(QStringLiteral("archive.sqlite"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
            db.setDatabaseName(database);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("create table boxes(name text)")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
        QVERIFY(writeDataTemplate(m_dir.filePath(QStringLiteral("nodb.tbxml")), QStringLiteral("rows"),
                                  QStringLiteral("$D{rows.name}"), QStringLiteral("QSQLITE"),
                                  m_dir.filePath(QStringLiteral("no-such-folder/archive.sqlite")),
                                  QStringLiteral("select name from boxes")));
        QVERIFY(writeDataTemplate(m_dir.filePath(QStringLiteral("badsql.tbxml")), QStringLiteral("rows"),
                                  QStringLiteral("$D{rows.name}"), QStringLiteral("QSQLITE"), database,
                                  QStringLiteral("select name from nosuchtable")));
        QVERIFY(writeDataTemplate(m_dir.filePath(QStringLiteral("driver.tbxml")), QStringLiteral("rows"),
                                  QStringLiteral("$D{rows.name}"), QStringLiteral("QNOSUCH"), database,
                                  QStringLiteral("select name from boxes")));
    }

    void rendersTheSheetIntoAPdf_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("minimumPages");
        QTest::newRow("three entries") << 3 << 1;
        QTest::newRow("120 entries") << 120 << 4;
    }

    void rendersTheSheetIntoAPdf()
    {
        QFETCH(int, rows);
        const QString workbook = m_dir.filePath(QStringLiteral("rows%1.xlsx").arg(rows));
        QVERIFY(CatalogueFixture::writeWorkbook(script, workbook, rows));
        const QString pdf = m_dir.filePath(QStringLiteral("目录%1.pdf").arg(rows));
        const Run run = runCommand({m_template, workbook, QStringLiteral("目录"), pdf});
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));

        const QString info = tool(QStringLiteral("pdfinfo"), {pdf});
        const int pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
        QFETCH(int, minimumPages);
        QVERIFY2(pages >= minimumPages && pages <= rows, qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("595 x 842 pts (A4)")), qPrintable(info));

        // pdftotext gives some ideographs of the CJK face as their Kangxi radical twins (目 as ⽬):
        // compatibility normalisation folds them back.
        const QString text = tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                                 .normalized(QString::NormalizationForm_KC);
        for (int i : {1, rows / 2 + 1, rows}) {
            QVERIFY2(text.contains(QStringLiteral("A001-%1").arg(i, 5, 10, QLatin1Char('0'))), qPrintable(text.left(2000)));
            QVERIFY(text.contains(QStringLiteral("关于第%1号档案的整理报告").arg(i)));
        }
        QCOMPARE(text.count(QStringLiteral("档案目录")), pages); // the page header on every page
        QVERIFY(!text.contains(QStringLiteral("$D{")));
        int code = -1;
        tool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, &code);
        QCOMPARE(code, 0);
    }

    // Cells that look like references print as they are written, in a plain field and in a field
    // beside the page number and count (expanded when the page count is known), in rows that fit
    // and in rows cut at the page end, where the renderer sizes the parts of a row again.
    void cellValuesPrintAsWritten_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::addColumn<int>("repeats");
        QTest::newRow("whole rows") << false << 1;
        QTest::newRow("rows cut at the page end") << true << 1;
        // Past the hundredth page, finished pages are kept compact until the page count is known.
        QTest::newRow("past a hundred pages") << false << 40;
        // Cut rows past the hundredth page: those pages wait for the page count in their compact form.
        QTest::newRow("rows cut past a hundred pages") << true << 40;
    }

    void cellValuesPrintAsWritten()
    {
        QFETCH(bool, cut);
        QFETCH(int, repeats);
        const QString workbook = m_dir.filePath(QStringLiteral("hostile%1.xlsx").arg(repeats));
        QVERIFY(writeHostileWorkbook(workbook, repeats));

        const QString templateFile = m_dir.filePath(QStringLiteral("cells.tbxml"));
        {
            Tabulon::ReportEnginePrivate engine;
            Tabulon::PageDesignIntf *page = engine.appendPage(QStringLiteral("page1"));
            Tabulon::BaseDesignIntf *rows = page->addBand(Tabulon::BandDesignIntf::Data);
            rows->setProperty("datasource", QStringLiteral("data"));
            rows->setProperty("autoHeight", cut);
            rows->setProperty("splittable", cut);
            // Two rows a page past a hundred pages.
            rows->setHeight(repeats > 1 ? 1300 : 200);
            const QString latin = QStringLiteral("DejaVu Sans");
            CatalogueFixture::addText(rows, QStringLiteral("P<$D{data.code}>"), QRectF(0, 0, 600, 90), latin);
            CatalogueFixture::addText(rows, QStringLiteral("[$D{data.code}] p$V{#PAGE}/$V{#PAGE_COUNT}"),
                                      QRectF(600, 0, 800, 90), latin);
            // A script over the value: the value goes in as written, the result prints as it is.
            CatalogueFixture::addText(rows, QStringLiteral("$S{\"T3<\" + $D{data.code} + \">\"}"),
                                      QRectF(1400, 0, 500, 90), latin);
            // A user variable set from the value by a script, a field read by a script function,
            // and the variable printed by the next text.
            CatalogueFixture::addText(rows, QStringLiteral("$S{setVariable(\"kept\", $D{data.code}); \"F<\" + getField(\"data.code\") + \">\"}"),
                                      QRectF(0, 100, 900, 90), latin);
            CatalogueFixture::addText(rows, QStringLiteral("K<$V{kept}>"), QRectF(900, 100, 900, 90), latin);
            // A group per value, its condition the value itself, its header printing the value and
            // its footer the value beside a group function over it.
            rows->setObjectName(QStringLiteral("rows"));
            const auto addGroupBand = [&](Tabulon::BandDesignIntf::BandsType type, const QString &text,
                                          Tabulon::BaseDesignIntf *parent) {
                page->clearSelection();
                parent->setSelected(true);
                Tabulon::BaseDesignIntf *band = page->addBand(type);
                page->clearSelection();
                band->setProperty("autoHeight", false);
                band->setHeight(50);
                CatalogueFixture::addText(band, text, QRectF(0, 0, 1900, 45), latin);
                return band;
            };
            Tabulon::BaseDesignIntf *group = addGroupBand(Tabulon::BandDesignIntf::GroupHeader,
                                                          QStringLiteral("G<$D{data.code}>"), rows);
            group->setProperty("condition", QStringLiteral("$D{data.code}"));
            addGroupBand(Tabulon::BandDesignIntf::GroupFooter,
                         QStringLiteral("E<$D{data.code}> n=$S{COUNT($D{data.code},\"rows\")}"), group);
            if (cut) {
                // Under them a text of 40 lines, so that most rows reach over a page end.
                QStringList lines;
                for (int i = 1; i <= 40; ++i)
                    lines << QStringLiteral("line %1").arg(i);
                CatalogueFixture::addText(rows, lines.join(QLatin1Char('\n')), QRectF(0, 200, 1900, 50), latin);
                rows->childDesignItems().last()->setProperty("autoHeight", true);
            }
            engine.dataManager()->addVariable(QStringLiteral("x"), QStringLiteral("EXPANDED"));
            QVERIFY(engine.saveToFile(templateFile));
        }
        const QString pdf = m_dir.filePath(QStringLiteral("cells.pdf"));
        const Run run = runCommand({templateFile, workbook, QStringLiteral("cells"), pdf});
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        const QString text = tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        const QString info = tool(QStringLiteral("pdfinfo"), {pdf});
        const QString pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1);
        QVERIFY2(repeats > 1 ? pages.toInt() > 100 : cut ? pages.toInt() > 3 : pages == QLatin1String("1"), qPrintable(info));
        for (const QString &value : hostileValues) {
            // Every row, the last pages' too.
            for (const char *kind : {"P<", "T3<", "F<", "K<", "G<"})
                QCOMPARE(text.count(QLatin1String(kind) + value + QLatin1Char('>')), repeats);
            QCOMPARE(text.count(QStringLiteral("E<") + value + QStringLiteral("> n=1")), repeats);
            const QRegularExpression numbered(QRegularExpression::escape(QLatin1Char('[') + value + QLatin1Char(']'))
                                              + QStringLiteral(" p\\d+/") + pages);
            QCOMPARE(text.count(numbered), repeats);
        }
        QVERIFY(!text.contains(QStringLiteral("OTHER")));
        QVERIFY(!text.contains(QStringLiteral("EXPANDED")));
    }

    // A chart over the same cells: its labels come from the data source as they are, and its
    // title, set by a script from every row's value, prints as the script made it, for every kind
    // of chart.
    void chartTextsPrintAsWritten_data()
    {
        QTest::addColumn<int>("type");
        // A chart over an x axis marks its axis with the numbers, not the labels.
        QTest::addColumn<bool>("labelsShown");
        QTest::newRow("pie") << int(Tabulon::ChartItem::Pie) << true;
        QTest::newRow("vertical bars") << int(Tabulon::ChartItem::VerticalBar) << true;
        QTest::newRow("horizontal bars") << int(Tabulon::ChartItem::HorizontalBar) << true;
        QTest::newRow("lines") << int(Tabulon::ChartItem::Lines) << true;
        QTest::newRow("grid lines") << int(Tabulon::ChartItem::GridLines) << false;
    }

    void chartTextsPrintAsWritten()
    {
        QFETCH(int, type);
        QFETCH(bool, labelsShown);
        const QString workbook = m_dir.filePath(QStringLiteral("chartcells.xlsx"));
        QVERIFY(writeHostileWorkbook(workbook, 1));
        const QString templateFile = m_dir.filePath(QStringLiteral("chart.tbxml"));
        {
            const QString latin = QStringLiteral("DejaVu Sans");
            Tabulon::ReportEnginePrivate engine;
            Tabulon::PageDesignIntf *page = engine.appendPage(QStringLiteral("page1"));
            Tabulon::BaseDesignIntf *rows = page->addBand(Tabulon::BandDesignIntf::Data);
            rows->setProperty("datasource", QStringLiteral("data"));
            rows->setProperty("autoHeight", false);
            rows->setHeight(100);
            CatalogueFixture::addText(rows, QStringLiteral("R<$D{data.code}>"), QRectF(0, 0, 900, 90), latin);
            // Every row's value gathered by a script into a variable.
            CatalogueFixture::addText(
                rows, QStringLiteral("$S{setVariable(\"titles\", getVariable(\"titles\") + \"C<\" + $D{data.code} + \"> \"); \"\"}"),
                QRectF(900, 0, 900, 90), latin);
            Tabulon::BaseDesignIntf *footer = page->addBand(Tabulon::BandDesignIntf::ReportFooter);
            footer->setProperty("autoHeight", false);
            footer->setHeight(1700);
            auto *chart = qobject_cast<Tabulon::ChartItem *>(
                Tabulon::DesignElementsFactory::instance().createObject(QStringLiteral("ChartItem"), footer, footer));
            QVERIFY(chart);
            chart->setObjectName(QStringLiteral("chart"));
            chart->setPos(0, 0);
            chart->setSize(QSizeF(1900, 1500));
            chart->setChartType(Tabulon::ChartItem::ChartType(type));
            chart->setDatasource(QStringLiteral("data"));
            chart->setLabelsField(QStringLiteral("code"));
            chart->setChartItemFont(QFont(latin, 8));
            chart->setTitleFont(QFont(latin, 8));
            chart->setChartTitle(QStringLiteral("no title"));
            auto *series = qobject_cast<Tabulon::SeriesItem *>(chart->createCollectionItem(QStringLiteral("series"), QString()));
            series->setName(QStringLiteral("amount"));
            series->setValuesColumn(QStringLiteral("n"));
            series->setColor(QColor(QStringLiteral("#3366cc")));
            // The title set by a script of the footer from what the rows gathered.
            // Scripts reach an item of a page by the page's name and its own.
            CatalogueFixture::addText(footer,
                                      QStringLiteral("$S{%1_chart.chartTitle = getVariable(\"titles\"); \"\"}")
                                          .arg(page->pageItem()->objectName()),
                                      QRectF(0, 1550, 1900, 90), latin);
            engine.dataManager()->addVariable(QStringLiteral("titles"), QString());
            engine.dataManager()->addVariable(QStringLiteral("x"), QStringLiteral("EXPANDED"));
            QVERIFY(engine.saveToFile(templateFile));
        }
        const QString pdf = m_dir.filePath(QStringLiteral("chart.pdf"));
        const Run run = runCommand({templateFile, workbook, QStringLiteral("cells"), pdf});
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        const QString text = tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        // The labels, each on its own, in a column or side by side.
        QSet<QString> words;
        for (const QString &part : text.split(QRegularExpression(QStringLiteral("\\n|\\s{2,}"))))
            words.insert(part.trimmed());
        // The title holds what the rows' scripts gathered, each value once (a row's scripts run
        // once) and as written.
        QSet<QString> inTheTitle;
        auto gathered = QRegularExpression(QStringLiteral("C<([^>]*)>")).globalMatch(text);
        while (gathered.hasNext()) {
            const QString value = gathered.next().captured(1);
            QVERIFY2(hostileValues.contains(value), qPrintable(value));
            inTheTitle.insert(value);
        }
        QCOMPARE(inTheTitle.size(), hostileValues.size());
        for (const QString &value : hostileValues)
            QCOMPARE(text.count(QStringLiteral("C<") + value + QLatin1Char('>')), 1);
        for (const QString &value : hostileValues) {
            QCOMPARE(text.count(QStringLiteral("R<") + value + QLatin1Char('>')), 1);
            if (labelsShown)
                QVERIFY2(words.contains(value), qPrintable(value));
        }
        QVERIFY(!text.contains(QStringLiteral("no title")));
        QVERIFY(!text.contains(QStringLiteral("OTHER")));
        QVERIFY(!text.contains(QStringLiteral("EXPANDED")));
    }

    // A row's scripts run once for each row printed: a count and a sum gathered into variables by
    // a script of the data band come out equal to the rows and their pages, in a plain list, with
    // rows cut at page ends (the part carried to the next page counts no more), under groups whose
    // header is printed again on every page, and beside the page number and count, from a
    // workbook and from SQLite.
    void aRowsScriptsRunOncePerRow_data()
    {
        QTest::addColumn<QString>("dataFile");
        QTest::addColumn<QString>("shape");
        for (const char *data : {"gather.xlsx", "gather.db"}) {
            for (const char *shape : {"plain", "cut", "groups", "numbered"})
                QTest::addRow("%s, %s", shape, data) << QString::fromLatin1(data) << QString::fromLatin1(shape);
        }
    }

    void aRowsScriptsRunOncePerRow()
    {
        QFETCH(QString, dataFile);
        QFETCH(QString, shape);
        constexpr int entries = 90;
        const QString data = m_dir.filePath(dataFile);
        if (!QFile::exists(data))
            QVERIFY(CatalogueFixture::writeWorkbook(script, data, entries));
        const QString templateFile = m_dir.filePath(QStringLiteral("gather-%1.tbxml").arg(shape));
        {
            const QString latin = QStringLiteral("DejaVu Sans");
            Tabulon::ReportEnginePrivate engine;
            Tabulon::PageDesignIntf *page = engine.appendPage(QStringLiteral("page1"));
            Tabulon::BaseDesignIntf *rows = page->addBand(Tabulon::BandDesignIntf::Data);
            rows->setObjectName(QStringLiteral("entries"));
            rows->setProperty("datasource", QStringLiteral("data"));
            rows->setProperty("autoHeight", shape == QLatin1String("cut"));
            rows->setProperty("splittable", shape == QLatin1String("cut"));
            rows->setHeight(100);
            CatalogueFixture::addText(rows, QStringLiteral("R<$D{data.档号}>"), QRectF(0, 0, 700, 90), latin);
            CatalogueFixture::addText(
                rows,
                QStringLiteral("$S{setVariable(\"n\", Number(getVariable(\"n\")) + 1); "
                               "setVariable(\"sum\", Number(getVariable(\"sum\")) + Number($D{data.页数})); \"\"}"),
                QRectF(700, 0, 300, 90), latin);
            if (shape == QLatin1String("cut")) {
                QStringList lines;
                for (int i = 1; i <= 12; ++i)
                    lines << QStringLiteral("line %1").arg(i);
                CatalogueFixture::addText(rows, lines.join(QLatin1Char('\n')), QRectF(0, 100, 1900, 50), latin);
                rows->childDesignItems().last()->setProperty("autoHeight", true);
            }
            if (shape == QLatin1String("numbered"))
                CatalogueFixture::addText(rows, QStringLiteral("p$V{#PAGE}/$V{#PAGE_COUNT}"), QRectF(1000, 0, 600, 90), latin);
            if (shape == QLatin1String("groups")) {
                page->clearSelection();
                rows->setSelected(true);
                Tabulon::BaseDesignIntf *group = page->addBand(Tabulon::BandDesignIntf::GroupHeader);
                page->clearSelection();
                group->setProperty("autoHeight", false);
                group->setHeight(50);
                group->setProperty("condition", QStringLiteral("$S{Math.floor(Number($D{data.页数}) / 20)}"));
                group->setProperty("reprintOnEachPage", true);
                CatalogueFixture::addText(group, QStringLiteral("G<$D{data.页数}>"), QRectF(0, 0, 1900, 45), latin);
            }
            Tabulon::BaseDesignIntf *footer = page->addBand(Tabulon::BandDesignIntf::ReportFooter);
            footer->setProperty("autoHeight", false);
            footer->setHeight(60);
            CatalogueFixture::addText(footer, QStringLiteral("count=$V{n} sum=$V{sum}"), QRectF(0, 0, 1900, 50), latin);
            Tabulon::BaseDesignIntf *pageFooter = page->addBand(Tabulon::BandDesignIntf::PageFooter);
            pageFooter->setProperty("autoHeight", false);
            pageFooter->setHeight(60);
            CatalogueFixture::addText(pageFooter, QStringLiteral("Page $V{#PAGE} of $V{#PAGE_COUNT}"), QRectF(0, 0, 1900, 50), latin);
            engine.dataManager()->addVariable(QStringLiteral("n"), 0);
            engine.dataManager()->addVariable(QStringLiteral("sum"), 0);
            QVERIFY(engine.saveToFile(templateFile));
        }
        const QString pdf = m_dir.filePath(QStringLiteral("gather.pdf"));
        QFile::remove(pdf);
        const Run run = runCommand({templateFile, data, QStringLiteral("目录"), pdf});
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        const QString text = tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        const QString info = tool(QStringLiteral("pdfinfo"), {pdf});
        const int pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
        QVERIFY2(pages > 2, qPrintable(info));
        qint64 sum = 0;
        for (int i = 1; i <= entries; ++i) {
            sum += i % 97 + 1;
            QCOMPARE(text.count(QStringLiteral("R<A001-%1>").arg(i, 5, 10, QLatin1Char('0'))), 1);
        }
        QVERIFY2(text.contains(QStringLiteral("count=%1 sum=%2").arg(entries).arg(sum)),
                 qPrintable(text.right(400)));
        QVERIFY2(text.contains(QStringLiteral("Page %1 of %1").arg(pages)), qPrintable(text.right(400)));
    }

    // A long catalogue, from a workbook and from SQLite: every page is there, the first and the
    // last entry, the total under the last one and "Page M of M" at the foot of the last page; the
    // pages held all at once took about 230 MB here, kept compact they stay well under that.
    void longCatalogueInBoundedMemory_data()
    {
        QTest::addColumn<QString>("dataFile");
        QTest::newRow("workbook") << QStringLiteral("long.xlsx");
        QTest::newRow("SQLite") << QStringLiteral("long.db");
    }

    void longCatalogueInBoundedMemory()
    {
        constexpr int rows = 20000;
        QFETCH(QString, dataFile);
        const QString data = m_dir.filePath(dataFile);
        QVERIFY(CatalogueFixture::writeWorkbook(script, data, rows));
        const QString pdf = m_dir.filePath(QStringLiteral("long.pdf"));
        // Lines 5.5 mm apart, as many a page as the benchmark prints.
        constexpr int rowHeight = 55;
        const QString templateFile = m_dir.filePath(QStringLiteral("long.tbxml"));
        QVERIFY(CatalogueFixture::writeTemplate(templateFile, rowHeight));
        long peakKb = 0;
        QCOMPARE(runMeasured({templateFile, data, QStringLiteral("目录"), pdf}, &peakKb), 0);
        QVERIFY2(peakKb < 150 * 1024, qPrintable(QStringLiteral("peak %1 kB").arg(peakKb)));

        const QString info = tool(QStringLiteral("pdfinfo"), {pdf});
        const int pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
        // Between the margins, the page header (12 mm) and the page footer (6 mm) of an A4 page
        // lie 259 mm: the column headers and as many lines as fit under them; the total takes a
        // line of the last page.
        const int perPage = (2590 - rowHeight) / rowHeight;
        QCOMPARE(pages, (rows + 1 + perPage - 1) / perPage);
        const QString text = tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(text.contains(QStringLiteral("A001-00001")));
        const QString last = QString::number(pages);
        const QString lastPage = tool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), last, QStringLiteral("-l"), last, pdf,
                                                                    QStringLiteral("-")});
        QVERIFY2(lastPage.contains(QStringLiteral("A001-%1").arg(rows, 5, 10, QLatin1Char('0'))), qPrintable(lastPage));
        qint64 total = 0;
        for (int i = 1; i <= rows; ++i)
            total += i % 97 + 1;
        QVERIFY2(lastPage.contains(QStringLiteral("Total %1").arg(total)), qPrintable(lastPage));
        QVERIFY2(lastPage.contains(QStringLiteral("Page %1 of %1").arg(pages)), qPrintable(lastPage));
        QCOMPARE(text.count(QStringLiteral("Page ")), pages);
    }

    // Killed at random moments, an export never leaves half a PDF under its name, and what the
    // killed runs left beside it is gone after the next export into the folder.
    void killedExportsLeaveNothingAfterTheNextExport()
    {
        const QString data = m_dir.filePath(QStringLiteral("killed.xlsx"));
        QVERIFY(CatalogueFixture::writeWorkbook(script, data, 3000));
        const QString folder = m_dir.filePath(QStringLiteral("killed"));
        QVERIFY(QDir().mkpath(folder));
        const QString pdf = folder + QStringLiteral("/目录.pdf");
        const QStringList arguments = {m_template, data, QStringLiteral("目录"), pdf};
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(runCommand(arguments).exitCode, 0);
        const qint64 whole = clock.elapsed();
        const int pages = tool(QStringLiteral("pdfinfo"), {pdf}).section(QStringLiteral("Pages:"), 1).trimmed().section(QLatin1Char('\n'), 0, 0).toInt();
        QVERIFY(pages > 10);
        QVERIFY(QFile::remove(pdf));
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo() << "seed" << seed << "whole export" << whole << "ms";
        QRandomGenerator random(seed);
        int leftBehind = 0;
        for (int round = 0; round < 6; ++round) {
            QProcess run;
            run.start(QStringLiteral(TABULON_RENDER), arguments);
            QVERIFY(run.waitForStarted());
            QThread::msleep(ulong(random.bounded(int(whole))));
            run.kill();
            run.waitForFinished(30000);
            // Under its name the PDF is whole or not there.
            if (QFileInfo::exists(pdf)) {
                QCOMPARE(tool(QStringLiteral("pdfinfo"), {pdf}).section(QStringLiteral("Pages:"), 1).trimmed().section(QLatin1Char('\n'), 0, 0).toInt(), pages);
                QVERIFY(QFile::remove(pdf));
            }
            leftBehind += QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).size();
        }
        qInfo() << "temporary files beside the export after each kill, summed:" << leftBehind;
        QCOMPARE(runCommand(arguments).exitCode, 0);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{QStringLiteral("目录.pdf")});
    }

    // A hidden band of any kind is left out and the rest of the report prints: every entry, the
    // other bands' marks, the total and the page numbers, in seconds, whether the template says
    // 0 or something else for the visibility.
    void everyHiddenBandIsLeftOut_data()
    {
        using Tabulon::BandDesignIntf;
        QTest::addColumn<int>("hidden");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QString>("visibility");
        QTest::addColumn<int>("layout");
        const QList<QPair<BandDesignIntf::BandsType, const char *>> kinds = {
            {BandDesignIntf::ReportHeader, "ReportHeader"}, {BandDesignIntf::PageHeader, "PageHeader"},
            {BandDesignIntf::DataHeader, "DataHeader"}, {BandDesignIntf::GroupHeader, "GroupHeader"},
            {BandDesignIntf::Data, "Data"}, {BandDesignIntf::SubDetailHeader, "SubDetailHeader"},
            {BandDesignIntf::SubDetailBand, "SubDetail"}, {BandDesignIntf::SubDetailFooter, "SubDetailFooter"},
            {BandDesignIntf::GroupFooter, "GroupFooter"}, {BandDesignIntf::DataFooter, "DataFooter"},
            {BandDesignIntf::ReportFooter, "ReportFooter"}, {BandDesignIntf::TearOffBand, "TearOffBand"},
            {BandDesignIntf::PageFooter, "PageFooter"}};
        const QList<QPair<Layout, const char *>> layouts = {
            {Layout::Plain, ""}, {Layout::KeptTogether, ", kept together"}, {Layout::NewPages, ", new pages"},
            {Layout::TwoColumns, ", two columns"}, {Layout::PrintedIfEmpty, ", printed if empty"}};
        for (const auto &layout : layouts) {
            QTest::addRow("none hidden%s", layout.second) << -1 << QString() << QStringLiteral("0") << int(layout.first);
            for (const auto &kind : kinds)
                QTest::addRow("%s%s", kind.second, layout.second)
                    << int(kind.first) << QString::fromLatin1(kind.second) << QStringLiteral("0") << int(layout.first);
        }
        QTest::newRow("DataHeader, not a number") << int(BandDesignIntf::DataHeader) << "DataHeader" << "no" << int(Layout::Plain);
        QTest::newRow("Data, not a number") << int(BandDesignIntf::Data) << "Data" << "x" << int(Layout::Plain);
    }

    void everyHiddenBandIsLeftOut()
    {
        QFETCH(int, hidden);
        QFETCH(QString, mark);
        QFETCH(QString, visibility);
        QFETCH(int, layout);
        // The plain list runs past the first hundred pages, after which finished pages are kept
        // compact; the other layouts over thirty pages, to keep the table quick.
        const bool pastHundred = Layout(layout) == Layout::Plain;
        const int entries = pastHundred ? 240 : 60;
        const QString workbook = m_dir.filePath(QStringLiteral("entries%1.xlsx").arg(entries));
        if (!QFile::exists(workbook))
            QVERIFY(CatalogueFixture::writeWorkbook(script, workbook, entries));
        const QString templateFile = m_dir.filePath(QStringLiteral("every%1.tbxml").arg(hidden));
        QVERIFY(writeEveryBandTemplate(templateFile, hidden, visibility, Layout(layout)));
        const QString pdf = m_dir.filePath(QStringLiteral("every.pdf"));
        QFile::remove(pdf);
        QProcess render;
        QElapsedTimer clock;
        clock.start();
        render.start(QStringLiteral(TABULON_RENDER), {templateFile, workbook, QStringLiteral("目录"), pdf});
        const bool ended = render.waitForFinished(60000);
        if (!ended) {
            render.kill();
            render.waitForFinished();
        }
        QVERIFY2(ended, "the render did not end within a minute");
        QVERIFY2(render.exitCode() == 0, render.readAllStandardError().constData());
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));

        const QString text = tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        const QString info = tool(QStringLiteral("pdfinfo"), {pdf});
        const int pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
        QVERIFY2(mark == QLatin1String("Data") || pages > (pastHundred ? 100 : 25), qPrintable(info));
        const QStringList marks = {"ReportHeader", "PageHeader", "DataHeader", "GroupHeader", "Data", "SubDetailHeader",
                                   "SubDetail", "SubDetailFooter", "GroupFooter", "DataFooter", "ReportFooter",
                                   "TearOffBand", "PageFooter"};
        // The rows of a hidden data band go with it, and so do their sub-details.
        const bool rowsShown = mark != QLatin1String("Data");
        for (const QString &other : marks) {
            const bool shown = other != mark && (rowsShown || !other.startsWith(QLatin1String("SubDetail")));
            QVERIFY2(text.contains(QLatin1Char('[') + other + QLatin1Char(']')) == shown, qPrintable(other));
        }
        for (int i = 1; i <= entries; ++i) {
            QVERIFY2(text.contains(QStringLiteral("A001-%1").arg(i, 5, 10, QLatin1Char('0'))) == rowsShown,
                     qPrintable(QString::number(i)));
        }
        if (rowsShown && mark != QLatin1String("SubDetail"))
            QCOMPARE(text.count(QStringLiteral("[SubDetail] front")), entries);
        qint64 total = 0;
        for (int i = 1; i <= entries; ++i)
            total += i % 97 + 1;
        if (rowsShown)
            QCOMPARE(text.contains(QStringLiteral("Total %1").arg(total)), mark != QLatin1String("DataFooter"));
        if (mark != QLatin1String("PageFooter"))
            QVERIFY2(text.contains(QStringLiteral("Page %1 of %1").arg(pages)), qPrintable(text.right(500)));
    }

    // A band printed only under a band of its own (a header, footer, group or sub-detail) that
    // has none, one the page does not have, or one it is not printed under, is named in the
    // failure: it is never left out without a word.
    void bandsWithoutTheirParentAreNamed_data()
    {
        using Tabulon::BandDesignIntf;
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("parentKind");
        QTest::addColumn<QString>("message");
        const QList<QPair<BandDesignIntf::BandsType, const char *>> kinds = {
            {BandDesignIntf::DataHeader, "DataHeader"}, {BandDesignIntf::GroupHeader, "GroupHeader"},
            {BandDesignIntf::GroupFooter, "GroupFooter"}, {BandDesignIntf::SubDetailBand, "SubDetail"},
            {BandDesignIntf::SubDetailHeader, "SubDetailHeader"}, {BandDesignIntf::SubDetailFooter, "SubDetailFooter"},
            {BandDesignIntf::DataFooter, "DataFooter"}};
        for (const auto &kind : kinds) {
            QTest::addRow("%s without a parent", kind.second) << int(kind.first) << -1 << "belongs to no data band";
            QTest::addRow("%s of a missing parent", kind.second) << int(kind.first) << -2
                                                                  << "which the page does not have";
        }
        QTest::newRow("GroupHeader under the page header") << int(BandDesignIntf::GroupHeader)
                                                           << int(BandDesignIntf::PageHeader) << "under which";
        QTest::newRow("SubDetail under a group") << int(BandDesignIntf::SubDetailBand)
                                                 << int(BandDesignIntf::GroupHeader) << "under which";
        QTest::newRow("DataHeader under the sub-detail's header") << int(BandDesignIntf::DataHeader)
                                                                  << int(BandDesignIntf::SubDetailHeader) << "under which";
    }

    void bandsWithoutTheirParentAreNamed()
    {
        QFETCH(int, kind);
        QFETCH(int, parentKind);
        QFETCH(QString, message);
        const QString templateFile = m_dir.filePath(QStringLiteral("orphan%1.tbxml").arg(kind));
        QVERIFY(writeEveryBandTemplate(templateFile, -1, QStringLiteral("0"), Layout::Plain,
                                       [&](const QMap<int, Tabulon::BaseDesignIntf *> &bands) {
                                           auto *band = static_cast<Tabulon::BandDesignIntf *>(bands.value(kind));
                                           band->setObjectName(QStringLiteral("orphaned"));
                                           band->setParentBand(nullptr);
                                           if (parentKind == -2)
                                               band->setParentBandName(QStringLiteral("lost"));
                                           else if (parentKind >= 0)
                                               band->setParentBand(
                                                   static_cast<Tabulon::BandDesignIntf *>(bands.value(parentKind)));
                                           else
                                               band->setParentBandName(QString());
                                       }));
        const QString pdf = m_dir.filePath(QStringLiteral("orphan.pdf"));
        QFile::remove(pdf);
        const Run run = runCommand({templateFile, m_workbook, QStringLiteral("目录"), pdf});
        QVERIFY2(run.exitCode > 0, qPrintable(run.errors));
        QVERIFY2(run.errors.contains(QStringLiteral("\"orphaned\"")) && run.errors.contains(message),
                 qPrintable(run.errors));
        QVERIFY(!QFile::exists(pdf));
    }

    void oneCoreAndFourWriteTheSameFile_data()
    {
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<QString>("workbookName");
        QTest::newRow("catalogue") << QStringLiteral("catalogue.tbxml") << QStringLiteral("catalogue.xlsx");
        // Page numbers written once the page count is known, group and sub-detail bands.
        QTest::newRow("every band") << QStringLiteral("every-shown.tbxml") << QStringLiteral("entries240.xlsx");
    }
    // Given more than one core, the command compresses and writes the file beside the drawing of
    // the pages that follow: the file is the same, byte for byte, as on one core.
    void oneCoreAndFourWriteTheSameFile()
    {
        QFETCH(QString, templateName);
        QFETCH(QString, workbookName);
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        QVERIFY(sched_getaffinity(0, sizeof(allowed), &allowed) == 0);
        QStringList cores;
        for (int core = 0; core < CPU_SETSIZE && cores.size() < 4; ++core) {
            if (CPU_ISSET(core, &allowed))
                cores << QString::number(core);
        }
        if (cores.size() < 2)
            QSKIP("this process may run on one core only");
        const QString workbook = m_dir.filePath(workbookName);
        if (!QFile::exists(workbook))
            QVERIFY(CatalogueFixture::writeWorkbook(script, workbook, 240));
        const QString templateFile = m_dir.filePath(templateName);
        if (!QFile::exists(templateFile))
            QVERIFY(writeEveryBandTemplate(templateFile, -1));
        QByteArray files[2];
        for (int run = 0; run < 2; ++run) {
            const QString pdf = m_dir.filePath(QStringLiteral("cores%1.pdf").arg(run));
            QProcess render;
            render.start(QStringLiteral("taskset"), {QStringLiteral("-c"), run == 0 ? cores.first() : cores.join(QLatin1Char(',')),
                                                     QStringLiteral(TABULON_RENDER), templateFile, workbook,
                                                     QStringLiteral("目录"), pdf});
            QVERIFY(render.waitForFinished(120000));
            QVERIFY2(render.exitCode() == 0, render.readAllStandardError().constData());
            int code = -1;
            const QString check = tool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, &code);
            QVERIFY2(code == 0 && check.contains(QStringLiteral("No syntax or stream encoding errors")), qPrintable(check));
            QFile file(pdf);
            QVERIFY(file.open(QIODevice::ReadOnly));
            files[run] = file.readAll();
        }
        QVERIFY(files[0].size() > 1000);
        QVERIFY(files[0] == files[1]);
    }

    // The catalogue with its column headers hidden, past the hundred pages after which finished
    // pages are kept compact: it ends in seconds with every entry (it used to spin for good).
    void aLongCatalogueWithHiddenColumnHeadersEnds()
    {
        constexpr int entries = 5000;
        const QString workbook = m_dir.filePath(QStringLiteral("entries%1.xlsx").arg(entries));
        if (!QFile::exists(workbook))
            QVERIFY(CatalogueFixture::writeWorkbook(script, workbook, entries));
        const QString templateFile = m_dir.filePath(QStringLiteral("hidden-columns.tbxml"));
        QVERIFY(CatalogueFixture::writeTemplate(templateFile, 100, false));
        const QString pdf = m_dir.filePath(QStringLiteral("hidden-columns.pdf"));
        QProcess render;
        render.start(QStringLiteral(TABULON_RENDER), {templateFile, workbook, QStringLiteral("目录"), pdf});
        const bool ended = render.waitForFinished(60000);
        if (!ended) {
            render.kill();
            render.waitForFinished();
        }
        QVERIFY2(ended, "the render did not end within a minute");
        QVERIFY2(render.exitCode() == 0, render.readAllStandardError().constData());
        const QString info = tool(QStringLiteral("pdfinfo"), {pdf});
        const int pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
        QVERIFY2(pages > 100, qPrintable(info));
        const QString text = tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(!text.contains(QStringLiteral("页数")));
        for (int i = 1; i <= entries; ++i)
            QVERIFY2(text.contains(QStringLiteral("A001-%1").arg(i, 5, 10, QLatin1Char('0'))), qPrintable(QString::number(i)));
    }

    // A new PDF gets the permissions of any other new file of the user; one that replaces an earlier
    // output keeps the earlier one's.
    void theOutputTakesTheUmask()
    {
        const QString pdf = m_dir.filePath(QStringLiteral("umask.pdf"));
        QFile::remove(pdf);
        const mode_t old = ::umask(027);
        const Run run = runCommand({m_template, m_workbook, QStringLiteral("目录"), pdf});
        ::umask(old);
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        QCOMPARE(QFileInfo(pdf).permissions() & 0x0777, QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);
        QVERIFY(QFileInfo(pdf).size() > 1000);

        QFile earlier(pdf);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier output");
        earlier.close();
        QVERIFY(earlier.setPermissions(QFile::ReadUser | QFile::WriteUser));
        const Run again = runCommand({m_template, m_workbook, QStringLiteral("目录"), pdf});
        QVERIFY2(again.exitCode == 0, qPrintable(again.errors));
        QCOMPARE(QFileInfo(pdf).permissions() & 0x0777, QFile::ReadUser | QFile::WriteUser);
        QVERIFY(QFileInfo(pdf).size() > 1000);
    }

    void failuresLeaveNoFile_data()
    {
        QTest::addColumn<QString>("templateFile");
        QTest::addColumn<QString>("workbook");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing template") << "none.tbxml" << "catalogue.xlsx" << "目录" << "out.pdf" << "none.tbxml";
        QTest::newRow("unreadable template") << "text.tbxml" << "catalogue.xlsx" << "目录" << "out.pdf"
                                             << "Wrong file format";
        QTest::newRow("missing workbook") << "catalogue.tbxml" << "none.xlsx" << "目录" << "out.pdf" << "none.xlsx";
        QTest::newRow("not a workbook") << "catalogue.tbxml" << "text.xlsx" << "目录" << "out.pdf"
                                        << "Failed to load Excel file";
        QTest::newRow("missing sheet") << "catalogue.tbxml" << "catalogue.xlsx" << "无此表" << "out.pdf"
                                       << "Sheet \"无此表\" not found";
        QTest::newRow("unwritable output") << "catalogue.tbxml" << "catalogue.xlsx" << "目录"
                                           << "blocker/out.pdf" << "cannot write";
        QTest::newRow("missing field") << "field.tbxml" << "catalogue.xlsx" << "目录" << "out.pdf" << "data.缺失";
        QTest::newRow("missing source") << "source.tbxml" << "catalogue.xlsx" << "目录" << "out.pdf" << "nosuch";
        QTest::newRow("missing database") << "nodb.tbxml" << "catalogue.xlsx" << "目录" << "out.pdf"
                                          << "no-such-folder";
        QTest::newRow("bad SQL") << "badsql.tbxml" << "catalogue.xlsx" << "目录" << "out.pdf" << "nosuchtable";
        QTest::newRow("unknown driver") << "driver.tbxml" << "catalogue.xlsx" << "目录" << "out.pdf" << "QNOSUCH";
        QTest::newRow("missing parent band") << "orphan.tbxml" << "catalogue.xlsx" << "目录" << "out.pdf"
                                             << "which the page does not have";
    }

    void failuresLeaveNoFile()
    {
        for (const char *name : {"text.tbxml", "text.xlsx", "blocker"}) {
            QFile file(m_dir.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("plain text, not what its name says\n");
        }
        QFETCH(QString, templateFile);
        QFETCH(QString, workbook);
        QFETCH(QString, sheet);
        QFETCH(QString, output);
        const QString pdf = m_dir.filePath(output);
        const Run run = runCommand({m_dir.filePath(templateFile), m_dir.filePath(workbook), sheet, pdf});
        QVERIFY(run.exitCode > 0);
        QFETCH(QString, message);
        QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
        QVERIFY(!QFile::exists(pdf));
        const QStringList left = QDir(QFileInfo(pdf).absolutePath()).entryList({QStringLiteral(".*.pdf.*")},
                                                                               QDir::Files | QDir::Hidden);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
    }

    // Templates past the bounds of what is read and printed: each rendered, or refused with the
    // bound named, within ten seconds of processor time and 1 GB. A text of a million characters
    // without a break took half a minute to lay out, an element of 200,000 attributes minutes to
    // read, and twenty million characters on one line were still being laid out after a minute.
    void hostileTemplatesWithinBounds_data()
    {
        QTest::addColumn<QString>("templateFile");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        const QString unbroken = m_dir.filePath(QStringLiteral("unbroken.tbxml"));
        QVERIFY(writeTextTemplate(unbroken, QString(1000000, QLatin1Char('x'))));
        QTest::newRow("a million characters without a break") << unbroken << 0 << QString();
        const QString line = m_dir.filePath(QStringLiteral("line.tbxml"));
        QVERIFY(writeTextTemplate(line, QString(20000000, QLatin1Char('y'))));
        QTest::newRow("twenty million characters on one line")
            << line << 1 << "holds 20000000 characters, more than a text item prints (1000000)";
        QFile source(m_template);
        QVERIFY(source.open(QIODevice::ReadOnly));
        QByteArray wide = source.readAll();
        QByteArray attributes;
        for (int i = 0; i < 200000; ++i)
            attributes += " a" + QByteArray::number(i) + "=\"1\"";
        // The writer's attributes come in no fixed order: the element's name is what is found.
        const int object = wide.indexOf("<object ");
        QVERIFY(object > 0);
        wide.insert(object + 7, attributes);
        const QString attributed = m_dir.filePath(QStringLiteral("attributes.tbxml"));
        QFile file(attributed);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(wide) == wide.size());
        file.close();
        QTest::newRow("an element of 200,000 attributes") << attributed << 1 << "XML元素的属性过多（一个元素超过 256 个）";
    }

    void hostileTemplatesWithinBounds()
    {
        QFETCH(QString, templateFile);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const QString pdf = m_dir.filePath(QStringLiteral("hostile-%1.pdf").arg(QTest::currentDataTag()));
        const BoundedRun::Result run =
            BoundedRun::run(QStringLiteral(TABULON_RENDER), {templateFile, m_workbook, QStringLiteral("目录"), pdf});
        QVERIFY2(run.ended, qPrintable(QStringLiteral("still rendering after %1 ms of processor time, %2 ms in all")
                                           .arg(run.cpuMilliseconds)
                                           .arg(run.milliseconds)));
        QVERIFY(run.normalExit);
        const QString errors = QString::fromLocal8Bit(run.output);
        QVERIFY2(exitCode == 0 ? run.exitCode == 0 : run.exitCode > 0, qPrintable(errors));
        QVERIFY2(errors.contains(message), qPrintable(errors));
        if (exitCode == 0) {
            const QString info = tool(QStringLiteral("pdfinfo"), {pdf});
            const int pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
            QVERIFY2(pages > 100, qPrintable(info));
        } else {
            QVERIFY(!QFile::exists(pdf));
        }
        long peakKb = 0;
        runMeasured({templateFile, m_workbook, QStringLiteral("目录"), pdf}, &peakKb);
        QVERIFY2(peakKb < 1024 * 1024, qPrintable(QStringLiteral("peak %1 kB").arg(peakKb)));
    }

    void failuresAreToldInChinese_data()
    {
        QTest::addColumn<QString>("templateFile");
        QTest::addColumn<QString>("workbook");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("unreadable template") << "text.tbxml" << "catalogue.xlsx" << "目录" << QStringList{"文件格式错误"};
        QTest::newRow("not a workbook") << "catalogue.tbxml" << "text.xlsx" << "目录" << QStringList{"无法读取 Excel 文件"};
        QTest::newRow("missing sheet") << "catalogue.tbxml" << "catalogue.xlsx" << "无此表"
                                       << QStringList{"Excel 文件中没有工作表“无此表”"};
        QTest::newRow("missing parent band") << "orphan.tbxml" << "catalogue.xlsx" << "目录"
                                             << QStringList{"报表无法按模板填充", "页面中不存在的带区“lost”"};
    }

    // Under a Chinese locale the command's messages are Chinese, the reasons it gives too.
    void failuresAreToldInChinese()
    {
        QFETCH(QString, templateFile);
        QFETCH(QString, workbook);
        QFETCH(QString, sheet);
        QFETCH(QStringList, messages);
        for (const char *name : {"text.tbxml", "text.xlsx"}) {
            QFile file(m_dir.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("plain text, not what its name says\n");
        }
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LANG"), QStringLiteral("zh_CN.UTF-8"));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("zh_CN.UTF-8"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(TABULON_RENDER), {m_dir.filePath(templateFile), m_dir.filePath(workbook), sheet,
                                                       m_dir.filePath(QStringLiteral("zh.pdf"))});
        QVERIFY(process.waitForFinished(60000));
        QVERIFY(process.exitCode() > 0);
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        for (const QString &message : messages)
            QVERIFY2(errors.contains(message), qPrintable(errors));
        QVERIFY2(!errors.contains(QRegularExpression(QStringLiteral("[a-z]{4,} [a-z]{3,}"))), qPrintable(errors));
    }

    void wrongArgumentsShowTheUsage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("usage");
        QTest::newRow("C") << "C.UTF-8" << "usage: tabulon_render template.tbxml";
        QTest::newRow("zh_CN") << "zh_CN.UTF-8" << "用法：tabulon_render 模板.tbxml";
    }

    // The usage line is in the operator's language like the command's other messages.
    void wrongArgumentsShowTheUsage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, usage);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LANG"), locale);
        environment.insert(QStringLiteral("LC_ALL"), locale);
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(TABULON_RENDER), {m_template});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 2);
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(errors.contains(usage), qPrintable(errors));
    }

private:
    QTemporaryDir m_dir;
    QString m_template;
    QString m_workbook;
};

QTEST_MAIN(TestTabulonRender)
#include "tst_tabulon_render.moc"
