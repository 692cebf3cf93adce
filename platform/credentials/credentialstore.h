#pragma once

#include <QHash>
#include <QPair>
#include <QString>

// Secrets such as database passwords, kept in the desktop's credential store under a service and
// a key, never in a file of ours. Both calls wait for the store's answer in a local event loop, so
// events (and with them re-entrant calls of the caller) are handled meanwhile: callers guard
// themselves. GUI thread only.
namespace vorn {

struct CredentialResult
{
    enum Status {
        Ok,          // written, or read with its secret
        NotFound,    // the store answered, and holds nothing under the key
        Unavailable  // no store answered (no session bus, no keyring) or it refused (locked,
                     // access denied): nothing was kept or read
    };
    Status status = Unavailable;
    QString secret;
    QString error; // the store's own words for Unavailable

    bool ok() const { return status == Ok; }
};

class CredentialStore
{
public:
    virtual ~CredentialStore();
    virtual CredentialResult readSecret(const QString &service, const QString &key) = 0;
    virtual CredentialResult writeSecret(const QString &service, const QString &key,
                                         const QString &secret) = 0;
};

// The desktop's store through QtKeychain; never falls back to a file in the clear.
class KeychainCredentialStore : public CredentialStore
{
public:
    CredentialResult readSecret(const QString &service, const QString &key) override;
    CredentialResult writeSecret(const QString &service, const QString &key,
                                 const QString &secret) override;
};

// Secrets in memory for tests; unavailable on demand, to stand for a machine without a store.
class MemoryCredentialStore : public CredentialStore
{
public:
    CredentialResult readSecret(const QString &service, const QString &key) override;
    CredentialResult writeSecret(const QString &service, const QString &key,
                                 const QString &secret) override;
    void setAvailable(bool available) { m_available = available; }
    int size() const { return m_secrets.size(); }

private:
    QHash<QPair<QString, QString>, QString> m_secrets;
    bool m_available = true;
};

// The desktop's store, one for the process.
CredentialStore &desktopCredentialStore();

} // namespace vorn
