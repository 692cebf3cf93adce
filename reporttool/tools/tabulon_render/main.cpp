// tabulon_render template.tbxml data.xlsx|data.db sheet|table out.pdf
// Renders a template with one workbook sheet, or one table of an SQLite database, as its data
// source "data" into a PDF file, without a display and without an operator: exit status 0 when the
// file is complete; otherwise a message on standard error, a status other than 0, and no file.
#include "datadescriptors.h"
#include "datasourcemanager.h"
#include "fontsubstitutions.h"
#include "kalvittranslation.h"
#include "pdfexporter.h"
#include "programpaths.h"
#include "reportengine.h"
#include "reportengineprivate.h"
#include "templatepreparation.h"
#include "testprompter.h"

#include <QApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTranslator>

#include <cstdio>
#include <memory>

using namespace Tabulon;

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "tabulon_render: %s\n", message.toLocal8Bit().constData());
    return 1;
}

bool isSqliteDatabase(const QString &file)
{
    QFile data(file);
    return data.open(QIODevice::ReadOnly) && data.read(16) == QByteArray("SQLite format 3", 16);
}

// The table read whole through a connection of the run's own; its name goes into the query as a
// quoted identifier, never as SQL.
void bindTableAsData(DataSourceManager *manager, const QString &database, const QString &table)
{
    if (manager->containsDatasource(Kalvit::dataSourceName()))
        manager->removeDatasource(Kalvit::dataSourceName());
    auto *connection = new ConnectionDesc;
    connection->setName(QStringLiteral("tabulon_render_data"));
    connection->setDriver(QStringLiteral("QSQLITE"));
    connection->setDatabaseName(database);
    connection->setAutoconnect(true);
    manager->addConnection(connection);
    QString identifier = table;
    identifier.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    manager->addQuery(Kalvit::dataSourceName(), QStringLiteral("SELECT * FROM \"%1\"").arg(identifier),
                      connection->name());
}

// Every box the library would show goes to standard error; one holding an error fails the run.
QString boxesShown(const vorn::TestPrompter &prompter)
{
    QStringList shown;
    for (const vorn::PromptRecord &box : prompter.prompts())
        shown << box.title + QStringLiteral(": ") + box.text;
    return shown.join(QLatin1Char('\n'));
}

int render(const QString &templateFile, const QString &workbook, const QString &sheet, const QString &output)
{
    if (!QFileInfo(templateFile).isFile())
        return fail(QCoreApplication::translate("tabulon_render", "no template \"%1\"").arg(templateFile));
    if (!QFileInfo(workbook).isFile())
        return fail(QCoreApplication::translate("tabulon_render", "no workbook \"%1\"").arg(workbook));
    // No operator answers here: boxes are collected, not shown.
    vorn::TestPrompter prompter;
    ReportEngine engine;
    ReportEnginePrivate *report = engine.d_ptr();
    report->setShowProgressDialog(false);
    if (!engine.loadFromFile(templateFile))
        return fail(QCoreApplication::translate("tabulon_render", "cannot read \"%1\": %2").arg(templateFile, report->lastError()));
    IDataSourceManager *data = engine.datasourcesManager();
    const QString dataFile = QFileInfo(workbook).absoluteFilePath();
    try {
        if (isSqliteDatabase(dataFile))
            bindTableAsData(report->dataManager(), dataFile, sheet);
        else
            Kalvit::bindSheetAsData(data, dataFile, sheet);
    } catch (const ReportError &error) {
        return fail(QString::fromUtf8(error.what()));
    }
    IDataSourceHolder *holder = data->dataSourceHolder(Kalvit::dataSourceName());
    if (!holder || holder->isInvalid())
        return fail(holder ? holder->lastError() : QCoreApplication::translate("tabulon_render", "the sheet could not be bound"));

    // Each page is written as soon as it is finished where the library's own PDF writer draws the
    // whole report; otherwise pages are kept compact while they render and made live one at a time
    // while they are written. Either way a catalogue of any length takes about the memory of a few
    // pages. The exporter writes beside the output under another name and renames when complete,
    // so a failure leaves no file and an earlier output is replaced only by a whole one.
    const auto faults = [&]() -> QString {
        if (!prompter.prompts().isEmpty())
            return boxesShown(prompter);
        // A connection that did not open, a query that failed, a field or source that is not
        // there: the report was not filled as written, whatever pages came out.
        const QStringList errors = report->dataManager()->errorsList();
        if (!errors.isEmpty())
            return QCoreApplication::translate("tabulon_render", "the report could not be filled:") + QLatin1Char('\n')
                + errors.join(QLatin1Char('\n'));
        return QString();
    };
    PDFExporter exporter(report);
    bool exported = false;
    try {
        exported = exporter.exportReport(QFileInfo(output).absoluteFilePath(), faults);
    } catch (const ReportError &error) {
        return fail(QString::fromUtf8(error.what()));
    }
    if (!exported) {
        const QString fault = faults();
        if (!fault.isEmpty())
            return fail(fault);
        if (report->lastError() == PDFExporter::tr("There are no pages to export"))
            return fail(QCoreApplication::translate("tabulon_render", "the report rendered no pages"));
        return fail(QCoreApplication::translate("tabulon_render", "cannot write \"%1\": %2").arg(output, report->lastError()));
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installFontSubstitutions();
    QTranslator translator;
    QTranslator qtTexts;
    Kalvit::installTranslation(translator, qtTexts, vorn::programDir());
    // The library's trace lines are for developers at a desk, not for a command's output.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        const QString usage = QCoreApplication::translate(
            "tabulon_render", "usage: tabulon_render template.tbxml data.xlsx|data.db sheet|table out.pdf");
        std::fprintf(stderr, "%s\n", usage.toLocal8Bit().constData());
        return 2;
    }
    return render(args.at(1), args.at(2), args.at(3), args.at(4));
}
