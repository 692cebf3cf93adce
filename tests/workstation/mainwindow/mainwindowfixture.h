#pragma once

#include "settingshelper.h"

#include <QDir>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QtGlobal>

// Gives a test program a program folder and a session runtime folder of its own, so the window's
// start-up (settings, database, shortcut file, the "vorn" work folder) touches nothing outside.
// Create it before anything reads a program path.
class ProgramFolder
{
public:
    ProgramFolder()
    {
        QDir(m_home.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("VORN_HOME", m_home.path().toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", runtimeDir().toLocal8Bit());
    }
    QString path() const { return m_home.path(); }
    QString runtimeDir() const { return m_home.path() + QStringLiteral("/runtime"); }

private:
    QTemporaryDir m_home;
};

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

// Reads the number of connections to one signal of a sender (QObject::receivers is protected).
class ReceiverCount : public QObject
{
public:
    static int of(const QObject *sender, const char *signal)
    {
        return static_cast<const ReceiverCount *>(sender)->receivers(signal);
    }
};
