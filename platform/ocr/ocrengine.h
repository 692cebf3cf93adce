#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <QStringList>

#include "ocrexports.h"

#include <cstdint>


// One recognised text box: its first corner, the lengths of its first two edges and its UTF-8 text.
struct stOcrTextBox
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    QByteArray text;
    float angle = 0.0f;
};

// One box as the line layout sees it: vertical extent, left edge and text.
struct stOcrLayoutBox
{
    double top = 1e9;
    double bottom = -1e9;
    double left = 1e9;
    QString text;
};

// One laid-out line: its vertical extent and its boxes.
struct stOcrTextLine
{
    double top = 0;
    double bottom = 0;
    QList<stOcrLayoutBox> boxes;
};

namespace vorn {

// A turn at recognising a page. One recognition of an A4 colour page at 300 dpi holds a recogniser
// with its buffers and the page's copies, some 175 MB at its height, so the process runs only a few
// at once, whatever its core count: at most three (and one per core), and a second or third only
// while the workstation's resident memory before the first, with every turn held, stays within a
// budget of 560 MB. One turn is always given, so work goes on however full the process is.
// Every recognition of OcrEngine takes one; a job that decodes a page for recognition takes one
// first, so the pages waiting for their turn are not held decoded meanwhile. A thread that holds a
// turn gets further ones at once (they nest); others wait until one is given back, and are given
// theirs in the order they asked.
class RecognitionTurn
{
public:
    RecognitionTurn();
    ~RecognitionTurn();
    RecognitionTurn(const RecognitionTurn &) = delete;
    RecognitionTurn &operator=(const RecognitionTurn &) = delete;

    // The most turns there can be, and the memory they are held within.
    static int limit();
    static qint64 budgetMiB();
    static qint64 recognitionMiB();
    // How many threads hold a turn now, and the most that held one at once since the last reset.
    static int held();
    static int mostHeld();
    static void resetMostHeld();
    // How many threads wait for a turn now.
    static int waiting();
};

// One loaded engine library and its ready flag. The workstation uses the process-wide one behind the
// free functions below; tests build their own to start engines from other folders.
// Start it once, before any other call; afterwards it is only read, so any thread may recognise.
class OcrEngine
{
public:
    OcrEngine();
    ~OcrEngine();
    OcrEngine(const OcrEngine &) = delete;
    OcrEngine &operator=(const OcrEngine &) = delete;

    // appDir holds libvorn_ocr.so and ocr/inference. The library stays loaded for the process's life.
    bool init(const QString &appDir);
    bool isReady() const;

    QString imageText(const QString &imagePath, bool raw) const;
    QList<stOcrTextBox> imageBoxes(const QString &imagePath) const;
    QString matText(const cv::Mat &image, const QString &joiner) const;
    // A cut-out of a page or of the screen read as one block of text (a line or a paragraph in a box
    // drawn round it, however tight): it is given a margin of its background, and scaled up when low.
    QString regionText(const cv::Mat &region, const QString &joiner) const;
    QList<stOcrTextBox> matBoxes(const cv::Mat &image) const;
    // The engine's JSON result for an image as received (empty when it is no valid result).
    QString matResult(const cv::Mat &image) const;
    bool toTextFile(const QStringList &imagePaths, const QString &txtPath) const;

    // Closes the recognisers no thread is using and gives their memory back to the system; the next
    // recognition opens one again. For the end of a job.
    void releaseIdle() const;
    // How many recognisers the engine library holds open, or -1 when it does not tell.
    int liveRecognisers() const;

private:
    struct Exports;
    QString detectFile(const QString &imagePath) const;
    QString detectMat(const cv::Mat &image, bool block = false) const;

    Exports *m_exports;
    bool m_ready = false;
};

// The engine behind the free functions.
OcrEngine &processOcrEngine();

} // namespace vorn

// Loads the engine library beside the program, reads ocr/inference/PaddleOCR.config.json and starts the
// engine. Called once from the GUI thread before any other function here; false leaves OCR off.
bool initOcrEngine();

// Recognises an image file. raw: the engine's JSON result as received; otherwise its texts joined.
QString ocrImageText(const QString &imagePath, bool raw);
QList<stOcrTextBox> ocrImageBoxes(const QString &imagePath);

// Recognises an 8-bit image in OpenCV's blue-green-red order (three or four channels; grey is accepted too).
QString ocrMatText(const cv::Mat &image, const QString &joiner);
QList<stOcrTextBox> ocrMatBoxes(const cv::Mat &image);
// A cut-out of a page or of the screen, read as one block of text; joined as ocrMatText joins.
QString ocrRegionText(const cv::Mat &region, const QString &joiner);

// After a job: the process-wide engine's idle recognisers are closed (nothing when it is not started).
void releaseIdleOcrEngines();

// Work on a JSON result only; they do not need the engine.
QString ocrJoinTexts(const QString &resultJson, const QString &joiner);
QString ocrLayoutText(const QString &resultJson);

// Recognises the images in order and writes their laid-out texts into one UTF-8 text file.
bool ocr2txt(const QStringList &imagePaths, const QString &txtPath);
// The same over count results: result(i, &json) gives the i-th engine result (empty for no text) or
// false, which ends the job with nothing written. No file is written when no result held text.
bool ocrTextFile(int count, const std::function<bool(int index, QString *json)> &result, const QString &txtPath);
// The engine's JSON result for an image in OpenCV's order, as received.
QString ocrMatResult(const cv::Mat &image);
