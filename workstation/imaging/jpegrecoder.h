#pragma once

#include <QByteArray>
#include <QImage>

#include <vector>

// Writes page pictures as progressive JPEGs without ImageMagick: a JPEG's own DCT coefficients where
// they can stay, read by libjpeg; a one-bit page's coefficients made from its bit patterns; any
// other page encoded by libjpeg in one sequential pass and its coefficients taken from that. The
// progressive file itself is written by ProgressiveJpeg in a single pass over the coefficients.
// This is several times quicker than a round trip through ImageMagick's pixel cache and gives the
// same kind of file ImageMagick writes for it: pages whose colour is neutral throughout come out as
// one-component grey, colour pages keep their chroma sampling. Only plain 8-bit grey and YCbCr
// files are taken; any other file, and any file libjpeg finds fault with, is refused so that the
// caller can decode it through the page reader, which judges it as every page is judged. The data
// comes from the page reader (PageFile::bytes), never from a path. Safe on worker threads.
namespace JpegRecoder {

struct Recoded
{
    QByteArray jpeg;
    int width = 0;
    int height = 0;
};

// True when the data starts like a JPEG file.
bool isJpeg(const QByteArray &data);

// True when a JPEG's data runs on to the end-of-image marker after its last scan: a file cut short
// (a copy broken off, a full disk) ends inside its coded data, where decoders fill in the rest
// without failing.
bool reachesEnd(const QByteArray &data);

// Writes source again at quality (1..100); false, with out untouched, when the file is refused.
bool recodeProgressive(const QByteArray &source, int quality, Recoded &out);

// Writes the DCT coefficients of source again as a progressive JPEG, so that the page decodes to
// exactly the source's pixels: what re-encoding at quality would give without its loss. Taken only
// where a re-encoding at quality would quantise as the source does (libjpeg's own tables at that
// quality); false, with out untouched, for any other file. A page without any chroma coefficient
// keeps its Y component alone, as recodeProgressive makes it grey.
// A file of one sequential scan is read symbol by symbol straight into the new file's; any other
// goes through libjpeg's decoded coefficients (transcodeThroughCoefficients), which give the same
// file.
bool transcodeProgressive(const QByteArray &source, int quality, Recoded &out);

// transcodeProgressive through the whole page's coefficients as libjpeg decodes them.
bool transcodeThroughCoefficients(const QByteArray &source, int quality, Recoded &out);

// Encodes a grey page, Grayscale8 or one-bit (Mono or MonoLSB whose two colours are opaque greys),
// as a one-component progressive JPEG at quality; false, with out untouched, for any other image.
bool encodeGreyProgressive(const QImage &page, int quality, Recoded &out);

// Encodes a page (Grayscale8, one-bit or RGB888) as a progressive JPEG at quality, as ImageMagick
// writes one: grey pages, and colour pages whose every pixel is neutral, with one component;
// colour ones with the luma sampled hSampling by vSampling against the chroma. False, with out
// untouched, for any other image.
bool encodeProgressive(const QImage &page, int quality, int hSampling, int vSampling, Recoded &out);

// True, with the pixel size set, when libjpeg decodes source to its end without failing: an 8-bit
// grey or YCbCr JPEG whose header and tables are sound and which needed no working around so far.
// A single-scan file is judged by its header and the start of its decompression (damage in its
// entropy-coded data never makes libjpeg fail, only warn and fill in); a file of several scans, whose
// markers between the scans can, is decoded at an eighth of its size. False for any other file: the
// caller then decodes it to know. Far cheaper than decoding the page.
bool decodesWhole(const QByteArray &source, int &width, int &height);

// The quality (1..100) at which libjpeg's own tables (baseline) are exactly those source is
// quantised with: its luma table, and its chroma table where it has chroma, and no other. 0 for any
// other file and for a file whose header libjpeg finds fault with. Read from the header alone.
int libjpegQuality(const QByteArray &source);

} // namespace JpegRecoder
