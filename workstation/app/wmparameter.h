#pragma once

#include <QString>

// All settings of one watermark: its kind, the content of each kind and how copies are laid out.
// A fresh record carries the watermark dialog's own starting values; the settings file has other
// values for missing keys (see SettingsHelper).
struct WMParameter
{
    int type = 0; // 0 text, 1 picture, 2 QR code, 3 barcode
    QString text = QStringLiteral("水印文本");
    QString fontFamily = QStringLiteral("宋体");
    int fontSize = 11; // per cent of the page's long side
    QString textColor = QStringLiteral("#000000");
    QString imagePath;
    int imageWidth = 100;  // per cent of the picture's own width
    int imageHeight = 100; // per cent of the picture's own height
    QString qrcode;
    int qrcodeW = 20;
    int qrcodeH = 20;
    QString barcode;
    int barcodeW = 40;
    int barcodeH = 20;
    int fenbuType = 0; // 0 tiled over the page, 1 a single copy
    int space = 10;    // gap between tiled copies, per cent of the long side
    int marginH = 50;  // single copy: centre, per cent of the page width
    int marginV = 50;  // single copy: centre, per cent of the page height
    int opacity = 125; // out of 255
    int rotation = 45; // degrees, counter-clockwise
};
