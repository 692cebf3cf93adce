#pragma once

#include "../../app/modaltestsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

// Files and folders of the file tool tests, each file with contents of its own, and their checksums.
namespace FileToolsTest {

inline QByteArray digestOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex()
                                       : QByteArray();
}

// Files named by the list (folders on the way are made); returns name -> checksum.
inline QMap<QString, QByteArray> makeFiles(const QString &folder, const QStringList &names)
{
    QMap<QString, QByteArray> digests;
    for (const QString &name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("contents of " + name.toUtf8());
        f.close();
        digests.insert(name, digestOf(path));
    }
    return digests;
}

// name -> checksum of every file directly in a folder.
inline QMap<QString, QByteArray> folderDigests(const QString &folder)
{
    QMap<QString, QByteArray> digests;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        digests.insert(name, digestOf(folder + QLatin1Char('/') + name));
    return digests;
}

// The named child of a window; a test that names a missing one stops at once.
template <typename W>
W *child(const QObject *parent, const char *name)
{
    auto *w = parent->findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no child %s", name);
    return w;
}

inline QStringList entries(const QString &folder, QDir::Filters filters = QDir::Files)
{
    return QDir(folder).entryList(filters | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace FileToolsTest
