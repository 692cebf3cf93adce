// The credentials side file of a template: an INI file beside it with one group per connection that
// keeps no credentials in the template, holding the user name; the passwords are kept in the
// credential store under the side file's path (the service) and the connection's name (the key).
#include "reportengineprivate.h"

#include "credentialstore.h"
#include "tabulondialogs.h"
#include "replacingfile.h"
#include "settingsfile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QSettings>

namespace Tabulon {

namespace {

const QString userKey = QStringLiteral("user");
// Left by earlier versions in the clear: read when the store holds nothing, dropped on the next write.
const QString clearPasswordKey = QStringLiteral("password");

// Whether the file at the side file's place may be read and written as one: absent, or a text
// without NUL bytes. A database beside the template often has the same name (invoice.tbxml and
// invoice.db) and must never be taken for it.
bool isSettingsText(const QString &fileName)
{
    QFile file(fileName);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(64 * 1024);
    return !head.startsWith(QByteArrayLiteral("SQLite format 3")) && !head.contains('\0');
}

// Whether a template of the side file's folder other than those named is kept with that side file:
// names that agree up to their first dot share one.
bool sideFileOfAnotherTemplate(const QString &sideFile, const QStringList &templates)
{
    const QFileInfo side(sideFile);
    QStringList named;
    for (const QString &file : templates)
        named << QFileInfo(file).absoluteFilePath();
    for (const QFileInfo &other :
         QDir(side.absolutePath()).entryInfoList({QStringLiteral("*.tbxml")}, QDir::Files | QDir::Hidden)) {
        if (!named.contains(other.absoluteFilePath())
            && ReportEnginePrivate::credentialsFileName(other.absoluteFilePath()) == side.absoluteFilePath())
            return true;
    }
    return false;
}

} // namespace

QList<ConnectionDesc *> ReportEnginePrivate::connectionsWithoutCredentials() const
{
    QList<ConnectionDesc *> result;
    for (const auto &connection : m_datasources->connections()) {
        if (!connection->keepDBCredentials())
            result.append(connection.get());
    }
    return result;
}

QString ReportEnginePrivate::credentialsFileName(const QString &templateFileName)
{
    const QFileInfo info(templateFileName);
    return info.absolutePath() + QLatin1Char('/') + info.baseName() + QStringLiteral(".db");
}

bool ReportEnginePrivate::carryCredentialsFile(const QString &fromTemplate, const QString &toTemplate,
                                               SideFileCommand command, vorn::CredentialStore *store,
                                               QString *error)
{
    const QString from = credentialsFileName(fromTemplate);
    if (!QFile::exists(from) || !isSettingsText(from))
        return true;
    // Another template still kept with the side file keeps it where it is.
    const bool fromShared = command != SideFileCommand::Copy
                            && sideFileOfAnotherTemplate(from, {fromTemplate, toTemplate});
    if (command == SideFileCommand::Remove && fromShared)
        return true;
    if (command == SideFileCommand::Remove) {
        if (QFile::remove(from))
            return true;
        if (error)
            *error = tr("\"%1\" could not be removed").arg(from);
        return false;
    }
    const QString to = credentialsFileName(toTemplate);
    if (QFileInfo(to).absoluteFilePath() == QFileInfo(from).absoluteFilePath())
        return true;
    if (QFile::exists(to)
        && (!isSettingsText(to) || sideFileOfAnotherTemplate(to, {fromTemplate, toTemplate}) || !QFile::remove(to))) {
        if (error)
            *error = tr("\"%1\" is in the way of the credentials file").arg(to);
        return false;
    }
    if (!ReplacingFile::copyInto(from, to, false)) {
        if (error)
            *error = tr("\"%1\" could not be written").arg(to);
        return false;
    }
    // The passwords are kept in the store under the side file's path: they follow it there.
    if (store) {
        const QStringList connections = QSettings(from, QSettings::IniFormat).childGroups();
        for (const QString &connection : connections) {
            const vorn::CredentialResult read = store->readSecret(from, connection);
            if (read.ok())
                store->writeSecret(to, connection, read.secret);
        }
    }
    if (command == SideFileCommand::Move && !fromShared)
        QFile::remove(from);
    return true;
}

bool ReportEnginePrivate::storeCredentials(const QString &templateFileName)
{
    const QString sideFile = credentialsFileName(templateFileName);
    if (!isSettingsText(sideFile)) {
        m_lastError = tr("\"%1\" is not a credentials file and is left as it is; the report was not "
                         "saved. Move that file, or keep the credentials in the template.")
                          .arg(sideFile);
        return false;
    }
    QStringList notStored;
    QString storeError;
    {
        // Written whole through the suite's writer: a link planted under the side file's name is
        // replaced, never written through.
        vorn::SettingsFile file(sideFile);
        QSettings &entries = file.settings();
        const QScopedValueRollback<bool> waiting(m_fileJobRunning, true);
        for (ConnectionDesc *connection : connectionsWithoutCredentials()) {
            entries.beginGroup(connection->name());
            entries.setValue(userKey, connection->userName());
            entries.remove(clearPasswordKey);
            entries.endGroup();
            const vorn::CredentialResult written =
                m_credentialStore->writeSecret(sideFile, connection->name(), connection->password());
            // A connection without a password loses nothing where no store answers.
            if (!written.ok() && !connection->password().isEmpty()) {
                notStored.append(connection->name());
                storeError = written.error;
            }
        }
        if (!file.commit()) {
            m_lastError = tr("The credentials file \"%1\" could not be written; the report was not saved.")
                              .arg(sideFile);
            return false;
        }
    }
    if (!notStored.isEmpty()) {
        qWarning().noquote() << "Tabulon: no credential store took the passwords of" << notStored.join(", ")
                             << ":" << storeError;
        Dialogs::warning(nullptr, tr("Passwords not stored"),
                         tr("No credential store could keep the passwords of the connections %1 (%2). "
                            "They are not stored anywhere: enter them again when the report is opened.")
                             .arg(notStored.join(QStringLiteral(", ")), storeError));
    }
    return true;
}

void ReportEnginePrivate::restoreCredentials(const QString &templateFileName)
{
    const QString sideFile = credentialsFileName(templateFileName);
    if (!QFile::exists(sideFile) || !isSettingsText(sideFile))
        return;
    QSettings side(sideFile, QSettings::IniFormat);
    const QScopedValueRollback<bool> waiting(m_fileJobRunning, true);
    for (ConnectionDesc *connection : connectionsWithoutCredentials()) {
        side.beginGroup(connection->name());
        connection->setUserName(side.value(userKey).toString());
        const vorn::CredentialResult read = m_credentialStore->readSecret(sideFile, connection->name());
        connection->setPassword(read.ok() ? read.secret : side.value(clearPasswordKey).toString());
        side.endGroup();
    }
}

} // namespace Tabulon
