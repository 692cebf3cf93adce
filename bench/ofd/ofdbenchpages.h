#pragma once

// The pages both OFD benchmarks work on: the benchmarks' typed archive pages, each in full colour
// at 300 dpi, saved as scanned JPEGs (made on the worker pool).
#include "benchpages.h"

#include <QStringList>
#include <QtConcurrent>

inline QStringList makeJpegPages(const QString &folder, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << QStringLiteral("%1/page%2.jpg").arg(folder).arg(i + 1, 4, 10, QLatin1Char('0'));
    QtConcurrent::blockingMap(paths, [&paths](const QString &path) {
        BenchPages::typedPage(paths.indexOf(path)).save(path, "JPG", 85);
    });
    return paths;
}
