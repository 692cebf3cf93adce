#include "pagestamp.h"

#include "imageconversions.h"
#include "imagemagickhelper.h"
#include "magickfiles.h"

#include <QDebug>
#include <QFile>
#include <QFontMetrics>
#include <QPainter>

#include <opencv2/imgcodecs.hpp>

namespace PageStamp {

bool read(const QString &path, Page &page)
{
    try {
        // Rewriting a multi-page file from its first page would drop the others.
        if (cv::imcount(QFile::encodeName(path).toStdString(), cv::IMREAD_ANYCOLOR) > 1) {
            qWarning() << "多页文件，未处理:" << path;
            return false;
        }
        Magick::Image image;
        if (!MagickFiles::readFirstPage(path, image) || !image.isValid())
            return false;
        if (image.depth() > 8 || image.matte()) {
            qWarning() << "16位或带透明通道的图像，未处理:" << path;
            return false;
        }
        stImageInfo info;
        if (!ImageMagickHelper::readImageInfo(path, info))
            return false;
        page.picture = ImageMagickHelper::toQImage(image).convertToFormat(QImage::Format_RGB888);
        page.dpiX = int(MagickFiles::xDpi(image));
        page.dpiY = int(MagickFiles::yDpi(image));
        page.type = info.type;
        return !page.picture.isNull();
    } catch (const Magick::Exception &e) {
        qWarning() << "unreadable image" << path << e.what();
    } catch (const cv::Exception &e) {
        qWarning() << "unreadable image" << path << e.what();
    }
    return false;
}

bool drawPageNumber(QImage &picture, const QString &text, const PageNumberPlacement &placement)
{
    if (placement.shownPage.isEmpty())
        return false;
    const double fx = picture.width() / placement.shownPage.width();
    const double fy = picture.height() / placement.shownPage.height();
    QFont font = placement.font;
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
    return image.isValid() && ImageMagickHelper::saveImage(path, image, page.dpiX, page.dpiY, page.type, refusal);
}

} // namespace PageStamp
