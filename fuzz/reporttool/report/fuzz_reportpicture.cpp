// A picture of a report from outside (a template, a file, a field): decoded as a picture item
// decodes it, with no format hint (the reader tells the format by content) and as a file named
// .svg, and drawn as an SVG item draws it.
#include "fuzztarget.h"
#include "pictureitems.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzTarget::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzTarget::bytes(data, size);
    for (const QByteArray &format : {QByteArray(), QByteArray("svg")})
        Tabulon::sharedPicture(bytes, format);
    if (const std::unique_ptr<QSvgRenderer> svg = Tabulon::svgRenderer(bytes)) {
        QImage sheet(64, 64, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&sheet);
        svg->render(&painter);
    }
    return 0;
}
