/*
 * Loads an OCR engine library at run time, gives it image files or matrices and turns its JSON
 * answers into joined text, boxes or laid-out lines. The free functions for images pass to one
 * process-wide OcrEngine, where detectFile() or detectMat() takes a RecognitionTurn, calls the
 * library and copies its answer; the parsing helpers then work on that string alone. Turns share
 * one ticket queue, which limits the threads recognising at once by core count and memory. init()
 * has to succeed first: until then the recognising calls return empty results.
 */
#include "ocrengine.h"

#include "ocrexports.h"
#include "ocrimage.h"
#include "durablefiles.h"
#include "programpaths.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <malloc.h>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include <unistd.h>

// The block is handed to the library by pointer, so both sides must agree on each byte. A 32-bit
// gpu_id at offset 1 shows that the fields are packed without padding; a changed order or packing
// stops the build here instead of feeding the engine shifted values.
static_assert(offsetof(stOcrEngineParams, gpu_id) == 1 && offsetof(stOcrEngineParams, enable_mkldnn) == 13
                  && offsetof(stOcrEngineParams, max_side_len) == 17
                  && offsetof(stOcrEngineParams, reserved1) == 33
                  && offsetof(stOcrEngineParams, cls_thresh) == 37
                  && offsetof(stOcrEngineParams, rec_img_w) == 53
                  && offsetof(stOcrEngineParams, show_img_vis) == 57,
              "parameter block offsets are fixed by the engine library");

namespace vorn {

namespace {

const char kLibraryName[] = "/libvorn_ocr.so";

// Malformed JSON gives an empty array and a warning. Valid JSON that is not an array also gives an
// empty array, but with ok set to true.
QJsonArray parseResultArray(const QString &json, bool *ok)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    *ok = error.error == QJsonParseError::NoError;
    if (!*ok)
        qWarning().noquote() << "内容格式错误：" + error.errorString();
    return doc.array();
}

// A missing or mistyped value ends as an empty array, so callers need only compare the size with
// 4.
QJsonArray cornerPoints(const QJsonValue &element)
{
    return element.toObject().value(QStringLiteral("BoxPoints")).toArray();
}

// Expects four corners, which textBoxes() has checked. Corners (10,20), (110,20), (110,50),
// (10,50) give x 10, y 20, width 100 from the first edge and height 30 from the second. Edge
// lengths follow a tilted box, and their fractions are cut off.
stOcrTextBox textBox(const QJsonObject &element, bool withAngle)
{
    const QJsonArray points = element.value(QStringLiteral("BoxPoints")).toArray();
    int x[4], y[4];
    for (int i = 0; i < 4; ++i) {
        const QJsonObject p = points.at(i).toObject();
        x[i] = p.value(QStringLiteral("X")).toInt(0);
        y[i] = p.value(QStringLiteral("Y")).toInt(0);
    }
    stOcrTextBox box;
    box.x = x[0];
    box.y = y[0];
    box.width = static_cast<int32_t>(std::hypot(double(x[1] - x[0]), double(y[1] - y[0])));
    box.height = static_cast<int32_t>(std::hypot(double(x[2] - x[1]), double(y[2] - y[1])));
    box.text = element.value(QStringLiteral("Text")).toString().toUtf8();
    if (withAngle) {
        // Direction of the edge from corner 1 to corner 0, counter-clockwise on screen (y down).
        double direction = std::atan2(-double(y[0] - y[1]), double(x[0] - x[1])) * 180.0 / M_PI;
        if (direction < 0)
            direction += 360.0;
        // A tiny negative direction plus 360 can round to exactly 360, which is folded back to 0
        // here.
        if (direction >= 360.0)
            direction -= 360.0;
        // The result lies above 0 and goes up to 360: direction 0 gives 360, not 0. An upright
        // box, with corner 1 to the right of corner 0, has direction 180 and so angle 180.
        box.angle = static_cast<float>(360.0 - direction);
    }
    return box;
}

QList<stOcrTextBox> textBoxes(const QString &json, bool withAngle)
{
    bool ok = false;
    const QJsonArray elements = parseResultArray(json, &ok);
    QList<stOcrTextBox> boxes;
    for (const QJsonValue &element : elements) {
        // Elements without exactly four corners are dropped, so the list can be shorter than the
        // engine's array and its indexes need not match.
        if (cornerPoints(element).size() == 4)
            boxes.append(textBox(element.toObject(), withAngle));
    }
    return boxes;
}

// Booleans, whole numbers and numbers of the parameter file; anything else keeps the default.
void readBool(const QJsonObject &o, const char *key, bool &field)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isBool())
        field = v.toBool();
}

void readInt(const QJsonObject &o, const char *key, int32_t &field)
{
    const QJsonValue v = o.value(QLatin1String(key));
    const double d = v.toDouble();
    // JSON numbers are doubles: 2.5 fails the floor test and 3000000000 fails the range test. The
    // range is checked before the cast because converting a double that does not fit is undefined
    // in C++.
    if (v.isDouble() && std::floor(d) == d && d >= INT32_MIN && d <= INT32_MAX)
        field = static_cast<int32_t>(d);
}

void readFloat(const QJsonObject &o, const char *key, float &field)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isDouble())
        field = static_cast<float>(v.toDouble());
}

// Each reader writes its field only when the key is there with the right type, so a partial or
// empty object leaves the other fields as the new block had them.
stOcrEngineParams paramsFromObject(const QJsonObject &o)
{
    stOcrEngineParams p;
    readBool(o, "use_gpu", p.use_gpu);
    readInt(o, "gpu_id", p.gpu_id);
    readInt(o, "gpu_mem", p.gpu_mem);
    readBool(o, "det", p.det);
    readBool(o, "rec", p.rec);
    readBool(o, "cls", p.cls);
    readBool(o, "enable_mkldnn", p.enable_mkldnn);
    readInt(o, "cpu_math_library_num_threads", p.cpu_math_library_num_threads);
    readInt(o, "max_side_len", p.max_side_len);
    readFloat(o, "det_db_thresh", p.det_db_thresh);
    readFloat(o, "det_db_box_thresh", p.det_db_box_thresh);
    readFloat(o, "det_db_unclip_ratio", p.det_db_unclip_ratio);
    readBool(o, "det_db_score_mode", p.det_db_score_mode);
    readBool(o, "visualize", p.visualize);
    readBool(o, "use_angle_cls", p.use_angle_cls);
    readFloat(o, "cls_thresh", p.cls_thresh);
    readInt(o, "cls_batch_num", p.cls_batch_num);
    readInt(o, "rec_batch_num", p.rec_batch_num);
    readInt(o, "rec_img_h", p.rec_img_h);
    readInt(o, "rec_img_w", p.rec_img_w);
    readBool(o, "show_img_vis", p.show_img_vis);
    return p;
}

// The engine's copy of an image: 8-bit red-green-blue. Grey pages (region OCR of a grey page) are
// widened to three channels and transparent parts are laid on white, so neither throws nor reads
// black on black. Other types give an empty matrix.
cv::Mat engineCopy(const cv::Mat &image)
{
    cv::Mat rgb;
    if (image.empty() || image.depth() != CV_8U)
        return rgb;
    try {
        switch (image.channels()) {
        case 1:
            cv::cvtColor(image, rgb, cv::COLOR_GRAY2RGB);
            break;
        case 3:
            cv::cvtColor(image, rgb, cv::COLOR_BGR2RGB);
            break;
        case 4:
            cv::cvtColor(ocr::flattenOnWhite(image), rgb, cv::COLOR_BGR2RGB);
            break;
        default:
            break;
        }
    } catch (const cv::Exception &e) {
        // OpenCV may throw after it has allocated the target. Releasing it makes a failed
        // conversion look like an unsupported type, and detectMat() tests only for an empty
        // matrix.
        qWarning() << "ocr image conversion failed:" << e.what();
        rgb.release();
    }
    return rgb;
}

// A cut-out the operator drew on a page or took from the screen, made ready to be read as one block
// of text. Drawn tight round its text, it has ink at its very edge, and taken from a screen its glyphs
// are a dozen pixels high: Tesseract reads both badly. So a low cut-out is scaled up twice, and every
// cut-out gets a margin of its own background colour (the median of its edge, per channel).
cv::Mat preparedCutOut(const cv::Mat &rgb)
{
    // Heights are in pixels before scaling. A 30 by 200 cut-out becomes 60 by 400 and, with 10
    // pixels on every side, 80 by 420; one of 40 rows is not scaled and ends 60 high.
    constexpr int lowCutOut = 40;
    constexpr int margin = 10;
    cv::Mat prepared;
    if (rgb.rows < lowCutOut)
        cv::resize(rgb, prepared, cv::Size(), 2.0, 2.0, cv::INTER_CUBIC);
    else
        prepared = rgb;
    // The pixels are read as three 8-bit channels, so the matrix must be the non-empty one that
    // engineCopy() yields. Corner pixels are gathered twice, which hardly moves a median.
    std::vector<cv::Vec3b> edge;
    edge.reserve(size_t(2 * (prepared.rows + prepared.cols)));
    for (int x = 0; x < prepared.cols; ++x) {
        edge.push_back(prepared.at<cv::Vec3b>(0, x));
        edge.push_back(prepared.at<cv::Vec3b>(prepared.rows - 1, x));
    }
    for (int y = 0; y < prepared.rows; ++y) {
        edge.push_back(prepared.at<cv::Vec3b>(y, 0));
        edge.push_back(prepared.at<cv::Vec3b>(y, prepared.cols - 1));
    }
    cv::Scalar background;
    std::vector<uchar> values(edge.size());
    // The median ignores ink as long as it covers less than half of the edge: 255, 255, 20, 255,
    // 30 gives 255, where a mean would give a grey 163. nth_element reorders values, so they are
    // filled again from edge for each channel.
    for (int c = 0; c < 3; ++c) {
        for (size_t i = 0; i < edge.size(); ++i)
            values[i] = edge[i][c];
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        background[c] = values[values.size() / 2];
    }
    // Without scaling, prepared shares its pixels with the input; the border goes into a new
    // matrix, so the input stays as it was.
    cv::Mat framed;
    cv::copyMakeBorder(prepared, framed, margin, margin, margin, margin, cv::BORDER_CONSTANT, background);
    return framed;
}

} // namespace

namespace {

constexpr int mostTurns = 3;
// The budget is for the whole process: the resident memory found before the first turn plus 175
// for each turn held.
constexpr qint64 turnsBudgetMiB = 560;
constexpr qint64 oneRecognitionMiB = 175;

// This process's resident memory in MiB, from the kernel's page counts; 0 when it cannot be read.
qint64 residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    // The second field counts resident pages: 51200 pages of 4096 bytes are 200 MiB. A failure
    // gives 0, which mayGive() then takes for a process that uses nothing.
    const QList<QByteArray> fields = statm.readAll().split(' ');
    static const qint64 pageBytes = ::sysconf(_SC_PAGESIZE);
    return fields.size() > 1 ? fields.at(1).toLongLong() * pageBytes / (1024 * 1024) : 0;
}

// The one set of counters behind all turns. Everything but the constant limit is read and written
// under the mutex.
struct Turns
{
    std::mutex mutex;
    std::condition_variable freed;
    int held = 0;
    int mostHeld = 0;
    // Turns are given in the order they were asked for: the job that asked first (the earlier page
    // of a document) is recognised first, so the pages after it, recognised and waiting to be added
    // in order, are few. Each waiting thread holds a ticket; the first in line is served.
    quint64 nextTicket = 0;
    // The ticket that may go next. Tickets from here up to nextTicket belong to threads still
    // waiting.
    quint64 serving = 0;
    // Resident memory when the first of the turns now held was given: the process without them.
    qint64 base = 0;
    // hardware_concurrency() may return 0 when the count is unknown; the outer max still leaves
    // one turn.
    const int limit = std::max(1, std::min(mostTurns, int(std::thread::hardware_concurrency())));

    bool mayGive() const
    {
        // The sum includes the turn being asked for. A second needs base + 350 <= 560, so a base
        // of at most 210; a third needs base + 525 <= 560, so at most 35. With none held the
        // answer is yes whatever the base, or a large process would wait forever.
        return held == 0 || (held < limit && base + (held + 1) * oneRecognitionMiB <= turnsBudgetMiB);
    }
};

Turns &turns()
{
    static Turns *const all = new Turns; // never destroyed: a worker may give its turn back at exit
    return *all;
}

// Counts the nested turns of one thread; only the outermost takes a ticket. If a nested one queued
// too, a thread could wait for a turn that only it can give back.
thread_local int turnsOfThisThread = 0;

} // namespace

RecognitionTurn::RecognitionTurn()
{
    if (turnsOfThisThread++ > 0)
        return;
    Turns &t = turns();
    std::unique_lock<std::mutex> lock(t.mutex);
    const quint64 ticket = t.nextTicket++;
    // Both conditions must hold, so a later ticket never overtakes the first in line, even while
    // that one waits for memory.
    t.freed.wait(lock, [&t, ticket] { return ticket == t.serving && t.mayGive(); });
    ++t.serving;
    // Measured only while no turn is held. Later the figure would include running recognitions,
    // which mayGive() already counts at 175 each.
    if (t.held == 0)
        t.base = residentMiB();
    ++t.held;
    t.mostHeld = std::max(t.mostHeld, t.held);
    // All waiters are woken because each waits for its own ticket: a single wake-up could reach a
    // thread that is not next and be lost.
    lock.unlock();
    // The next in line may be given a turn beside this one.
    t.freed.notify_all();
}

RecognitionTurn::~RecognitionTurn()
{
    // The count belongs to the thread, so a turn has to be destroyed on the thread that made it.
    // Inner turns only lower the count; the outermost gives the place back.
    if (--turnsOfThisThread > 0)
        return;
    Turns &t = turns();
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        --t.held;
    }
    t.freed.notify_all();
}

int RecognitionTurn::limit()
{
    return turns().limit;
}

qint64 RecognitionTurn::budgetMiB()
{
    return turnsBudgetMiB;
}

qint64 RecognitionTurn::recognitionMiB()
{
    return oneRecognitionMiB;
}

int RecognitionTurn::held()
{
    Turns &t = turns();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.held;
}

int RecognitionTurn::waiting()
{
    Turns &t = turns();
    std::lock_guard<std::mutex> lock(t.mutex);
    // With nextTicket 7 and serving 5, tickets 5 and 6 are waiting, so the result is 2.
    return int(t.nextTicket - t.serving);
}

int RecognitionTurn::mostHeld()
{
    Turns &t = turns();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.mostHeld;
}

void RecognitionTurn::resetMostHeld()
{
    Turns &t = turns();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Starts from the turns held now, not from 0, because those threads already count towards the
    // new maximum.
    t.mostHeld = t.held;
}

// The library and the addresses found in it. The pointers are null until init() fills them, so the
// methods test m_ready before they call through one.
struct OcrEngine::Exports
{
    QLibrary library;
    ocr::InitializeFn initialize = nullptr;
    ocr::EnableAnsiResultFn enableAnsiResult = nullptr;
    ocr::GetErrorFn getError = nullptr;
    ocr::DetectFn detect = nullptr;
    ocr::DetectByteDataFn detectByteData = nullptr;
    ocr::DetectMatFn detectMat = nullptr;
    ocr::DetectMatBlockFn detectMatBlock = nullptr; // optional: an engine without it reads regions as pages
    ocr::FreeEngineFn freeEngine = nullptr;
    ocr::LiveEnginesFn liveEngines = nullptr; // optional
};

OcrEngine::OcrEngine()
    : m_exports(new Exports)
{
}

// The library is never unloaded: engine threads may still hold its per-thread state.
OcrEngine::~OcrEngine()
{
    // QLibrary's destructor does not unload what load() brought in, so this drops only the handle
    // and the pointers.
    delete m_exports;
}

// Goes in a fixed order: load the library, find its functions, read the parameter file, start the
// engine. m_ready is set only by the last step, so an early return leaves it unchanged.
bool OcrEngine::init(const QString &appDir)
{
    const QString libraryPath = appDir + QLatin1String(kLibraryName);
    const QString modelDir = appDir + QStringLiteral("/ocr/inference");
    const QString keysFile = modelDir + QStringLiteral("/ppocr_keys.txt");
    const QString paramsFile = modelDir + QStringLiteral("/PaddleOCR.config.json");
    const QString detDir = modelDir + QStringLiteral("/ch_PP-OCRv4_det_infer");
    const QString recDir = modelDir + QStringLiteral("/ch_PP-OCRv4_rec_infer");
    const QString clsDir = modelDir + QStringLiteral("/ch_ppocr_mobile_v2.0_cls_infer");
    qDebug().noquote() << "rec_infer:" << recDir;
    qDebug().noquote() << "det_infer:" << detDir;
    qDebug().noquote() << "cls_infer:" << clsDir;
    qDebug().noquote() << "ocrKey_V1" << keysFile;

    Exports &x = *m_exports;
    x.library.setFileName(libraryPath);
    if (!x.library.load()) {
        qDebug().noquote() << "load failed" << libraryPath;
        return false;
    }
    // Inside the lambda decltype(fn) is a reference type; the reference is removed so that the
    // address is cast to the function pointer type itself.
    const auto resolve = [&x](const char *name, auto &fn) {
        QFunctionPointer address = x.library.resolve(name);
        qDebug().noquote() << name << reinterpret_cast<const void *>(address);
        if (!address) {
            qDebug().noquote() << QStringLiteral("Cannot resolve symbol '%1': ").arg(QLatin1String(name))
                                      + x.library.errorString();
            return false;
        }
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(address);
        return true;
    };
    if (!resolve("Initialize", x.initialize) || !resolve("EnableANSIResult", x.enableAnsiResult)
        || !resolve("GetError", x.getError) || !resolve("Detect", x.detect)
        || !resolve("DetectByteData", x.detectByteData) || !resolve("DetectMat", x.detectMat)
        || !resolve("FreeEngine", x.freeEngine))
        return false;
    // Looked up without the helper above, because a missing optional function must not fail the
    // start. The pointer stays null and is tested before use.
    x.detectMatBlock = reinterpret_cast<ocr::DetectMatBlockFn>(x.library.resolve("DetectMatBlock"));
    x.liveEngines = reinterpret_cast<ocr::LiveEnginesFn>(x.library.resolve("LiveEngines"));

    QFile file(paramsFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning().noquote() << "ocr配置文件打开失败：" + paramsFile;
        return false;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning().noquote() << "内容格式错误：" + error.errorString();
        return false;
    }
    // A file holding a valid JSON array gives an empty object here, and so a block with nothing
    // overwritten.
    const stOcrEngineParams params = paramsFromObject(doc.object());
    qDebug() << "use_gpu" << params.use_gpu << "det" << params.det << "rec" << params.rec << "cls" << params.cls
             << "enable_mkldnn" << params.enable_mkldnn;

    // The encoded paths are temporaries that live until the end of this statement, and params is a
    // local: the pointers passed are valid only during the call.
    m_ready = x.initialize(QFile::encodeName(detDir).constData(), QFile::encodeName(clsDir).constData(),
                           QFile::encodeName(recDir).constData(), QFile::encodeName(keysFile).constData(),
                           &params);
    if (m_ready) {
        x.enableAnsiResult(true);
    } else {
        const char *text = x.getError();
        qDebug().noquote() << "ocrInit Failed" << QString::fromUtf8(text ? text : "");
    }
    return m_ready;
}

bool OcrEngine::isReady() const
{
    return m_ready;
}

// The engine owns the returned text; it is copied before anything else runs on this thread.
QString OcrEngine::detectFile(const QString &imagePath) const
{
    if (!m_ready)
        return {};
    // Has to be a named object: a temporary would give the turn back at the end of its own
    // statement, before the engine runs. It is held until the result has been copied into the
    // QString.
    const RecognitionTurn turn;
    const char *result = m_exports->detect(QFile::encodeName(imagePath).constData());
    return result ? QString::fromUtf8(result) : QString();
}

QString OcrEngine::detectMat(const cv::Mat &image, bool block) const
{
    if (!m_ready)
        return {};
    // Taken before the image is converted, so threads waiting in line do not each hold another
    // full copy of their page.
    const RecognitionTurn turn;
    cv::Mat copy = engineCopy(image);
    if (copy.empty())
        return {};
    // Comes after the conversion, because preparedCutOut() reads three-channel pixels whatever the
    // caller passed in.
    if (block)
        copy = preparedCutOut(copy);
    // An engine without the block function still gets the framed cut-out, read as a page. Either
    // way the engine gets a pointer to our copy, not to the caller's matrix.
    const char *result = block && m_exports->detectMatBlock ? m_exports->detectMatBlock(&copy)
                                                            : m_exports->detectMat(&copy);
    return result ? QString::fromUtf8(result) : QString();
}

namespace {

// The engine's result as received when it is JSON at all; empty otherwise.
QString wellFormed(const QString &json)
{
    // An empty answer is passed on without a warning; the warning is kept for text that does not
    // parse.
    if (json.isEmpty())
        return {};
    QJsonParseError error;
    QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning().noquote() << "内容格式错误：" + error.errorString();
        return {};
    }
    return json;
}

} // namespace

QString OcrEngine::imageText(const QString &imagePath, bool raw) const
{
    const QString json = detectFile(imagePath);
    if (json.isEmpty())
        return {};
    // The texts are joined with nothing between them; a caller that needs a separator has to take
    // the raw result and join it itself.
    return raw ? wellFormed(json) : ocrJoinTexts(json, QString());
}

QList<stOcrTextBox> OcrEngine::imageBoxes(const QString &imagePath) const
{
    const QString json = detectFile(imagePath);
    // No angle is worked out for image files, so it stays 0 in these boxes; matBoxes() fills it.
    return json.isEmpty() ? QList<stOcrTextBox>() : textBoxes(json, false);
}

QString OcrEngine::matText(const cv::Mat &image, const QString &joiner) const
{
    const QString json = detectMat(image);
    return json.isEmpty() ? QString() : ocrJoinTexts(json, joiner);
}

QString OcrEngine::regionText(const cv::Mat &region, const QString &joiner) const
{
    const QString json = detectMat(region, true);
    return json.isEmpty() ? QString() : ocrJoinTexts(json, joiner);
}

QList<stOcrTextBox> OcrEngine::matBoxes(const cv::Mat &image) const
{
    const QString json = detectMat(image);
    return json.isEmpty() ? QList<stOcrTextBox>() : textBoxes(json, true);
}

QString OcrEngine::matResult(const cv::Mat &image) const
{
    return wellFormed(detectMat(image));
}

bool OcrEngine::toTextFile(const QStringList &imagePaths, const QString &txtPath) const
{
    qDebug() << "ocr2txt" << imagePaths << txtPath;
    // An image that gives no usable result leaves an empty string and still returns true, so it is
    // skipped and the remaining images are read. The captured reference holds because
    // ocrTextFile() has made all its calls before it returns.
    return ocrTextFile(
        imagePaths.size(),
        [this, &imagePaths](int i, QString *json) {
            *json = imageText(imagePaths.at(i), true);
            return true;
        },
        txtPath);
}

void OcrEngine::releaseIdle() const
{
    // Before a successful start the function pointer below may still be null.
    if (!m_ready)
        return;
    m_exports->freeEngine();
    // Each recogniser worked in its own thread's allocator arena, which keeps what is freed until trimmed.
    malloc_trim(0);
}

int OcrEngine::liveRecognisers() const
{
    // -1 stands both for an engine that is not started and for a library without this optional
    // function; 0 is a real count.
    return m_ready && m_exports->liveEngines ? m_exports->liveEngines() : -1;
}

OcrEngine &processOcrEngine()
{
    static OcrEngine engine;
    return engine;
}

} // namespace vorn

void releaseIdleOcrEngines()
{
    vorn::processOcrEngine().releaseIdle();
}

bool initOcrEngine()
{
    return vorn::processOcrEngine().init(vorn::executableDir());
}

QString ocrImageText(const QString &imagePath, bool raw)
{
    return vorn::processOcrEngine().imageText(imagePath, raw);
}

QList<stOcrTextBox> ocrImageBoxes(const QString &imagePath)
{
    return vorn::processOcrEngine().imageBoxes(imagePath);
}

QString ocrMatText(const cv::Mat &image, const QString &joiner)
{
    return vorn::processOcrEngine().matText(image, joiner);
}

QString ocrRegionText(const cv::Mat &region, const QString &joiner)
{
    return vorn::processOcrEngine().regionText(region, joiner);
}

QList<stOcrTextBox> ocrMatBoxes(const cv::Mat &image)
{
    return vorn::processOcrEngine().matBoxes(image);
}

QString ocrJoinTexts(const QString &resultJson, const QString &joiner)
{
    bool ok = false;
    const QJsonArray elements = vorn::parseResultArray(resultJson, &ok);
    QString result;
    for (const QJsonValue &element : elements) {
        const QJsonObject o = element.toObject();
        // An element without the key is left out entirely, while one with an empty text still adds
        // a joiner once there is text before it: "a", "", "b" joined with "," give "a,,b". Empty
        // texts at the start add nothing.
        if (!o.contains(QStringLiteral("Text")))
            continue;
        const QString text = o.value(QStringLiteral("Text")).toString().trimmed();
        if (!result.isEmpty())
            result += joiner;
        result += text;
    }
    return result;
}

// Rebuilds reading order from box positions: boxes are sorted by top edge, grouped into lines
// where they overlap vertically, then sorted from left to right within each line. Input that is
// not a JSON array, or has no box with four corners, gives an empty string.
QString ocrLayoutText(const QString &resultJson)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(resultJson.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return {};
    QList<stOcrLayoutBox> boxes;
    for (const QJsonValue &element : doc.array()) {
        const QJsonArray points = vorn::cornerPoints(element);
        if (points.size() != 4)
            continue;
        // The extents start inverted, top at 1e9 and bottom at -1e9, so the first corner replaces
        // them. Taking the minimum and maximum over all four corners also covers tilted boxes.
        stOcrLayoutBox box;
        for (const QJsonValue &p : points) {
            const double x = p.toObject().value(QStringLiteral("X")).toDouble(0);
            const double y = p.toObject().value(QStringLiteral("Y")).toDouble(0);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
            box.left = std::min(box.left, x);
        }
        box.text = element.toObject().value(QStringLiteral("Text")).toString();
        boxes.append(box);
    }
    if (boxes.isEmpty())
        return {};
    // The single pass below relies on this order: a box is compared only with the line being
    // built, never with earlier ones.
    std::sort(boxes.begin(), boxes.end(), [](const stOcrLayoutBox &a, const stOcrLayoutBox &b) { return a.top < b.top; });

    QList<stOcrTextLine> lines;
    stOcrTextLine line{boxes.first().top, boxes.first().bottom, {boxes.first()}};
    for (int i = 1; i < boxes.size(); ++i) {
        const stOcrLayoutBox &box = boxes.at(i);
        // Boxes spanning 10 to 30, 25 to 45 and 50 to 70 make two lines: 25 is above 30, so the
        // second joins and moves the bottom to 45, and 50 then starts a new line. A box that only
        // touches the bottom also starts one.
        if (box.top >= line.bottom) {
            lines.append(line);
            line = stOcrTextLine{box.top, box.bottom, {box}};
        } else {
            line.boxes.append(box);
            line.bottom = std::max(line.bottom, box.bottom);
        }
    }
    // The loop stores a line only when the next one begins, so the last is still open here.
    lines.append(line);

    QString text;
    for (stOcrTextLine &l : lines) {
        std::sort(l.boxes.begin(), l.boxes.end(),
                  [](const stOcrLayoutBox &a, const stOcrLayoutBox &b) { return a.left < b.left; });
        // Texts of one line are put together without a space, and every line ends with a newline,
        // the last one too.
        for (const stOcrLayoutBox &b : l.boxes)
            text += b.text;
        text += QLatin1Char('\n');
    }
    return text;
}

bool ocr2txt(const QStringList &imagePaths, const QString &txtPath)
{
    return vorn::processOcrEngine().toTextFile(imagePaths, txtPath);
}

QString ocrMatResult(const cv::Mat &image)
{
    return vorn::processOcrEngine().matResult(image);
}

// Asks for the results in index order and collects the text in memory; the file is touched only
// after the last one, so a false on the way leaves an existing file as it was.
bool ocrTextFile(int count, const std::function<bool(int index, QString *json)> &result, const QString &txtPath)
{
    bool first = true;
    QString text;
    for (int i = 0; i < count; ++i) {
        QString raw;
        if (!result(i, &raw))
            return false;
        if (raw.isEmpty())
            continue;
        // Each layout text that is not empty already ends with a newline, so this one makes a
        // blank line between images: "a" and "b" give "a\n\nb\n". Skipped images add no blank
        // line.
        if (!first)
            text += QLatin1Char('\n');
        text += ocrLayoutText(raw);
        first = false;
    }
    // Still true when every result was empty: that counts as success, and txtPath is not written.
    if (first)
        return true;
    // Put in place whole: a full disk or a kill never leaves part of the text under the name.
    QString error;
    if (!vorn::writeWholeFile(txtPath, text.toUtf8(), &error)) {
        qWarning() << "文本文件写入失败：" << txtPath << error;
        return false;
    }
    return true;
}
