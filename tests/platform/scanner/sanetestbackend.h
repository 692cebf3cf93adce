#pragma once

#include <QDir>
#include <QFile>
#include <QString>

// Points the scanner library of this process (and of programs it starts) at the library's own
// test backend: a configuration folder whose dll.conf lists only "test", with a coloured test
// picture. The library reads the folder once per process, so a test uses one folder throughout.
inline bool useSaneTestBackend(const QString &configFolder)
{
    QFile dll(configFolder + QStringLiteral("/dll.conf"));
    QFile conf(configFolder + QStringLiteral("/test.conf"));
    if (!dll.open(QIODevice::WriteOnly) || !conf.open(QIODevice::WriteOnly))
        return false;
    dll.write("test\n");
    conf.write("number_of_devices 2\ntest-picture \"Color pattern\"\n");
    qputenv("SANE_CONFIG_DIR", QFile::encodeName(configFolder));
    return true;
}
