#pragma once

#include <QString>
#include <QStringList>

// Joins the checked files of the file list, in list order, into one document. The writers are the
// page-image library's; this layer adds the check that a document was really written, so that a
// writer that gave up (or threw) is never reported as a finished merge. Runs on a worker thread.
namespace DocumentMerge {

enum Kind { Pdf, DoubleLayerPdf, MultiPageTif, Ofd };

// The default extension of a kind, with its dot.
QString defaultExtension(Kind kind);

// The chosen output path with the default extension appended when it has none.
QString withDefaultExtension(const QString &path, Kind kind);

// Writes the document; true only when the writer succeeded and the output file exists, is not
// empty and was written by this call. failure, when given, gets what the writer could tell the
// operator (the page it could not read, for one).
bool mergeFiles(Kind kind, const QStringList &paths, const QString &output, QString *failure = nullptr);

} // namespace DocumentMerge
