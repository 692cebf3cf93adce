#include "jpegbounds.h"

#include "pagelimits.h"

#include <cstdlib>

namespace JpegBounds {

namespace {

// libjpeg's messages of these refusals, in the addon table every error manager formats from.
enum Message { FirstMessage = 1000, TooManyBlocks = FirstMessage, TooManyScans, LastMessage = TooManyScans };

const char *const messages[] = {
    "Page of %d blocks claimed by %d bytes of file",
    "More than %d scans",
    nullptr,
};

void useMessages(jpeg_decompress_struct &info)
{
    info.err->addon_message_table = messages;
    info.err->first_addon_message = FirstMessage;
    info.err->last_addon_message = LastMessage;
}

[[noreturn]] void refuse(jpeg_decompress_struct &info)
{
    (*info.err->error_exit)(reinterpret_cast<j_common_ptr>(&info));
    // The error managers here jump out; libjpeg's own would have ended the process.
    std::abort();
}

void onProgress(j_common_ptr common)
{
    auto &info = *reinterpret_cast<jpeg_decompress_struct *>(common);
    if (info.input_scan_number <= maxScans)
        return;
    info.err->msg_code = TooManyScans;
    info.err->msg_parm.i[0] = maxScans;
    refuse(info);
}

// Sides of 16 bits and at most 10 components: fewer than 2^30 blocks.
size_t blocksOf(const jpeg_decompress_struct &info)
{
    size_t blocks = 0;
    for (int c = 0; c < info.num_components; ++c)
        blocks += size_t(info.comp_info[c].width_in_blocks) * info.comp_info[c].height_in_blocks;
    return blocks;
}

} // namespace

bool backed(const jpeg_decompress_struct &info, size_t fileBytes)
{
    // A page beyond the limit is refused by its reader as too large, which is what the operator
    // is told of it.
    if (!PageLimits::withinLimit(qint64(info.image_width), qint64(info.image_height)))
        return true;
    return blocksOf(info) <= fileBytes * blocksPerByte;
}

void guard(jpeg_decompress_struct &info, Watch &watch, size_t fileBytes)
{
    useMessages(info);
    if ((info.arith_code || jpeg_has_multiple_scans(&info)) && !backed(info, fileBytes)) {
        info.err->msg_code = TooManyBlocks;
        info.err->msg_parm.i[0] = int(blocksOf(info));
        info.err->msg_parm.i[1] = int(fileBytes);
        refuse(info);
    }
    watch.base = {};
    watch.base.progress_monitor = onProgress;
    info.progress = &watch.base;
}

} // namespace JpegBounds
