#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>

// Metadata of one image file, as the file routines read it without decoding pixels. Resolutions are
// always dots per inch, whatever unit the file stores.
struct stImageInfo
{
    QString path;
    int xResolution = 0;
    int yResolution = 0;
    int width = 0;
    int height = 0;
    int depth = 0;
    int channels = 0;
    int orientation = 0;
    int type = 0;
    quint64 fileSize = 0;
};

// How edited and converted files are compressed. The numbers are the ones settings.ini stores
// (ImageMagick 7 numbering: 7 Group 3 fax, 8 Group 4 fax, 12 JPEG, 13 lossless JPEG, 15 LZW, 16 none).
struct stCompressionSettings
{
    int tifBw = 8;
    int tifColor = 12;
    int jpegCompression = 16;
    int jpegQuality = 85;
};

// The numbers by which commands ask for an image operation: the toolbar's "actionCmd", the batch
// action rows and the main window's operation dispatcher all use them. Codes 43, 54, 66, 67 and 80
// name commands, not operations the dispatcher runs on a page.
enum ImgOperation {
    IMG_OPT_ROTATE_LEFT = 1,
    IMG_OPT_ROTATE_RIGHT = 2,
    IMG_OPT_ROTATE_180 = 3,
    IMG_OPT_FLIP_HORIZONTAL = 6,
    IMG_OPT_FLIP_VERTICAL = 7,
    IMG_OPT_SLOPE_AUTO = 11,
    IMG_OPT_SLOPE_LINE = 12,
    IMG_OPT_SLOPE_LEFT = 13,
    IMG_OPT_SLOPE_RIGHT = 14,
    IMG_OPT_CORRECT_AUTO = 16,
    IMG_OPT_CORRECT_DOT = 17,
    IMG_OPT_BG_CLEAR = 21,
    IMG_OPT_BGCOLOR_ADJUST = 22,
    IMG_OPT_CLEAR_IN_AREA = 26,
    IMG_OPT_CLEAR_OUT_AREA = 27,
    IMG_OPT_ERODE = 31,
    IMG_OPT_DILATE = 32,
    IMG_OPT_SEAL_RED = 36,
    IMG_OPT_SEAL_BLUE = 37,
    IMG_OPT_PAGE_NO = 42,
    IMG_OPT_PAGE_NO_BATCH = 43,
    IMG_OPT_COLOR_ADJUST = 46,
    IMG_OPT_CONTRAST = 47,
    IMG_OPT_SATURATION = 48,
    IMG_OPT_BINARY = 51,
    IMG_OPT_CROP = 53,
    IMG_OPT_DPI = 54,
    IMG_OPT_PAGE_SIZE = 55,
    IMG_OPT_BLACK_BORDER = 56,
    IMG_OPT_COPY_AREA = 60,
    IMG_OPT_PASTE_AREA = 61,
    IMG_OPT_MERGE = 66,
    IMG_OPT_SPLIT = 67,
    IMG_OPT_WATERMARK = 70,
    IMG_OPT_OCR_AREA = 80,
    IMG_OPT_CONTENT_DEEPEN = 100,
    IMG_OPT_CONTENT_LIGHTEN = 101,
    IMG_OPT_SHARPEN = 102,
    IMG_OPT_CLEAR_MARGIN = 203,
};

// The operations that turn a page by a quarter: its columns become its rows, and its horizontal
// resolution its vertical one.
inline bool turnsByQuarter(int code)
{
    return code == IMG_OPT_ROTATE_LEFT || code == IMG_OPT_ROTATE_RIGHT;
}

// The paper size operation 55 brings a page to, in millimetres. keepAspectRatio follows a check
// box the size dialog keeps hidden; adjustMode 0 cuts the page to the size, 1 scales it to fit.
struct stPageSizeInfo
{
    int widthMM = 0;
    int heightMM = 0;
    bool keepAspectRatio = false;
    int adjustMode = 0;
};
Q_DECLARE_METATYPE(stPageSizeInfo)

// Registers stPageSizeInfo under its own name; every user calls it before putting one in a QVariant.
int registerPageSizeInfo();
