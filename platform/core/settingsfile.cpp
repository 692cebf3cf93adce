/*
 * Edits a settings file by way of a private temporary copy. The constructor fills the copy and
 * opens QSettings on it; commit syncs QSettings into the copy, reads that back and hands the bytes
 * to ReplacingFile. Until commit, the file at m_path is only read.
 */
#include "settingsfile.h"

#include "replacingfile.h"
#include "usertempdirs.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace vorn {

SettingsFile::SettingsFile(const QString &path) : m_path(path)
{
    const QString folder = userTempDir(QStringLiteral("vorn_settings"));
    if (!folder.isEmpty()) {
        m_copy = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/settings-XXXXXX.ini"));
        QFile current(path);
        if (m_copy->open()) {
            if (current.open(QIODevice::ReadOnly))
                m_copy->write(current.readAll());
            // Closed so that the bytes are in the file before QSettings opens it by name; the
            // temporary file itself stays until m_copy is destroyed.
            m_copy->close();
        } else {
            m_copy.reset();
        }
    }
    if (!m_copy)
        m_error = QStringLiteral("no private folder for the settings of %1").arg(path);
    // Without a copy the changes go nowhere and commit says so.
    m_settings = std::make_unique<QSettings>(m_copy ? m_copy->fileName() : QString(), QSettings::IniFormat);
}

// Defined here, where QTemporaryFile is a complete type. m_settings is destroyed before m_copy, so
// its last sync still finds the copy.
SettingsFile::~SettingsFile() = default;

bool SettingsFile::commit(QString *error)
{
    bool ok = m_copy != nullptr;
    if (ok) {
        m_settings->sync();
        ok = m_settings->status() == QSettings::NoError;
        if (!ok)
            m_error = QStringLiteral("settings not written to %1").arg(m_copy->fileName());
    }
    QFile copy(ok ? m_copy->fileName() : QString());
    if (ok && !copy.open(QIODevice::ReadOnly)) {
        ok = false;
        m_error = copy.errorString();
    }
    // As QSettings does, a missing folder is made first.
    ok = ok && QDir().mkpath(QFileInfo(m_path).absolutePath())
        && ReplacingFile::writeWhole(m_path, copy.readAll(), &m_error);
    if (!ok) {
        qWarning() << "settings not written" << m_path << m_error;
        if (error)
            *error = m_error;
    }
    return ok;
}

} // namespace vorn
