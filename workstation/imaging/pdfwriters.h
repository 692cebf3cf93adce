#pragma once

#include "ocrengine.h"

#include <QList>

#include <opencv2/core.hpp>
#include <QString>
#include <QStringList>

#include <functional>

// The PDF writers behind ImageMagickHelper::imagesToPdf and imagesToDoubleLayerPdf, with the source of
// the text boxes open, so that a caller (or a test) can lay boxes of its own over the pictures.
namespace PdfWriters {

// One page to be recognised: the file, which of its pages, and the page's picture upright (as it is
// shown) in blue-green-red order.
struct PageImage
{
    QString path;
    int page = 0;
    int pageCount = 1;
    cv::Mat pixels;
};

using TextBoxProvider = std::function<QList<stOcrTextBox>(const PageImage &page)>;

// The OCR engine's boxes of the page's picture.
QList<stOcrTextBox> recognisedBoxes(const PageImage &page);

// Writes one page per image (every page of a multi-page file); with a provider, its boxes for each
// page are laid invisibly over it. The provider is called on worker threads, several at once: it
// must be safe for that (the OCR functions are). A page that cannot be read fails the document: no
// file is left, and failure (when given) names the page ("第3页无法读取：…").
bool writeImagesPdf(const QStringList &paths, const QString &pdfPath, const TextBoxProvider &boxes,
                    QString *failure = nullptr);

} // namespace PdfWriters
