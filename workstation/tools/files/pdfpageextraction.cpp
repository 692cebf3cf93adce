/*
 * Turns the PDFs of a folder tree into numbered page images. extractFolder handles the PDFs of one
 * folder, then calls itself for the subfolders the walk admits; pdfConvertImage renders a PDF page
 * by page, names each page from curCodeNo and hands it to writePage. The code counter, the set of
 * names used and the tallies belong to the object and carry over between folders and PDFs. The
 * tallies are plain members without a lock, so read them from another thread only once the run has
 * ended.
 */
#include "pdfpageextraction.h"

#include "durablefiles.h"
#include "folderwalk.h"
#include "imagemagickhelper.h"
#include "imagesettings.h"
#include "numberednames.h"
#include "pdfpagereader.h"
#include "replacingfile.h"
#include "tiffmerge.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QImage>

#include <exception>
#include <vector>

namespace {

constexpr double metresPerInch = 0.0254;

// Temporaries of a run of earlier versions that was killed before it could rename them: hidden,
// ".writing." and six random characters before the suffix. (Pages are now written through
// ReplacingFile, whose leftovers the next write into the folder removes.)
void removeLeftovers(const QString &folder)
{
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral(".*.writing.*.jpg"), QStringLiteral(".*.writing.*.tif")},
                                             QDir::Files | QDir::Hidden | QDir::System)) {
        // ".writing." is 9 characters long, so at + 9 keeps it in the prefix:
        // ".p1.writing.ab12cd.jpg" is passed on as prefix ".p1.writing." and suffix ".jpg",
        // leaving out the random part.
        const int at = name.lastIndexOf(QLatin1String(".writing."));
        ReplacingFile::removeUnfinished(folder, name.left(at + 9), name.mid(name.lastIndexOf(QLatin1Char('.'))));
    }
}

// The page as JPEG bytes.
QByteArray jpegOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // An empty array stands for a failed encoding, which writePage tests for.
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "JPG") ? bytes : QByteArray();
}

// The TIF page, compressed as the settings give, under a name that must be free.
bool writeTif(const QImage &page, const QString &tif, QString &why)
{
    TiffMerge::Options options;
    options.compression = ImageSettings::compression();
    options.replace = false;
    const TiffMerge::Result result = TiffMerge::writeImages({page}, tif, options);
    if (!result.ok)
        why = result.error;
    return result.ok;
}

} // namespace

// The flag is held by reference: it must outlive this object, and another thread may set it during
// the run.
PdfPageExtraction::PdfPageExtraction(const stPdfPageNaming &naming, const std::atomic<bool> &cancelled)
    : m_naming(naming)
    , m_cancelled(cancelled)
    , curCodeNo(naming.codeNo)
{
}

// Defined here because the header only declares FolderWalk, and unique_ptr needs the complete type
// to delete it.
PdfPageExtraction::~PdfPageExtraction() = default;

QString PdfPageExtraction::baseName(const QString &fileName)
{
    return fileName.section(QLatin1Char('.'), 0, 0);
}

bool PdfPageExtraction::samePrefix(const QString &a, const QString &b) const
{
    // With ajLen 0 both sides are empty and so equal: continued codes then never restart between
    // the PDFs of a folder.
    return baseName(a).left(m_naming.ajLen) == baseName(b).left(m_naming.ajLen);
}

void PdfPageExtraction::extractFolder(const QString &srcDir, const QString &dstDir, int format, int dpi,
                                      bool recursive)
{
    // Only the outermost call creates the walk and drops it at the end. The nested calls share it,
    // so that a folder entered anywhere in the tree is not entered twice.
    const bool top = !m_tree;
    if (top)
        m_tree = std::make_unique<FolderWalk>(srcDir);
    const QStringList pdfs = QDir(srcDir).entryList({QStringLiteral("*.pdf"), QStringLiteral("*.PDF")},
                                                    QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    qDebug() << "开始处理pdf图像提取任务" << srcDir << "pdf数量：" << pdfs.size();
    bool stopped = false;
    for (int i = 0; i < pdfs.size() && !stopped; ++i) {
        qDebug() << "isCanceled" << m_cancelled.load() << pdfs.at(i);
        if (m_cancelled) {
            stopped = true;
            break;
        }
        if (progress)
            progress(QStringLiteral("正在处理：") + pdfs.at(i));
        pdfConvertImage(srcDir + QLatin1Char('/') + pdfs.at(i), dstDir, format, dpi);
        // Looks ahead to the next PDF of this folder: with ajLen 4, A001-1.pdf and A001-2.pdf run
        // on, and a following A002-1.pdf starts again at codeNo.
        if (m_naming.continueNo && i + 1 < pdfs.size() && !samePrefix(pdfs.at(i + 1), pdfs.at(i)))
            curCodeNo = m_naming.codeNo;
    }
    if (recursive && !stopped) {
        for (const QFileInfo &sub : m_tree->subfolders(srcDir)) {
            if (m_cancelled)
                break;
            extractFolder(sub.absoluteFilePath(), dstDir, format, dpi, true);
        }
    }
    if (top)
        m_tree.reset();
}

bool PdfPageExtraction::pdfConvertImage(const QString &pdfPath, const QString &dstDir, int format, int dpi)
{
    const QString base = baseName(QFileInfo(pdfPath).fileName());
    QString prefix = m_naming.prefix;
    if (m_naming.usePdfName)
        prefix = base + QLatin1Char('-');
    if (!m_naming.continueNo)
        curCodeNo = m_naming.codeNo;
    qDebug() << "PdfToolWidget::pdfConvertImage" << m_naming.continueNo << curCodeNo << m_naming.codeNo;

    // The base name ends at the first dot, so a.1.pdf and a.2.pdf share the folder "a"; writePage
    // catches pages whose names then clash.
    const QString out = dstDir + QLatin1Char('/') + base;
    QString why;
    if (!vorn::makeFolderBelow(dstDir, out, &why)) {
        qWarning() << "文件夹创建失败" << out << why;
        // Counted as one failed page, whatever the PDF holds, so that the caller sees a failure
        // and its reason.
        ++m_failedPages;
        if (m_failure.isEmpty())
            m_failure = why;
        return false;
    }
    removeLeftovers(out);
    vorn::PdfPageReader reader(pdfPath);
    if (!reader.isValid()) {
        qWarning() << "加载pdf失败" << pdfPath;
        return false;
    }
    const double scale = dpi / vorn::PdfPageReader::pointsPerInch;
    for (int i = 0; i < reader.pageCount(); ++i) {
        // Only one page picture is held at a time: it is written before the next is rendered.
        const QImage image = reader.isPageValid(i) ? reader.pageImage(i, scale) : QImage();
        if (image.isNull()) {
            qWarning() << QStringLiteral("第%1页加载失败").arg(i);
            break;
        }
        const QString name = prefix + NumberedNames::codeText(curCodeNo, m_naming.codeLen) + m_naming.suffix;
        // Advances before the outcome of the write is known: a page that is refused or fails
        // leaves a gap, and the pages after it keep their codes.
        curCodeNo += 1;
        writePage(image, out, name, format, dpi, pdfPath);
    }
    return true;
}

void PdfPageExtraction::pageFailed(const QString &target, const QString &why)
{
    qWarning() << "page not written" << target << why;
    ++m_failedPages;
    // The first failure is the one kept for the operator; the later ones are counted and logged.
    if (m_failure.isEmpty())
        m_failure = QStringLiteral("写入%1失败，磁盘空间可能不足").arg(target);
}

void PdfPageExtraction::writePage(const QImage &page, const QString &out, const QString &name, int format, int dpi,
                                  const QString &pdfPath)
{
    const QString target = QStringLiteral("%1/%2.%3").arg(out, name, format == Tif ? "tif" : "jpg");
    // Neither a page of this run nor a file that lay there before is ever replaced.
    const QFileInfo existing(target);
    // exists() follows links and is false for one whose target is gone, so isSymLink() is needed
    // to treat that name as taken too.
    if (m_written.contains(target) || existing.exists() || existing.isSymLink()) {
        qWarning() << "page not written, its name is taken" << target << pdfPath;
        if (!m_collided.contains(pdfPath))
            m_collided << pdfPath;
        return;
    }
    // Recorded before writing, so the name stays taken for this object even if the write below
    // fails.
    m_written.insert(target);
    QImage image = page;
    // Image files store the resolution per metre: 300 dpi / 0.0254 = 11811.02, cut to 11811.
    const int dotsPerMetre = int(dpi / metresPerInch);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    // Encoded in memory first, so a page that cannot be encoded never opens a file.
    const QByteArray jpeg = format == Tif ? QByteArray() : jpegOf(image);
    if (format != Tif && jpeg.isEmpty()) {
        pageFailed(target, QString());
        return;
    }
    // Written whole and under a free name only (ReplacingFile).
    QString why;
    bool written = false;
    if (format == Tif) {
        written = writeTif(image.convertToFormat(QImage::Format_RGB888), target, why);
    } else {
        ReplacingFile file(target);
        written = file.write(jpeg) && file.commitNew();
        why = file.errorString();
    }
    if (!written) {
        pageFailed(target, why);
        return;
    }
    ++m_pagesWritten;
}
