#pragma once

#include <QByteArray>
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
