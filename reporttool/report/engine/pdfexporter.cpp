#include "pdfexporter.h"

#include "durablefiles.h"
#include "reportengineprivate.h"
#include "storedpages.h"

#include <QCoreApplication>
#include <QDir>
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

// The pages go to a file beside the target under another name, which takes the target's name only
// once it is complete and on the disk: an earlier export stays whole until then, and an export that
// fails or is killed leaves no half file under the target's name. The file gets the permissions of
// any other new file of the user.
bool PDFExporter::exportPages(ReportPages pages, const QString &fileName, const QMap<QString, QVariant> &)
{
    return exportPages(StoredPages::fromList(pages), fileName);
}

namespace {

QString partialNameOf(const QFileInfo &target)
{
    return target.absoluteDir().filePath(
        QStringLiteral(".%1.%2.partial").arg(target.fileName()).arg(QCoreApplication::applicationPid()));
}

} // namespace

bool PDFExporter::failed(const QString &partial, const QString &fileName, const QString &reason)
{
    QFile::remove(partial);
    m_reportEngine->setLastError(tr("The file \"%1\" could not be written: %2").arg(fileName, reason));
    return false;
}

bool PDFExporter::complete(const QString &partial, const QString &fileName)
{
    if (!endsAsPdf(partial))
        return failed(partial, fileName, tr("the disk is full or the file was cut short"));
    QString error;
    if (!vorn::syncFile(partial))
        return failed(partial, fileName, tr("it could not be flushed to the disk"));
    if (!vorn::renameReplacing(partial, QFileInfo(fileName).absoluteFilePath(), &error))
        return failed(partial, fileName, error);
    m_reportEngine->emitPrintedToPDF(fileName);
    return true;
}

bool PDFExporter::exportPages(const StoredPages &pages, const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    if (pages.isEmpty()) {
        m_reportEngine->setLastError(tr("There are no pages to export"));
        return false;
    }
    const QFileInfo target(fileName);
    const QString partial = partialNameOf(target);
    if (target.isDir())
        return failed(partial, fileName, tr("it is a folder"));
    ReportEnginePrivate::OwnPdf own = ReportEnginePrivate::OwnPdf::NotDrawn;
    {
        QFile file(partial);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return failed(partial, fileName, file.errorString());
        own = m_reportEngine->writeOwnPdf(pages, &file);
        if (own == ReportEnginePrivate::OwnPdf::Failed)
            return failed(partial, fileName, m_reportEngine->lastError());
    }
    // A report holding what the library's writer does not draw goes through a PDF printer.
    if (own == ReportEnginePrivate::OwnPdf::NotDrawn) {
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFileName(partial);
        printer.setOutputFormat(QPrinter::PdfFormat);
        if (!m_reportEngine->printPages(pages, &printer))
            return failed(partial, fileName, m_reportEngine->lastError());
    }
    return complete(partial, fileName);
}

bool PDFExporter::exportReport(const QString &fileName, const std::function<QString()> &rendered)
{
    if (fileName.isEmpty())
        return false;
    const QFileInfo target(fileName);
    const QString partial = partialNameOf(target);
    if (target.isDir())
        return failed(partial, fileName, tr("it is a folder"));
    ReportEnginePrivate::OwnPdf own = ReportEnginePrivate::OwnPdf::NotDrawn;
    {
        QFile file(partial);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return failed(partial, fileName, file.errorString());
        own = m_reportEngine->renderToOwnPdf(&file, rendered);
        if (own == ReportEnginePrivate::OwnPdf::Failed)
            return failed(partial, fileName, m_reportEngine->lastError());
    }
    if (own == ReportEnginePrivate::OwnPdf::Written)
        return complete(partial, fileName);
    // Rendered again, kept compact and written from that form.
    QFile::remove(partial);
    const StoredPages pages = m_reportEngine->renderToStoredPages();
    const QString fault = rendered ? rendered() : QString();
    if (!fault.isEmpty()) {
        m_reportEngine->setLastError(fault);
        return false;
    }
    return exportPages(pages, fileName);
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
