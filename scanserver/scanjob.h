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

// Empties the scan folder (creating it when missing). False when an image file is still in it.
bool prepareScanFolder(const QString &scanFolder);

// The acquired image files of the scan folder in their natural order.
QFileInfoList acquiredFiles(const QString &scanFolder);

// Files the acquired pages into the request's target folder by append, insert or replace; preview
// and any other operation leave them in the scan folder. Moves never overwrite: a page that
// cannot be filed is kept (see keepUnfiledPages), and a replaced file is only ever swapped in one
// step for its new page, so no page that was on disk before is lost.
ScanJobOutcome fileAcquiredPages(const stScannerOpt &opt, const QFileInfoList &acquired);

// Moves the image files still in the scan folder into a new folder under keepRoot, so the next
// job does not empty them away. Returns that folder, or empty text when nothing was left.
QString keepUnfiledPages(const QString &scanFolder, const QString &keepRoot);
