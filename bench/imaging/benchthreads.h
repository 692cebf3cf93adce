#pragma once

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
