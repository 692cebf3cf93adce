#pragma once

#include <QString>

class ReplacingFile;

namespace Tabulon {

// Qt's PDF writer tells a reader which characters each drawn glyph stands for by asking the face,
// for every code point from 0 up, which glyph it draws, and keeping the first code point that
// reaches a glyph. Faces that draw an ideograph and its radical with one glyph (the Noto CJK faces:
// 页 and ⻚, 户 and ⼾) or the space and the tab with one glyph therefore give a PDF whose text is
// copied and searched as radicals and tabs. This mends a PDF written by Qt: every such glyph is
// named by the face's own best code point for it, read from the installed face's character map.
namespace PdfTextLayer {

// Mends the PDF that Qt's printer wrote into the file (by its writable path) where its text needs
// it, by an update the file's writer appends: the pages and pictures already written stay where
// they are, and the file is never read whole into memory. False, with the reason in *error, when
// the file could not be read or the update not written.
bool mend(ReplacingFile &file, QString *error);

} // namespace PdfTextLayer

} // namespace Tabulon
