#pragma once

#include <QDir>
#include <QFile>
#include <QString>

// Writes a configuration folder for the scanner library's own test backend: a dll.conf that lists
// only "test", two devices, and the test picture they scan.
inline bool writeSaneTestConfig(const QString &configFolder, const QByteArray &picture = "Color pattern")
{
    QFile dll(configFolder + QStringLiteral("/dll.conf"));
    QFile conf(configFolder + QStringLiteral("/test.conf"));
    if (!dll.open(QIODevice::WriteOnly) || !conf.open(QIODevice::WriteOnly))
        return false;
    return dll.write("test\n") > 0
        && conf.write("number_of_devices 2\ntest-picture \"" + picture + "\"\n") > 0;
}

// Points the scanner library of this process (and of programs it starts) at the library's own
// test backend, with a coloured test picture. The library reads the folder once per process, so a
// test uses one folder throughout.
inline bool useSaneTestBackend(const QString &configFolder)
{
    if (!writeSaneTestConfig(configFolder))
        return false;
    qputenv("SANE_CONFIG_DIR", QFile::encodeName(configFolder));
    return true;
}
