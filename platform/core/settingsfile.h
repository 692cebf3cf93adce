#pragma once

#include <QSettings>
#include <QString>

#include <memory>

class QTemporaryFile;

namespace vorn {

// Changes to a settings file in QSettings' INI format, written through ReplacingFile like every other
// file of the user's: QSettings works on a private copy of the file (in this user's own temporary
// folder), and the copy's bytes then replace the file whole, its protections kept, a link under its
// name replaced rather than written through, a full or failing disk reported and the earlier file
// kept. The file reads exactly as QSettings would have written it itself, and, as QSettings does, a
// missing folder of the file is made.
class SettingsFile
{
public:
    explicit SettingsFile(const QString &path);
    ~SettingsFile();
    SettingsFile(const SettingsFile &) = delete;
    SettingsFile &operator=(const SettingsFile &) = delete;

    // The settings to change, holding what the file held (nothing when it could not be read).
    QSettings &settings() { return *m_settings; }

    // Writes the changed settings over the file; false, with the reason in error, when they could
    // not be written (the file is then as it was).
    bool commit(QString *error = nullptr);

private:
    QString m_path;
    std::unique_ptr<QTemporaryFile> m_copy;
    std::unique_ptr<QSettings> m_settings;
    QString m_error;
};

} // namespace vorn
