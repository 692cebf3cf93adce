#pragma once

#include <QString>

#include <memory>

class ReplacingFile;

namespace Tabulon {

// Qt's PDF writer tells a reader which characters each drawn glyph stands for by asking the face,
// for every code point from 0 up, which glyph it draws, and keeping the first code point that
// reaches a glyph. Faces that draw an ideograph and its radical with one glyph (the Noto CJK faces:
// 页 and ⻚, 户 and ⼾) or the space and the tab with one glyph therefore give a PDF whose text is
// copied and searched as radicals and tabs. This mends a PDF written by Qt: every such glyph is
// named by the face's own best code point for it, read from the installed face's character map.
namespace PdfTextLayer {

// Reads the PDF at source; when its text needs mending, writes the mended PDF through a new writer
// for destination and hands it over, to be committed by the caller. Null when nothing needs
// mending (source is good as it is) and, with the reason in *error, when source could not be read
// or the mended PDF not written.
std::unique_ptr<ReplacingFile> mended(const QString &source, const QString &destination, QString *error);

} // namespace PdfTextLayer

} // namespace Tabulon
