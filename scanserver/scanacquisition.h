#pragma once

#include "pageencoder.h"

#include <QString>
#include <QStringList>

struct stScannerOpt;

// The settings of one acquisition, taken from a request or from the scan window.
struct AcquisitionSettings
{
    QString source;
    bool feeder = false;
    bool duplex = false;
    int dpi = 0;
    int pixelType = 0;
    int fileFormat = 0;
    int rotation = 0;
    int paperSize = 0;
    int jpegQuality = 0;
    bool showUi = false;
    double brightness = 0;
    double contrast = 0;
    bool discardBlank = false;
    bool doubleFeed = false;
};

// The settings a request carries (whole dots per inch and whole degrees).
AcquisitionSettings acquisitionSettingsFromRequest(const stScannerOpt &opt);

// How the pages of a file type code are encoded: 100 BMP, 200 and unknown codes JPEG, 600/500/803/
// 700/800 single-page TIFF and 900/906/905/901/902 multi-page TIFF without compression, with LZW,
// JPEG, Group 3 and Group 4, 250 and 251 one PDF of all pages.
vorn::PageEncoding pageEncodingForFormat(int fileFormat, int jpegQuality);

// The labels of the installed sources, in the library's order; empty when there is none.
QStringList loadScanSourceNames();

// How an acquisition ended.
struct AcquisitionOutcome
{
    // The settings asked for what the source cannot do (a resolution outside its range): nothing
    // was scanned.
    bool refused = false;
    // Pages that could not be written into the folder went to this folder instead (empty: none).
    QString keptElsewhere;
    // Files of the folder (absolute paths) whose content was flushed to the disk after they were
    // written, so that filing them need not wait for the disk again.
    QStringList flushed;
};

// One complete cycle with the scanner: opens the named source, applies the settings and writes the
// pages into folder as "temp" plus the extension of the file type (then temp2, temp3, ... for
// single-page types). Sheets are read while the pages before them are encoded and written on a
// worker thread (on one core, each sheet is encoded on the reading thread, single JPEG pages line
// by line as they are read); each file appears under its name only once it is complete. Single-page
// files are flushed to disk while the next sheets are read (see AcquisitionOutcome::flushed).
// A page the folder cannot take (a full disk) goes, with those after it, into a new folder under
// keepRoot. The outcome is the set of files in the folder.
AcquisitionOutcome acquireToFolder(const AcquisitionSettings &settings, const QString &folder,
                                   const QString &keepRoot = QString());

// Salvages what an acquisition killed part-way left in folder: the complete pages of its unfinished
// multi-page TIFF or PDF become a complete file of their own there ("temp.tif", "temp.pdf", or
// "temp-2.tif" ... when the name is taken), each page as it was written (never encoded again). The
// unfinished file goes once its pages are safe, or at once when it holds no complete page; the
// pages a PDF kept for salvage go once the PDF has its name. Returns the number of pages salvaged.
int salvageUnfinishedFiles(const QString &folder);
