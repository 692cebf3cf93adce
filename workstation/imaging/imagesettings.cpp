/*
 * Holds the image settings in memory and maps stored compression numbers. The compression record
 * is guarded by a mutex; the colour and the flag are independent atomics, so a reader may see a
 * new colour beside the old compression. The two mapping functions touch none of this state.
 */
#include "imagesettings.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>

namespace ImageSettings {
namespace {

// Written on the GUI thread when the operator confirms a settings dialog, read by batch workers.
QMutex settingsMutex;
stCompressionSettings currentCompression;
std::atomic<QRgb> currentBackground{qRgb(255, 255, 255)};
std::atomic<bool> currentCropAfterDeskew{false};

} // namespace

stCompressionSettings compression()
{
    QMutexLocker lock(&settingsMutex);
    // The copy is made before the lock is released, so its four numbers come from one
    // setCompression call.
    return currentCompression;
}

void setCompression(const stCompressionSettings &settings)
{
    QMutexLocker lock(&settingsMutex);
    currentCompression = settings;
}

QColor backgroundColor()
{
    return QColor(currentBackground.load());
}

void setBackgroundColor(const QColor &colour)
{
    // rgb() drops alpha: a translucent colour is kept as opaque.
    currentBackground.store(colour.rgb());
}

bool cropAfterDeskew()
{
    return currentCropAfterDeskew.load();
}

void setCropAfterDeskew(bool on)
{
    currentCropAfterDeskew.store(on);
}

Magick::CompressionType magickCompression(int storedNumber)
{
    switch (storedNumber) {
    case 7: return Magick::FaxCompression;
    case 8: return Magick::Group4Compression;
    case 12: return Magick::JPEGCompression;
    case 13: return Magick::LosslessJPEGCompression;
    case 15: return Magick::LZWCompression;
    case 16: return Magick::NoCompression;
    default: return Magick::NoCompression;
    }
}

int tiffCompression(bool bilevel, const stCompressionSettings &settings)
{
    if (bilevel)
        return settings.tifBw;
    // With tifColor 8 a colour page gets 15; 12 passes unchanged.
    const bool fax = settings.tifColor == 7 || settings.tifColor == 8;
    return fax ? 15 : settings.tifColor;
}

} // namespace ImageSettings
