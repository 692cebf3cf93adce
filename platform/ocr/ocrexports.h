#pragma once

// The functions the text-recognition engine library exports by name, as the wrapper calls them.
// Both sides are built against the same OpenCV, since DetectMat takes a cv::Mat by address.

#include <cstdint>

namespace cv {
class Mat;
}

// Parameter block handed to the engine's Initialize export. Its layout is a binary contract with the
// engine library: 59 bytes, packed, little-endian, bools one byte holding 0 or 1.
#pragma pack(push, 1)
struct stOcrEngineParams
{
    bool use_gpu = false;
    int32_t gpu_id = 0;
    int32_t gpu_mem = 4000;
    int32_t cpu_math_library_num_threads = 10;
    bool enable_mkldnn = true;
    bool det = true;
    bool rec = true;
    bool cls = false;
    int32_t max_side_len = 720;
    float det_db_thresh = 0.3f;
    float det_db_box_thresh = 0.618f;
    float det_db_unclip_ratio = 1.6f;
    uint8_t reserved1 = 0;
    bool det_db_score_mode = true;
    bool visualize = false;
    bool use_angle_cls = false;
    float cls_thresh = 0.9f;
    int32_t cls_batch_num = 1;
    int32_t rec_batch_num = 6;
    int32_t rec_img_h = 48;
    int32_t rec_img_w = 320;
    bool show_img_vis = false;
    uint8_t reserved2 = 0;
};
#pragma pack(pop)
static_assert(sizeof(stOcrEngineParams) == 59, "the engine expects a packed 59-byte parameter block");

namespace vorn::ocr {

using InitializeFn = bool (*)(const char *detModelDir, const char *clsModelDir, const char *recModelDir,
                              const char *keysFile, const stOcrEngineParams *params);
using EnableAnsiResultFn = void (*)(bool);
using GetErrorFn = const char *(*)();
using DetectFn = const char *(*)(const char *imagePath);
using DetectByteDataFn = const char *(*)(const unsigned char *data, int size);
using DetectMatFn = const char *(*)(cv::Mat *image);
// A cut-out of a page (a box drawn round a line or a paragraph), read as one block of text.
using DetectMatBlockFn = const char *(*)(cv::Mat *image);
// Closes the engine's recognisers that no thread is using.
using FreeEngineFn = void (*)();
// How many recognisers the engine holds open; optional.
using LiveEnginesFn = int (*)();

} // namespace vorn::ocr
