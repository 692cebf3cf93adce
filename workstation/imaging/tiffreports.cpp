#include "tiffreports.h"

#include <QDebug>

#include <Magick++.h>
#include <opencv2/imgcodecs.hpp>
#include <tiffio.h>

#include <cstdio>
#include <mutex>
#include <vector>

namespace TiffReports {

namespace {

// How deep this thread is in calls of ImageMagick's TIFF coder.
thread_local int coderCalls = 0;

TIFFErrorHandler magickError = nullptr;
TIFFErrorHandler magickWarning = nullptr;

// The formats ImageMagick's TIFF coder reads and writes through libtiff.
constexpr int formatCount = 5;
const char *const formats[formatCount] = {"TIFF", "TIF", "TIFF64", "PTIF", "GROUP4"};
MagickCore::DecodeImageHandler *decoders[formatCount] = {};
MagickCore::EncodeImageHandler *encoders[formatCount] = {};

struct CoderCall
{
    CoderCall() { ++coderCalls; }
    ~CoderCall() { --coderCalls; }
    CoderCall(const CoderCall &) = delete;
    CoderCall &operator=(const CoderCall &) = delete;
};

template <int Format>
MagickCore::Image *decode(const MagickCore::ImageInfo *info, MagickCore::ExceptionInfo *exception)
{
    const CoderCall call;
    return decoders[Format](info, exception);
}

template <int Format>
MagickCore::MagickBooleanType encode(const MagickCore::ImageInfo *info, MagickCore::Image *image)
{
    const CoderCall call;
    return encoders[Format](info, image);
}

MagickCore::DecodeImageHandler *const decodeWrappers[formatCount] = {decode<0>, decode<1>, decode<2>, decode<3>,
                                                                       decode<4>};
MagickCore::EncodeImageHandler *const encodeWrappers[formatCount] = {encode<0>, encode<1>, encode<2>, encode<3>,
                                                                       encode<4>};

void report(TIFFErrorHandler magick, const char *kind, const char *module, const char *format, va_list args)
{
    if (coderCalls > 0 && magick) {
        magick(module, format, args);
        return;
    }
    char message[512];
    std::vsnprintf(message, sizeof message, format, args);
    qWarning() << "libtiff" << kind << (module ? module : "") << message;
}

void onError(const char *module, const char *format, va_list args)
{
    report(magickError, "error", module, format, args);
}

void onWarning(const char *module, const char *format, va_list args)
{
    report(magickWarning, "warning", module, format, args);
}

} // namespace

void install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // OpenCV puts its handlers in place once, when it first meets a TIFF: it does that now, so
        // that it never replaces these later.
        try {
            const std::vector<uchar> header{'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0};
            cv::imdecode(header, cv::IMREAD_UNCHANGED);
        } catch (const cv::Exception &) {
        }
        // ImageMagick's TIFF coder puts its handlers in place when it is loaded, which looking it
        // up does.
        MagickCore::ExceptionInfo *exception = MagickCore::AcquireExceptionInfo();
        for (int i = 0; i < formatCount; ++i) {
            auto *info = const_cast<MagickCore::MagickInfo *>(MagickCore::GetMagickInfo(formats[i], exception));
            if (!info)
                continue;
            if (info->decoder) {
                decoders[i] = info->decoder;
                info->decoder = decodeWrappers[i];
            }
            if (info->encoder) {
                encoders[i] = info->encoder;
                info->encoder = encodeWrappers[i];
            }
        }
        MagickCore::DestroyExceptionInfo(exception);
        magickError = TIFFSetErrorHandler(onError);
        magickWarning = TIFFSetWarningHandler(onWarning);
    });
}

} // namespace TiffReports
