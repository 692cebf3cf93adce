#pragma once

#include "wmparameter.h"

#include <QString>

// The page-number stamp: where the number goes, its font, and how it is written
// (prefix + number, zero-padded to numberLength digits when zeroPad is set, + suffix).
struct stPageNoInfo
{
    QString area = QStringLiteral("右上"); // 左上 中上 右上 左下 中下 右下
    int marginHor = 15;
    int marginVer = 15;
    QString fontFamily = QStringLiteral("黑体");
    int fontSize = 6;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int startNo = 1;
    int numberLength = 4;
    QString prefix;
    QString suffix;
    bool zeroPad = true;
};

// The stamped form of one page number: prefix, number (zero-filled to the digits when asked, never
// cut), suffix.
inline QString pageNumberText(const stPageNoInfo &info, int number)
{
    QString digits = QString::number(number);
    if (info.zeroPad)
        digits = digits.rightJustified(info.numberLength, QLatin1Char('0'));
    return info.prefix + digits + info.suffix;
}

// The colour adjustment of the image settings.
struct stColourParam
{
    int brightness = 20;
    float contrast = 1.0f;
    float saturation = 1.0f;
};

// Compression of TIFF and JPEG output. The numbers are those stored in settings.ini
// (7 fax, 8 Group 4, 12 JPEG, 13 lossless JPEG, 15 LZW, 16 none); writers map them to the image
// library's own values where they use them.
struct stCompressionParam
{
    int tifBw = 8;
    int tifColor = 12;
    int jpegCompression = 16;
    int jpegQuality = 85;
};

// The settings the image functions read, mirrored from settings.ini.
struct stAppSettings
{
    int dpiX = 0;
    int dpiY = 0;
    int marginTop = 0;
    int marginBottom = 0;
    int marginLeft = 0;
    int marginRight = 0;
    stPageNoInfo pageNo;
    stColourParam colour;
    WMParameter watermark;
    int scannedCount = 0;
    int pageWidth = 0;
    int pageHeight = 0;
    int pageSizeMode = 0;
};
