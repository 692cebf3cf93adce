#pragma once

#include "imagerecords.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <Magick++.h>

// PNG pages written by libpng itself (they are read by the page reader, PageFile). ImageMagick's PNG coder holds one lock of the whole process
// while it encodes or decodes a PNG, so pages saved on several threads at once were written one
// after the other (a bilevel A4 page holds it for about a quarter of a second). The file written
// here is the one ImageMagick would write: the same colour type and bit depth for the pixels, the
// same resolution, gamma and background, the same compression level.
namespace PngPages {

enum class Written {
    Done,
    Failed,
    // Pixels ImageMagick would store in a form of its own (a palette, 2 or 4-bit grey, alpha,
    // 16 bits): those stay with it.
    LeftToImageMagick,
};

// Encodes the image, already of its final type, at dots per inch across and down into bytes (the
// whole file).
Written encodeFile(Magick::Image &image, size_t dotsX, size_t dotsY, QByteArray &bytes);

// Encodes a decoded page losslessly as a PNG file at its resolution (QImage dots per metre): a
// one-bit page as one-bit grey (white where its colour table says so), grey as grey and colour as
// colour at the bits it has (8 or 16), with its alpha; other formats as 8-bit colour. False when
// libpng fails. Any thread, several at once.
bool encodePage(const QImage &page, QByteArray &bytes);

} // namespace PngPages
