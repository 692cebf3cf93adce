#pragma once

#include <QString>
#include <QStringList>

// Small helpers the workstation's windows and tools share: folders, names, digits, units,
// random names and the plain toast. All but showToast may run on any thread.
namespace Utils {

// Empties a folder of the current user (a real folder, not a link), keeping the folder and its
// hidden top-level entries. Links inside are removed, never followed. A missing folder, or one
// that is not the user's own, is left alone; entries that resist deletion stay.
void clearDir(const QString &path);

// The list entry for a field name: the text itself when listed, else the first entry holding all
// the text's characters in order; else the first entry when fallback is set, else empty.
QString matchItem(const QString &text, const QStringList &items, bool fallback);

// One or more (Unicode decimal) digits.
bool isDigits(const QString &text);

// Not empty and none of \ / : * ? " < > |.
bool isValidFileName(const QString &text);

// Millimetres to pixels at a resolution in dpi, halves rounded up.
int mmToPixel(float mm, int dpi);

// Pixels to millimetres at a resolution in dpi (positive), two decimals, halves rounded up.
float pixelToMm(int pixels, int dpi);

// n characters of 0-9a-zA-Z from the process's unseeded generator (the same sequence every run).
QString randomString(int n);

// The fading toast, not kept above other windows. GUI thread only.
void showToast(const QString &message, const QString &textColor, const QString &backgroundColor);

// Alternating runs of ASCII digits and other characters: "IMG_0012a.jpg" -> IMG_, 0012, a.jpg.
QStringList splitDigitRuns(const QString &text);

// Makes the allocator give every large block (a page picture, a decoded image) back to the system
// when it is freed. Left alone, glibc raises its threshold for that after the first such block is
// freed and keeps later ones in its heap, where a day of editing grows resident memory by hundreds
// of MB. Called once at start, before any page is read.
void returnLargeBlocksToSystem();

} // namespace Utils
