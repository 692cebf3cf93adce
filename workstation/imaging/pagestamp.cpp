/*
 * Loads the single picture of a page file, paints centred black text on it and saves it again.
 * read fills a Page, drawPageNumber paints on its picture, and write hands the resolution and type
 * noted on reading back to the saver, as the RGB pixels alone do not carry them.
 */
#include "pagestamp.h"

#include "imageconversions.h"
#include "imagemagickhelper.h"
#include "pagefile.h"
#include "pagereads.h"

#include <QDebug>
#include <QFile>
#include <QFontMetrics>
#include <QPainter>


namespace PageStamp {

bool read(const QString &path, Page &page, QString *unreadable)
{
    PageFile file(path);
    QImage decoded;
    if (!file.isOpen() || !file.read(0, decoded)) {
        // Set only on this path: the refusals below return false and leave it untouched.
        if (unreadable)
            *unreadable = file.error();
        return false;
    }
    // Rewriting a multi-page file from its first page would drop the others.
    if (file.pageCount() > 1) {
        qWarning() << "多页文件，未处理:" << path;
        return false;
    }
    const PageFile::Facts &facts = file.facts(0);
    if (facts.bitsPerSample > 8 || facts.alpha) {
        qWarning() << "16位或带透明通道的图像，未处理:" << path;
        return false;
    }
    // QPainter cannot draw on indexed images, so every page becomes 24-bit RGB.
    page.picture = PageFile::eightBit(std::move(decoded)).convertToFormat(QImage::Format_RGB888);
    page.dpiX = int(facts.xDpi);
    page.dpiY = int(facts.yDpi);
    page.type = file.info(0).type;
    return !page.picture.isNull();
}

bool drawPageNumber(QImage &picture, const QString &text, const PageNumberPlacement &placement)
{
    if (placement.shownPage.isEmpty())
        return false;
    // The check above keeps these divisions from zero. A picture 2400 pixels wide shown 600 wide
    // gives 4, so x 100 lands at 400.
    const double fx = picture.width() / placement.shownPage.width();
    const double fy = picture.height() / placement.shownPage.height();
    QFont font = placement.font;
    // The font must be sized in pixels: pixelSize() is -1 for one sized in points, which ends as 1
    // here.
    font.setPixelSize(qMax(1, int(font.pixelSize() * fy)));
    const QRect place(int(fx * placement.position.x()), int(fy * placement.position.y()),
                      QFontMetrics(font).horizontalAdvance(text), int(placement.height * fy));
    QPainter painter(&picture);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(place, Qt::AlignHCenter | Qt::AlignVCenter, text);
    return true;
}

// The page goes through the image library so that the file keeps its resolution, its kind (a
// bilevel page stays bilevel) and the compression of the settings.
bool write(const QString &path, const Page &page, QString *refusal)
{
    const cv::Mat pixels = QImage2CvMat(page.picture.convertToFormat(QImage::Format_RGB888));
    Magick::Image image = CVMat2Magick(pixels);
    // An invalid image returns false before saveImage runs, with refusal left unset.
    return image.isValid() && ImageMagickHelper::saveImage(path, image, page.dpiX, page.dpiY, page.type, refusal);
}

} // namespace PageStamp
