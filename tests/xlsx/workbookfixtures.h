#pragma once

#include "package.h"

#include <QBuffer>
#include <QMap>
#include <QString>
#include <private/qzipwriter_p.h>

// The committed workbooks the xlsx tests read, the parts of a workbook file, and a zip of parts.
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

inline QByteArray zipOf(const QMap<QString, QByteArray>& parts)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QZipWriter zip(&buffer);
    for (auto at = parts.constBegin(); at != parts.constEnd(); ++at)
        zip.addFile(at.key(), at.value());
    zip.close();
    return bytes;
}
