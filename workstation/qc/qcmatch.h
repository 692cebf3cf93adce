#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace Xlsx {
class Worksheet;
}

// What a match failure is about.
enum QcErrorKind {
    EM_QC_ERR_MISSING = 0, // no original found
    EM_QC_ERR_AMOUNT = 1   // the original's page count differs from the catalogue's
};

// One failure of the match run.
struct stQcMatchResult
{
    QString archiveNo;
    QString description;
    int originalPages = 0;
    int catalogPages = 0;
};

// Failures by QcErrorKind, each list in entry order.
using QcResults = QMap<int, QList<stQcMatchResult>>;

// One tab of the results window: its title, its column keys and one map per row.
struct QcResultPage
{
    QString title;
    QStringList headers;
    QList<QVariantMap> rows;
};

// The match of a catalogue sheet against the scanned originals under a work folder: reading the
// entry rows, the page-number rules, finding each entry's original (an image folder, a .pdf or an
// .ofd file) and comparing page counts. No widget in here; the information boxes go through the
// prompter. Catalogue values only ever name folders and files inside the work folder.
namespace QcMatch {

// The original types in the order of the form's choice.
enum class OriginalType { Images = 0, Pdf = 1, Ofd = 2 };

// Everything a run reads from the form.
struct Request
{
    QString workPath;
    QString workbookPath;
    QString sheetName;
    QString archiveNoColumn;
    QString volumeColumn;
    QString pageNoColumn;
    QString pageCountColumn; // empty: page counts are computed from the page numbers
    QString matchRule;       // header texts joined by "/"
    OriginalType type = OriginalType::Images;
    bool traditional = true;
    bool checkPageNumbers = true;
    QStringList headerNames;        // the loaded header row, duplicates kept
    QHash<QString, int> headerColumns; // header text -> its (last) column
};

// What a run leaves behind; a run that ends early keeps parts of it as the failure table says.
struct State
{
    QList<QVariantMap> entryRows;
    bool hasPageCountColumn = false;
    QStringList errorMessages;
    QcResults qcResults;
};

enum class End { Completed, NoWorkPath, WorkPathMissing, WorkbookUnreadable, SheetMissing, RuleField, PageNumbers };

// The whole run up to its results: Completed when every entry was matched.
End run(const Request &request, State &state);

// Entry rows of the sheet below its header row: every header text -> the cell's stored value
// (empty text for an absent cell), "entryId" from 1 over the kept rows, and "页数" = 0 when
// there is no page-count column. Rows without any value are dropped.
QList<QVariantMap> readEntryRows(const Xlsx::Worksheet &sheet, const QStringList &headerNames,
                                 const QHash<QString, int> &headerColumns, const QString &pageCountColumn);

// The failures of every row against its original.
void matchOriginals(const Request &request, const QString &pageCountColumn, const QList<QVariantMap> &rows,
                    State &state);

// The match rule's parts, empty parts kept ("a/" has two).
QStringList ruleParts(const QString &matchRule);

// A catalogue value may name one folder or file inside its parent and nothing else: not empty
// is not asked, but ".", "..", and any "/", "\" or NUL are refused.
bool isSafePathPart(const QString &value);

// workPath + "/" + the row's values for the rule parts joined by "/", plus ".pdf" or ".ofd".
// *safe tells whether every value passed isSafePathPart.
QString originalPath(const QString &workPath, const QStringList &parts, const QVariantMap &row, OriginalType type,
                     bool *safe);

// "*.jpg", "*.jpeg", "*.png", "*.tif", "*.tiff", "*.bmp" (and the upper-case forms), matched
// without regard to case.
const QStringList &imageNameFilters();
// Image files directly in the folder.
int countImagePages(const QString &folder);
// Page count of a PDF opened with an empty password, -1 (with a warning) when it cannot be read.
int getPdfPageCount(const QString &path);
// Pages of all documents of an OFD package; 0 when it cannot be unpacked or has no document.
// Uses the one per-user unpacking folder: one count at a time in the process.
int countOfdPages(const QString &path);

// The results window's pages for these failures: "页数不匹配" first, then "缺少原文", each only
// when its kind occurred.
QList<QcResultPage> resultPages(const QcResults &results);

} // namespace QcMatch
