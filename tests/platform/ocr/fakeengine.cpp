// A stand-in engine library for the wrapper's tests. Detect answers with the content of the file it
// is given (so a test writes the "result" as the image file), DetectMat describes the matrix it got,
// and Initialize writes the parameter block it received to $VORN_FAKE_OCR_PARAMS.
// Built a second time without FreeEngine, to test a library that lacks an export.

#include "ocrexports.h"

#include <opencv2/core.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
thread_local std::string result;
}

FAKE_EXPORT bool Initialize(const char *, const char *, const char *, const char *, const stOcrEngineParams *params)
{
    if (const char *dump = std::getenv("VORN_FAKE_OCR_PARAMS")) {
        std::ofstream out(dump, std::ios::binary);
        out.write(reinterpret_cast<const char *>(params), sizeof(stOcrEngineParams));
    }
    const char *answer = std::getenv("VORN_FAKE_OCR_INIT");
    return !(answer && std::string(answer) == "0");
}

FAKE_EXPORT void EnableANSIResult(bool) {}

FAKE_EXPORT const char *GetError()
{
    return "fake engine refused";
}

FAKE_EXPORT const char *Detect(const char *imagePath)
{
    std::ifstream in(imagePath, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    result = content.str();
    return result.c_str();
}

FAKE_EXPORT const char *DetectByteData(const unsigned char *, int)
{
    return "[]";
}

// "<channels>:<c0>,<c1>,<c2>" of pixel (0, 0), in a box whose corners $VORN_FAKE_OCR_POINTS gives.
FAKE_EXPORT const char *DetectMat(cv::Mat *image)
{
    std::ostringstream text;
    text << image->channels() << ':';
    for (int c = 0; c < image->channels(); ++c)
        text << (c ? "," : "") << int(image->ptr<unsigned char>(0)[c]);
    const char *points = std::getenv("VORN_FAKE_OCR_POINTS");
    result = std::string("[{\"BoxPoints\":") + (points ? points : "[]") + ",\"Text\":\"" + text.str() + "\"}]";
    return result.c_str();
}

#ifndef FAKE_WITHOUT_FREE
FAKE_EXPORT void FreeEngine() {}
#endif
