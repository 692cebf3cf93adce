#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// Requests and replies between the workstation and the scan server carry, in the added key
// "hmac", the HMAC-SHA256 (lower-case hex) of the rest of their object in Qt's compact JSON form,
// under a key of this user's. Any local program can send to the scan port or to the client's
// socket, but only one that can read the key can make a datagram that is taken.

// The key's file: "vorn-scan.key" in the user's configuration folder, or in the per-user temporary
// root when that folder is missing or others may change its entries.
QString scanAuthKeyPath();

// The key (32 bytes), created with mode 0600 when there is none yet; two programs creating it at
// once end with the same key. Empty, with the reason in error, when the file cannot be had or is
// not a private regular file of this user.
QByteArray scanAuthKey(QString *error = nullptr);

// The datagram of message (which holds no "hmac") with its code added.
QByteArray signScanMessage(const QJsonObject &message, const QByteArray &key,
                           QJsonDocument::JsonFormat format = QJsonDocument::Indented);

// True when datagram is a JSON object whose "hmac" is the code of the rest under key; message
// then holds the rest. An empty key takes nothing.
bool openScanMessage(const QByteArray &datagram, const QByteArray &key, QJsonObject *message = nullptr);

// A request is taken at most once: it carries, under its code, a fresh random "nonce" (32 lower-case
// hex digits) and the sender's "time" (milliseconds since the epoch), and every reply and progress
// datagram names the nonce of the request it answers. A datagram copied off the loopback and sent
// again is then refused by the server (see ScanRequestGuard) and by the client, which takes one
// reply for each request it is waiting for.
extern const QLatin1String ScanNonceKey;
extern const QLatin1String ScanTimeKey;

// A fresh nonce from the system's random source.
QString newScanNonce();
// The clock requests are stamped and judged by: milliseconds since the epoch.
qint64 scanClockMs();

// The datagram of a request: message with a fresh nonce (returned in nonce) and the time added,
// signed.
QByteArray signScanRequest(const QJsonObject &message, const QByteArray &key, QString *nonce = nullptr,
                           QJsonDocument::JsonFormat format = QJsonDocument::Indented);

// The nonce a datagram names when it is a well-formed one, else empty text.
QString scanNonceOf(const QJsonObject &message);

// The server's memory of the requests it has taken. A request is fresh when it names a well-formed
// nonce not seen before and a time neither older than the server's start nor further than
// FreshnessWindowMs from the server's clock either way. Nonces are forgotten once their time has
// left the window, when they would be refused anyway.
class ScanRequestGuard
{
public:
    static constexpr qint64 FreshnessWindowMs = 60000;

    enum Verdict { Fresh, NoNonce, Seen, BeforeStart, OutsideWindow };

    explicit ScanRequestGuard(qint64 startMs) : m_startMs(startMs) {}

    // Judges message (its code checked already) at the time nowMs, and remembers its nonce when
    // it is fresh.
    Verdict admit(const QJsonObject &message, qint64 nowMs);
    static const char *reason(Verdict verdict);
    int remembered() const { return m_seen.size(); }

private:
    qint64 m_startMs;
    QHash<QString, qint64> m_seen;  // nonce -> the time its request carried
};

// Counts datagrams dropped unread and says when to log that count: at most once a minute, so that
// no flood from another program fills the log.
class DroppedDatagrams
{
public:
    static constexpr qint64 LogIntervalMs = 60000;
    // Counts one; true when the count is to be logged now.
    bool drop();
    qint64 count() const { return m_count; }

private:
    qint64 m_count = 0;
    QElapsedTimer m_logged;
};
