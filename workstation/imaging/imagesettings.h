#pragma once

#include "imagerecords.h"

#include <QColor>

#include <Magick++.h>

// The process-wide image settings the page operations and file writers read. The frame fills them
// from settings.ini when it loads the settings and again after every settings write; the library
// never reads settings.ini itself, so the scan server and tests can set them as they need.
namespace ImageSettings {

stCompressionSettings compression();
void setCompression(const stCompressionSettings &settings);

// Fill colour of the clearing operations (white until set).
QColor backgroundColor();
void setBackgroundColor(const QColor &colour);

// Whether a rotation by an arbitrary angle grows the canvas to keep the whole page.
bool cropAfterDeskew();
void setCropAfterDeskew(bool on);

// Maps a stored compression number to Magick++ 6's enumeration; an unknown number means no
// compression rather than whatever ImageMagick 6 happens to have at that value.
Magick::CompressionType magickCompression(int storedNumber);

// The stored compression number a TIFF page of that kind is written with: the setting for its kind,
// except that fax compression (Group 3 or 4), which holds only black and white, is taken as LZW for
// grey and colour pages (settings.ini edited by hand may ask for it), so that no page loses its tones.
int tiffCompression(bool bilevel, const stCompressionSettings &settings);

} // namespace ImageSettings
