#pragma once

// libtiff reports errors and warnings through handlers of the whole process. ImageMagick's TIFF
// coder takes them for its own and hands every report on a thread to the exception of the last TIFF
// it read or wrote there, which is gone once that call has returned: a later report on the thread,
// from Qt or OpenCV meeting a damaged TIFF, aborts the process. Once ImageMagick has started,
// install() puts handlers of this library in their place: a report goes to ImageMagick's handler
// while ImageMagick's TIFF coder is at work on the thread (so ImageMagick still judges the TIFFs it
// reads), and is logged otherwise (the other reader then fails the file its own way).
namespace TiffReports {

// Call after ImageMagick has been initialised; later calls do nothing.
void install();

} // namespace TiffReports
