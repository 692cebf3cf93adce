#pragma once

#include "pagepixels.h"

#include <QByteArray>
#include <QSize>

class QImageReader;

namespace vorn {

// Whether the bytes are a PNG file with a chunk before its end chunk, other than image data, that
// claims more bytes than the file has after it. libpng takes room for such a chunk's whole claim
// before it reads a byte of it (a file of a hundred bytes can claim two gigabytes), and only then
// finds the file cut short; such a file is refused before libpng sees it. Image data is read a
// piece at a time, so a file cut short within it is left to the reader to judge.
bool pngChunkRunsPastEnd(const char *data, qint64 size);
inline bool pngChunkRunsPastEnd(const QByteArray &bytes)
{
    return pngChunkRunsPastEnd(bytes.constData(), bytes.size());
}

// The most memory a picture from outside may take once Qt's readers have decoded it: 256 MB, the
// limit later versions of Qt hold their image readers to by default (a colour picture of 8192 ×
// 8192). Qt's readers take room for the whole picture before they read its data, four bytes a
// pixel for a colour one, and fill in what its file does not hold: a page's pixel limit alone lets
// a GIF of three hundred bytes take 860 MB and seconds, again for every row it stands in.
constexpr qint64 maxPictureBytes = 256LL * 1024 * 1024;

// What a picture from outside claims, judged before Qt's reader decodes it.
struct PictureClaim
{
    enum Verdict { Within, PartPastEnd, TooManyPixels, TooManyBytes };
    Verdict verdict = Within;
    QSize size;        // the size the picture claims (of a GIF, its screen); invalid when unknown
    qint64 bytes = 0;  // the memory it takes decoded (0 when the size is unknown)
    bool within() const { return verdict == Within; }
};

// The claim of the picture the reader stands before, bytes being all the reader reads, with the
// claim of each PNG picture a file of icons holds (Qt's icon readers decode those whole). Every
// picture from outside that Qt's readers decode is judged here first; it is decoded only when
// the claim is within.
PictureClaim claimOfPicture(QImageReader &reader, const QByteArray &bytes);

} // namespace vorn
