/*
 * Keeps settings.ini and the process-wide settings values in step. Reads take a fresh view of the
 * file on each call, and writes collect their changes in a callback that is committed as one file.
 * Most setters then run loadSettings(), which rebuilds the values from the file and calls the
 * registered handler last. The scan count and the compression setter update their value directly
 * instead, and of these two only the compression setter calls the handler. A setting therefore
 * needs the same key in its writer and its reader, or the reload brings back the fallback.
 */
#include "settingshelper.h"

#include "programpaths.h"
#include "settingsfile.h"

#include <QDebug>
#include <QSettings>

#include <memory>

// These initial values hold until loadSettings() first runs. The two modes start with the same
// numbers that the loader falls back to.
int saveMode = 1;
int showMode = 2;
stCompressionParam compressionParam;
stAppSettings appSettings;

namespace {

// A function-local static is constructed on first use, so a handler can be set even during static
// initialisation.
std::function<void()> &loadedHandler()
{
    static std::function<void()> handler;
    return handler;
}

void notifyLoaded()
{
    // Calling an empty std::function throws, so having no handler must be tested for.
    if (loadedHandler())
        loadedHandler()();
}

// For reading only: every change goes through writeSettings. The settings are read from a copy of
// the file as it is now (QSettings would take a file replaced within the same millisecond at the same
// size for the one it read before).
std::unique_ptr<vorn::SettingsFile> openSettings()
{
    auto file = std::make_unique<vorn::SettingsFile>(SettingsHelper::filePath());
    // The codec must be set before the first value is accessed; without it, Qt 5 would not read
    // unescaped Chinese text in the INI file as UTF-8.
    file->settings().setIniCodec("UTF-8");
    return file;
}

// Makes the changes to settings.ini through the suite's one writer; a file that could not be
// written is logged and the earlier one stays.
bool writeSettings(const std::function<void(QSettings &)> &change)
{
    vorn::SettingsFile file(SettingsHelper::filePath());
    file.settings().setIniCodec("UTF-8");
    // All changes are made before commit(), so one call produces one write however many keys it
    // sets.
    change(file.settings());
    return file.commit();
}

// Floats are kept as text with two decimals, so the file reads the same on every machine.
QString twoDecimals(float value)
{
    // For example, 1.256 is stored as "1.26", and 1 as "1.00".
    return QString::number(double(value), 'f', 2);
}

// The fallback covers only a missing key. A stored text that is not a number converts to 0.
int readInt(const QSettings &s, const QString &key, int fallback)
{
    return s.value(key, fallback).toInt();
}

// For stored text, QVariant takes an empty string, "0" and "false" as false and anything else as
// true. The fallback applies only when the key is missing.
bool readBool(const QSettings &s, const QString &key, bool fallback)
{
    return s.value(key, fallback).toBool();
}

QString readText(const QSettings &s, const QString &key, const QString &fallback)
{
    return s.value(key, fallback).toString();
}

float readFloat(const QSettings &s, const QString &key, float fallback)
{
    return s.value(key, fallback).toFloat();
}

// A missing compression key is stored with its default (into missing, for the caller to write), so
// the file shows what the writers use.
int readOrStore(const QSettings &s, const QString &key, int fallback, QMap<QString, QVariant> &missing)
{
    if (s.contains(key))
        return s.value(key, fallback).toInt();
    missing.insert(key, fallback);
    return fallback;
}

// The fallbacks repeat the member initialisers of stPageNoInfo, so a default has to be changed in
// both places to stay the same before and after loading.
stPageNoInfo readPageNo(const QSettings &s)
{
    stPageNoInfo p;
    p.area = readText(s, SettingsKey::pageNoArea, QStringLiteral("右上"));
    p.marginHor = readInt(s, SettingsKey::pageNoMarginHor, 15);
    p.marginVer = readInt(s, SettingsKey::pageNoMarginVer, 15);
    p.fontFamily = readText(s, SettingsKey::pageNoFontFamily, QStringLiteral("黑体"));
    p.fontSize = readInt(s, SettingsKey::pageNoFontSize, 6);
    p.bold = readBool(s, SettingsKey::pageNoBold, false);
    p.italic = readBool(s, SettingsKey::pageNoItalic, false);
    p.underline = readBool(s, SettingsKey::pageNoUnderline, false);
    p.strikeOut = readBool(s, SettingsKey::pageNoStrikeOut, false);
    p.startNo = readInt(s, SettingsKey::pageNoStart, 1);
    p.numberLength = readInt(s, SettingsKey::pageNoLength, 4);
    p.prefix = readText(s, SettingsKey::pageNoPrefix, QString());
    p.suffix = readText(s, SettingsKey::pageNoSuffix, QString());
    p.zeroPad = readBool(s, SettingsKey::pageNoZeroPad, true);
    return p;
}

// Starts from a new WMParameter, so nothing is carried over from the watermark loaded earlier.
WMParameter readWatermark(const QSettings &s)
{
    WMParameter w;
    w.type = readInt(s, SettingsKey::wmType, 0);
    w.text = readText(s, SettingsKey::wmText, QStringLiteral("水印"));
    w.fontFamily = readText(s, SettingsKey::wmFontFamily, QStringLiteral("黑体"));
    w.fontSize = readInt(s, SettingsKey::wmFontSize, 5);
    w.textColor = readText(s, SettingsKey::wmTextColor, QStringLiteral("#000000"));
    w.imagePath = readText(s, SettingsKey::wmImagePath, QString());
    w.imageWidth = readInt(s, SettingsKey::wmImageWidth, 100);
    w.imageHeight = readInt(s, SettingsKey::wmImageHeight, 100);
    w.qrcode = readText(s, SettingsKey::wmQrcode, QString());
    w.qrcodeW = readInt(s, SettingsKey::wmQrcodeW, 25);
    w.qrcodeH = readInt(s, SettingsKey::wmQrcodeH, 25);
    w.barcode = readText(s, SettingsKey::wmBarcode, QString());
    w.barcodeW = readInt(s, SettingsKey::wmBarcodeW, 24);
    w.barcodeH = readInt(s, SettingsKey::wmBarcodeH, 12);
    w.fenbuType = readInt(s, SettingsKey::wmFenbuType, 0);
    w.space = readInt(s, SettingsKey::wmSpace, 10);
    w.marginH = readInt(s, SettingsKey::wmMarginH, 50);
    w.marginV = readInt(s, SettingsKey::wmMarginV, 50);
    w.opacity = readInt(s, SettingsKey::wmOpacity, 125);
    w.rotation = readInt(s, SettingsKey::wmRotation, 45);
    return w;
}

} // namespace

QString SettingsHelper::filePath()
{
    static const QString path = vorn::programDir() + QStringLiteral("/settings.ini");
    return path;
}

QVariant SettingsHelper::getSettingsValue(const QString &key)
{
    // The temporary returned by openSettings() lives until the end of this statement, long enough
    // for value() to produce its result. Each call opens the file again, which matters to a caller
    // that reads many keys.
    return openSettings()->settings().value(key);
}

void SettingsHelper::setSettingsValue(const QString &key, const QVariant &value)
{
    writeSettings([&](QSettings &s) { s.setValue(key, value); });
    // The reload refreshes all mirrored values, not just this key, and runs the loaded handler.
    loadSettings();
}

void SettingsHelper::setSettingsValues(const QMap<QString, QVariant> &values)
{
    // The whole map goes into one write and one reload, so the handler does not run between keys
    // and never sees half of a group.
    writeSettings([&](QSettings &s) {
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            qDebug().noquote() << "set " + it.key() << it.value().toString();
            s.setValue(it.key(), it.value());
        }
    });
    loadSettings();
}

void SettingsHelper::setScanedCount(int count)
{
    writeSettings([&](QSettings &s) { s.setValue(SettingsKey::scannedCount, count); });
    // Only this member changes, so counting a scan costs neither a reload nor a handler call.
    appSettings.scannedCount = count;
}

void SettingsHelper::setSettingsValueOfColour(const stColourParam &param)
{
    // The two floats are rounded on the way to the file and the reload reads them back, so a
    // contrast of 1.256 becomes 1.26 in appSettings too.
    writeSettings([&](QSettings &s) {
        s.setValue(SettingsKey::colourSaturation, twoDecimals(param.saturation));
        s.setValue(SettingsKey::colourBrightness, param.brightness);
        s.setValue(SettingsKey::colourContrast, twoDecimals(param.contrast));
    });
    loadSettings();
}

void SettingsHelper::setSettingsValueOfCompression(const stCompressionParam &param)
{
    writeSettings([&](QSettings &s) {
        s.setValue(SettingsKey::tifBw, param.tifBw);
        s.setValue(SettingsKey::tifColor, param.tifColor);
        s.setValue(SettingsKey::jpegCompression, param.jpegCompression);
        s.setValue(SettingsKey::jpegQuality, param.jpegQuality);
    });
    // The value is set before the handler runs, because a handler that reads compressionParam must
    // find the new numbers.
    compressionParam = param;
    notifyLoaded();
}

void SettingsHelper::setSettingsValueOfPageNo(const stPageNoInfo &info)
{
    // The reload replaces appSettings.pageNo with what readPageNo() finds, so a member added to
    // the struct needs a line both here and there to keep its value.
    writeSettings([&](QSettings &s) {
        s.setValue(SettingsKey::pageNoArea, info.area);
        s.setValue(SettingsKey::pageNoMarginHor, info.marginHor);
        s.setValue(SettingsKey::pageNoMarginVer, info.marginVer);
        s.setValue(SettingsKey::pageNoFontFamily, info.fontFamily);
        s.setValue(SettingsKey::pageNoFontSize, info.fontSize);
        s.setValue(SettingsKey::pageNoBold, info.bold);
        s.setValue(SettingsKey::pageNoItalic, info.italic);
        s.setValue(SettingsKey::pageNoUnderline, info.underline);
        s.setValue(SettingsKey::pageNoStrikeOut, info.strikeOut);
        s.setValue(SettingsKey::pageNoSuffix, info.suffix);
        s.setValue(SettingsKey::pageNoPrefix, info.prefix);
        s.setValue(SettingsKey::pageNoLength, info.numberLength);
        s.setValue(SettingsKey::pageNoStart, info.startNo);
        s.setValue(SettingsKey::pageNoZeroPad, info.zeroPad);
    });
    loadSettings();
}

void SettingsHelper::setSettingsValueOfWatermark(const WMParameter &param)
{
    // Must cover the same keys as readWatermark(), which rebuilds the watermark from the file in
    // the reload below.
    writeSettings([&](QSettings &s) {
        s.setValue(SettingsKey::wmType, param.type);
        s.setValue(SettingsKey::wmText, param.text);
        s.setValue(SettingsKey::wmFontFamily, param.fontFamily);
        s.setValue(SettingsKey::wmFontSize, param.fontSize);
        s.setValue(SettingsKey::wmTextColor, param.textColor);
        s.setValue(SettingsKey::wmImagePath, param.imagePath);
        s.setValue(SettingsKey::wmImageWidth, param.imageWidth);
        s.setValue(SettingsKey::wmImageHeight, param.imageHeight);
        s.setValue(SettingsKey::wmQrcode, param.qrcode);
        s.setValue(SettingsKey::wmQrcodeW, param.qrcodeW);
        s.setValue(SettingsKey::wmQrcodeH, param.qrcodeH);
        s.setValue(SettingsKey::wmBarcode, param.barcode);
        s.setValue(SettingsKey::wmBarcodeW, param.barcodeW);
        s.setValue(SettingsKey::wmBarcodeH, param.barcodeH);
        s.setValue(SettingsKey::wmFenbuType, param.fenbuType);
        s.setValue(SettingsKey::wmSpace, param.space);
        s.setValue(SettingsKey::wmMarginH, param.marginH);
        s.setValue(SettingsKey::wmMarginV, param.marginV);
        s.setValue(SettingsKey::wmOpacity, param.opacity);
        s.setValue(SettingsKey::wmRotation, param.rotation);
    });
    loadSettings();
}

void SettingsHelper::loadSettings()
{
    // The file object has to stay alive for the whole function, because s points into it.
    const auto file = openSettings();
    const QSettings *s = &file->settings();
    // The new values are gathered in a copy and assigned together further down, so appSettings
    // does not pass through a partly loaded state while the file is being read. saveMode, showMode
    // and compressionParam are set directly.
    stAppSettings a = appSettings;
    a.marginTop = readInt(*s, SettingsKey::marginTop, 0);
    a.marginBottom = readInt(*s, SettingsKey::marginBottom, 0);
    a.marginLeft = readInt(*s, SettingsKey::marginLeft, 0);
    a.marginRight = readInt(*s, SettingsKey::marginRight, 0);
    saveMode = readInt(*s, SettingsKey::saveMode, 1);
    showMode = readInt(*s, SettingsKey::showMode, 2);
    a.dpiX = readInt(*s, SettingsKey::dpiX, 0);
    a.dpiY = readInt(*s, SettingsKey::dpiY, 0);
    a.pageNo = readPageNo(*s);
    a.pageWidth = readInt(*s, SettingsKey::pageWidth, 0);
    a.pageHeight = readInt(*s, SettingsKey::pageHeight, 0);
    a.pageSizeMode = readInt(*s, SettingsKey::pageSizeMode, 0);
    a.colour.brightness = readInt(*s, SettingsKey::colourBrightness, 0);
    a.colour.contrast = readFloat(*s, SettingsKey::colourContrast, 1.0f);
    a.colour.saturation = readFloat(*s, SettingsKey::colourSaturation, 1.0f);

    // Collects the compression keys the file lacks. If only the JPEG quality is absent,
    // jpegQuality becomes 85 and the map holds that single entry.
    QMap<QString, QVariant> missing;
    compressionParam.tifBw = readOrStore(*s, SettingsKey::tifBw, 8, missing);
    compressionParam.tifColor = readOrStore(*s, SettingsKey::tifColor, 12, missing);
    compressionParam.jpegCompression = readOrStore(*s, SettingsKey::jpegCompression, 16, missing);
    compressionParam.jpegQuality = readOrStore(*s, SettingsKey::jpegQuality, 85, missing);

    a.watermark = readWatermark(*s);
    a.scannedCount = readInt(*s, SettingsKey::scannedCount, 0);
    appSettings = a;
    // The write-backs reach the file before anyone reads it again.
    if (!missing.isEmpty()) {
        // Uses writeSettings() and not setSettingsValues(), which would call loadSettings() again
        // and, if the write kept failing, recurse without end.
        writeSettings([&](QSettings &file) {
            for (auto it = missing.cbegin(); it != missing.cend(); ++it)
                file.setValue(it.key(), it.value());
        });
    }
    // Comes last, so the handler finds every mirrored value updated and the missing defaults
    // already handed to the writer.
    notifyLoaded();
}

void SettingsHelper::setLoadedHandler(std::function<void()> handler)
{
    loadedHandler() = std::move(handler);
}

QColor SettingsHelper::colorFromSettingsText(const QString &text)
{
    // Empty parts are kept so that they count towards the three: "10,,30" gives green 0, while
    // "10,20" has two parts and is rejected.
    const QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (parts.size() != 3)
        return QColor();
    const int red = parts.at(0).toInt();
    const int green = parts.at(1).toInt();
    const int blue = parts.at(2).toInt();
    const auto inRange = [](int v) { return v >= 0 && v <= 255; };
    // Out-of-range parts are rejected, not clamped: "300,0,0" gives an invalid colour, which
    // callers can detect with isValid().
    if (!inRange(red) || !inRange(green) || !inRange(blue))
        return QColor();
    return QColor(red, green, blue, 255);
}
