// The text-recognition engine library the workstation loads at run time: recognition over Tesseract
// with Debian's chi_sim and eng data, one text line per result box.
//
// TessBaseAPI is not thread-safe: a call takes a Tesseract instance from a pool of idle ones (or opens
// one when all are in use), recognises with it alone and gives it back, so there are never more
// instances than threads recognising at the same time. FreeEngine closes the idle ones; the workstation
// calls it when a job has ended, so a batch's instances do not stay for good. Tesseract's OpenMP teams
// are switched off on every thread that recognises, so N worker threads use N cores and not 4N.
// Result strings live in a per-thread buffer that stays valid until the thread's next call.

#include "ocrexports.h"
#include "ocrimage.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <malloc.h>
#include <omp.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#define VORN_OCR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

const char kLanguages[] = "chi_sim+eng";
const char kSystemTessdata[] = "/usr/share/tesseract-ocr/5/tessdata";
// Pages whose resolution is unknown (in-memory images, most files read through OpenCV) are taken as
// scans at this resolution; it only steers Tesseract's noise and size heuristics.
const int kAssumedDpi = 300;

struct EngineSetup
{
    std::string tessdata;
    int generation = 0;
};

std::mutex setupMutex;
EngineSetup setup;
std::atomic<int> setupGeneration{0};
std::string lastError;

bool isDirectory(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string parentDir(const std::string &path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// A tessdata folder beside the model folders wins over the system data.
std::string chooseTessdata(const char *recModelDir)
{
    if (recModelDir && *recModelDir) {
        const std::string local = parentDir(recModelDir) + "/tessdata";
        if (isDirectory(local))
            return local;
    }
    return kSystemTessdata;
}

// The instances not in use, each with the set-up generation it was opened for. Never destroyed: a
// thread may still give an instance back while the process ends.
struct EnginePool
{
    std::mutex mutex;
    std::vector<std::pair<std::unique_ptr<tesseract::TessBaseAPI>, int>> idle;
    int open = 0; // idle and in use
};

EnginePool &pool()
{
    static EnginePool *const engines = new EnginePool;
    return *engines;
}

thread_local std::string threadResult;

std::unique_ptr<tesseract::TessBaseAPI> openApi(const std::string &tessdata)
{
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    // Tesseract chats on stderr about guessed resolutions and such; the workstation has a log of its own.
    api->SetVariable("debug_file", "/dev/null");
    if (api->Init(tessdata.c_str(), kLanguages, tesseract::OEM_LSTM_ONLY) != 0)
        return nullptr;
    api->SetPageSegMode(tesseract::PSM_AUTO);
    return api;
}

// An instance for the calling thread alone until it is given back, or none when the engine is not
// set up or its data does not load.
class BorrowedEngine
{
public:
    BorrowedEngine()
        : m_generation(setupGeneration.load())
    {
        if (m_generation == 0)
            return;
        // max-active-levels is per thread: this keeps Tesseract's parallel regions on the calling
        // thread without touching other OpenMP users of the process.
        thread_local const bool serial = [] {
            omp_set_max_active_levels(0);
            return true;
        }();
        (void)serial;
        EnginePool &engines = pool();
        std::vector<std::unique_ptr<tesseract::TessBaseAPI>> stale;
        {
            std::lock_guard<std::mutex> lock(engines.mutex);
            while (!engines.idle.empty() && !m_api) {
                auto entry = std::move(engines.idle.back());
                engines.idle.pop_back();
                if (entry.second == m_generation) {
                    m_api = std::move(entry.first);
                } else {
                    stale.push_back(std::move(entry.first));
                    --engines.open;
                }
            }
            if (!m_api)
                ++engines.open; // counted while it opens, so the count never misses one
        }
        stale.clear();
        if (m_api)
            return;
        std::string tessdata;
        {
            std::lock_guard<std::mutex> lock(setupMutex);
            tessdata = setup.tessdata;
        }
        m_api = openApi(tessdata);
        if (!m_api) {
            std::lock_guard<std::mutex> lock(engines.mutex);
            --engines.open;
        }
    }

    ~BorrowedEngine()
    {
        if (!m_api)
            return;
        EnginePool &engines = pool();
        std::unique_lock<std::mutex> lock(engines.mutex);
        if (m_generation == setupGeneration.load()) {
            engines.idle.emplace_back(std::move(m_api), m_generation);
            return;
        }
        --engines.open;
        lock.unlock();
        m_api.reset(); // opened for data that has been replaced since
    }

    BorrowedEngine(const BorrowedEngine &) = delete;
    BorrowedEngine &operator=(const BorrowedEngine &) = delete;

    tesseract::TessBaseAPI *get() const { return m_api.get(); }

private:
    int m_generation;
    std::unique_ptr<tesseract::TessBaseAPI> m_api;
};

// Puts an instance opened elsewhere among the idle ones.
void addIdle(std::unique_ptr<tesseract::TessBaseAPI> api, int generation)
{
    EnginePool &engines = pool();
    std::lock_guard<std::mutex> lock(engines.mutex);
    ++engines.open;
    engines.idle.emplace_back(std::move(api), generation);
}

bool isCjk(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x9FFF)     // radicals, punctuation, kana, ideographs
           || (c >= 0xAC00 && c <= 0xD7AF)  // hangul
           || (c >= 0xF900 && c <= 0xFAFF)  // compatibility ideographs
           || (c >= 0xFE30 && c <= 0xFE4F)  // compatibility forms
           || (c >= 0xFF00 && c <= 0xFFEF)  // full-width forms
           || (c >= 0x20000 && c <= 0x3FFFF);
}

std::u32string decodeUtf8(const std::string &s)
{
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char b = s[i];
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        if (extra < 0 || (extra > 0 && i + extra >= s.size())) {
            ++i;
            continue;
        }
        char32_t c = extra == 0 ? b : (b & (0x3F >> extra));
        for (int k = 1; k <= extra; ++k)
            c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(c);
        i += extra + 1;
    }
    return out;
}

void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Tesseract separates every Chinese character as a word of its own. Chinese text has no word spaces,
// so a run of blanks next to a CJK character goes; blanks between Latin words stay (as one blank).
std::string tidyLineText(const char *utf8)
{
    const std::u32string text = decodeUtf8(utf8 ? utf8 : "");
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const char32_t c = text[i];
        if (c == U' ' || c == U'\t' || c == U'\n' || c == U'\r') {
            size_t j = i;
            while (j < text.size() && (text[j] == U' ' || text[j] == U'\t' || text[j] == U'\n' || text[j] == U'\r'))
                ++j;
            const bool atEdge = i == 0 || j == text.size();
            if (!atEdge && !isCjk(text[i - 1]) && !isCjk(text[j]))
                out += ' ';
            i = j;
            continue;
        }
        appendUtf8(out, c);
        ++i;
    }
    return out;
}

void appendJsonString(std::string &json, const std::string &s)
{
    json += '"';
    for (const unsigned char c : s) {
        switch (c) {
        case '"': json += "\\\""; break;
        case '\\': json += "\\\\"; break;
        case '\n': json += "\\n"; break;
        case '\r': json += "\\r"; break;
        case '\t': json += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                json += buf;
            } else {
                json += static_cast<char>(c);
            }
        }
    }
    json += '"';
}

void appendPoint(std::string &json, int x, int y)
{
    json += "{\"X\":" + std::to_string(x) + ",\"Y\":" + std::to_string(y) + "}";
}

// One element per text line: corners clockwise from the top left, and the line's text.
std::string recognise(tesseract::TessBaseAPI &api)
{
    std::string json = "[";
    if (api.Recognize(nullptr) == 0) {
        std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
        bool first = true;
        if (it && !it->Empty(tesseract::RIL_TEXTLINE)) {
            do {
                int left, top, right, bottom;
                if (!it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
                    continue;
                std::unique_ptr<char[]> raw(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
                const std::string text = tidyLineText(raw.get());
                if (text.empty())
                    continue;
                if (!first)
                    json += ',';
                first = false;
                json += "{\"BoxPoints\":[";
                appendPoint(json, left, top);
                json += ',';
                appendPoint(json, right, top);
                json += ',';
                appendPoint(json, right, bottom);
                json += ',';
                appendPoint(json, left, bottom);
                json += "],\"Text\":";
                appendJsonString(json, text);
                json += '}';
            } while (it->Next(tesseract::RIL_TEXTLINE));
        }
    }
    api.Clear();
    json += ']';
    return json;
}

// Brings any 8-bit or 16-bit image to 8-bit grey, transparent parts shown on white paper. Tesseract
// reads text lines from grey anyway; given colour, it keeps a four-byte copy of the page beside the
// grey one (35 MB more for an A4 page at 300 dpi).
bool toRecognisable(const cv::Mat &in, bool bgrOrder, cv::Mat &out)
{
    if (in.empty() || in.dims != 2)
        return false;
    cv::Mat img = in;
    if (img.depth() == CV_16U)
        img.convertTo(img, CV_8U, 1.0 / 257.0);
    else if (img.depth() != CV_8U)
        return false;
    switch (img.channels()) {
    case 1:
        out = img.isContinuous() ? img : img.clone();
        return true;
    case 3:
        cv::cvtColor(img, out, bgrOrder ? cv::COLOR_BGR2GRAY : cv::COLOR_RGB2GRAY);
        return true;
    case 4:
        cv::cvtColor(vorn::ocr::flattenOnWhite(img), out, bgrOrder ? cv::COLOR_BGR2GRAY : cv::COLOR_RGB2GRAY);
        return true;
    default:
        return false;
    }
}

const char *finish(std::string json)
{
    threadResult = std::move(json);
    return threadResult.c_str();
}

// A whole page is laid out by Tesseract itself; a cut-out the operator drew holds one block of text,
// which the page layout analysis finds nothing in when the box is tight round it.
// Tesseract keeps a copy of the picture of its own: the decoded page and its converted copy go before
// it recognises (an A4 colour page at 300 dpi is 26 MB each), and what the recognition freed goes back
// to the system after it, so a few recognitions side by side hold no more than they need.
const char *recogniseImage(cv::Mat image, bool bgrOrder, tesseract::PageSegMode mode = tesseract::PSM_AUTO)
{
    cv::Mat pixels;
    if (!toRecognisable(image, bgrOrder, pixels))
        return finish("[]");
    image.release();
    const BorrowedEngine engine;
    tesseract::TessBaseAPI *api = engine.get();
    if (!api)
        return finish("[]");
    api->SetPageSegMode(mode);
    api->SetImage(pixels.data, pixels.cols, pixels.rows, pixels.channels(), static_cast<int>(pixels.step));
    pixels.release();
    api->SetSourceResolution(kAssumedDpi);
    const char *result = finish(recognise(*api));
    api->SetPageSegMode(tesseract::PSM_AUTO);
    malloc_trim(0);
    return result;
}

} // namespace

// The model-folder and key-file arguments name where the engine's data lies: a "tessdata" folder beside
// them is used when present, else Debian's data. The parameter block holds tuning of other engines and
// is not needed here.
VORN_OCR_EXPORT bool Initialize(const char *detModelDir, const char *clsModelDir, const char *recModelDir,
                                const char *keysFile, const stOcrEngineParams *params)
{
    (void)detModelDir;
    (void)clsModelDir;
    (void)keysFile;
    (void)params;
    const std::string tessdata = chooseTessdata(recModelDir);
    std::lock_guard<std::mutex> lock(setupMutex);
    for (const char *lang : {"chi_sim", "eng"}) {
        if (!isFile(tessdata + "/" + lang + ".traineddata")) {
            lastError = "missing " + tessdata + "/" + lang + ".traineddata";
            return false;
        }
    }
    auto api = openApi(tessdata);
    if (!api) {
        lastError = "cannot load the recognition data from " + tessdata;
        return false;
    }
    setup.tessdata = tessdata;
    setup.generation = setupGeneration.load() + 1;
    setupGeneration.store(setup.generation);
    // The instance that proved the data loads serves the first recognition.
    addIdle(std::move(api), setup.generation);
    lastError.clear();
    return true;
}

// Results are always UTF-8 here; the switch exists for callers that ask for the local code page.
VORN_OCR_EXPORT void EnableANSIResult(bool) {}

VORN_OCR_EXPORT const char *GetError()
{
    std::lock_guard<std::mutex> lock(setupMutex);
    thread_local std::string copy;
    copy = lastError;
    return copy.c_str();
}

VORN_OCR_EXPORT const char *Detect(const char *imagePath)
{
    if (!imagePath)
        return finish("[]");
    return recogniseImage(cv::imread(imagePath, cv::IMREAD_UNCHANGED), true);
}

VORN_OCR_EXPORT const char *DetectByteData(const unsigned char *data, int size)
{
    if (!data || size <= 0)
        return finish("[]");
    const cv::Mat encoded(1, size, CV_8U, const_cast<unsigned char *>(data));
    return recogniseImage(cv::imdecode(encoded, cv::IMREAD_UNCHANGED), true);
}

// The matrix arrives in red-green-blue order (grey is accepted as it is).
VORN_OCR_EXPORT const char *DetectMat(cv::Mat *image)
{
    if (!image)
        return finish("[]");
    return recogniseImage(*image, false);
}

// As DetectMat, for a cut-out of a page read as one block of text.
VORN_OCR_EXPORT const char *DetectMatBlock(cv::Mat *image)
{
    if (!image)
        return finish("[]");
    return recogniseImage(*image, false, tesseract::PSM_SINGLE_BLOCK);
}

// Closes every instance no thread is using; the next recognition opens one again.
VORN_OCR_EXPORT void FreeEngine()
{
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> closing;
    {
        EnginePool &engines = pool();
        std::lock_guard<std::mutex> lock(engines.mutex);
        for (auto &entry : engines.idle)
            closing.push_back(std::move(entry.first));
        engines.open -= static_cast<int>(engines.idle.size());
        engines.idle.clear();
    }
}

// How many instances are open, idle or in use.
VORN_OCR_EXPORT int LiveEngines()
{
    EnginePool &engines = pool();
    std::lock_guard<std::mutex> lock(engines.mutex);
    return engines.open;
}
