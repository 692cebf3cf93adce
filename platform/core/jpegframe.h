#pragma once

#include <QByteArray>

// What a JPEG file's frame header says, for the writers that embed the file's own bytes in a
// document: the first frame header (any SOFn marker) before the first scan. end is where the
// header ends (the length of the file up to there), 0 when no frame header comes before the first
// scan or the file is cut short within it. The start of image is not looked for: the walk begins
// behind it.
struct JpegFrame
{
    int end = 0;
    int marker = 0;
    int precision = 0;
    int height = 0;
    int width = 0;
    int components = 0;
    // The identifier of each component, in their order.
    QByteArray componentIds;
};

JpegFrame jpegFrameOf(const QByteArray &jpeg);
