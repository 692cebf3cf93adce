#include "pdfpageextraction.h"

#include "folderwalk.h"
#include "imagemagickhelper.h"
#include "numberednames.h"
#include "pdfpagereader.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QImage>

#include <exception>

namespace {

constexpr double metresPerInch = 0.0254;

// The TIF page made from the page's JPEG; ImageMagick errors are the page's failure, not the run's.
bool convertToTif(const QString &jpg, const QString &tif)
{
    try {
        return imageFormatConvert(jpg, tif);
    } catch (const std::exception &e) {
        qWarning() << "tif convert failed" << tif << e.what();
    } catch (...) {
        qWarning() << "tif convert failed" << tif;
    }
    return false;
}

} // namespace

PdfPageExtraction::PdfPageExtraction(const stPdfPageNaming &naming, const std::atomic<bool> &cancelled)
    : m_naming(naming)
    , m_cancelled(cancelled)
    , curCodeNo(naming.codeNo)
{
}

PdfPageExtraction::~PdfPageExtraction() = default;

QString PdfPageExtraction::baseName(const QString &fileName)
{
    return fileName.section(QLatin1Char('.'), 0, 0);
}

bool PdfPageExtraction::samePrefix(const QString &a, const QString &b) const
{
    return baseName(a).left(m_naming.ajLen) == baseName(b).left(m_naming.ajLen);
}

void PdfPageExtraction::extractFolder(const QString &srcDir, const QString &dstDir, int format, int dpi,
                                      bool recursive)
{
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

    const QString out = dstDir + QLatin1Char('/') + base;
    if (!QDir(out).exists() && !QDir().mkpath(out)) {
        qWarning() << "文件夹创建失败" << out;
        return false;
    }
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
        curCodeNo += 1;
        writePage(image, out, name, format, dpi, pdfPath);
    }
    return true;
}

void PdfPageExtraction::writePage(const QImage &page, const QString &out, const QString &name, int format, int dpi,
                                  const QString &pdfPath)
{
    const QString jpg = QStringLiteral("%1/%2.jpg").arg(out, name);
    const QString target = format == Tif ? QStringLiteral("%1/%2.tif").arg(out, name) : jpg;
    if (m_written.contains(target)) {
        qWarning() << "page not written, an earlier PDF of this run wrote" << target << pdfPath;
        if (!m_collided.contains(pdfPath))
            m_collided << pdfPath;
        return;
    }
    m_written.insert(target);
    QImage image = page;
    const int dotsPerMetre = int(dpi / metresPerInch);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    bool written = image.save(jpg, "JPG");
    if (!written)
        qWarning() << "page not written" << jpg;
    if (format == Tif) {
        // A page whose TIF cannot be made is skipped; no JPEG is left in its place.
        written = written && convertToTif(jpg, target);
        if (!written)
            qWarning() << "page not converted, skipped" << target;
        QFile::remove(jpg);
    }
    if (written)
        ++m_pagesWritten;
}
