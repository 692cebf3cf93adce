#include "pdfwriters.h"

#include "pagefile.h"
#include "pagereads.h"

#include "imageconversions.h"
#include "imagemagickhelper.h"
#include "jpegframe.h"
#include "jpegrecoder.h"
#include "magickfiles.h"
#include "ocrengine.h"
#include "ocrtextlayer.h"
#include "orderedwork.h"
#include "pdftextencoding.h"
#include "progressivejpeg.h"
#include "replacingfile.h"
#include "usertempdirs.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QtConcurrent>

#include <hpdf.h>

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace PdfWriters {

namespace {

QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

// The smallest page side PDF readers take, in points.
constexpr float minimumPageSide = 3.0f;

// Memory the pages of a file of several may hold at once while they are decoded and encoded (one
// page is always let through).
constexpr qint64 pageMemoryBudget = qint64(256) << 20;

// One page picture, re-encoded as progressive JPEG, with the resolution across and down that sets
// its page size.
struct PdfPicture
{
    QByteArray jpeg;
    int width = 0;
    int height = 0;
    MagickFiles::PageResolution resolution;
    // The recognised text of the picture, when a text layer is asked for.
    QList<stOcrTextBox> boxes;
};

// What a file gives the document: the picture of a file of one page, or the listing of a file of
// several, whose pages are read and encoded one at a time as they are added; ok is false, with why,
// when the file (or its page) could not be read or encoded.
struct PreparedFile
{
    QString path;
    bool ok = false;
    QString why;
    std::vector<PdfPicture> pictures;
    std::shared_ptr<const PageFile> pages;
};

// One page of a file of several, ready to be added.
struct PreparedPage
{
    bool ok = false;
    QString why;
    PdfPicture picture;
};

MagickFiles::PageResolution pageResolution(const PageFile::Facts &facts)
{
    return MagickFiles::pageResolution(facts.xDpi, facts.yDpi);
}

// The chroma sampling a page's picture is written with, as ImageMagick chose it: a JPEG's own
// (its luma's factors), none below the luma at quality 90 and above, half across and down below it.
void samplingOf(const PageFile &file, int index, int quality, int &across, int &down)
{
    const QList<QByteArray> factors = file.facts(index).jpegSampling.split(',');
    const QList<QByteArray> luma = factors.value(0).split('x');
    if (file.format() == PageFile::Format::Jpeg && luma.size() == 2) {
        across = luma.at(0).toInt();
        down = luma.at(1).toInt();
        return;
    }
    across = down = quality >= 90 ? 1 : 2;
}

// The picture of a page stored upright as it is shown, without ImageMagick: a JPEG keeps its own
// DCT coefficients where its tables are those of its quality, and is decoded and encoded again by
// libjpeg otherwise; a grey or one-bit PNG is decoded by the page reader and encoded by libjpeg.
// Either is written at the quality ImageMagick reads from the file and would write it with, as
// ImageMagick would write it (grey pages with one component). Any other page is left to
// preparePage (false). A PNG's decoded page is handed over in decoded (when given), so that its
// text is recognised on it without a second decoding.
bool encodeDirectly(PageFile &file, PdfPicture &picture, QImage *decoded = nullptr)
{
    const PageFile::Facts &facts = file.facts(0);
    const bool jpeg = file.format() == PageFile::Format::Jpeg;
    const bool greyPng = file.format() == PageFile::Format::Png
                         && (facts.format == QImage::Format_Mono || facts.format == QImage::Format_Grayscale8);
    if ((!jpeg && !greyPng) || facts.orientation > 1)
        return false;
    JpegRecoder::Recoded recoded;
    bool encoded = false;
    if (jpeg) {
        const QByteArray data = file.bytes();
        const int quality = file.jpegQuality();
        encoded = JpegRecoder::transcodeProgressive(data, quality, recoded)
                  || JpegRecoder::recodeProgressive(data, quality, recoded);
    } else {
        QImage page;
        encoded = file.read(0, page) && JpegRecoder::encodeGreyProgressive(page, 92, recoded);
        if (encoded && decoded)
            *decoded = std::move(page);
    }
    if (!encoded)
        return false;
    picture.jpeg = recoded.jpeg;
    picture.width = recoded.width;
    picture.height = recoded.height;
    picture.resolution = pageResolution(facts);
    return true;
}

// Page index of the file decoded by the page reader and written as a progressive JPEG by libjpeg, as
// ImageMagick wrote it: upright as its orientation says, transparent parts on white paper, at the
// file's own JPEG quality (ImageMagick's own, 92, for a file of no JPEG quality). With a provider,
// the page's text is recognised on its picture as shown.
PreparedPage preparePage(PageFile &file, int index, const TextBoxProvider &boxes)
{
    // A page to recognise waits for its turn before it is read, as a file's pages do.
    std::unique_ptr<vorn::RecognitionTurn> turn(boxes ? new vorn::RecognitionTurn : nullptr);
    PreparedPage prepared;
    QImage pixels;
    if (!file.read(index, pixels)) {
        prepared.why = file.reason();
        return prepared;
    }
    const PageFile::Facts &facts = file.facts(index);
    pixels = PageFile::eightBit(std::move(pixels));
    if (facts.orientation > 1)
        pixels = PageFile::upright(pixels, facts.orientation);
    const int quality = file.format() == PageFile::Format::Jpeg ? file.jpegQuality() : 92;
    int across = 1;
    int down = 1;
    samplingOf(file, index, quality, across, down);
    JpegRecoder::Recoded recoded;
    if (!JpegRecoder::encodeProgressive(pixels, quality, across, down, recoded)) {
        qWarning() << "page picture not encoded" << file.path() << index + 1;
        prepared.why = QStringLiteral("图像无法编码");
        return prepared;
    }
    prepared.picture.jpeg = recoded.jpeg;
    prepared.picture.width = recoded.width;
    prepared.picture.height = recoded.height;
    prepared.picture.resolution = pageResolution(facts);
    // A page its orientation lays on its side keeps its physical size upright: its resolutions
    // change places with its axes.
    if (MagickFiles::orientationTurnsSideways(facts.orientation))
        std::swap(prepared.picture.resolution.x, prepared.picture.resolution.y);
    if (boxes)
        prepared.picture.boxes = boxes(PageImage{file.path(), index, file.pageCount(), PageReads::toMat(pixels, PageReads::MatForm::Bgr)});
    prepared.ok = true;
    return prepared;
}

// Recognition is the slowest step of a double-layer page, so it runs on the worker beside the
// re-encoding rather than on the thread that writes the document.
PreparedFile preparePictures(const QString &path, const TextBoxProvider &boxes)
{
    // A page to recognise waits for its turn before it is read: the pages behind it are then not
    // held decoded while the few recognisers work.
    std::unique_ptr<vorn::RecognitionTurn> turn(boxes ? new vorn::RecognitionTurn : nullptr);
    PreparedFile prepared;
    prepared.path = path;
    auto file = std::make_shared<PageFile>(path);
    if (!file->isOpen()) {
        prepared.why = file->reason();
        return prepared;
    }
    // The pages of a file of several are read one at a time as they are added.
    if (file->pageCount() > 1) {
        prepared.pages = file;
        prepared.ok = true;
        return prepared;
    }
    PdfPicture recoded;
    QImage pixels;
    if (encodeDirectly(*file, recoded, boxes ? &pixels : nullptr)) {
        if (boxes) {
            // A JPEG kept its coefficients: its pixels are decoded here, once.
            if (pixels.isNull() && !file->read(0, pixels)) {
                prepared.why = file->reason();
                return prepared;
            }
            recoded.boxes = boxes(PageImage{path, 0, 1, PageReads::toMat(pixels, PageReads::MatForm::Bgr)});
        }
        prepared.pictures.push_back(recoded);
        prepared.ok = true;
        return prepared;
    }
    PreparedPage page = preparePage(*file, 0, boxes);
    prepared.ok = page.ok;
    prepared.why = page.why;
    if (page.ok)
        prepared.pictures.push_back(std::move(page.picture));
    return prepared;
}

// Owns the libharu document.
struct DocFree
{
    void operator()(HPDF_Doc doc) const { HPDF_Free(doc); qDebug() << "HPDF_Free"; }
};
using Document = std::unique_ptr<std::remove_pointer<HPDF_Doc>::type, DocFree>;

// Draws one character over its cell: its left side at x, its advance stretched (or narrowed) to the
// cell's width as far as PDF allows. Each character has its own position, so none depends on how
// wide this font makes the characters before it.
void drawCharacter(HPDF_Page page, HPDF_Font font, const QByteArray &character, float size, double x, double y,
                   double cell)
{
    HPDF_Page_SetFontAndSize(page, font, size);
    HPDF_Page_SetHorizontalScalling(page, 100);
    const double width = HPDF_Page_TextWidth(page, character.constData());
    if (width > 0)
        HPDF_Page_SetHorizontalScalling(page, static_cast<float>(qBound<double>(HPDF_MIN_HORIZONTALSCALING, 100 * cell / width,
                                                                              HPDF_MAX_HORIZONTALSCALING)));
    HPDF_Page_TextOut(page, static_cast<float>(x), static_cast<float>(y), character.constData());
}

bool addTextLayer(HPDF_Doc pdf, HPDF_Page page, HPDF_Font font, PdfTextEncoding &encoding,
                  const PdfPicture &picture, float pageHeight)
{
    HPDF_ExtGState state = HPDF_CreateExtGState(pdf);
    if (!state) {
        qWarning() << "HPDF_CreateExtGState failed";
        return false;
    }
    HPDF_ExtGState_SetAlphaStroke(state, 0.5f);
    HPDF_ExtGState_SetAlphaFill(state, 0);
    HPDF_Page_SetRGBFill(page, 1, 0, 0);
    HPDF_Page_GSave(page);
    HPDF_Page_SetExtGState(page, state);
    HPDF_Page_SetRGBFill(page, 1, 0, 0);
    const double rx = picture.resolution.x;
    const double ry = picture.resolution.y;
    for (const stOcrTextBox &box : picture.boxes) {
        const QString text = QString::fromUtf8(box.text).trimmed();
        if (text.isEmpty())
            continue;
        const double s = std::min(box.width / rx, box.height / ry) * 72;
        if (s > 200 || s <= 1)
            continue;
        // The layer's font need not be the one printed: each character goes on its own cell of the
        // line (OcrTextLayer), its height centred on the box.
        const OcrTextLayer::Cells cells = OcrTextLayer::cells(text, box.x / rx * 72, box.width / rx * 72);
        const double middle = pageHeight - (box.y + box.height / 2.0) / ry * 72;
        const double ascent = HPDF_Font_GetAscent(font) / 1000.0;
        const double descent = HPDF_Font_GetDescent(font) / 1000.0;
        const double baseline = middle - (ascent + descent) / 2 * s;
        HPDF_Page_BeginText(page);
        HPDF_Page_SetCharSpace(page, 0);
        double x = cells.left;
        for (int i = 0; i < text.size(); ++i) {
            const double cell = cells.widths.at(i);
            // Blanks are left as gaps, which readers take for the spaces between words; a pair of
            // surrogates is one character of the font's encoding.
            const int length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            const QString character = text.mid(i, length);
            const double width = length == 2 ? cell + cells.widths.at(i + 1) : cell;
            if (!character.trimmed().isEmpty()) {
                // The font's encoding is GBK whatever the system's own 8-bit encoding is.
                drawCharacter(page, font, encoding.encode(character), static_cast<float>(s), x, baseline, width);
            }
            x += width;
            i += length - 1;
        }
        HPDF_Page_EndText(page);
    }
    HPDF_Page_GRestore(page);
    return true;
}

// The pictures' bytes until the document is saved: libharu writes a document with a text layer only
// once every page is added, and a folder's pictures held in memory until then grow with the folder
// (an A4 colour scan at 300 dpi is most of a megabyte, a long volume hundreds of them) beside the
// recognitions. They wait in a temporary file of the user's own instead, in memory only where no
// such file can be written.
class PictureStore
{
public:
    // A picture's JPEG as the stream of its image in the document, read from the store when the
    // document is saved: libharu would copy it into small blocks of its own as the page is added,
    // and out of them again a few kilobytes at a time.
    struct Picture
    {
        PictureStore *store = nullptr;
        qint64 offset = -1; // in the file; -1 when kept in memory
        qint64 size = 0;
        QByteArray kept;
        qint64 position = 0;
    };

    Picture *add(const QByteArray &jpeg)
    {
        Picture picture;
        picture.store = this;
        picture.size = jpeg.size();
        if (spill(jpeg))
            picture.offset = m_written - jpeg.size();
        else
            picture.kept = jpeg;
        m_pictures.push_back(picture);
        return &m_pictures.back();
    }

    // size bytes of the picture from its position on; false when the file cannot be read.
    bool read(Picture &picture, char *data, qint64 size)
    {
        if (picture.offset < 0) {
            std::memcpy(data, picture.kept.constData() + picture.position, size_t(size));
            return true;
        }
        return m_file && m_file->seek(picture.offset + picture.position) && m_file->read(data, size) == size;
    }

private:
    bool spill(const QByteArray &jpeg)
    {
        if (!m_spilling)
            return false;
        if (!m_file) {
            const QString folder = vorn::userTempDir(QStringLiteral("vorn_pictures"));
            if (!folder.isEmpty())
                m_file = std::make_unique<QTemporaryFile>(QDir(folder).filePath(QStringLiteral("pictures.XXXXXX")));
            if (!m_file || !m_file->open()) {
                qWarning() << "pictures of the document kept in memory: no temporary file"
                           << (m_file ? m_file->errorString() : QStringLiteral("no temporary folder"));
                m_file.reset();
                m_spilling = false;
                return false;
            }
        }
        if (!m_file->seek(m_written) || m_file->write(jpeg) != jpeg.size()) {
            qWarning() << "pictures of the document kept in memory: temporary file not written" << m_file->errorString();
            m_spilling = false;
            return false;
        }
        m_written += jpeg.size();
        return true;
    }

    std::unique_ptr<QTemporaryFile> m_file;
    bool m_spilling = true;
    qint64 m_written = 0;
    std::deque<Picture> m_pictures; // stable addresses, one per image stream
};

HPDF_STATUS readPicture(HPDF_Stream stream, HPDF_BYTE *data, HPDF_UINT *size)
{
    auto *picture = static_cast<PictureStore::Picture *>(stream->attr);
    const qint64 count = std::min<qint64>(*size, picture->size - picture->position);
    // A picture that cannot be read back fails the document's save rather than ending it early.
    if (count > 0 && !picture->store->read(*picture, reinterpret_cast<char *>(data), count))
        return HPDF_FILE_IO_ERROR;
    picture->position += count;
    const bool ended = count < qint64(*size);
    *size = HPDF_UINT(count);
    return ended ? HPDF_STREAM_EOF : HPDF_OK;
}

HPDF_STATUS seekPicture(HPDF_Stream stream, HPDF_INT position, HPDF_WhenceMode mode)
{
    auto *picture = static_cast<PictureStore::Picture *>(stream->attr);
    const qint64 base = mode == HPDF_SEEK_CUR ? picture->position : mode == HPDF_SEEK_END ? picture->size : 0;
    const qint64 to = base + position;
    if (to < 0 || to > picture->size)
        return HPDF_STREAM_EOF;
    picture->position = to;
    return HPDF_OK;
}

HPDF_INT32 tellPicture(HPDF_Stream stream)
{
    return HPDF_INT32(static_cast<PictureStore::Picture *>(stream->attr)->position);
}

HPDF_UINT32 pictureSize(HPDF_Stream stream)
{
    return HPDF_UINT32(static_cast<PictureStore::Picture *>(stream->attr)->size);
}

// The image of a picture: libharu reads its frame header alone, and the image's stream is then the
// whole JPEG from the store.
HPDF_Image loadPicture(HPDF_Doc pdf, const QByteArray &jpeg, PictureStore &store)
{
    const int header = jpegFrameOf(jpeg).end;
    HPDF_Image image = HPDF_LoadJpegImageFromMem(pdf, reinterpret_cast<const HPDF_BYTE *>(jpeg.constData()),
                                                 static_cast<HPDF_UINT>(header > 0 ? header : jpeg.size()));
    if (!image || header <= 0)
        return image;
    HPDF_Stream stream =
        HPDF_CallbackReader_New(pdf->mmgr, readPicture, seekPicture, tellPicture, pictureSize, store.add(jpeg));
    if (!stream)
        return nullptr;
    HPDF_Stream_Free(image->stream);
    image->stream = stream;
    return image;
}

bool addPicturePage(HPDF_Doc pdf, HPDF_Font font, PdfTextEncoding *encoding, const PdfPicture &picture,
                    const QString &path, PictureStore &store)
{
    HPDF_Page page = HPDF_AddPage(pdf);
    HPDF_Image image = page ? loadPicture(pdf, picture.jpeg, store) : nullptr;
    if (!page || !image) {
        qDebug() << "Failed to load image" << path;
        return false;
    }
    const float width = picture.width * 72.0f / float(picture.resolution.x);
    const float height = picture.height * 72.0f / float(picture.resolution.y);
    // Readers take no page under 3 pt: a smaller picture lies on the smallest page, at its top.
    const float pageHeight = std::max(height, minimumPageSide);
    HPDF_Page_SetWidth(page, std::max(width, minimumPageSide));
    HPDF_Page_SetHeight(page, pageHeight);
    HPDF_Page_DrawImage(page, image, 0, pageHeight - height, width, height);
    if (HPDF_GetError(pdf) != HPDF_OK) {
        qWarning() << "page cannot be laid out" << path << width << height << HPDF_GetError(pdf);
        return false;
    }
    if (encoding && !addTextLayer(pdf, page, font, *encoding, picture, pageHeight))
        return false;
    return HPDF_GetError(pdf) == HPDF_OK;
}

// Readers take the text layer's characters from this map rather than guessing them from the font.
bool attachToUnicode(HPDF_Doc pdf, HPDF_Font font, const PdfTextEncoding &encoding)
{
    HPDF_Dict map = HPDF_DictStream_New(pdf->mmgr, pdf->xref);
    if (!map)
        return false;
    const QByteArray cmap = encoding.toUnicodeMap();
    return HPDF_Stream_Write(map->stream, reinterpret_cast<const HPDF_BYTE *>(cmap.constData()),
                             static_cast<HPDF_UINT>(cmap.size())) == HPDF_OK
        && HPDF_Dict_Add(font, "ToUnicode", map) == HPDF_OK;
}

// The document's bytes on their way into the temporary file. libharu hands them over a few
// kilobytes at a time, far too little for a write each: they are gathered into larger writes here.
struct DocumentSink
{
    explicit DocumentSink(ReplacingFile &file) : file(file) { buffer.reserve(Capacity); }

    bool add(const char *data, size_t size)
    {
        if (buffer.size() + size > Capacity && !flush())
            return false;
        if (size >= Capacity)
            return file.write(data, size);
        buffer.insert(buffer.end(), data, data + size);
        return true;
    }

    bool flush()
    {
        const bool ok = file.write(buffer.data(), buffer.size());
        buffer.clear();
        return ok;
    }

    static constexpr size_t Capacity = 1 << 20;
    ReplacingFile &file;
    std::vector<char> buffer;
};

HPDF_STATUS addToSink(HPDF_Stream stream, const HPDF_BYTE *data, HPDF_UINT size)
{
    auto *sink = static_cast<DocumentSink *>(stream->attr);
    return sink->add(reinterpret_cast<const char *>(data), size) ? HPDF_OK : HPDF_FILE_IO_ERROR;
}

// The document is written under a temporary name and moved into place only when complete. libharu
// saves into the document's own stream, which here is one that hands the bytes to the sink.
bool saveDocument(HPDF_Doc pdf, const QString &pdfPath)
{
    ReplacingFile file(pdfPath);
    DocumentSink sink(file);
    if (file.isOpen() && !pdf->stream)
        pdf->stream = HPDF_CallbackWriter_New(pdf->mmgr, addToSink, &sink);
    const bool saved = file.isOpen() && pdf->stream && pdf->stream->type == HPDF_STREAM_CALLBACK
                       && HPDF_SaveToStream(pdf) == HPDF_OK && sink.flush();
    // The stream must not outlive the sink it writes to.
    if (pdf->stream && pdf->stream->type == HPDF_STREAM_CALLBACK) {
        HPDF_Stream_Free(pdf->stream);
        pdf->stream = nullptr;
    }
    if (!saved || !file.commit()) {
        qWarning() << "PDF not written" << pdfPath;
        return false;
    }
    qDebug() << "HPDF_SaveToFile" << pdfPath;
    return true;
}

// A number in a document: at most four decimals, no trailing zeros.
QByteArray pdfNumber(double value)
{
    QByteArray text = QByteArray::number(value, 'f', 4);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text == "-0" ? QByteArray("0") : text;
}

// A document of picture pages written into its file page by page as the pages come, so that the
// writing (and the disk's writeback) goes on beside the encoding of the pages after them, and each
// picture's JPEG goes to the file as it is, once: each page's picture, its content and the page
// itself, then the page tree, the catalogue and the cross-reference table after the last page.
// Object 1 is the catalogue, 2 the page tree; each page takes three objects after them.
class PictureDocument
{
public:
    explicit PictureDocument(const QString &pdfPath) : m_file(pdfPath)
    {
        // The second line's bytes above 127 tell transfer programs that the file is binary.
        put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    }

    bool isOpen() const { return m_file.isOpen(); }

    bool addPage(const PdfPicture &picture)
    {
        const JpegFrame frame = jpegFrameOf(picture.jpeg);
        const char *colourSpace = frame.components == 1 ? "/DeviceGray"
                                  : frame.components == 3 ? "/DeviceRGB"
                                  : frame.components == 4 ? "/DeviceCMYK"
                                                          : nullptr;
        if (!frame.end || frame.precision != 8 || !colourSpace || picture.resolution.x <= 0 || picture.resolution.y <= 0)
            return false;
        const double width = picture.width * 72.0 / picture.resolution.x;
        const double height = picture.height * 72.0 / picture.resolution.y;
        // The page sizes readers take, as the text-layer writer's library holds them; a smaller
        // picture lies on the smallest page, at its top.
        if (width > 14400 || height > 14400)
            return false;
        const double pageWidth = std::max(width, double(minimumPageSide));
        const double pageHeight = std::max(height, double(minimumPageSide));
        const int image = startObject();
        QByteArray dictionary = "<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(picture.width)
                                + " /Height " + QByteArray::number(picture.height) + " /ColorSpace " + colourSpace
                                + " /BitsPerComponent 8 /Filter /DCTDecode";
        // Four-component JPEGs are written by Adobe's convention, inverted.
        if (frame.components == 4)
            dictionary += " /Decode [1 0 1 0 1 0 1 0]";
        put(dictionary + " /Length " + QByteArray::number(picture.jpeg.size()) + " >>\nstream\n");
        put(picture.jpeg);
        put("\nendstream\nendobj\n");
        const QByteArray content = "q\n" + pdfNumber(width) + " 0 0 " + pdfNumber(height) + " 0 "
                                   + pdfNumber(pageHeight - height) + " cm\n/Im1 Do\nQ\n";
        const int contents = startObject();
        put("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream\nendobj\n");
        m_pages.push_back(startObject());
        put("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + pdfNumber(pageWidth) + " " + pdfNumber(pageHeight)
            + "] /Resources << /XObject << /Im1 " + reference(image) + " >> /ProcSet [/PDF /ImageB /ImageC] >> /Contents "
            + reference(contents) + " >>\nendobj\n");
        return !m_failed;
    }

    // The page tree, the catalogue and the cross-reference table, and the file moved into place.
    bool finish()
    {
        QByteArray kids;
        for (const int page : m_pages)
            kids += reference(page) + " ";
        startObject(2);
        put("<< /Type /Pages /Kids [" + kids.trimmed() + "] /Count " + QByteArray::number(qulonglong(m_pages.size()))
            + " >>\nendobj\n");
        startObject(1);
        put("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
        const qint64 table = m_written;
        QByteArray xref = "xref\n0 " + QByteArray::number(qulonglong(m_offsets.size() + 1)) + "\n0000000000 65535 f \n";
        for (const qint64 offset : m_offsets)
            xref += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        put(xref + "trailer\n<< /Size " + QByteArray::number(qulonglong(m_offsets.size() + 1))
            + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n");
        return !m_failed && m_file.commit();
    }

private:
    static QByteArray reference(int object) { return QByteArray::number(object) + " 0 R"; }

    // Starts the object numbered so, or the next one after those written (the first two are kept
    // for the catalogue and the page tree); its number.
    int startObject(int number = 0)
    {
        m_offsets.resize(std::max<size_t>(m_offsets.size(), 2), 0);
        if (!number) {
            m_offsets.push_back(0);
            number = int(m_offsets.size());
        }
        m_offsets[size_t(number - 1)] = m_written;
        put(QByteArray::number(number) + " 0 obj\n");
        return number;
    }

    void put(const QByteArray &bytes)
    {
        if (m_failed || !m_file.write(bytes.constData(), size_t(bytes.size())))
            m_failed = true;
        m_written += bytes.size();
    }

    ReplacingFile m_file;
    qint64 m_written = 0;
    std::vector<qint64> m_offsets; // of objects 1, 2, ...
    std::vector<int> m_pages;
    bool m_failed = false;
};

// Bytes a page of a file of several holds while it is decoded and encoded: its samples as decoded,
// in eight bits and upright, and the JPEG files made of them; with its text recognised, its picture
// for the recogniser too. A one-bit page is coded from its bits: at its peak, its coefficients, the
// symbols of its scans and the file made of them took 4.9 bytes a pixel on a page of noise (the
// densest a page gives), 4.7 on a halftoned picture and 0.5 on typed text; it is counted at 6.
qint64 bytesInWork(const PageFile::Facts &facts, bool recognised)
{
    const qint64 pixels = qint64(facts.width) * facts.height;
    return pixels * (facts.format == QImage::Format_Mono && !recognised ? 6 : 8);
}

// Hands every picture of the files to add in list order, the files read and encoded side by side
// a few ahead of the one being added (the pages of a file of several likewise, within a budget of
// memory), each picture let go once added; false as soon as a page cannot be read or encoded or add
// fails (the files in work are waited for), with failure (when given) naming the page. begin (when
// given) is called once the first files are in work, to make ready what the pictures go to: false
// gives the document up.
bool eachPicture(const QStringList &paths, const TextBoxProvider &boxes, const std::function<bool()> &begin,
                 const std::function<bool(const PdfPicture &, const QString &)> &add, QString *failure)
{
    // The pictures are made on the page workers, and this thread waits for them rather than make a
    // queued one itself: it would make a whole page while those made meanwhile wait to be written
    // and no new one is begun. The pages of a file of several are jobs of the same workers, queued
    // behind the files already let ahead, none of which waits for anything: they are all begun.
    QThreadPool &workers = pageWorkers();
    const int threads = workers.maxThreadCount();
    // Files are let ahead by far more than there are threads: a file's picture is a JPEG of a few
    // hundred kilobytes (a file of several pages hands over its listing alone), and a short window
    // leaves the threads idle whenever the thread that writes waits for a slow page or for a core.
    OrderedWork<PreparedFile> prepared(
        paths.size(), [&paths, &boxes](int index) { return preparePictures(paths.at(index), boxes); }, 8 * threads,
        &workers, OrderedWork<PreparedFile>::Admit(), Waiting::ForWorkers);
    if (begin && !begin()) {
        prepared.finish();
        return false;
    }
    int pageNumber = 0;
    const auto refuse = [&](const QString &path, const QString &why) {
        const QString message = PageFile::unreadablePage(pageNumber, path, why);
        qWarning() << "PDF not written:" << message;
        if (failure)
            *failure = message;
        prepared.finish();
        return false;
    };
    const auto addOne = [&](const PdfPicture &picture, const QString &path) {
        qDebug() << "start page" << pageNumber << path << now();
        if (!add(picture, path)) {
            if (failure)
                *failure = QStringLiteral("第%1页无法写入：%2").arg(pageNumber).arg(path);
            prepared.finish();
            return false;
        }
        qDebug() << "finished page" << path << now();
        return true;
    };
    for (int index = 0; index < paths.size(); ++index) {
        const PreparedFile file = prepared.next();
        if (!file.ok) {
            ++pageNumber;
            return refuse(file.path, file.why);
        }
        if (file.pages) {
            const std::shared_ptr<const PageFile> listing = file.pages;
            // A page in work holds its pixels; one made, its picture alone.
            const bool recognised = bool(boxes);
            MemoryBudget budget(pageMemoryBudget,
                                [&listing, recognised](int page) { return bytesInWork(listing->facts(page), recognised); });
            OrderedWork<PreparedPage> pages(
                listing->pageCount(),
                [&listing, &boxes, &budget](int page) {
                    PageFile copy(*listing);
                    PreparedPage prepared = preparePage(copy, page, boxes);
                    budget.made(page, prepared.picture.jpeg.size());
                    return prepared;
                },
                2 * threads, &workers, budget.admitter(), Waiting::ForWorkers);
            for (int page = 0; page < listing->pageCount(); ++page) {
                const PreparedPage ready = pages.next();
                budget.release();
                ++pageNumber;
                if (!ready.ok) {
                    pages.finish();
                    return refuse(file.path, ready.why);
                }
                if (!addOne(ready.picture, file.path)) {
                    pages.finish();
                    return false;
                }
            }
            continue;
        }
        for (const PdfPicture &picture : file.pictures) {
            ++pageNumber;
            if (!addOne(picture, file.path))
                return false;
        }
    }
    return true;
}

// A document of pictures alone, written page by page as they come.
bool writePicturesPdf(const QStringList &paths, const QString &pdfPath, QString *failure)
{
    // The file is made while the first pictures are: the workers begin at once.
    std::unique_ptr<PictureDocument> document;
    const bool added = eachPicture(
        paths, TextBoxProvider(),
        [&document, &pdfPath] {
            document.reset(new PictureDocument(pdfPath));
            return document->isOpen();
        },
        [&document](const PdfPicture &picture, const QString &path) {
            if (document->addPage(picture))
                return true;
            qWarning() << "page not written" << path;
            return false;
        },
        failure);
    if (!added || !document->finish()) {
        qWarning() << "PDF not written" << pdfPath;
        return false;
    }
    qDebug() << "PDF written" << pdfPath;
    return true;
}

} // namespace

QList<stOcrTextBox> recognisedBoxes(const PageImage &page)
{
    return ocrMatBoxes(page.pixels);
}

bool writeImagesPdf(const QStringList &paths, const QString &pdfPath, const TextBoxProvider &boxes, QString *failure)
{
    // The page coders' threads wait for other work once the document is written: what they keep of
    // its pages for their next ones goes.
    struct ReleaseWhenWritten
    {
        ~ReleaseWhenWritten() { ProgressiveJpeg::releaseKeptMemory(); }
    } release;
    if (!boxes)
        return writePicturesPdf(paths, pdfPath, failure);
    // A text layer needs fonts: libharu writes such documents, once every page is added. The
    // pictures' bytes outlive the document that reads them.
    PictureStore pictures;
    Document pdf(HPDF_New(nullptr, nullptr));
    if (!pdf) {
        qWarning() << "Failed to create PDF document";
        return false;
    }
    qDebug() << "Successed to create PDF document" << now();
    HPDF_SetCompressionMode(pdf.get(), HPDF_COMP_NONE);
    HPDF_UseCNSFonts(pdf.get());
    HPDF_UseCNSEncodings(pdf.get());
    HPDF_Font font = HPDF_GetFont(pdf.get(), "SimSun", "GBK-EUC-H");
    if (!font) {
        qWarning() << "font SimSun with GBK-EUC-H not available";
        return false;
    }

    PdfTextEncoding encoding;
    const bool added = eachPicture(
        paths, boxes, std::function<bool()>(),
        [&](const PdfPicture &picture, const QString &path) {
            return addPicturePage(pdf.get(), font, &encoding, picture, path, pictures);
        },
        failure);
    if (!added)
        return false;
    if (!attachToUnicode(pdf.get(), font, encoding)) {
        qWarning() << "text layer map not written" << pdfPath;
        return false;
    }
    if (encoding.carriersLeft() == 0)
        qWarning() << "text layer: characters outside GBK beyond" << encoding.carriersUsed() << "written as ?";
    return saveDocument(pdf.get(), pdfPath);
}

} // namespace PdfWriters

namespace ImageMagickHelper {

bool imagesToPdf(const QStringList &paths, const QString &pdfPath, QString *failure)
{
    return PdfWriters::writeImagesPdf(paths, pdfPath, PdfWriters::TextBoxProvider(), failure);
}

bool imagesToDoubleLayerPdf(const QStringList &paths, const QString &pdfPath, QString *failure)
{
    return PdfWriters::writeImagesPdf(paths, pdfPath, PdfWriters::recognisedBoxes, failure);
}

} // namespace ImageMagickHelper
