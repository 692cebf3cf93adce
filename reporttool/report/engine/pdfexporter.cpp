#include "pdfexporter.h"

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

// A PDF that was written to its end closes with its end-of-file mark; one cut short by a full disk
// or a write error does not.
bool endsAsPdf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 5)
        return false;
    file.seek(qMax<qint64>(0, file.size() - 64));
    return file.readAll().contains("%%EOF");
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

bool PDFExporter::exportPages(const StoredPages &pages, const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    if (pages.isEmpty()) {
        m_reportEngine->setLastError(tr("There are no pages to export"));
        return false;
    }
    const auto failed = [&](const QString &reason) {
        m_reportEngine->setLastError(tr("The file \"%1\" could not be written: %2").arg(fileName, reason));
        return false;
    };
    const QFileInfo target(fileName);
    if (target.isDir())
        return failed(tr("it is a folder"));
    ReplacingFile file(target.absoluteFilePath());
    if (!file.isOpen())
        return failed(file.errorString());
    {
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFileName(file.writablePath());
        printer.setOutputFormat(QPrinter::PdfFormat);
        if (!m_reportEngine->printPages(pages, &printer))
            return failed(m_reportEngine->lastError());
    }
    if (!endsAsPdf(file.writablePath()))
        return failed(tr("the disk is full or the file was cut short"));
    if (!file.commit())
        return failed(file.errorString());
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
