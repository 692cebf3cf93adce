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
// fails or is killed leaves no half file under the target's name. The printer creates the file, so it
// gets the permissions of any other new file of the user.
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
    const QFileInfo target(fileName);
    const QString partial = target.absoluteDir().filePath(
        QStringLiteral(".%1.%2.partial").arg(target.fileName()).arg(QCoreApplication::applicationPid()));
    const auto failed = [&](const QString &reason) {
        QFile::remove(partial);
        m_reportEngine->setLastError(tr("The file \"%1\" could not be written: %2").arg(fileName, reason));
        return false;
    };
    if (target.isDir())
        return failed(tr("it is a folder"));
    {
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFileName(partial);
        printer.setOutputFormat(QPrinter::PdfFormat);
        if (!m_reportEngine->printPages(pages, &printer))
            return failed(m_reportEngine->lastError());
    }
    if (!endsAsPdf(partial))
        return failed(tr("the disk is full or the file was cut short"));
    QString error;
    if (!vorn::syncFile(partial))
        return failed(tr("it could not be flushed to the disk"));
    if (!vorn::renameReplacing(partial, target.absoluteFilePath(), &error))
        return failed(error);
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
