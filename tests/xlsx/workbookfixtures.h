#pragma once

#include "package.h"

#include <QMap>
#include <QString>

// The committed workbooks the xlsx tests read, and the parts of a workbook file.
inline QString fixture(const char* name)
{
    return QStringLiteral(VORN_TEST_SOURCE_DIR "/fixtures/") + QLatin1String(name);
}

inline QMap<QString, QByteArray> partsOf(const QString& path)
{
    Xlsx::detail::PackageReader package;
    QMap<QString, QByteArray> parts;
    if (!package.open(path))
        return parts;
    for (const QString& name : package.names()) {
        QByteArray data;
        if (package.read(name, &data))
            parts.insert(name, data);
    }
    return parts;
}
