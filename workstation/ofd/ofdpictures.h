#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

namespace cv {
class Mat;
}

// The pictures a source file gives the pages of an OFD package. A file of one page in a format
// OFD names (JPEG, PNG, BMP, TIFF) is stored as it is and labelled by what its content is; each
// page of a multi-page file (a TIFF of several directories), and a page in any other format, is
// stored on its own as a lossless PNG, which every reader shows.
namespace OfdPictures {

// The package's name for the format of a picture file by its first bytes; empty for a format
// OFD does not name.
QString formatOf(const QByteArray &head);
QString formatOfFile(const QString &path);
// The file suffix a package gives a picture of that format.
QString suffixOf(const QString &format);

// How many pages the file holds (1 for a file of one page or one that cannot be read).
int pageCount(const QString &path);
// Whether a page of the file is stored re-encoded rather than as the file is.
bool storedRecoded(const QString &path, int pageCount);

// Resolution in dots per inch, across and down. An axis the file gives none for takes the other
// one's; a page without any is placed at 300 dpi, as the PDF conversion places it.
struct Resolution
{
    int x = 300;
    int y = 300;
};
Resolution resolutionOf(double x, double y);

// One page of a file, decoded: its pixel size and resolution (0 where the file gives none) and,
// when bgr is given, its pixels. False for a page that cannot be decoded whole.
struct Page
{
    QSize pixels;
    double xDpi = 0;
    double yDpi = 0;
};
bool readPage(const QString &path, int index, Page *page, cv::Mat *bgr = nullptr);
// The page as a PNG file's bytes, at its resolution; empty when it cannot be decoded whole.
QByteArray pagePng(const QString &path, int index);

} // namespace OfdPictures
