#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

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

// One recognised text box: its first corner, the lengths of its first two edges and its UTF-8 text.
struct stOcrTextBox
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    QByteArray text;
    float angle = 0.0f;
};

// One box as the line layout sees it: vertical extent, left edge and text.
struct stOcrLayoutBox
{
    double top = 1e9;
    double bottom = -1e9;
    double left = 1e9;
    QString text;
};

// One laid-out line: its vertical extent and its boxes.
struct stOcrTextLine
{
    double top = 0;
    double bottom = 0;
    QList<stOcrLayoutBox> boxes;
};

// Loads the engine library beside the program, reads ocr/inference/PaddleOCR.config.json and starts the
// engine. Called once from the GUI thread before any other function here; false leaves OCR off.
bool initOcrEngine();

// Recognises an image file. raw: the engine's JSON result as received; otherwise its texts joined.
QString ocrImageText(const QString &imagePath, bool raw);
QList<stOcrTextBox> ocrImageBoxes(const QString &imagePath);

// Recognises an 8-bit image in OpenCV's blue-green-red order (three or four channels; grey is accepted too).
QString ocrMatText(const cv::Mat &image, const QString &joiner);
QList<stOcrTextBox> ocrMatBoxes(const cv::Mat &image);

// Work on a JSON result only; they do not need the engine.
QString ocrJoinTexts(const QString &resultJson, const QString &joiner);
QString ocrLayoutText(const QString &resultJson);

// Recognises the images in order and writes their laid-out texts into one UTF-8 text file.
bool ocr2txt(const QStringList &imagePaths, const QString &txtPath);
