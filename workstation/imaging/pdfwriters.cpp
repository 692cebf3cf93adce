#include "pdfwriters.h"

#include "imagemagickhelper.h"
#include "jpegrecoder.h"
#include "magickfiles.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QTextCodec>
#include <QtConcurrent>

#include <hpdf.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <vector>

namespace PdfWriters {

namespace {

QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

// One page picture, re-encoded as progressive JPEG, with the resolution that sets its page size.
struct PdfPicture
{
    QByteArray jpeg;
    int width = 0;
    int height = 0;
    int resolution = 300;
};

// All pictures of one image file, with the text boxes of its first picture when a text layer is
// asked for; ok is false when the file could not be read or encoded.
struct PreparedFile
{
    QString path;
    bool ok = false;
    std::vector<PdfPicture> pictures;
    QList<stOcrTextBox> boxes;
};

// Transparent parts would come out in whatever colour they hide once the picture is JPEG: they are
// put on white paper first.
void flattenOnWhite(Magick::Image &frame)
{
    if (!frame.matte())
        return;
    Magick::Image paper(Magick::Geometry(frame.columns(), frame.rows()), Magick::Color("white"));
    paper.composite(frame, 0, 0, Magick::OverCompositeOp);
    paper.density(frame.density());
    paper.resolutionUnits(frame.resolutionUnits());
    frame = paper;
}

// A page without a usable resolution is placed at the resolution pages are saved with.
int pageResolution(const Magick::Image &image)
{
    const int r = static_cast<int>(MagickFiles::xDpi(image));
    return r > 0 ? r : 300;
}

PdfPicture encodePicture(Magick::Image &frame)
{
    PdfPicture picture;
    picture.resolution = pageResolution(frame);
    frame.autoOrient();
    flattenOnWhite(frame);
    if (frame.colorSpace() == Magick::CMYKColorspace)
        frame.colorSpace(Magick::sRGBColorspace);
    frame.depth(8);
    frame.magick("JPEG");
    frame.defineValue("JPEG", "progressive", "true");
    frame.interlaceType(Magick::PlaneInterlace);
    Magick::Blob blob;
    frame.write(&blob);
    picture.jpeg = QByteArray(static_cast<const char *>(blob.data()), static_cast<int>(blob.length()));
    picture.width = static_cast<int>(frame.columns());
    picture.height = static_cast<int>(frame.rows());
    return picture;
}

// A JPEG file that stands upright as stored is decoded and encoded again by libjpeg directly, at the
// quality ImageMagick reads from it and would write it with; any other file goes through ImageMagick.
bool recodeJpegFile(const QString &path, PdfPicture &picture)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    if (!JpegRecoder::isJpeg(data))
        return false;
    Magick::Image header;
    try {
        header.ping(Magick::Blob(data.constData(), static_cast<size_t>(data.size())));
    } catch (const Magick::Exception &) {
        return false;
    }
    const Magick::OrientationType orientation = header.orientation();
    if (orientation != Magick::UndefinedOrientation && orientation != Magick::TopLeftOrientation)
        return false;
    // ImageMagick's own choice when a file gives no quality.
    const int quality = header.quality() > 0 ? static_cast<int>(header.quality()) : 92;
    JpegRecoder::Recoded recoded;
    if (!JpegRecoder::recodeProgressive(data, quality, recoded))
        return false;
    picture.jpeg = recoded.jpeg;
    picture.width = recoded.width;
    picture.height = recoded.height;
    picture.resolution = pageResolution(header);
    return true;
}

PreparedFile preparePictures(const QString &path)
{
    PreparedFile prepared;
    prepared.path = path;
    PdfPicture recoded;
    if (recodeJpegFile(path, recoded)) {
        prepared.pictures.push_back(recoded);
        prepared.ok = true;
        return prepared;
    }
    try {
        std::vector<Magick::Image> frames;
        if (!MagickFiles::readAllPages(path, frames))
            return prepared;
        for (Magick::Image &frame : frames)
            prepared.pictures.push_back(encodePicture(frame));
        prepared.ok = true;
    } catch (const Magick::Exception &e) {
        qWarning() << "Caught exception: " << path << e.what();
    }
    return prepared;
}

// Recognition is the slowest step of a double-layer page, so it runs on the worker beside the
// re-encoding rather than on the thread that writes the document.
PreparedFile prepareFile(const QString &path, const PdfWriters::TextBoxProvider &boxes)
{
    PreparedFile prepared = preparePictures(path);
    if (prepared.ok && boxes)
        prepared.boxes = boxes(path);
    return prepared;
}

// Prepares the files of a list on the worker threads in list order, keeping only a bounded number
// ready or in work ahead of the one asked for, so that memory stays flat however long the list is.
class FileQueue
{
public:
    FileQueue(const QStringList &paths, const PdfWriters::TextBoxProvider &boxes)
        : m_paths(paths), m_boxes(boxes),
          m_ahead(2 * std::max(1, QThreadPool::globalInstance()->maxThreadCount()))
    {
        fill();
    }
    ~FileQueue() { finish(); }

    // The next file in list order; call no more often than the list is long.
    PreparedFile next()
    {
        QFuture<PreparedFile> front = m_pending.front();
        m_pending.pop_front();
        fill();
        return front.result();
    }

    // Waits for the files in work; the rest of the list is not started.
    void finish()
    {
        m_next = m_paths.size();
        for (QFuture<PreparedFile> &pending : m_pending)
            pending.waitForFinished();
        m_pending.clear();
    }

private:
    void fill()
    {
        while (m_next < m_paths.size() && int(m_pending.size()) < m_ahead)
            m_pending.push_back(QtConcurrent::run(prepareFile, m_paths.at(m_next++), m_boxes));
    }

    const QStringList m_paths;
    const PdfWriters::TextBoxProvider m_boxes;
    const int m_ahead;
    int m_next = 0;
    std::deque<QFuture<PreparedFile>> m_pending;
};

// Owns the libharu document.
struct DocFree
{
    void operator()(HPDF_Doc doc) const { HPDF_Free(doc); qDebug() << "HPDF_Free"; }
};
using Document = std::unique_ptr<std::remove_pointer<HPDF_Doc>::type, DocFree>;

// Shrinks the font, then widens the spacing, until the text spans the box's width.
float fitText(HPDF_Page page, HPDF_Font font, const char *text, float size, float target)
{
    HPDF_Page_SetFontAndSize(page, font, size);
    HPDF_Page_SetCharSpace(page, 0);
    float width = HPDF_Page_TextWidth(page, text);
    for (int i = 0; i < 256 && width > target && size > 0.4f; ++i) {
        size = static_cast<float>(double(size) - 0.2);
        HPDF_Page_SetFontAndSize(page, font, size);
        width = HPDF_Page_TextWidth(page, text);
    }
    float spacing = 0;
    for (int i = 0; i < 256 && width < target; ++i) {
        spacing = static_cast<float>(double(spacing) + 0.2);
        HPDF_Page_SetCharSpace(page, spacing);
        width = HPDF_Page_TextWidth(page, text);
    }
    return size;
}

bool addTextLayer(HPDF_Doc pdf, HPDF_Page page, HPDF_Font font, const PdfPicture &picture,
                  float pageHeight, const QList<stOcrTextBox> &boxes)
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
    // The font's encoding is GBK whatever the system's own 8-bit encoding is.
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    const double r = picture.resolution;
    for (const stOcrTextBox &box : boxes) {
        const QString text = QString::fromUtf8(box.text).trimmed();
        if (text.isEmpty())
            continue;
        const QByteArray encoded = gbk->fromUnicode(text);
        const double s = std::min(box.width, box.height) / r * 72;
        if (s > 200 || s <= 1)
            continue;
        const float target = static_cast<float>(box.width / r * 72);
        const float size = fitText(page, font, encoded.constData(), static_cast<float>(s), target);
        HPDF_Page_BeginText(page);
        HPDF_Page_TextOut(page, static_cast<float>(box.x / r * 72),
                          static_cast<float>(pageHeight - box.y / r * 72 - size), encoded.constData());
        HPDF_Page_EndText(page);
    }
    HPDF_Page_GRestore(page);
    return true;
}

bool addPicturePage(HPDF_Doc pdf, HPDF_Font font, const PdfPicture &picture, const QString &path,
                    const QList<stOcrTextBox> *boxes)
{
    HPDF_Page page = HPDF_AddPage(pdf);
    HPDF_Image image = HPDF_LoadJpegImageFromMem(
        pdf, reinterpret_cast<const HPDF_BYTE *>(picture.jpeg.constData()),
        static_cast<HPDF_UINT>(picture.jpeg.size()));
    if (!page || !image) {
        qDebug() << "Failed to load image" << path;
        return false;
    }
    const float r = static_cast<float>(picture.resolution);
    const float width = picture.width / r * 72;
    const float height = picture.height / r * 72;
    HPDF_Page_SetWidth(page, width);
    HPDF_Page_SetHeight(page, height);
    HPDF_Page_DrawImage(page, image, 0, 0, width, height);
    if (HPDF_GetError(pdf) != HPDF_OK) {
        qWarning() << "page cannot be laid out" << path << width << height << HPDF_GetError(pdf);
        return false;
    }
    if (boxes && !addTextLayer(pdf, page, font, picture, height, *boxes))
        return false;
    return HPDF_GetError(pdf) == HPDF_OK;
}

// The document is written under a temporary name and moved into place only when complete.
bool saveDocument(HPDF_Doc pdf, const QString &pdfPath)
{
    const QByteArray target = QFile::encodeName(pdfPath);
    const QByteArray partial = target + ".writing";
    if (HPDF_SaveToFile(pdf, partial.constData()) != HPDF_OK || std::rename(partial.constData(), target.constData()) != 0) {
        qWarning() << "PDF not written" << pdfPath;
        std::remove(partial.constData());
        return false;
    }
    qDebug() << "HPDF_SaveToFile" << pdfPath;
    return true;
}

} // namespace

bool writeImagesPdf(const QStringList &paths, const QString &pdfPath, const TextBoxProvider &boxes)
{
    Document pdf(HPDF_New(nullptr, nullptr));
    if (!pdf) {
        qWarning() << "Failed to create PDF document";
        return false;
    }
    qDebug() << "Successed to create PDF document" << now();
    HPDF_SetCompressionMode(pdf.get(), HPDF_COMP_NONE);
    HPDF_UseCNSFonts(pdf.get());
    HPDF_UseCNSEncodings(pdf.get());
    HPDF_Font font = boxes ? HPDF_GetFont(pdf.get(), "SimSun", "GBK-EUC-H") : nullptr;
    if (boxes && !font) {
        qWarning() << "font SimSun with GBK-EUC-H not available";
        return false;
    }

    // Pages are decoded and re-encoded side by side, a few ahead of the page being added, and added
    // in list order as they become ready; a picture is let go once the document holds its copy.
    FileQueue prepared(paths, boxes);
    const auto abandon = [&prepared] {
        prepared.finish();
        return false;
    };
    int pageNumber = 0;
    for (int index = 0; index < paths.size(); ++index) {
        const PreparedFile file = prepared.next();
        if (!file.ok) {
            qDebug() << "Failed to load image" << file.path;
            return abandon();
        }
        for (size_t i = 0; i < file.pictures.size(); ++i) {
            ++pageNumber;
            qDebug() << "start page" << pageNumber << file.path << now();
            // The OCR reads the file's first picture.
            QList<stOcrTextBox> pageBoxes;
            if (boxes && i == 0)
                pageBoxes = file.boxes;
            if (!addPicturePage(pdf.get(), font, file.pictures[i], file.path, boxes ? &pageBoxes : nullptr))
                return abandon();
            qDebug() << "finished page" << file.path << now();
        }
    }
    return saveDocument(pdf.get(), pdfPath);
}

} // namespace PdfWriters

namespace ImageMagickHelper {

bool imagesToPdf(const QStringList &paths, const QString &pdfPath)
{
    return PdfWriters::writeImagesPdf(paths, pdfPath, PdfWriters::TextBoxProvider());
}

bool imagesToDoubleLayerPdf(const QStringList &paths, const QString &pdfPath)
{
    return PdfWriters::writeImagesPdf(paths, pdfPath, [](const QString &path) { return ocrImageBoxes(path); });
}

} // namespace ImageMagickHelper
