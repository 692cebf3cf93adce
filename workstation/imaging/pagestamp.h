#pragma once

#include <QFont>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>

// Where the page-number preview sits on the page on screen, taken from the view on the GUI thread
// so that stamping (on a worker too) carries it to each file's own pixels.
struct PageNumberPlacement
{
    QFont font;
    QPointF position;
    double height = 0;
    QSizeF shownPage;
};

// Stamps drawn into page files: a file is read as one 8-bit picture, drawn on and written back with
// its resolution, image type and the compression of the settings. Headless; safe on worker threads.
namespace PageStamp {

struct Page
{
    QImage picture;
    double dpiX = 0;
    double dpiY = 0;
    int type = 0;
};

// False, with the reason logged, for a file that cannot be rewritten from one 8-bit picture without
// loss: several pages, more than 8 bits per sample or an alpha channel; and for a file that cannot be
// read (gone, not a page, damaged), which unreadable (when given) then names for the operator.
bool read(const QString &path, Page &page, QString *unreadable = nullptr);

// Draws text at the placement, scaled from the shown page to the picture. False (nothing drawn)
// while no page is shown.
bool drawPageNumber(QImage &picture, const QString &text, const PageNumberPlacement &placement);

bool write(const QString &path, const Page &page, QString *refusal = nullptr);

} // namespace PageStamp
