#pragma once
// Rendered pages leave the program as a file through an exporter, looked up by name in the
// exporters registry; the one of this library writes PDF through the engine's print run.

#include "keyedregistry.h"
#include "pdfwriter.h"
#include "reportengineprivate.h"
#include "scriptenginecontext.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

class ReplacingFile;

namespace Tabulon {

class ReportEnginePrivate;
class StoredPages;

class ReportExporterInterface
{
public:
    virtual ~ReportExporterInterface();
    virtual bool exportPages(ReportPages pages, const QString &fileName,
                             const QMap<QString, QVariant> &params = {}) = 0;
    virtual QString exporterName() = 0;
    virtual QString exporterFileExt() = 0;
    virtual QString hint() = 0;
};

class PDFExporter : public QObject, public ReportExporterInterface
{
    Q_OBJECT
public:
    explicit PDFExporter(ReportEnginePrivate *parent);
    // False, and printedToPDF not raised, when no complete file was written: no name, no pages, a
    // file that cannot be written, a page that did not reach it.
    bool exportPages(ReportPages pages, const QString &fileName,
                     const QMap<QString, QVariant> &params = {}) override;
    // The same, with each page made live only while it is written.
    bool exportPages(const StoredPages &pages, const QString &fileName);
    // Renders the report and writes it: each page as soon as it is finished where the library's
    // own writer draws the whole report, else from the pages kept compact. rendered, when given,
    // is asked after the render, before the file is complete: a text it gives fails the export
    // with that text as the last error. Throws Tabulon::ReportError when the render does.
    bool exportReport(const QString &fileName, const std::function<QString()> &rendered = {});
    QString exporterName() override { return QStringLiteral("PDF"); }
    QString exporterFileExt() override { return QStringLiteral("pdf"); }
    QString hint() override { return tr("Export to PDF"); }

private:
    bool failed(const QString &fileName, const QString &reason);
    // The written file takes the target's name once it is whole and on the disk.
    bool complete(ReplacingFile &file, const QString &fileName);
    // Through a PDF printer of Qt's: the pages given, or without them the report rendered
    // meanwhile, each page printed as soon as it is finished where it can be (renderOntoPrinter).
    // rendered as for exportReport.
    bool exportThroughPrinter(const StoredPages *pages, const QString &fileName,
                              const std::function<QString()> &rendered = {});
    // The file written by the library's own writer through a file that replaces the target once
    // complete; NotDrawn leaves the target as it was.
    using OwnWrite = std::function<ReportEnginePrivate::OwnPdf(const PdfWriter::Output &)>;
    ReportEnginePrivate::OwnPdf writeOwn(const QString &fileName, const OwnWrite &write);

    ReportEnginePrivate *m_reportEngine;
};

// Makes an exporter whose QObject parent is the engine handed to it.
using ExporterCreator = std::function<ReportExporterInterface *(QObject *parent)>;

// The process-wide registry of exporters by name, filled before the program's entry point; the
// first registration of a name wins.
class ExportersFactory : public KeyedRegistry<ExporterCreator>
{
public:
    static ExportersFactory &instance();

private:
    ExportersFactory() = default;
};

} // namespace Tabulon
