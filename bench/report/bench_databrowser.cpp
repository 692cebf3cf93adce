// Times the designer's data tree over a report of 10 SQLite queries of 10,000 rows and 8 columns
// each, on a database made in a temporary folder: the first fill (every query runs and its rows
// are fetched), a refill after a change that leaves the queries as they are (what most edits cost),
// and a refill after the connection was opened again (every query runs again). Prints the median
// milliseconds of each over five runs, with the fields listed and the rows fetched as the check
// that the work was done.
#include "benchenv.h"
#include "databrowser.h"
#include "datadescriptors.h"
#include "datasourcemanager.h"
#include "reportdesignwidget.h"
#include "reportengineprivate.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int sources = 10;
constexpr int rows = 10000;
constexpr int columns = 8;
constexpr int runs = 5;

bool writeDatabase(const QString &file)
{
    bool written = true;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        database.setDatabaseName(file);
        written = database.open();
        QSqlQuery query(database);
        for (int t = 0; written && t < sources; ++t) {
            QStringList names;
            for (int c = 0; c < columns; ++c)
                names << QStringLiteral("c%1 TEXT").arg(c);
            written = query.exec(QStringLiteral("CREATE TABLE t%1(%2)").arg(t).arg(names.join(QLatin1Char(','))));
            written = written && database.transaction();
            written = written && query.prepare(QStringLiteral("INSERT INTO t%1 VALUES (?,?,?,?,?,?,?,?)").arg(t));
            for (int r = 0; written && r < rows; ++r) {
                for (int c = 0; c < columns; ++c)
                    query.bindValue(c, QStringLiteral("row %1 value %2").arg(r).arg(c));
                written = query.exec();
            }
            written = written && database.commit();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    return written;
}

double medianMs(const std::function<void()> &work)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[runs / 2];
}

// The field rows of the benchmark's queries (the engine's own sources left out).
int fieldRows(QTreeWidget *tree)
{
    int fields = 0;
    for (QTreeWidgetItemIterator item(tree); *item; ++item) {
        fields += (*item)->type() == Tabulon::DataBrowserTree::Field
                  && (*item)->parent()->text(0).startsWith(QLatin1Char('q'));
    }
    return fields;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir runtime;
    BenchEnv::useOwnRuntime(runtime);
    QApplication app(argc, argv);
    const QString file = runtime.filePath(QStringLiteral("bench.db"));
    if (!writeDatabase(file)) {
        std::fprintf(stderr, "database not written\n");
        return 1;
    }

    // A report of its own for every first fill, so that each fill runs all the queries.
    const auto makeReport = [&](int run) {
        auto report = std::make_unique<Tabulon::ReportEnginePrivate>();
        const QString name = QStringLiteral("bench%1").arg(run);
        auto *connection = new Tabulon::ConnectionDesc;
        connection->setName(name);
        connection->setDriver(QStringLiteral("QSQLITE"));
        connection->setDatabaseName(file);
        report->dataManager()->addConnection(connection);
        report->dataManager()->openConnection(name);
        for (int t = 0; t < sources; ++t)
            report->dataManager()->addQuery(QStringLiteral("q%1").arg(t),
                                            QStringLiteral("SELECT * FROM t%1").arg(t), name);
        return report;
    };
    std::vector<double> first;
    std::unique_ptr<Tabulon::ReportEnginePrivate> report;
    std::unique_ptr<Tabulon::ReportDesignWidget> designWidget;
    std::unique_ptr<Tabulon::DataBrowser> browser;
    for (int run = 0; run < runs; ++run) {
        browser.reset();
        designWidget.reset();
        report = makeReport(run);
        designWidget = std::make_unique<Tabulon::ReportDesignWidget>(report.get(), nullptr, nullptr);
        browser = std::make_unique<Tabulon::DataBrowser>();
        QElapsedTimer timer;
        timer.start();
        browser->setDesignWidget(designWidget.get());
        first.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(first.begin(), first.end());
    Tabulon::DataSourceManager *manager = report->dataManager();
    const QString connection = QStringLiteral("bench%1").arg(runs - 1);
    const double refill = medianMs([&] { browser->fillDataSourcesTree(); });
    // Reconnecting runs every query again.
    const double afterConnect = medianMs([&] {
        manager->disconnectConnection(connection);
        manager->openConnection(connection);
        browser->fillDataSourcesTree();
    });
    QTreeWidget *tree = browser->findChild<QTreeWidget *>(QStringLiteral("dataTree"));

    int fetched = 0;
    for (int t = 0; t < sources; ++t) {
        Tabulon::IDataSource *source = manager->dataSource(QStringLiteral("q%1").arg(t));
        fetched += source && source->model() ? source->model()->rowCount() : 0;
    }
    const int fields = fieldRows(tree);
    std::printf("data tree of %d queries of %d rows x %d columns: first fill %.1f ms, refill %.2f ms, "
                "refill after reconnecting %.1f ms (medians of %d runs); %d field rows, %d rows fetched\n",
                sources, rows, columns, first[runs / 2], refill, afterConnect, runs, fields, fetched);
    return fields == sources * columns && fetched == sources * rows ? 0 : 1;
}
