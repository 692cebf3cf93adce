#pragma once

#include <QString>
#include <QVector>

// Where the characters of a recognised line lie, for the invisible text layer of double-layer
// documents (PDF and OFD). The recogniser gives a box round the ink of a whole line and its text;
// the layer must put each character over its own printed character, so that a search or a
// selection marks the right place.
//
// A character's share of the line is its advance in the application's default font. The box holds
// the ink, which begins after the first character's left side bearing and ends before the last
// one's right side bearing: in Chinese text a full-width comma or full stop at the end of a line
// has its ink in the left third of its cell, so shares spread over the box alone fall short by
// most of a character. And recognisers read full-width punctuation in Chinese text as its ASCII
// form (":" for "："), which prints a full character wide.
namespace OcrTextLayer {

// Each character's share of its line (UTF-16 units, as the text is written), in pixels of the
// default font at 100 pixels; ASCII punctuation next to a Chinese character counts as its
// full-width form. Without a GUI (no font metrics) every character has the same share.
QVector<double> shares(const QString &text);

// The cells of the characters of a line whose ink lies from inkLeft across inkWidth (any unit):
// where the first cell starts, and each cell's width, in that unit.
struct Cells
{
    double left = 0;
    QVector<double> widths;
    double width() const;
};
Cells cells(const QString &text, double inkLeft, double inkWidth);

} // namespace OcrTextLayer
