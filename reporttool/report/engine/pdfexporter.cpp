#include "pdfexporter.h"

#include "reportengineprivate.h"
#include "storedpages.h"

#include <QPrinter>

namespace Tabulon {

ReportExporterInterface::~ReportExporterInterface() = default;

PDFExporter::PDFExporter(ReportEnginePrivate *parent) : QObject(parent), m_reportEngine(parent) {}

// The engine writes the PDF file through the suite's writer of user files and mends its text layer
// (ReportEnginePrivate::printPagesToPdfFile).
bool PDFExporter::exportPages(ReportPages pages, const QString &fileName, const QMap<QString, QVariant> &)
{
    return exportPages(StoredPages::fromList(pages), fileName);
}

bool PDFExporter::exportPages(const StoredPages &pages, const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    if (pages.isEmpty()) {
        m_reportEngine->setLastError(tr("There are no pages to export"));
        return false;
    }
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFileName(fileName);
    printer.setOutputFormat(QPrinter::PdfFormat);
    if (!m_reportEngine->printPages(pages, &printer))
        return false;
    m_reportEngine->emitPrintedToPDF(fileName);
    return true;
}

ExportersFactory &ExportersFactory::instance()
{
    static ExportersFactory factory;
    return factory;
}

namespace {

const bool pdfRegistered = ExportersFactory::instance().registerCreator(
    QStringLiteral("PDF"), {QObject::tr("Export to PDF"), QStringLiteral("PDFExporter")},
    [](QObject *parent) -> ReportExporterInterface * {
        auto *engine = qobject_cast<ReportEnginePrivate *>(parent);
        return engine ? new PDFExporter(engine) : nullptr;
    });

} // namespace

} // namespace Tabulon
