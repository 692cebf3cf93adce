// A page file of one format through the page reader: opened (format by content, every page's
// header against the limits), then the first and the last page decoded every way a consumer
// decodes one: whole, reduced, row by row and checked without keeping its pixels (a large page
// less, below).
#include "fuzztarget.h"
#include "imagemagickhelper.h"
#include "pagefile.h"

#include <vector>

namespace {

constexpr PageFile::Format taken()
{
#define JPEG 1
#define PNG 2
#define TIFF 3
#define BMP 4
    return VORN_PAGE_FORMAT == JPEG ? PageFile::Format::Jpeg
         : VORN_PAGE_FORMAT == PNG  ? PageFile::Format::Png
         : VORN_PAGE_FORMAT == TIFF ? PageFile::Format::Tiff
                                    : PageFile::Format::Bmp;
#undef JPEG
#undef PNG
#undef TIFF
#undef BMP
}

// Pages within the limits may still be large, and a few bytes of run-length data claim millions of
// pixels. A run looks at their decoding, not at the time a large one takes (under the sanitizer a
// page of 25 megapixels decoded every way took over ten seconds): a page of more pixels than
// everyWayUpTo is decoded once, reduced, and one of more than onceUpTo only opened.
constexpr qint64 everyWayUpTo = 4LL << 20;
constexpr qint64 onceUpTo = 16LL << 20;

void decode(PageFile &file, int index)
{
    const QSize size = file.size(index);
    const qint64 pixels = qint64(size.width()) * size.height();
    QImage reduced;
    if (pixels > onceUpTo)
        return;
    if (pixels > everyWayUpTo) {
        file.readReduced(index, 8, reduced);
        return;
    }
    QImage image;
    std::vector<uchar> storage;
    file.read(index, image, &storage);
    file.read(index, image);
    file.readReduced(index, 2, reduced);
    file.readRows(index, [](int, int, QImage::Format) { return true; }, [](const uchar *, int) { return true; });
    file.check(index);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    ImageMagickHelper::initImageLibrary((*argv)[0]);
    FuzzTarget::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    PageFile file(FuzzTarget::write(data, size, QStringLiteral("page")));
    if (!file.isOpen() || file.format() != taken())
        return 0;
    decode(file, 0);
    if (file.pageCount() > 1)
        decode(file, file.pageCount() - 1);
    PageFile copy(file);
    decode(copy, 0);
    return 0;
}
