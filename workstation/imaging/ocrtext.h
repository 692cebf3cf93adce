#pragma once

#include <QString>
#include <QStringList>

// Recognised text of page files into a text file: every page of every image, in order, decoded by
// the page reader and recognised by the OCR engine, their laid-out texts one after another in one
// UTF-8 file. A page that cannot be read fails the job with nothing written, and failure (when
// given) names it ("第2页无法读取：…"); no file is written when no page held text.
namespace OcrText {

bool imagesToTextFile(const QStringList &images, const QString &txtPath, QString *failure = nullptr);

} // namespace OcrText
