// The wrapper over a stand-in engine library: start-up failures and their log lines, the parameter
// block, the JSON result turned into texts, boxes, lines and text files, the image copies the
// engine receives, and the few turns at recognising that the process gives out.

#include "../../longwait.h"
#include "ocrengine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <opencv2/core.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace {

// Log lines of the running test row: recordLog() appends to it, logHas() searches it, and init()
// empties it, so a row can't find a line left by the one before.
QStringList logLines;

// While installed, this handler takes the place of normal output, so messages are only collected;
// a check that wants them seen on failure has to print logLines itself.
void recordLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    logLines.append(message);
}

// Matches the start of a line only, because the messages go on with paths or error details that a
// test row doesn't always spell out.
bool logHas(const QString &start)
{
    for (const QString &line : logLines)
        if (line.startsWith(start))
            return true;
    return false;
}

// The folder must exist already. A failed QVERIFY here marks the test as failed but returns only
// from this helper, so the caller goes on. The content is flushed when f is destroyed on return,
// so it can be read at once afterwards.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// A missing file and an empty one both give an empty array, so a caller can't tell them apart by
// the result.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A program folder with the given engine library (none when libraryDir is empty) and parameter file
// (none when config is null).
QString makeAppDir(const QTemporaryDir &tmp, const QString &libraryDir, const QByteArray &config)
{
    // A folder of its own each time: a loaded library stays loaded under its path.
    static int serial = 0;
    const QString app = tmp.path() + "/app" + QString::number(++serial);
    QDir().mkpath(app + "/ocr/inference");
    if (!libraryDir.isEmpty())
        QFile::link(libraryDir + "/libvorn_ocr.so", app + "/libvorn_ocr.so");
    // The test is for null, not empty: QByteArray() leaves the file out, while QByteArray("")
    // would write an empty one.
    if (!config.isNull())
        writeFile(app + "/ocr/inference/PaddleOCR.config.json", config);
    return app;
}

// Copies the bytes instead of casting the pointer, because the block is packed and its 4-byte
// fields start at odd offsets such as 1 and 5. The caller must keep offset plus the size of T
// within the block; nothing here checks it.
template<typename T>
T fieldAt(const QByteArray &block, int offset)
{
    T value;
    std::memcpy(&value, block.constData() + offset, sizeof value);
    return value;
}

// Each element carries its own edge case: blanks round the text, three corners instead of four
// (usable as text but not as a box), and a corner at 10.5 that is no whole number.
const char *kBoxesJson = R"([
  {"BoxPoints":[{"X":10,"Y":20},{"X":110,"Y":20},{"X":110,"Y":50},{"X":10,"Y":50}],"Text":" first "},
  {"BoxPoints":[{"X":1,"Y":1},{"X":5,"Y":1},{"X":5,"Y":5}],"Text":"three corners"},
  {"BoxPoints":[{"X":10.5,"Y":60},{"X":40,"Y":60},{"X":40,"Y":100},{"X":10.5,"Y":100}],"Text":"half"}
])";

} // namespace

class TestOcrWrapper : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startFailures_data();
    void startFailures();
    void processEngineWithoutLibrary();
    void parameterBlock_data();
    void parameterBlock();
    void joinTexts_data();
    void joinTexts();
    void layoutText_data();
    void layoutText();
    void imageBoxesAndTexts();
    void textFile();
    void textFileCutShortKeepsTheEarlierOne();
    void engineCopyOfMatrix_data();
    void engineCopyOfMatrix();
    void matBoxAngle_data();
    void matBoxAngle();
    void turnsAreFewAndWithinTheBudget_data();
    void turnsAreFewAndWithinTheBudget();
    void turnsNestOnOneThread();
    void turnsAreGivenInTheOrderAsked();

private:
    // Shared by all tests and removed with the test object; the numbered program folders and the
    // single params.bin pile up in it during the run.
    QTemporaryDir m_tmp;
};

void TestOcrWrapper::init()
{
    logLines.clear();
    qInstallMessageHandler(recordLog);
    qputenv("VORN_FAKE_OCR_PARAMS", QFile::encodeName(m_tmp.path() + "/params.bin"));
    qunsetenv("VORN_FAKE_OCR_INIT");
    qunsetenv("VORN_FAKE_OCR_POINTS");
}

// A null handler brings back Qt's default one, so messages between tests are printed and not
// collected.
void TestOcrWrapper::cleanup()
{
    qInstallMessageHandler(nullptr);
}

void TestOcrWrapper::startFailures_data()
{
    QTest::addColumn<QString>("libraryDir");
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QByteArray>("initAnswer");
    QTest::addColumn<QString>("expectedLog");

    QTest::newRow("library missing") << QString() << QByteArray("{}") << QByteArray() << "load failed ";
    QTest::newRow("export missing") << QString(FAKE_NOFREE_DIR) << QByteArray("{}") << QByteArray()
                                    << "Cannot resolve symbol 'FreeEngine': ";
    QTest::newRow("parameter file missing") << QString(FAKE_ENGINE_DIR) << QByteArray() << QByteArray()
                                            << "ocr配置文件打开失败：";
    // The JSON breaks off inside the word true, so the file opens but doesn't parse.
    QTest::newRow("parameter file malformed") << QString(FAKE_ENGINE_DIR) << QByteArray("{\"det\": tru")
                                              << QByteArray() << "内容格式错误：";
    QTest::newRow("engine refuses") << QString(FAKE_ENGINE_DIR) << QByteArray("{}") << QByteArray("0")
                                    << "ocrInit Failed fake engine refused";
}

void TestOcrWrapper::startFailures()
{
    QFETCH(QString, libraryDir);
    QFETCH(QByteArray, config);
    QFETCH(QByteArray, initAnswer);
    QFETCH(QString, expectedLog);
    // Has to be set before init(), because Initialize reads the variable when it is called.
    if (!initAnswer.isEmpty())
        qputenv("VORN_FAKE_OCR_INIT", initAnswer);
    const QString app = makeAppDir(m_tmp, libraryDir, config);
    writeFile(app + "/page.json", kBoxesJson);

    vorn::OcrEngine engine;
    QVERIFY(!engine.init(app));
    QVERIFY2(logHas(expectedLog), qPrintable(logLines.join('\n')));
    if (libraryDir.isEmpty())
        QVERIFY(logHas("load failed " + app + "/libvorn_ocr.so"));
    if (config.isNull())
        QVERIFY(logHas("ocr配置文件打开失败：" + app + "/ocr/inference/PaddleOCR.config.json"));

    QVERIFY(!engine.isReady());
    QVERIFY(engine.imageText(app + "/page.json", true).isEmpty());
    QVERIFY(engine.imageBoxes(app + "/page.json").isEmpty());
    const cv::Mat bgr(4, 4, CV_8UC3, cv::Scalar(1, 2, 3));
    QVERIFY(engine.matText(bgr, "|").isEmpty());
    QVERIFY(engine.matBoxes(bgr).isEmpty());
}

// The test program lies in no folder with an engine library: the free functions stay off.
void TestOcrWrapper::processEngineWithoutLibrary()
{
    QVERIFY(!initOcrEngine());
    QVERIFY(logHas("load failed " + QCoreApplication::applicationDirPath() + "/libvorn_ocr.so"));
    // The model folder is logged even though the library could not be loaded.
    QVERIFY(logHas("rec_infer: " + QCoreApplication::applicationDirPath() + "/ocr/inference/ch_PP-OCRv4_rec_infer"));

    const QString txt = m_tmp.path() + "/kept.txt";
    writeFile(txt, "old content");
    writeFile(m_tmp.path() + "/page.json", kBoxesJson);
    // With the engine off, ocr2txt() still reports success and must not touch the text file, so
    // the old content is the proof that nothing was written.
    QVERIFY(ocr2txt({m_tmp.path() + "/page.json"}, txt));
    QCOMPARE(readFile(txt), QByteArray("old content"));
    QVERIFY(ocrImageText(m_tmp.path() + "/page.json", false).isEmpty());
    QVERIFY(ocrMatBoxes(cv::Mat(4, 4, CV_8UC3)).isEmpty());
}

// The columns are the four fields the rows vary. A key that is absent or has the wrong type leaves
// the default in place: 4000, true, 0.3 and 0.
void TestOcrWrapper::parameterBlock_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<int>("gpuMem");
    QTest::addColumn<bool>("det");
    QTest::addColumn<float>("detDbThresh");
    QTest::addColumn<int>("gpuId");

    QTest::newRow("empty object") << QByteArray("{}") << 4000 << true << 0.3f << 0;
    QTest::newRow("not an object") << QByteArray("[1]") << 4000 << true << 0.3f << 0;
    // A fractional number is not cut to 3000 but rejected as a whole, which leaves 4000.
    QTest::newRow("fractional int") << QByteArray(R"({"gpu_mem": 3000.5})") << 4000 << true << 0.3f << 0;
    // Types are not converted: the string "2" is no number and the number 0 is no boolean, so all
    // three fields keep their defaults.
    QTest::newRow("values of the wrong type")
        << QByteArray(R"({"gpu_id": "2", "det": 0, "det_db_thresh": "0.5"})") << 4000 << true << 0.3f << 0;
    QTest::newRow("values given")
        << QByteArray(R"({"gpu_mem": 3000, "det": false, "det_db_thresh": 0.5, "gpu_id": 2, "other": 1})")
        << 3000 << false << 0.5f << 2;
}

void TestOcrWrapper::parameterBlock()
{
    QFETCH(QByteArray, config);
    QFETCH(int, gpuMem);
    QFETCH(bool, det);
    QFETCH(float, detDbThresh);
    QFETCH(int, gpuId);
    // Without this, a block left by an earlier row could be read if Initialize were never reached.
    QFile::remove(m_tmp.path() + "/params.bin");
    vorn::OcrEngine engine;
    QVERIFY(engine.init(makeAppDir(m_tmp, FAKE_ENGINE_DIR, config)));

    const QByteArray block = readFile(m_tmp.path() + "/params.bin");
    // Twelve 4-byte fields and eleven single bytes make 48 + 11 = 59, so there is no padding. With
    // natural alignment the first integer would move from offset 1 to 4.
    QCOMPARE(block.size(), 59);
    QCOMPARE(fieldAt<int8_t>(block, 0), int8_t(0));
    QCOMPARE(fieldAt<int32_t>(block, 1), gpuId);
    QCOMPARE(fieldAt<int32_t>(block, 5), gpuMem);
    QCOMPARE(fieldAt<int32_t>(block, 9), 10);
    QCOMPARE(fieldAt<int8_t>(block, 13), int8_t(1));
    QCOMPARE(fieldAt<int8_t>(block, 14), int8_t(det ? 1 : 0));
    QCOMPARE(fieldAt<int8_t>(block, 15), int8_t(1));
    QCOMPARE(fieldAt<int8_t>(block, 16), int8_t(0));
    QCOMPARE(fieldAt<int32_t>(block, 17), 720);
    QCOMPARE(fieldAt<float>(block, 21), detDbThresh);
    QCOMPARE(fieldAt<float>(block, 25), 0.618f);
    QCOMPARE(fieldAt<float>(block, 29), 1.6f);
    QCOMPARE(fieldAt<int8_t>(block, 33), int8_t(0));
    QCOMPARE(fieldAt<int8_t>(block, 34), int8_t(1));
    QCOMPARE(fieldAt<int8_t>(block, 35), int8_t(0));
    QCOMPARE(fieldAt<int8_t>(block, 36), int8_t(0));
    QCOMPARE(fieldAt<float>(block, 37), 0.9f);
    QCOMPARE(fieldAt<int32_t>(block, 41), 1);
    QCOMPARE(fieldAt<int32_t>(block, 45), 6);
    QCOMPARE(fieldAt<int32_t>(block, 49), 48);
    QCOMPARE(fieldAt<int32_t>(block, 53), 320);
    QCOMPARE(fieldAt<int8_t>(block, 57), int8_t(0));
    QCOMPARE(fieldAt<int8_t>(block, 58), int8_t(0));
}

void TestOcrWrapper::joinTexts_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("joiner");
    QTest::addColumn<QString>("expected");

    // An empty text after the first still gets its joiner: "a b", then "a b|", then "a b||c".
    QTest::newRow("trimmed, empty in the middle")
        << R"([{"Text":"  a b  "},{"Text":""},{"Text":"c"}])" << "|" << "a b||c";
    // The blank text is trimmed to nothing, and no joiner is put before "c" while the result is
    // still empty.
    QTest::newRow("empty first text adds no joiner") << R"([{"Text":" "},{"Text":"c"}])" << "|" << "c";
    QTest::newRow("three corners still joined") << QString(kBoxesJson) << "、" << "first、three corners、half";
    // Elements that are no object or have no Text leave no gap: the result is "a;b", without extra
    // joiners.
    QTest::newRow("elements without text skipped") << R"([{"X":1},{"Text":"a"},5,{"Text":"b"}])" << ";" << "a;b";
    QTest::newRow("not an array") << R"({"Text":"a"})" << "|" << "";
}

void TestOcrWrapper::joinTexts()
{
    QFETCH(QString, json);
    QFETCH(QString, joiner);
    QFETCH(QString, expected);
    QCOMPARE(ocrJoinTexts(json, joiner), expected);
    // The free function works on the text alone, needs no engine and stays silent even when the
    // JSON is not an array.
    QVERIFY(logLines.isEmpty());
}

void TestOcrWrapper::layoutText_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expected");

    // (top, bottom, left, text): B (0, 20, 50), A (5, 25, 0), D (22, 30, 10), E (30, 40, 0).
    const auto box = [](int top, int bottom, int left, const char *text) {
        // Corners run clockwise from the top left of an upright box 5 wide. The text goes in last,
        // so a percent sign with a digit in it could not be taken for a later placeholder.
        return QString(R"({"BoxPoints":[{"X":%3,"Y":%1},{"X":%4,"Y":%1},{"X":%4,"Y":%2},{"X":%3,"Y":%2}],"Text":"%5"})")
            .arg(top).arg(bottom).arg(left).arg(left + 5).arg(text);
    };
    // B opens a line from 0 to 20 and A stretches it to 25. D starts at 22, past B's end but
    // inside the stretched line, and takes it to 30. E starts at 30, just where the line ends, and
    // opens the next. Sorted by left edge (0, 10, 50) the first line reads ADB.
    QTest::newRow("line grows with its members")
        << "[" + box(0, 20, 50, "B") + "," + box(5, 25, 0, "A") + "," + box(22, 30, 10, "D") + ","
               + box(30, 40, 0, "E") + "]"
        << "ADB\nE\n";
    // Unlike the joined texts, the layout keeps the blanks round "first". The element with three
    // corners has no box to place and is dropped, while the one with a fractional corner stays.
    QTest::newRow("fractional corners and three-point element")
        << QString(kBoxesJson) << " first \nhalf\n";
    QTest::newRow("no boxes") << R"([{"Text":"a"}])" << "";
    QTest::newRow("not valid") << "[{" << "";
}

void TestOcrWrapper::layoutText()
{
    QFETCH(QString, json);
    QFETCH(QString, expected);
    QCOMPARE(ocrLayoutText(json), expected);
    QVERIFY(logLines.isEmpty());
}

void TestOcrWrapper::imageBoxesAndTexts()
{
    vorn::OcrEngine engine;
    const QString app = makeAppDir(m_tmp, FAKE_ENGINE_DIR, "{}");
    QVERIFY(engine.init(app));
    writeFile(app + "/page.json", kBoxesJson);
    writeFile(app + "/broken.json", "[{\"Text\":");

    const QList<stOcrTextBox> boxes = engine.imageBoxes(app + "/page.json");
    // Three elements give two boxes, because the one with three corners is left out.
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes[0].x, 10);
    QCOMPARE(boxes[0].y, 20);
    QCOMPARE(boxes[0].width, 100);
    QCOMPARE(boxes[0].height, 30);
    // A box keeps its text as the engine gave it, blanks included; trimming happens only where
    // texts are joined.
    QCOMPARE(boxes[0].text, QByteArray(" first "));
    QCOMPARE(boxes[0].angle, 0.0f);
    QCOMPARE(boxes[1].x, 0);           // 10.5 is no whole number
    // The fractional left edge counts as 0, so the width is 40 - 0 = 40 and not 29.5.
    QCOMPARE(boxes[1].width, 40);
    QCOMPARE(boxes[1].height, 40);

    QCOMPARE(engine.imageText(app + "/page.json", false), QString("firstthree cornershalf"));
    // With true the engine's JSON comes back unchanged; with false, the trimmed texts are joined
    // with nothing between them.
    QCOMPARE(engine.imageText(app + "/page.json", true), QString(kBoxesJson));

    logLines.clear();
    QVERIFY(engine.imageBoxes(app + "/broken.json").isEmpty());
    // The raw form is checked as well: JSON that doesn't parse is logged and gives an empty text
    // instead of being passed on.
    QVERIFY(engine.imageText(app + "/broken.json", true).isEmpty());
    QVERIFY(logHas("内容格式错误："));
}

void TestOcrWrapper::textFile()
{
    vorn::OcrEngine engine;
    const QString app = makeAppDir(m_tmp, FAKE_ENGINE_DIR, "{}");
    QVERIFY(engine.init(app));
    const QString line = R"({"BoxPoints":[{"X":0,"Y":%1},{"X":9,"Y":%1},{"X":9,"Y":%2},{"X":0,"Y":%2}],"Text":"%3"})";
    writeFile(app + "/none.json", "not json");
    writeFile(app + "/one.json", ("[" + line.arg(0).arg(10).arg("档案") + "," + line.arg(20).arg(30).arg("line 2") + "]").toUtf8());
    writeFile(app + "/two.json", ("[" + line.arg(0).arg(10).arg("second") + "]").toUtf8());
    const QString txt = app + "/out.txt";
    writeFile(txt, "stale content that must go");

    // The unreadable page adds neither text nor a blank line and doesn't fail the job. A blank
    // line stands only between the two pages that have text, and the stale content is gone.
    QVERIFY(engine.toTextFile({app + "/none.json", app + "/one.json", app + "/two.json"}, txt));
    QCOMPARE(readFile(txt), QString("档案\nline 2\n\nsecond\n").toUtf8());

    QVERIFY(!engine.toTextFile({app + "/one.json"}, app + "/no/such/folder/out.txt"));
}

// The text file is put in place only whole: a write stopped short (here by a file size limit, as
// by a full disk or a kill) fails the job and leaves the earlier file as it was.
void TestOcrWrapper::textFileCutShortKeepsTheEarlierOne()
{
    vorn::OcrEngine engine;
    const QString app = makeAppDir(m_tmp, FAKE_ENGINE_DIR, "{}");
    QVERIFY(engine.init(app));
    const QString line = R"({"BoxPoints":[{"X":0,"Y":0},{"X":9,"Y":0},{"X":9,"Y":10},{"X":0,"Y":10}],"Text":"%1"})";
    // Two characters of 3 bytes each, 1000 times, give about 6000 bytes of text, well over the
    // limit of 1000 set below. This file must be written before that limit applies.
    writeFile(app + "/long.json", ("[" + line.arg(QString(QStringLiteral("档案")).repeated(1000)) + "]").toUtf8());
    const QString txt = app + "/out.txt";
    writeFile(txt, "earlier text");
    // Hidden entries are listed too, so that a temporary file left behind by the failed write
    // would show up in the comparison at the end.
    const QStringList before = QDir(app).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    // Exceeding the size limit raises SIGXFSZ, which ends the process by default; when it is
    // ignored, the write fails with an error instead.
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limit = old;
    // Only the soft limit is lowered. The hard one stays, so the process may raise its limit again
    // afterwards without privileges.
    limit.rlim_cur = 1000;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    // The result is kept and checked only after limit and signal are restored: a failing check
    // returns at once and would leave the limit in force for the tests that follow.
    const bool written = engine.toTextFile({app + "/long.json"}, txt);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, handler);

    QVERIFY(!written);
    QCOMPARE(readFile(txt), QByteArray("earlier text"));
    QCOMPARE(QDir(app).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

void TestOcrWrapper::engineCopyOfMatrix_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVector<int>>("pixel");
    QTest::addColumn<QString>("expected");

    QTest::newRow("colour is swapped to RGB") << CV_8UC3 << QVector<int>{10, 20, 30} << "3:30,20,10";
    QTest::newRow("grey is widened") << CV_8UC1 << QVector<int>{77} << "3:77,77,77";
    QTest::newRow("opaque alpha is dropped") << CV_8UC4 << QVector<int>{10, 20, 30, 255} << "3:30,20,10";
    QTest::newRow("transparent lies on white") << CV_8UC4 << QVector<int>{0, 0, 0, 0} << "3:255,255,255";
    // DetectMat would answer with some text for whatever matrix it got, so an empty result shows
    // that the matrix was refused before the engine was asked.
    QTest::newRow("16-bit refused") << CV_16UC3 << QVector<int>{1, 2, 3} << "";
    QTest::newRow("two channels refused") << CV_8UC2 << QVector<int>{1, 2} << "";
}

void TestOcrWrapper::engineCopyOfMatrix()
{
    QFETCH(int, type);
    QFETCH(QVector<int>, pixel);
    QFETCH(QString, expected);
    vorn::OcrEngine engine;
    QVERIFY(engine.init(makeAppDir(m_tmp, FAKE_ENGINE_DIR, "{}")));
    // A scalar has four values that start at zero, enough for the one to four channels of the
    // rows; the image is then filled evenly with it.
    cv::Scalar value;
    for (int i = 0; i < pixel.size(); ++i)
        value[i] = pixel[i];
    const cv::Mat image(3, 5, type, value);
    QCOMPARE(engine.matText(image, "|"), expected);
}

// The same 100 by 30 box, with its corners listed from the text's own top left. The angle is the
// direction of the first edge plus 180, with y pointing down: rightwards 0 + 180, upwards -90 +
// 180 = 90, leftwards 180 + 180 = 360.
void TestOcrWrapper::matBoxAngle_data()
{
    QTest::addColumn<QString>("points");
    QTest::addColumn<float>("angle");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    QTest::newRow("upright, clockwise from top left")
        << R"([{"X":0,"Y":0},{"X":100,"Y":0},{"X":100,"Y":30},{"X":0,"Y":30}])" << 180.0f << 100 << 30;
    // The box spans 30 across and 100 down the page, yet its width is 100: width is measured along
    // the first edge, not along the page.
    QTest::newRow("turned a quarter")
        << R"([{"X":0,"Y":100},{"X":0,"Y":0},{"X":30,"Y":0},{"X":30,"Y":100}])" << 90.0f << 100 << 30;
    QTest::newRow("upside down")
        << R"([{"X":100,"Y":30},{"X":0,"Y":30},{"X":0,"Y":0},{"X":100,"Y":0}])" << 360.0f << 100 << 30;
}

void TestOcrWrapper::matBoxAngle()
{
    QFETCH(QString, points);
    QFETCH(float, angle);
    QFETCH(int, width);
    QFETCH(int, height);
    qputenv("VORN_FAKE_OCR_POINTS", points.toUtf8());
    vorn::OcrEngine engine;
    QVERIFY(engine.init(makeAppDir(m_tmp, FAKE_ENGINE_DIR, "{}")));
    const QList<stOcrTextBox> boxes = engine.matBoxes(cv::Mat(4, 4, CV_8UC3, cv::Scalar(0, 0, 0)));
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].angle, angle);
    QCOMPARE(boxes[0].width, width);
    QCOMPARE(boxes[0].height, height);
    QCOMPARE(boxes[0].text, QByteArray("3:0,0,0"));
}

// However many threads ask, at most a few turns are held at once: a second and third only while the
// process's resident memory before them, with every turn held, stays within the budget. A process
// holding 400 MB more (touched, so resident) is given one turn at a time.
namespace {

// The second field of statm counts resident pages, taken here as 4096 bytes each, so 51200 pages
// are 200 MiB. A file that can't be opened gives -1 and a missing field 0; the caller's check for
// a positive value catches both.
qint64 residentMiB()
{
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readAll().split(' ').value(1).toLongLong() * 4096 / (1024 * 1024);
}

} // namespace

void TestOcrWrapper::turnsAreFewAndWithinTheBudget_data()
{
    QTest::addColumn<int>("ballastMiB");
    QTest::newRow("light process") << 0;
    QTest::newRow("400 MB held") << 400;
}

void TestOcrWrapper::turnsAreFewAndWithinTheBudget()
{
    QFETCH(int, ballastMiB);
    QVERIFY(vorn::RecognitionTurn::limit() >= 1 && vorn::RecognitionTurn::limit() <= 3);
    QCOMPARE(vorn::RecognitionTurn::budgetMiB(), qint64(560));
    const qint64 each = vorn::RecognitionTurn::recognitionMiB();
    std::vector<char> ballast(size_t(ballastMiB) * 1024 * 1024);
    for (size_t i = 0; i < ballast.size(); i += 4096)
        ballast[i] = 1;
    const qint64 resident = residentMiB();
    QVERIFY(resident > 0);
    // As many as fit in the budget beside what the process holds, one at least, three at most.
    const int fit = int(std::max<qint64>(1, (vorn::RecognitionTurn::budgetMiB() - resident) / each));
    // Were 100 MiB resident and a recognition to cost 150, (560 - 100) / 150 would give 3; with
    // 500 resident the quotient is 0 and is raised to 1. The limit then caps the result.
    const int most = std::min(vorn::RecognitionTurn::limit(), fit);
    // A light process must really get two turns wherever the limit allows it, or a build that
    // always worked one at a time would pass unnoticed.
    if (ballastMiB == 0)
        QVERIFY2(most >= std::min(2, vorn::RecognitionTurn::limit()),
                 qPrintable(QString("this test process holds %1 MiB").arg(resident)));
    else
        QCOMPARE(most, 1);
    // The highest count belongs to the whole process, so the mark left by an earlier row or test
    // has to go first.
    vorn::RecognitionTurn::resetMostHeld();
    std::atomic<int> inside{0};
    std::atomic<int> seen{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            const vorn::RecognitionTurn turn;
            const int now = ++inside;
            int top = seen.load();
            // Raises seen to now unless another thread has already recorded as much. A failed
            // exchange reloads top, so the condition is judged afresh each time round.
            while (now > top && !seen.compare_exchange_weak(top, now)) {
            }
            // Holding the turn for a while makes the threads overlap; if they finished at once,
            // fewer than the permitted number might ever be inside together.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // Counted down before the turn is given back at the end of the scope, so inside never
            // exceeds the turns really held.
            --inside;
        });
    }
    for (std::thread &t : threads)
        t.join();
    QCOMPARE(seen.load(), most);
    QCOMPARE(vorn::RecognitionTurn::mostHeld(), most);
    QCOMPARE(vorn::RecognitionTurn::held(), 0);
}

// A thread that holds a turn and recognises (each recognition takes one) never waits for itself,
// even while other threads hold every other turn.
void TestOcrWrapper::turnsNestOnOneThread()
{
    std::atomic<bool> release{false};
    std::vector<std::thread> holders;
    // Starts at 1 to leave exactly one turn free; with a limit of 1 there are no holders at all.
    for (int i = 1; i < vorn::RecognitionTurn::limit(); ++i) {
        holders.emplace_back([&release] {
            const vorn::RecognitionTurn turn;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
    }
    // The nested thread may start only when the holders have their turns, otherwise it could find
    // spare ones and prove nothing.
    QTRY_COMPARE_WITH_TIMEOUT(vorn::RecognitionTurn::held(), vorn::RecognitionTurn::limit() - 1, LongWait::limitMs);
    std::atomic<bool> done{false};
    // The outer turn takes the last free one. If the inner two needed turns of their own, they
    // would wait for holders that are not released until done is true.
    std::thread nested([&done] {
        const vorn::RecognitionTurn outer;
        const vorn::RecognitionTurn inner;
        const vorn::RecognitionTurn innermost;
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, LongWait::limitMs);
    nested.join();
    release = true;
    for (std::thread &t : holders)
        t.join();
    QCOMPARE(vorn::RecognitionTurn::held(), 0);
}

// Threads waiting for a turn are given theirs in the order they asked, not as the wake-ups fall: the
// pages of a document are recognised in its order, and those recognised ahead of the next one to be
// added wait in memory.
void TestOcrWrapper::turnsAreGivenInTheOrderAsked()
{
    // Held memory that leaves room for one recognition at a time, so every waiter waits in line.
    std::vector<char> ballast(size_t(400) * 1024 * 1024);
    for (size_t i = 0; i < ballast.size(); i += 4096)
        ballast[i] = 1;
    // Makes sure the setup works: with room for a second recognition, two waiters could run side
    // by side and their order would mean nothing.
    QVERIFY(residentMiB() + 2 * vorn::RecognitionTurn::recognitionMiB() > vorn::RecognitionTurn::budgetMiB());
    std::atomic<bool> release{false};
    std::thread holder([&release] {
        const vorn::RecognitionTurn turn;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    // The holder must have the only turn before the first waiter asks, so that even that one has
    // to queue.
    QTRY_COMPARE_WITH_TIMEOUT(vorn::RecognitionTurn::held(), 1, LongWait::limitMs);
    std::mutex mutex;
    QVector<int> order;
    std::vector<std::thread> waiters;
    QVector<int> asked;
    for (int i = 0; i < 12; ++i) {
        waiters.emplace_back([&mutex, &order, i] {
            const vorn::RecognitionTurn turn;
            {
                // The number is noted while the turn is held, so the list shows the order in which
                // turns were given.
                const std::lock_guard<std::mutex> lock(mutex);
                order << i;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
        asked << i;
        // The next thread starts only when this one is counted as waiting. That fixes the order of
        // asking as 0 to 11, which thread start-up alone would leave to the scheduler.
        QTRY_COMPARE_WITH_TIMEOUT(vorn::RecognitionTurn::waiting(), i + 1, LongWait::limitMs);
    }
    release = true;
    holder.join();
    for (std::thread &t : waiters)
        t.join();
    QCOMPARE(order, asked);
    QCOMPARE(vorn::RecognitionTurn::held(), 0);
    QCOMPARE(vorn::RecognitionTurn::waiting(), 0);
}

// Creates a QCoreApplication, which applicationDirPath() relies on, but needs no display.
QTEST_GUILESS_MAIN(TestOcrWrapper)
#include "tst_ocrwrapper.moc"
