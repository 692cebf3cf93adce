/*
 * Collects the image files under a folder, measures each one into a record of texts and turns that
 * record into a verdict. measureImage has to run before judgeResult, which compares only the texts
 * with the settings and does not open the file again. An unreadable image gets its verdict while
 * being measured, and judgeResult leaves it alone. Both steps need the same settings: the skew is
 * measured only while its rule is on, and an empty skew fails that rule.
 */
#include "imageqcrules.h"

#include "imagehelper.h"
#include "pagefile.h"
#include "pagereads.h"
#include "staticdata.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <limits>

namespace ImageQcRules {

namespace {

// Also serves as a marker: judgeResult recognises an unreadable image by comparing the result with
// this text.
const QString corrupt = QStringLiteral("图像损坏");
const QString normal = QStringLiteral("正常");

// The walk goes smallest first; the paper table itself is keyed by name.
const QStringList paperOrder{QStringLiteral("A4"), QStringLiteral("A3"), QStringLiteral("A2"),
                             QStringLiteral("A1"), QStringLiteral("A0")};

QString colourModeOf(const stImageInfo &info)
{
    if (info.depth == 1)
        return QStringLiteral("黑白");
    if (info.depth == 8 && info.channels == 1)
        return QStringLiteral("灰度");
    // Whatever is left counts as colour, including a single channel with a depth other than 1 or
    // 8.
    return QStringLiteral("彩色");
}

QFileInfoList sortedByLowerName(QFileInfoList entries)
{
    std::sort(entries.begin(), entries.end(), [](const QFileInfo &a, const QFileInfo &b) {
        // Plain character order, not numeric: "10.jpg" comes before "2.jpg".
        return a.fileName().toLower() < b.fileName().toLower();
    });
    return entries;
}

} // namespace

float pixelsToMm(int pixels, int resolution)
{
    if (resolution <= 0)
        return std::numeric_limits<float>::infinity();
    // Rounds half up to two decimals: 2480 pixels at 300 dpi are 209.9733 mm, so 20997.33
    // hundredths become 20997 and the result is 209.97.
    const double hundredths = double(pixels) * 25.4 / double(resolution) * 100.0;
    return float(std::floor(hundredths + 0.5) / 100.0);
}

QString paperSizeName(int width, int height, int xResolution, int yResolution, float tolerance)
{
    const float factor = 1.0f + tolerance / 100.0f;
    const float area = pixelsToMm(width, xResolution) * pixelsToMm(height, yResolution);
    for (const QString &name : paperOrder) {
        const QSize size = qcPaperSizes.value(name);
        // Only areas are compared, so orientation and proportions play no part. With a tolerance
        // of 0.5 the factor is 1.005: a paper of 210 x 297 mm holds images up to about 62682 mm²
        // instead of 62370.
        if (float(size.width() * size.height()) * factor >= area)
            return name;
    }
    return QStringLiteral("超A0");
}

std::unique_ptr<stImageQcInfo> measureImage(const QString &path, const stImageQcCfg &cfg)
{
    auto record = std::make_unique<stImageQcInfo>();
    record->filePath = path;
    // The file is read once, by the page reader: its header, then every page judged by decoding it
    // (the first kept for the skew, when that is measured). A file that cannot be read is corrupt.
    PageFile file(path);
    QImage first;
    bool whole = file.isOpen() && (cfg.angleEnabled ? file.read(0, first) : file.check(0));
    // Page 0 was judged above. The first bad page ends the loop, and one bad page is enough to
    // mark the whole file corrupt.
    for (int page = 1; whole && page < file.pageCount(); ++page)
        whole = file.check(page);
    if (!whole) {
        record->result = corrupt;
        return record;
    }
    // The texts describe the first page only; later pages are decoded but not measured.
    const stImageInfo info = file.info(0);
    record->dpi = QString::number(info.xResolution);
    record->colourMode = colourModeOf(info);
    // Taken from the file name, not the content: "a.jpeg" gives "JPEG", which a list holding only
    // "JPG" does not match.
    record->format = path.split(QLatin1Char('.')).last().toUpper();
    // Whole KB, rounded down: 20479 bytes give "19 KB". judgeResult reads the number back from
    // before the space.
    record->fileSize = QStringLiteral("%1 KB").arg(QFileInfo(path).size() / 1024);
    record->paperSize = paperSizeName(info.width, info.height, info.xResolution, info.yResolution,
                                      cfg.paperThreshold);
    if (cfg.angleEnabled) {
        // Measured on the page as it is shown, in colour.
        if (file.facts(0).orientation > 1)
            first = PageFile::upright(first, file.facts(0).orientation);
        double angle = 0;
        const cv::Mat page = PageReads::toMat(first, PageReads::MatForm::Bgr);
        // Frees the decoded page before the estimate, which requires that the matrix has its own
        // copy of the pixels.
        first = QImage();
        if (!page.empty() && ImageHelper::estimateSkew(page, angle, 45) && !std::isnan(angle))
            record->skew = QString::number(double(float(angle)), 'f', 2);
    }
    return record;
}

void judgeResult(stImageQcInfo &info, const stImageQcCfg &cfg)
{
    if (info.result == corrupt)
        return;
    QStringList failed;
    if (cfg.dpiEnabled && !cfg.dpis.contains(info.dpi.toInt()))
        failed << QStringLiteral("分辨率");
    if (cfg.formatEnabled && !cfg.formats.contains(info.format))
        failed << QStringLiteral("图像类型");
    if (cfg.colorModeEnabled && !cfg.colorModes.contains(info.colourMode)) {
        qDebug() << "色彩模式不符合：" << info.colourMode << cfg.colorModes;
        failed << QStringLiteral("色彩模式");
    }
    if (cfg.memsizeEnabled) {
        // Both limits are inclusive and in KB, so "20 KB" passes a minimum of 20.
        const qint64 kb = info.fileSize.section(QLatin1Char(' '), 0, 0).toLongLong();
        if (kb < cfg.memsizeMin || kb > cfg.memsizeMax) {
            qDebug() << "文件大小不符合：" << cfg.memsizeMin << cfg.memsizeMax;
            failed << QStringLiteral("文件大小");
        }
    }
    if (cfg.paperEnabled && !cfg.papers.contains(info.paperSize))
        failed << QStringLiteral("幅面大小");
    // The direction of the skew does not matter and the limit itself passes: with 5, "-5.00" is
    // accepted and "5.01" fails. An empty skew means that the estimate gave no angle.
    if (cfg.angleEnabled && (info.skew.isEmpty() || std::fabs(info.skew.toFloat()) > cfg.angle))
        failed << QStringLiteral("倾斜度");
    info.result = failed.isEmpty() ? normal
                                   : QStringLiteral("不符合项：") + failed.join(QStringLiteral(" | "));
}

void collectImages(const QString &folder, QStringList &paths)
{
    static const QStringList filters{
        QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png"),
        QStringLiteral("*.tif"), QStringLiteral("*.tiff"), QStringLiteral("*.bmp"),
        QStringLiteral("*.JPG"), QStringLiteral("*.JPEG"), QStringLiteral("*.PNG"),
        QStringLiteral("*.TIF"), QStringLiteral("*.TIFF"), QStringLiteral("*.BMP")};
    const QDir dir(folder);
    // Paths are built on the folder text as passed in, so a relative folder yields relative paths.
    for (const QFileInfo &file : sortedByLowerName(dir.entryInfoList(filters, QDir::Files)))
        paths << folder + QLatin1Char('/') + file.fileName();
    for (const QFileInfo &sub :
         sortedByLowerName(dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)))
        collectImages(folder + QLatin1Char('/') + sub.fileName(), paths);
}

} // namespace ImageQcRules
