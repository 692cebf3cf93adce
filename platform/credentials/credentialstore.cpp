/*
 * Keeps and looks up secrets behind one interface, either through QtKeychain jobs or in a hash in
 * memory. The keychain side turns an asynchronous job into a plain return value by running a local
 * event loop in finish(). Both sides answer with a CredentialResult, whose status starts as
 * Unavailable, so a path that sets nothing reports failure.
 */
#include "credentialstore.h"

#include <qt5keychain/keychain.h>

#include <QEventLoop>

namespace vorn {

CredentialStore::~CredentialStore() = default;

namespace {

CredentialResult::Status statusOf(QKeychain::Error error)
{
    // Only a missing entry is told apart; a locked store, a refusal and a missing backend all
    // become Unavailable.
    switch (error) {
    case QKeychain::NoError:
        return CredentialResult::Ok;
    case QKeychain::EntryNotFound:
        return CredentialResult::NotFound;
    default:
        return CredentialResult::Unavailable;
    }
}

// Runs a job to its end; the job deletes itself afterwards.
CredentialResult finish(QKeychain::Job *job)
{
    // The error and the secret are read after the job has finished, so it must not delete itself
    // on its signal; deleteLater() below frees it.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    QEventLoop loop;
    // Connected before start(), so the signal that ends the loop cannot be missed.
    QObject::connect(job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job->start();
    loop.exec();
    CredentialResult result;
    result.status = statusOf(job->error());
    if (result.status == CredentialResult::Unavailable)
        result.error = job->errorString();
    // A write job gives null in this cast, so its result carries no secret.
    if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(job); read && result.ok())
        result.secret = read->textData();
    job->deleteLater();
    return result;
}

} // namespace

CredentialResult KeychainCredentialStore::readSecret(const QString &service, const QString &key)
{
    auto *job = new QKeychain::ReadPasswordJob(service);
    job->setKey(key);
    return finish(job);
}

CredentialResult KeychainCredentialStore::writeSecret(const QString &service, const QString &key,
                                                      const QString &secret)
{
    auto *job = new QKeychain::WritePasswordJob(service);
    job->setKey(key);
    job->setTextData(secret);
    return finish(job);
}

namespace {

CredentialResult switchedOff()
{
    CredentialResult result;
    result.error = QStringLiteral("the in-memory store is switched off");
    return result;
}

} // namespace

CredentialResult MemoryCredentialStore::readSecret(const QString &service, const QString &key)
{
    if (!m_available)
        return switchedOff();
    CredentialResult result;
    const auto found = m_secrets.constFind({service, key});
    result.status = found == m_secrets.constEnd() ? CredentialResult::NotFound : CredentialResult::Ok;
    if (result.ok())
        result.secret = *found;
    return result;
}

CredentialResult MemoryCredentialStore::writeSecret(const QString &service, const QString &key,
                                                    const QString &secret)
{
    if (!m_available)
        return switchedOff();
    CredentialResult result;
    m_secrets.insert({service, key}, secret);
    result.status = CredentialResult::Ok;
    return result;
}

CredentialStore &desktopCredentialStore()
{
    static KeychainCredentialStore desktop;
    return desktop;
}

} // namespace vorn
