// Colour, contrast, saturation, sharpening, binarisation, morphology and seal enhancement.
#include "imagehelper.h"

#include <opencv2/imgproc.hpp>

#include <array>

namespace ImageHelper {

namespace {

// Expects three channels in BGR order; hue and brightness pass through unscaled.
cv::Mat scaleSaturation(const cv::Mat &bgr, double factor)
{
    cv::Mat hsv;
    cv::cvtColor(bgr, hsv, cv::COLOR_BGR2HSV);
    std::vector<cv::Mat> planes;
    cv::split(hsv, planes);
    // The depth stays as it is and results are clamped: in 8 bits, 200 times 1.5 becomes 255, not
    // a wrapped value.
    planes[1].convertTo(planes[1], -1, factor, 0);
    cv::merge(planes, hsv);
    cv::Mat out;
    cv::cvtColor(hsv, out, cv::COLOR_HSV2BGR);
    return out;
}

// Bounds of the level stretch of one channel: the outer 3% of the pixels at each end are clipped.
struct LevelBounds
{
    int lo = 0;
    int hi = 254;
};

// The channel must be 8-bit with a single plane, since its values index the 256 bins directly.
LevelBounds levelBounds(const cv::Mat &channel, int k)
{
    std::array<double, 256> hist{};
    for (int y = 0; y < channel.rows; ++y) {
        const uchar *row = channel.ptr<uchar>(y);
        for (int x = 0; x < channel.cols; ++x)
            ++hist[row[x]];
    }
    std::array<double, 256> cum{};
    cum[0] = hist[0];
    // With k = 1 this is the plain cumulative histogram; k = 0 leaves the bare counts, and a
    // larger k weights the darker levels more heavily. Doubles hold the sums, which grow very fast
    // for k above 1.
    for (int i = 1; i < 256; ++i)
        cum[i] = hist[i] + k * cum[i - 1];
    const long long n = static_cast<long long>(channel.rows) * channel.cols;
    // For 10000 pixels the limits are 300 and 9700. The two divisions round differently: 1050
    // pixels give 31 and 1020.
    const long long lowCount = 3 * n / 100;
    const long long highCount = n - 3 * (n / 100);
    LevelBounds bounds;
    // lo is the level just before the sum passes the limit: if cum[29] is 200 and cum[30] is 350
    // with a limit of 300, lo is 29.
    for (int i = 0; i < 255; ++i) {
        if (cum[i + 1] > lowCount) {
            bounds.lo = i;
            break;
        }
    }
    int v = 254;
    // Walks down from the bright end. With k = 1, a limit of 9700, cum[220] = 9650 and cum[221] =
    // 9800, v stops at 221 and hi becomes 222.
    while (v > 0 && cum[v - 1] > highCount)
        --v;
    bounds.hi = v < 254 ? v + 1 : 254;
    return bounds;
}

cv::Mat stretchLevels(const cv::Mat &channel, int k)
{
    // A channel entirely at 255 gives lo = 254 and hi = 254, so the check below also keeps the
    // division in the table from dividing by zero.
    const LevelBounds b = levelBounds(channel, k);
    // A channel without spread (almost all paper) has nothing to stretch.
    if (b.hi <= b.lo)
        return channel.clone();
    cv::Mat lut(1, 256, CV_8U);
    for (int value = 0; value < 256; ++value) {
        // Levels outside the bounds go to 0 or 255. With lo = 29 and hi = 222, level 100 becomes
        // 71 * 255 / 193 = 93.
        const int clipped = std::min(std::max(value, b.lo), b.hi);
        lut.at<uchar>(value) = cv::saturate_cast<uchar>((clipped - b.lo) * 255 / (b.hi - b.lo));
    }
    cv::Mat out;
    cv::LUT(channel, lut, out);
    return out;
}

// Unsharp mask that leaves flat areas alone, so paper noise is not amplified.
cv::Mat unsharpChannel(const cv::Mat &channel)
{
    cv::Mat blurred;
    cv::GaussianBlur(channel, blurred, cv::Size(0, 0), 1.0, 1.0);
    cv::Mat sharpened;
    // Twice the channel minus its blur adds the local difference once more: 200 over a blur of 140
    // gives 260, clamped to 255.
    cv::addWeighted(channel, 2.0, blurred, -1.0, 0.0, sharpened);
    cv::Mat difference;
    cv::absdiff(channel, blurred, difference);
    // Pixels that differ from their blur by less than 50 get their old value back; from 50 on they
    // stay sharpened.
    channel.copyTo(sharpened, difference < 50);
    return sharpened;
}

// The region must lie inside src, as OpenCV rejects a view reaching beyond the image. An empty
// region gives an unchanged copy.
cv::Mat enhanceSealRegion(const cv::Mat &src, const cv::Rect &region, bool red)
{
    if (src.empty() || src.channels() != 3)
        return src;
    cv::Mat out = src.clone();
    if (region.empty())
        return out;
    cv::Mat hsv;
    cv::cvtColor(out(region), hsv, cv::COLOR_BGR2HSV);
    cv::Mat first, second;
    if (red) {
        // Red lies at both ends of the 8-bit hue scale, hence two ranges joined into one mask.
        cv::inRange(hsv, cv::Scalar(0, 20, 50), cv::Scalar(10, 255, 255), first);
        cv::inRange(hsv, cv::Scalar(170, 20, 50), cv::Scalar(180, 255, 255), second);
    } else {
        // Strong, bright colours are accepted over a wide span of hues, weaker or darker ones only
        // between 100 and 130.
        cv::inRange(hsv, cv::Scalar(100, 150, 180), cv::Scalar(220, 255, 255), first);
        cv::inRange(hsv, cv::Scalar(100, 30, 30), cv::Scalar(130, 255, 255), second);
    }
    cv::Mat mask = first | second;
    // Closing fills small gaps in the strokes, so pixels there are raised along with their
    // neighbours.
    cv::morphologyEx(mask, mask, cv::MORPH_CLOSE,
                     cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(5, 5)));
    for (int y = 0; y < hsv.rows; ++y) {
        cv::Vec3b *pixel = hsv.ptr<cv::Vec3b>(y);
        const uchar *masked = mask.ptr<uchar>(y);
        for (int x = 0; x < hsv.cols; ++x) {
            if (!masked[x])
                continue;
            // Only saturation and value are raised; hue stays. The test prevents wrapping in 8
            // bits: 154 becomes 254, and 155 or more becomes 255.
            for (int c = 1; c <= 2; ++c)
                pixel[x][c] = pixel[x][c] < 155 ? uchar(pixel[x][c] + 100) : uchar(255);
        }
    }
    cv::Mat bgr;
    cv::cvtColor(hsv, bgr, cv::COLOR_HSV2BGR);
    // out(region) is a view of the same size and type, so the copy lands in out itself.
    bgr.copyTo(out(region));
    return out;
}

cv::Mat crossMorphology(const cv::Mat &src, int operation)
{
    if (src.empty())
        return src.clone();
    // A 2 by 2 cross anchored at its lower right covers the pixel, the one above and the one to
    // its left, a gentler step than a full 3 by 3 kernel.
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_CROSS, cv::Size(2, 2));
    cv::Mat out;
    // With the default border value, places outside the image do not affect the result at the
    // edges.
    cv::morphologyEx(src, out, operation, kernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
                     cv::morphologyDefaultBorderValue());
    return out;
}

} // namespace

cv::Mat adjustColour(const cv::Mat &src, double gain, double offset, double saturation)
{
    if (src.channels() != 3)
        return src;
    cv::Mat out;
    // The offset loses its fraction (10.9 becomes 10). Clamping happens here, before the
    // saturation step sees the pixels.
    src.convertTo(out, -1, gain, static_cast<int>(offset));
    return scaleSaturation(out, saturation);
}

// Grey and empty images come back as they are, sharing pixels with src. A fourth channel would be
// scaled like the colours.
cv::Mat adjustContrast(const cv::Mat &src, float gain, int offset)
{
    if (src.channels() == 1 || src.empty())
        return src;
    cv::Mat out;
    src.convertTo(out, -1, gain, offset);
    return out;
}

cv::Mat adjustSaturation(const cv::Mat &src, float factor)
{
    if (src.channels() != 3)
        return src;
    return scaleSaturation(src, factor);
}

// Each plane gets its own bounds, so the colour balance can shift. Stretching comes first, because
// the sharpening threshold of 50 is measured on the stretched values.
cv::Mat sharpen(const cv::Mat &src, int k)
{
    if (src.channels() != 3)
        return src.clone();
    std::vector<cv::Mat> planes;
    cv::split(src, planes);
    for (cv::Mat &plane : planes)
        plane = unsharpChannel(stretchLevels(plane, k));
    cv::Mat out;
    cv::merge(planes, out);
    return out;
}

// The result has its own pixels even for grey input, so callers may work on it in place.
cv::Mat toGray(const cv::Mat &src)
{
    cv::Mat grey;
    if (src.channels() == 3)
        cv::cvtColor(src, grey, cv::COLOR_BGR2GRAY);
    else if (src.channels() == 4)
        cv::cvtColor(src, grey, cv::COLOR_BGRA2GRAY);
    else
        grey = src.clone();
    return grey;
}

cv::Mat binarizeClean(const cv::Mat &src)
{
    if (src.channels() < 3)
        return src;
    cv::Mat grey = toGray(adjustContrast(src, 1.1f, 0));
    cv::GaussianBlur(grey, grey, cv::Size(5, 5), 0);
    // Taking the brightest neighbour thins dark strokes and removes small dark specks before
    // thresholding.
    cv::dilate(grey, grey, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
    cv::Mat bw;
    // A pixel turns white when it exceeds the weighted mean of its 11 by 11 surroundings less 9:
    // with a mean of 200, 192 is white and 191 black. Even paper thus turns white despite uneven
    // lighting.
    cv::adaptiveThreshold(grey, bw, 255, cv::ADAPTIVE_THRESH_GAUSSIAN_C, cv::THRESH_BINARY, 11, 9);
    // Smoothing the edges brings back grey levels, so the result is not strictly black and white.
    // The erosion after it thickens the dark strokes again.
    cv::GaussianBlur(bw, bw, cv::Size(5, 5), 0);
    cv::erode(bw, bw, cv::getStructuringElement(cv::MORPH_CROSS, cv::Size(3, 3)));
    return bw;
}

// Erosion takes the darkest neighbour, so dark print on light paper grows thicker; dilate thins
// it.
cv::Mat erode(const cv::Mat &src)
{
    return crossMorphology(src, cv::MORPH_ERODE);
}

cv::Mat dilate(const cv::Mat &src)
{
    return crossMorphology(src, cv::MORPH_DILATE);
}

// The last argument is ignored; the strength of the change is fixed in enhanceSealRegion.
cv::Mat enhanceRedSeal(const cv::Mat &src, const QRect &rect, int)
{
    return enhanceSealRegion(src, pageRect(rect, src.size()), true);
}

cv::Mat enhanceBlueSeal(const cv::Mat &src, const QRect &rect, int)
{
    return enhanceSealRegion(src, pageRect(rect, src.size()), false);
}

cv::Mat enhanceRedSealWhole(const cv::Mat &src)
{
    return enhanceSealRegion(src, cv::Rect(0, 0, src.cols, src.rows), true);
}

} // namespace ImageHelper
