/*
 * Walks a JPEG's marker segments from offset 2, hopping by each segment's length, and decodes the
 * first frame header it meets; a default JpegFrame, with end 0, reports that none was readable.
 */
#include "jpegframe.h"

JpegFrame jpegFrameOf(const QByteArray &jpeg)
{
    const auto byte = [&jpeg](int i) { return static_cast<unsigned char>(jpeg.at(i)); };
    int i = 2;
    while (i + 4 <= jpeg.size()) {
        if (byte(i) != 0xFF)
            return JpegFrame();
        const int marker = byte(i + 1);
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            return JpegFrame();
        // The length counts its own two bytes but not the marker: a segment at 2 with length 16
        // ends at 20. Even length 0 moves the walk forward.
        const int end = i + 2 + (byte(i + 2) << 8 | byte(i + 3));
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // The fixed fields reach byte i + 9, so a shorter segment is refused before they are
            // read.
            if (end > jpeg.size() || end < i + 10)
                return JpegFrame();
            JpegFrame header;
            header.end = end;
            header.marker = marker;
            header.precision = byte(i + 4);
            header.height = byte(i + 5) << 8 | byte(i + 6);
            header.width = byte(i + 7) << 8 | byte(i + 8);
            header.components = byte(i + 9);
            // Three bytes a component: its identifier, sampling factors and quantisation table.
            for (int c = 0; c < header.components && i + 10 + 3 * c < end; ++c)
                header.componentIds.append(char(byte(i + 10 + 3 * c)));
            return header;
        }
        i = end;
    }
    return JpegFrame();
}
