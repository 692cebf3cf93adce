#pragma once

#include "ocrengine.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The PDF writers behind ImageMagickHelper::imagesToPdf and imagesToDoubleLayerPdf, with the source of
// the text boxes open, so that a caller (or a test) can lay boxes of its own over the pictures.
namespace PdfWriters {

using TextBoxProvider = std::function<QList<stOcrTextBox>(const QString &imagePath)>;

// Writes one page per image; with a provider, its boxes for each image are laid invisibly over it.
// The provider is called on worker threads, several at once: it must be safe for that (the OCR
// functions are).
bool writeImagesPdf(const QStringList &paths, const QString &pdfPath, const TextBoxProvider &boxes);

} // namespace PdfWriters
