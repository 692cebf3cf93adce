#pragma once

#include "imagemagickhelper.h"

#include <QByteArray>
#include <QtGlobal>

// The same number of cores on both sides of a comparison: ImageMagick's threads here and in the
// tools started from here, and OpenMP's; the suite's own ImageMagick policy. Call before anything
// reads an image.
inline void limitImageThreads(int threads, const char *magickPolicyFolder)
{
    const QByteArray text = QByteArray::number(threads);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("MAGICK_THREAD_LIMIT", text);
    qputenv("OMP_NUM_THREADS", text);
    qputenv("MAGICK_CONFIGURE_PATH", magickPolicyFolder);
}

// The image library started with the suite's own ImageMagick policy (the benchmarks' pages are
// beyond the system's; the tools started later get it too), unless the run names one.
inline void startImageLibrary(const char *program, const char *magickPolicyFolder)
{
    if (qEnvironmentVariableIsEmpty("MAGICK_CONFIGURE_PATH"))
        qputenv("MAGICK_CONFIGURE_PATH", magickPolicyFolder);
    ImageMagickHelper::initImageLibrary(program);
}
