#pragma once

#include "scanrequest.h"

#include <QFileInfoList>
#include <QString>

// Status and file count of a finished job, as its reply reports them.
struct ScanJobOutcome
{
    int status = SCAN_STATUS_FAILED;
    int count = -1;
    bool filing = false;  // pages began to be filed: what is left must be kept
};

// Empties the scan folder (creating it when missing). Pages that a filing job left there when the
// server was killed are first kept under keepRoot (see keepUnfiledPages); what a preview left is
// removed. False when an image file is still in it.
bool prepareScanFolder(const QString &scanFolder, const QString &keepRoot);

// Marks the scan folder as holding the pages of a filing job (of the file type and quality given)
// until endFilingJob, in a journal of the job's steps: if the server dies in between, the next
// start or job keeps them instead of emptying them away (see recoverLeftPages).
void beginFilingJob(const QString &scanFolder, int fileFormat = 0, int jpegQuality = -1);
// Keeps what the job left in the scan folder under keepRoot (see keepUnfiledPages) and removes the
// mark once nothing is left. Returns the folder the pages went to, or empty text.
QString endFilingJob(const QString &scanFolder, const QString &keepRoot);

// Takes up a filing job that ended with the server (see beginFilingJob): every page of it ends up
// once, filed or kept. Pages it had filed already leave the scan folder; its hidden staging copies
// go from the folders it filed into; its folders of kept pages are finished (an empty one goes); the
// complete pages of an unfinished multi-page file are salvaged (see salvageUnfinishedFiles); then
// the pages left are kept as endFilingJob keeps them, and once all are, the scan folder is
// emptied. Returns the folder they went to, or empty text.
QString recoverLeftPages(const QString &scanFolder, const QString &keepRoot);

// The acquired image files of the scan folder in their natural order.
QFileInfoList acquiredFiles(const QString &scanFolder);

// Files the acquired pages into the request's target folder by append, insert or replace; preview
// and any other operation leave them in the scan folder. A replace overwrites only files of the
// request's naming rule: the selected one, then those of its kind (extension) after it. Each page is filed in one step (see
// fileScannedPage) and never overwrites a file but the one it replaces; the count is the pages
// actually filed, and any page not filed makes the status a failure. A page that was not filed
// stays in the scan folder, for keepUnfiledPages. Pages listed in flushed (absolute paths) reached
// the disk already since they were written, and are not flushed again.
ScanJobOutcome fileAcquiredPages(const stScannerOpt &opt, const QFileInfoList &acquired,
                                 const QStringList &flushed = QStringList());

// Files one page under target: a complete, flushed copy (or second link) first lands beside
// target under a hidden name, then takes target's name, never replacing it unless replace is set.
// On failure nothing is left beside target. The page stays in the scan folder until
// settleFiledPages: a job files all its pages, then settles them. contentFlushed: the page's
// content reached the disk already (see vorn::stageFile).
bool fileScannedPage(const QString &page, const QString &target, bool replace = false,
                     bool contentFlushed = false);

// Flushes the target folder's new names to the disk, and only then removes the filed pages from
// the scan folder. False, the pages left in the scan folder, when the folder could not be flushed.
bool settleFiledPages(const QString &targetFolder, const QStringList &pages);

// A new folder under keepRoot, named by the time, for pages that could not be filed; empty text
// when it cannot be made. The filing job of scanFolder, when one runs, records it first.
QString makeKeepFolder(const QString &keepRoot, const QString &scanFolder = QString());

// Moves the image files still in the scan folder into a new folder under keepRoot, so the next
// job does not empty them away. Returns that folder, or empty text when nothing was left or none
// of it could be kept (no folder is left then).
QString keepUnfiledPages(const QString &scanFolder, const QString &keepRoot);

// Removes what earlier, interrupted filings left in a target folder: hidden ".<name>.scanning"
// files. Each is only ever a copy of a page still kept elsewhere until its final name is taken.
void removeStaleStaging(const QString &folder);
