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
