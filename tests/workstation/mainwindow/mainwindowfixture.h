#pragma once

#include "settingshelper.h"

#include <QDir>
#include <QMap>
#include <QStringList>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QtGlobal>

// Gives a test program a program folder and a session runtime folder of its own, so the window's
// start-up (settings, database, shortcut file, the "vorn" work folder) touches nothing outside.
// Create it before anything reads a program path.
// The program takes the path of settings.ini once, from the first folder it is given; a later case
// writes the file there again after that folder was removed. So every folder of a run lies inside
// one folder of the run, removed when the program ends.
class ProgramFolder
{
public:
    ProgramFolder() : m_home(runFolder().filePath(QStringLiteral("home-XXXXXX")))
    {
        QDir(m_home.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("VORN_HOME", m_home.path().toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", runtimeDir().toLocal8Bit());
    }
    QString path() const { return m_home.path(); }
    QString runtimeDir() const { return m_home.path() + QStringLiteral("/runtime"); }

private:
    static QTemporaryDir &runFolder()
    {
        static QTemporaryDir folder;
        return folder;
    }

    QTemporaryDir m_home;
};

// Makes home the user's home folder for the run, so that <Documents> (the batch backup's
// <Documents>/vorn_doc) and the configuration folder are folders of the run too.
inline void useHomeOfTheRun(const QString &home)
{
    qputenv("HOME", home.toLocal8Bit());
    qunsetenv("XDG_DOCUMENTS_DIR");
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
}

// Writes or removes one key of settings.ini directly, as an operator's earlier run would have.
inline void putSetting(const QString &key, const QVariant &value)
{
    QSettings settings(SettingsHelper::filePath(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    if (value.isValid())
        settings.setValue(key, value);
    else
        settings.remove(key);
}

// Every key of settings.ini with its stored text.
inline QMap<QString, QString> storedSettings()
{
    QSettings settings(SettingsHelper::filePath(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    QMap<QString, QString> values;
    for (const QString &key : settings.allKeys())
        values.insert(key, settings.value(key).toString());
    return values;
}

// The keys whose stored text differs between two readings of settings.ini, sorted.
inline QStringList changedKeys(const QMap<QString, QString> &before, const QMap<QString, QString> &after)
{
    QStringList keys;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!before.contains(it.key()) || before.value(it.key()) != it.value())
            keys.append(it.key());
    }
    for (const QString &key : before.keys()) {
        if (!after.contains(key))
            keys.append(key);
    }
    keys.sort();
    return keys;
}

// Reads the number of connections to one signal of a sender (QObject::receivers is protected).
class ReceiverCount : public QObject
{
public:
    static int of(const QObject *sender, const char *signal)
    {
        return static_cast<const ReceiverCount *>(sender)->receivers(signal);
    }
};
