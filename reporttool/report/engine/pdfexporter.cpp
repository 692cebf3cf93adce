#include "pdfexporter.h"

#include "pdftextlayer.h"
#include "pdfwriter.h"
#include "printedfile.h"
#include "replacingfile.h"
#include "reportengineprivate.h"
#include "storedpages.h"

#include <QFile>
#include <QFileInfo>
#include <QPrinter>

namespace Tabulon {

ReportExporterInterface::~ReportExporterInterface() = default;

PDFExporter::PDFExporter(ReportEnginePrivate *parent) : QObject(parent), m_reportEngine(parent) {}

namespace {

// The library's PDF writer writes into the replacing file.
PdfWriter::Output outputTo(ReplacingFile &file)
{
    return [&file](const QByteArray &bytes) { return file.write(bytes); };
}

} // namespace

// The pages go to a temporary file beside the target (ReplacingFile), which takes the target's name
// only once it is complete and on the disk: an earlier export stays whole until then, an export
// that fails leaves no half file under the target's name, and one that is killed leaves a
// temporary file that the next write into the folder removes. The printer opens the temporary file
// by a name that reaches no other file. A link under the target's name is replaced, never written
// through; a file replaced keeps its permissions and owner.
bool PDFExporter::exportPages(ReportPages pages, const QString &fileName, const QMap<QString, QVariant> &)
{
    return exportPages(StoredPages::fromList(pages), fileName);
}

bool PDFExporter::failed(const QString &fileName, const QString &reason)
{
    m_reportEngine->setLastError(tr("The file \"%1\" could not be written: %2").arg(fileName, reason));
    return false;
}

bool PDFExporter::complete(ReplacingFile &file, const QString &fileName)
{
    if (!endsAsPdf(file.writablePath()))
        return failed(fileName, tr("the disk is full or the file was cut short"));
    if (!file.commit())
        return failed(fileName, file.errorString());
    m_reportEngine->emitPrintedToPDF(fileName);
    return true;
}

ReportEnginePrivate::OwnPdf PDFExporter::writeOwn(const QString &fileName, const OwnWrite &write)
{
    using OwnPdf = ReportEnginePrivate::OwnPdf;
    const QFileInfo target(fileName);
    if (target.isDir()) {
        failed(fileName, tr("it is a folder"));
        return OwnPdf::Failed;
    }
    ReplacingFile file(target.absoluteFilePath());
    if (!file.isOpen()) {
        failed(fileName, file.errorString());
        return OwnPdf::Failed;
    }
    const OwnPdf own = write(outputTo(file));
    if (own == OwnPdf::Failed) {
        failed(fileName, m_reportEngine->lastError());
        return OwnPdf::Failed;
    }
    if (own == OwnPdf::NotDrawn) {
        file.discard();
        return OwnPdf::NotDrawn;
    }
    return complete(file, fileName) ? OwnPdf::Written : OwnPdf::Failed;
}

bool PDFExporter::exportPages(const StoredPages &pages, const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    if (pages.isEmpty()) {
        m_reportEngine->setLastError(tr("There are no pages to export"));
        return false;
    }
    const ReportEnginePrivate::OwnPdf own = writeOwn(
        fileName, [&](const PdfWriter::Output &output) { return m_reportEngine->writeOwnPdf(pages, output); });
    // A report holding what the library's writer does not draw goes through a PDF printer.
    if (own == ReportEnginePrivate::OwnPdf::NotDrawn)
        return exportThroughPrinter(&pages, fileName);
    return own == ReportEnginePrivate::OwnPdf::Written;
}

bool PDFExporter::exportThroughPrinter(const StoredPages *pages, const QString &fileName,
                                       const std::function<QString()> &rendered)
{
    ReplacingFile file(QFileInfo(fileName).absoluteFilePath());
    if (!file.isOpen())
        return failed(fileName, file.errorString());
    {
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFileName(file.writablePath());
        printer.setOutputFormat(QPrinter::PdfFormat);
        const bool printed =
            pages ? m_reportEngine->printPages(*pages, &printer) : m_reportEngine->renderOntoPrinter(&printer);
        if (!printed)
            return failed(fileName, m_reportEngine->lastError());
    }
    const QString fault = rendered ? rendered() : QString();
    if (!fault.isEmpty()) {
        m_reportEngine->setLastError(fault);
        return false;
    }
    // Qt's printer names a glyph a face shares with a radical by the radical: the text is mended.
    QString error;
    if (!PdfTextLayer::mend(file, &error))
        return failed(fileName, error);
    return complete(file, fileName);
}

bool PDFExporter::exportReport(const QString &fileName, const std::function<QString()> &rendered)
{
    if (fileName.isEmpty())
        return false;
    StoredPages unprinted;
    const ReportEnginePrivate::OwnPdf own = writeOwn(fileName, [&](const PdfWriter::Output &output) {
        return m_reportEngine->renderToOwnPdf(output, rendered, nullptr, &unprinted);
    });
    if (own != ReportEnginePrivate::OwnPdf::NotDrawn)
        return own == ReportEnginePrivate::OwnPdf::Written;
    if (!unprinted.isEmpty())
        return exportPages(unprinted, fileName);
    // Some pages were written and let go before one was refused: rendered again through a PDF
    // printer.
    return exportThroughPrinter(nullptr, fileName, rendered);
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
