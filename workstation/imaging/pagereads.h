#pragma once

#include "pagefile.h"

#include <QImage>
#include <QString>

#include <Magick++.h>
#include <opencv2/core.hpp>

// Pages of the page reader (PageFile) in the forms the workstation works on them in: OpenCV
// matrices for the editing algorithms and ImageMagick images for the file routines. Nothing here
// reads a file itself.
namespace PageReads {

// How a matrix takes a page: as stored (eight or sixteen bits, grey, colour or with alpha, as
// OpenCV's IMREAD_UNCHANGED gave it), any colour in eight bits (grey pages stay grey, as
// IMREAD_ANYCOLOR), or always eight-bit blue-green-red (IMREAD_COLOR).
enum class MatForm { Unchanged, AnyColour, Bgr };

// The page's pixels as a matrix of the form, channels in blue-green-red(-alpha) order; one-bit
// pages are eight-bit grey. Empty for an image of no page format.
cv::Mat toMat(const QImage &page, MatForm form);

// Page index of path, decoded whole, as a matrix of the form; empty, with why (when given) set to
// what the operator is told, when the file or page cannot be read. With upright, turned as its
// orientation says.
cv::Mat readMat(const QString &path, int index, MatForm form, bool upright, QString *why = nullptr);

// Page index of the file, decoded as page, as an ImageMagick image as ImageMagick read it from the
// file before: its samples at the depth stored (one-bit pages at depth 1, bilevel), its resolution
// in dots per inch, its orientation (pixels not turned; none with keepOrientation false), the file's
// format as its format and, for a JPEG, its quality and chroma sampling (which ImageMagick writes a
// JPEG of it with).
Magick::Image toMagick(const QImage &page, const PageFile &file, int index, bool keepOrientation = true);

} // namespace PageReads
