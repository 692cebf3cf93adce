/*
 * Turns a picture by an affine matrix with bicubic interpolation, in fixed-point arithmetic laid
 * out like OpenCV's. warp() inverts the matrix, and RowWarp works out what each column adds to the
 * source coordinates before ranges of rows go to threads. For each pixel warpRows takes sixteen
 * weights from a table and uses the edge rule, the plain sum or an SSSE3 sum. The sums must agree
 * for the same taps, as the choice depends on position and processor. Pictures of other depths,
 * channel counts or sizes go to cv::warpAffine.
 */
#include "cubicrotation.h"

#include <opencv2/imgproc.hpp>

#include <array>
#include <climits>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VORN_CUBIC_X86 1
#endif

namespace CubicRotation {

namespace {

// OpenCV's fixed-point layout: coordinates carry 5 fraction bits (32 steps between pixels), the
// affine sums 10, the interpolation weights 15.
constexpr int fractionBits = 5;
constexpr int steps = 1 << fractionBits;
constexpr int affineBits = 10;
constexpr int affineScale = 1 << affineBits;
constexpr int weightBits = 15;
constexpr int weightScale = 1 << weightBits;

// The four cubic weights (Keys, a = -0.75) at a fraction x, in single precision as OpenCV has them.
void cubicWeights(float x, float *w)
{
    // x runs from the second tap to the third, and the last weight is the remainder, so the four
    // add up to one. At x = 0.5 they are -0.09375, 0.59375, 0.59375 and -0.09375.
    const float a = -0.75f;
    w[0] = ((a * (x + 1) - 5 * a) * (x + 1) + 8 * a) * (x + 1) - 4 * a;
    w[1] = ((a + 2) * x - (a + 3)) * x * x + 1;
    w[2] = ((a + 2) * (1 - x) - (a + 3)) * (1 - x) * (1 - x) + 1;
    w[3] = 1.f - w[0] - w[1] - w[2];
}

// 16 weights for each of the 32 × 32 fraction pairs, rounded to 15 bits; where the rounded weights
// do not add up to one exactly, one of the inner four takes the difference (as OpenCV does it, so
// that a flat area stays exactly flat).
struct WeightTable
{
    // The aligned loads in innerPixel1 rely on this; an entry is 32 bytes, so each one starts on a
    // 16-byte boundary.
    alignas(16) short w[steps * steps][16];

    WeightTable()
    {
        float oneD[steps][4];
        for (int i = 0; i < steps; ++i)
            cubicWeights(i * (1.f / steps), oneD[i]);
        for (int fy = 0; fy < steps; ++fy) {
            for (int fx = 0; fx < steps; ++fx) {
                short *t = w[fy * steps + fx];
                int sum = 0;
                for (int r = 0; r < 4; ++r) {
                    for (int c = 0; c < 4; ++c) {
                        // At fraction 0, 0 the one weight of 32768 does not fit a short and
                        // becomes 32767; settle() then puts the missing 1 on another tap, too
                        // little to change a rounded pixel.
                        t[r * 4 + c] = cv::saturate_cast<short>(oneD[fy][r] * oneD[fx][c] * weightScale);
                        sum += t[r * 4 + c];
                    }
                }
                if (sum != weightScale)
                    settle(t, sum - weightScale);
            }
        }
    }

    static void settle(short *t, int excess)
    {
        // The search covers rows and columns 2 and 3. A missing part is added to the largest
        // weight found there, a surplus taken from the smallest.
        int lowR = 2, lowC = 2, highR = 2, highC = 2;
        for (int r = 2; r < 4; ++r) {
            for (int c = 2; c < 4; ++c) {
                if (t[r * 4 + c] < t[lowR * 4 + lowC]) {
                    lowR = r;
                    lowC = c;
                } else if (t[r * 4 + c] > t[highR * 4 + highC]) {
                    highR = r;
                    highC = c;
                }
            }
        }
        if (excess < 0)
            t[highR * 4 + highC] = short(t[highR * 4 + highC] - excess);
        else
            t[lowR * 4 + lowC] = short(t[lowR * 4 + lowC] - excess);
    }
};

const WeightTable &weights()
{
    static const WeightTable table;
    return table;
}

inline uchar rounded(int sum)
{
    // Half is added before the shift to round to nearest: 100.5 gives 101. The clamp is needed
    // because negative weights can push a sum below 0 or above 255.
    return cv::saturate_cast<uchar>((sum + (1 << (weightBits - 1))) >> weightBits);
}

// Where a pixel's sixteen taps reach over the edge: taps outside count as the border colour.
void edgePixel(const cv::Mat &src, int sx, int sy, const short *w, const uchar *border, uchar *out)
{
    const int cn = src.channels();
    if (sx >= src.cols || sx + 4 <= 0 || sy >= src.rows || sy + 4 <= 0) {
        std::memcpy(out, border, size_t(cn));
        return;
    }
    for (int k = 0; k < cn; ++k) {
        const int b = border[k];
        // Starts as if all sixteen taps were border, then each inside tap adds its difference.
        // With border 255 and one inside tap of value 55 and weight 8192 (a quarter), the result
        // is 255 - 50 = 205.
        int sum = b * weightScale;
        for (int r = 0; r < 4; ++r) {
            const int y = sy + r;
            if (y < 0 || y >= src.rows)
                continue;
            const uchar *row = src.ptr<uchar>(y);
            for (int c = 0; c < 4; ++c) {
                const int x = sx + c;
                if (x >= 0 && x < src.cols)
                    sum += (row[x * cn + k] - b) * w[r * 4 + c];
            }
        }
        out[k] = rounded(sum);
    }
}

// A pixel whose taps all lie inside, channel by channel.
inline void innerPixelPlain(const uchar *s, size_t step, int cn, const short *w, uchar *out)
{
    for (int k = 0; k < cn; ++k) {
        int sum = 0;
        const uchar *p = s + k;
        for (int r = 0; r < 4; ++r, p += step)
            sum += p[0] * w[r * 4] + p[cn] * w[r * 4 + 1] + p[2 * cn] * w[r * 4 + 2] + p[3 * cn] * w[r * 4 + 3];
        out[k] = rounded(sum);
    }
}

#ifdef VORN_CUBIC_X86

// Three channels: each row's four pixels (12 bytes) are split into the channels as 16-bit values,
// multiplied by the row's weights and added in pairs; the sums are exact integers, so the order of
// adding does not change the result.
__attribute__((target("ssse3"))) inline void innerPixel3(const uchar *s, size_t step, const short *w, uchar *out)
{
    // An index of -1 writes a zero byte, which widens each picked byte to 16 bits: channel 0 fills
    // the low four lanes, channel 1 the high four.
    const __m128i firstTwo = _mm_setr_epi8(0, -1, 3, -1, 6, -1, 9, -1, 1, -1, 4, -1, 7, -1, 10, -1);
    const __m128i third = _mm_setr_epi8(2, -1, 5, -1, 8, -1, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    __m128i sum01 = _mm_setzero_si128();
    __m128i sum2 = _mm_setzero_si128();
    for (int r = 0; r < 4; ++r, s += step) {
        const __m128i rowWeights = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(w + r * 4));
        const __m128i twice = _mm_unpacklo_epi64(rowWeights, rowWeights);
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
        sum01 = _mm_add_epi32(sum01, _mm_madd_epi16(_mm_shuffle_epi8(pixels, firstTwo), twice));
        sum2 = _mm_add_epi32(sum2, _mm_madd_epi16(_mm_shuffle_epi8(pixels, third), twice));
    }
    __m128i total = _mm_hadd_epi32(sum01, sum2); // channels 0, 1, 2 and a zero
    total = _mm_srai_epi32(_mm_add_epi32(total, _mm_set1_epi32(1 << (weightBits - 1))), weightBits);
    total = _mm_packs_epi32(total, total);
    const int packed = _mm_cvtsi128_si32(_mm_packus_epi16(total, total));
    // Three bytes, since a fourth would fall on the next pixel or past the row.
    std::memcpy(out, &packed, 3);
}

// One channel: two rows of four pixels per multiply.
__attribute__((target("ssse3"))) inline void innerPixel1(const uchar *s, size_t step, const short *w, uchar *out)
{
    const auto four = [](const uchar *p) {
        int v;
        // Reads exactly four taps, so one-channel pixels need no distance from the end of the
        // image.
        std::memcpy(&v, p, 4);
        return _mm_cvtsi32_si128(v);
    };
    const __m128i zero = _mm_setzero_si128();
    const __m128i rows01 = _mm_unpacklo_epi8(_mm_unpacklo_epi32(four(s), four(s + step)), zero);
    const __m128i rows23 = _mm_unpacklo_epi8(_mm_unpacklo_epi32(four(s + 2 * step), four(s + 3 * step)), zero);
    const __m128i *tw = reinterpret_cast<const __m128i *>(w);
    __m128i sum = _mm_add_epi32(_mm_madd_epi16(rows01, _mm_load_si128(tw)), _mm_madd_epi16(rows23, _mm_load_si128(tw + 1)));
    sum = _mm_hadd_epi32(sum, sum);
    sum = _mm_hadd_epi32(sum, sum);
    out[0] = rounded(_mm_cvtsi128_si32(sum));
}

bool vectorUnit()
{
    // vectorRows may run only where this is true: a processor without SSSE3 cannot execute its
    // instructions.
    static const bool present = __builtin_cpu_supports("ssse3");
    return present;
}

#else

bool vectorUnit()
{
    return false;
}

#endif

struct Inverse
{
    double m[6];
};

// The inverse of the forward matrix, worked out as OpenCV's warp does it.
Inverse inverseOf(const cv::Mat &matrix)
{
    cv::Mat forward;
    matrix.convertTo(forward, CV_64F);
    double m[6];
    for (int i = 0; i < 6; ++i)
        m[i] = forward.at<double>(i / 3, i % 3);
    double d = m[0] * m[4] - m[1] * m[3];
    // A matrix with no inverse gives all zeros, so that every pixel reads the source's origin.
    d = d != 0 ? 1. / d : 0;
    const double a11 = m[4] * d, a22 = m[0] * d;
    m[0] = a11;
    m[1] *= -d;
    m[3] *= -d;
    m[4] = a22;
    // Needs the inverted m[0], m[1], m[3], m[4] but the forward m[2], m[5], so these two are
    // replaced last. A plain shift of 10 becomes -10: pixel 10 reads source pixel 0.
    const double b1 = -m[0] * m[2] - m[1] * m[5];
    const double b2 = -m[3] * m[2] - m[4] * m[5];
    m[2] = b1;
    m[5] = b2;
    return Inverse{{m[0], m[1], m[2], m[3], m[4], m[5]}};
}

// The turned rows from..to of dst, each pixel from its sixteen taps by `inner` where they all lie
// inside (the three-channel loads take 16 bytes, 4 past the taps, so pixels at the very end of the
// image take the plain path), by the edge rule elsewhere.
template <int cn, typename Inner>
inline __attribute__((always_inline)) void warpRows(const cv::Mat &src, cv::Mat &dst, const Inverse &inverse,
                                                    const int *xShift, const int *yShift, const uchar *border,
                                                    const cv::Range &rows, Inner inner)
{
    const auto &table = weights().w;
    const size_t step = src.step;
    // Number of first-tap positions whose four taps fit: 7 for 10 columns, sx 0 to 6; none below 4
    // columns.
    const int innerWidth = std::max(src.cols - 3, 0);
    const int innerHeight = std::max(src.rows - 3, 0);
    const int lastRow = src.rows - 4;
    // Left of this column a 16-byte load stays inside the row, even the last one: with 100
    // columns, sx 93 reads up to byte 295 of 300.
    const int wideEnough = src.cols - 6;
    // 16 of 1024, half of a 1/32 step, so that the shift below rounds to the nearest step.
    const int halfStep = affineScale / steps / 2;
    for (int y = rows.start; y < rows.end; ++y) {
        uchar *out = dst.ptr<uchar>(y);
        const int x0 = cv::saturate_cast<int>((inverse.m[1] * y + inverse.m[2]) * affineScale) + halfStep;
        const int y0 = cv::saturate_cast<int>((inverse.m[4] * y + inverse.m[5]) * affineScale) + halfStep;
        for (int x = 0; x < dst.cols; ++x, out += cn) {
            // Source coordinate 7.5 gives 7680 + 16, shifted to 240: pixel 7 and fraction 16 of
            // 32.
            const int fx = (x0 + xShift[x]) >> (affineBits - fractionBits);
            const int fy = (y0 + yShift[x]) >> (affineBits - fractionBits);
            // The taps begin one pixel before the coordinate. Clamping to a short cannot bring a
            // far pixel back inside, as warp() admits only sides below SHRT_MAX.
            const int sx = cv::saturate_cast<short>(fx >> fractionBits) - 1;
            const int sy = cv::saturate_cast<short>(fy >> fractionBits) - 1;
            // The mask holds for negative coordinates too: -0.25 is -8 steps, pixel -1 with
            // fraction 24.
            const short *w = table[(fy & (steps - 1)) * steps + (fx & (steps - 1))];
            // As unsigned, a negative position becomes huge, so one comparison catches both ends.
            if (unsigned(sx) >= unsigned(innerWidth) || unsigned(sy) >= unsigned(innerHeight)) {
                edgePixel(src, sx, sy, w, border, out);
                continue;
            }
            const uchar *s = src.ptr<uchar>(sy) + sx * cn;
            if (cn == 1 || sy < lastRow || sx < wideEnough)
                inner(s, step, w, out);
            else
                innerPixelPlain(s, step, cn, w, out);
        }
    }
}

struct RowJob
{
    const cv::Mat &src;
    cv::Mat &dst;
    const Inverse &inverse;
    const int *xShift;
    const int *yShift;
    const uchar *border;
};

void plainRows(const RowJob &j, const cv::Range &rows)
{
    const auto inner = [cn = j.src.channels()](const uchar *s, size_t step, const short *w, uchar *out) {
        innerPixelPlain(s, step, cn, w, out);
    };
    if (j.src.channels() == 1)
        warpRows<1>(j.src, j.dst, j.inverse, j.xShift, j.yShift, j.border, rows, inner);
    else
        warpRows<3>(j.src, j.dst, j.inverse, j.xShift, j.yShift, j.border, rows, inner);
}

#ifdef VORN_CUBIC_X86
// warpRows is forced inline so that its loop and the SSSE3 kernels are compiled for the same
// target as this function.
__attribute__((target("ssse3"))) void vectorRows(const RowJob &j, const cv::Range &rows)
{
    if (j.src.channels() == 1)
        warpRows<1>(j.src, j.dst, j.inverse, j.xShift, j.yShift, j.border, rows, innerPixel1);
    else
        warpRows<3>(j.src, j.dst, j.inverse, j.xShift, j.yShift, j.border, rows, innerPixel3);
}
#else
void vectorRows(const RowJob &j, const cv::Range &rows)
{
    plainRows(j, rows);
}
#endif

class RowWarp : public cv::ParallelLoopBody
{
public:
    // dst must have its size already, as the column tables are made from it. Column and row parts
    // are added separately, so one pair of tables serves every row.
    RowWarp(const cv::Mat &src, cv::Mat &dst, const Inverse &inverse, const cv::Scalar &border)
        : src_(src), dst_(dst), inverse_(inverse), xShift_(size_t(dst.cols)), yShift_(size_t(dst.cols))
    {
        for (int x = 0; x < dst.cols; ++x) {
            xShift_[size_t(x)] = cv::saturate_cast<int>(inverse.m[0] * x * affineScale);
            yShift_[size_t(x)] = cv::saturate_cast<int>(inverse.m[3] * x * affineScale);
        }
        for (int k = 0; k < 4; ++k)
            border_[size_t(k)] = cv::saturate_cast<uchar>(border[k]);
    }

    void operator()(const cv::Range &rows) const override
    {
        const RowJob job{src_, dst_, inverse_, xShift_.data(), yShift_.data(), border_.data()};
        if (vectorUnit())
            vectorRows(job, rows);
        else
            plainRows(job, rows);
    }

private:
    const cv::Mat &src_;
    cv::Mat &dst_;
    // A copy, since warp() passes a temporary; src_ and dst_ are references and must outlive this
    // object.
    Inverse inverse_;
    std::vector<int> xShift_;
    std::vector<int> yShift_;
    std::array<uchar, 4> border_{};
};

} // namespace

cv::Mat warp(const cv::Mat &src, const cv::Mat &matrix, const cv::Scalar &border)
{
    cv::Mat dst;
    const bool ours = src.depth() == CV_8U && (src.channels() == 1 || src.channels() == 3) && src.cols < SHRT_MAX
        && src.rows < SHRT_MAX;
    if (!ours) {
        cv::warpAffine(src, dst, matrix, src.size(), cv::INTER_CUBIC, cv::BORDER_CONSTANT, border);
        return dst;
    }
    dst.create(src.size(), src.type());
    const RowWarp rows(src, dst, inverseOf(matrix), border);
    // Asks for about one stripe per 64 rows, and at least one.
    cv::parallel_for_(cv::Range(0, dst.rows), rows, std::max(1.0, dst.rows / 64.0));
    return dst;
}

} // namespace CubicRotation
