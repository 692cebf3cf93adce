#pragma once

#include "imagerecords.h"

#include <QString>
#include <QStringList>

#include <QImage>

#include <vector>

// Writes many page images as one multi-page TIFF through libtiff, page after page: each page is
// decoded and compressed on a worker, a bounded number ahead of the one being written, and freed
// once its directory is in the file, so memory stays at a few pages whatever the count. The file is
// written under a temporary name in the destination's folder and renamed over the destination only
// when every page is in it; a page that cannot be read fails the whole document. A file that would
// grow past what classic TIFF can address is written as BigTIFF.
namespace TiffMerge {

struct Options
{
    // The TIFF settings: tifBw for bilevel pages, tifColor for all others; JPEG at jpegQuality.
    stCompressionSettings compression;
    // The largest file classic TIFF (32-bit offsets) can hold; past it the file becomes BigTIFF.
    quint64 classicLimit = 0xFFFFFFFFull;
    // Worker threads; 0 takes as many as the global pool has.
    int threads = 0;
    // Pixels and compressed pages held at once, in bytes (one page is always let through).
    qint64 memoryBudget = qint64(320) << 20;
    // False: the document takes only a free name, never replacing what lies there.
    bool replace = true;
};

struct Result
{
    bool ok = false;
    int pages = 0;
    bool bigTiff = false;
    // The page of the document that failed (1 for the first), 0 when none did, and its file.
    int failedPage = 0;
    QString failedPath;
    // What the operator is told when the document was not written.
    QString error;
};

// Every page of every file in list order (all pages of multi-page files).
Result mergeFiles(const QStringList &paths, const QString &destination, const Options &options);

// Pages already in memory, in order (any format PageReads::eightBit takes), each at the resolution
// it holds.
Result writeImages(const std::vector<QImage> &pages, const QString &destination, const Options &options);

} // namespace TiffMerge
