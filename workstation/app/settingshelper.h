#pragma once

#include <QColor>

#include <functional>

#include "settingsrecords.h"

#include <QMap>
#include <QString>
#include <QVariant>

// The names of the keys of settings.ini, one place for every reader and writer, with the value a
// missing key stands for where its users agree on one.
namespace SettingsKey {
// margins
inline const QString marginTop = QStringLiteral("margins/top");
inline const QString marginBottom = QStringLiteral("margins/bottom");
inline const QString marginLeft = QStringLiteral("margins/left");
inline const QString marginRight = QStringLiteral("margins/right");
// settings
inline const QString saveMode = QStringLiteral("settings/savemode");
inline const QString showMode = QStringLiteral("settings/showmode");
inline const QString showFormat = QStringLiteral("settings/showformat"); // 0 images, 1 PDF, 2 OFD
inline const QString rootPath = QStringLiteral("settings/rootpath");
inline const QString boardColor = QStringLiteral("settings/boardcolor");
inline const QString boardColorDefault = QStringLiteral("#c0c0c0"); // written back when missing
// dpi
inline const QString dpiX = QStringLiteral("dpi/dpiX");
inline const QString dpiY = QStringLiteral("dpi/dpiY");
// pageno
inline const QString pageNoArea = QStringLiteral("pageno/area");
inline const QString pageNoMarginHor = QStringLiteral("pageno/margins-hor");
inline const QString pageNoMarginVer = QStringLiteral("pageno/margins-ver");
inline const QString pageNoFontFamily = QStringLiteral("pageno/font-family");
inline const QString pageNoFontSize = QStringLiteral("pageno/font-size");
inline const QString pageNoBold = QStringLiteral("pageno/font-bold");
inline const QString pageNoItalic = QStringLiteral("pageno/font-italic");
inline const QString pageNoUnderline = QStringLiteral("pageno/font-underline");
inline const QString pageNoStrikeOut = QStringLiteral("pageno/font-deleteline");
inline const QString pageNoStart = QStringLiteral("pageno/no-start");
inline const QString pageNoLength = QStringLiteral("pageno/no-len");
inline const QString pageNoPrefix = QStringLiteral("pageno/prefix");
inline const QString pageNoSuffix = QStringLiteral("pageno/suffix");
inline const QString pageNoZeroPad = QStringLiteral("pageno/no-zero");
// pagesize
inline const QString pageWidth = QStringLiteral("pagesize/width");
inline const QString pageHeight = QStringLiteral("pagesize/height");
inline const QString pageSizeMode = QStringLiteral("pagesize/mode");
// colour
inline const QString colourBrightness = QStringLiteral("colour/brightness");
inline const QString colourContrast = QStringLiteral("colour/contrast");
inline const QString colourSaturation = QStringLiteral("colour/saturation");
// compression (written back when missing)
inline const QString tifBw = QStringLiteral("compression/tif_bw");
inline const QString tifColor = QStringLiteral("compression/tif_color");
inline const QString jpegCompression = QStringLiteral("compression/jpeg_compression");
inline const QString jpegQuality = QStringLiteral("compression/jpeg_quality");
// wm
inline const QString wmType = QStringLiteral("wm/type");
inline const QString wmText = QStringLiteral("wm/text");
inline const QString wmFontFamily = QStringLiteral("wm/font-family");
inline const QString wmFontSize = QStringLiteral("wm/font-size");
inline const QString wmTextColor = QStringLiteral("wm/text-color");
inline const QString wmImagePath = QStringLiteral("wm/image-path");
inline const QString wmImageWidth = QStringLiteral("wm/image-width");
inline const QString wmImageHeight = QStringLiteral("wm/image-height");
inline const QString wmQrcode = QStringLiteral("wm/qrcode");
inline const QString wmQrcodeW = QStringLiteral("wm/qrcode-w");
inline const QString wmQrcodeH = QStringLiteral("wm/qrcode-h");
inline const QString wmBarcode = QStringLiteral("wm/barcode");
inline const QString wmBarcodeW = QStringLiteral("wm/barcode-w");
inline const QString wmBarcodeH = QStringLiteral("wm/barcode-h");
inline const QString wmFenbuType = QStringLiteral("wm/fenbu-type");
inline const QString wmSpace = QStringLiteral("wm/space");
inline const QString wmMarginH = QStringLiteral("wm/margin-h");
inline const QString wmMarginV = QStringLiteral("wm/margin-v");
inline const QString wmOpacity = QStringLiteral("wm/opacity");
inline const QString wmRotation = QStringLiteral("wm/rotation");
// read and written directly by their users
inline const QString scannedCount = QStringLiteral("scanner/scaned_count");
inline const QString ocrEnabled = QStringLiteral("ocr/enabled");         // missing: true
inline const QString ocrHotkey = QStringLiteral("ocr/hotkey");           // missing: "F1"
inline const QString ocrHotkeyDefault = QStringLiteral("F1");
inline const QString imageBackgroundColor = QStringLiteral("image/background-color"); // "r,g,b"
inline const QString slotWithCrop = QStringLiteral("image/slot-with-crop"); // false, written back
inline const QString customerTitle = QStringLiteral("software/customer-title");
inline const QString qcMultiShow = QStringLiteral("qc/multi-show"); // names joined by "|"
inline const QString qcMultiShowDefault = QStringLiteral("题名");     // written back when missing
inline const QString qcRecentProject = QStringLiteral("qc/recent-pro");
inline const QString qcRecentFolder = QStringLiteral("qc/recent-folder");
inline const QString entrySplitSaveFormat = QStringLiteral("entry_split/save-format");
inline const QString entrySplitCheckPageNo = QStringLiteral("entry_split/check-pageno");
} // namespace SettingsKey

// The only code that opens settings.ini (beside the program, UTF-8 INI). Every call opens the file,
// reads or writes, and closes it again, so it may be called from worker threads. The loader fills
// the process-wide values below, which the image functions read without opening the file; the
// general and group setters reload them after writing.
class SettingsHelper
{
public:
    SettingsHelper() = delete;

    // <program folder>/settings.ini, fixed for the life of the process.
    static QString filePath();

    // The stored value, or an invalid QVariant when the key is missing.
    static QVariant getSettingsValue(const QString &key);

    static void setSettingsValue(const QString &key, const QVariant &value);
    static void setSettingsValues(const QMap<QString, QVariant> &values);

    // These two update their process-wide value directly and do not reload.
    static void setScanedCount(int count);
    static void setSettingsValueOfCompression(const stCompressionParam &param);

    static void setSettingsValueOfColour(const stColourParam &param);
    static void setSettingsValueOfPageNo(const stPageNoInfo &info);
    static void setSettingsValueOfWatermark(const WMParameter &param);

    // Fills saveMode, showMode, compressionParam and appSettings from the file; missing compression
    // keys are stored with their defaults.
    static void loadSettings();

    // Called after every load and after the compression setter, so that values mirrored outside the
    // frame (the image library's own settings) follow the file. One handler; an empty one clears it.
    static void setLoadedHandler(std::function<void()> handler);

    // A colour stored as "r,g,b": exactly three parts, each 0..255 (a part that is no number counts
    // as 0); an invalid colour otherwise.
    static QColor colorFromSettingsText(const QString &text);
};

// Mirrors of settings.ini, written on the GUI thread, read everywhere.
extern int saveMode; // 1 save after every edit, 2 save on page turn, 3 manual
extern int showMode; // 2 fit to the view after a page turn, 1 keep the zoom
extern stCompressionParam compressionParam;
extern stAppSettings appSettings;
