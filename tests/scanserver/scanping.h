#pragma once

// Asking the scan server whether it listens, for every test that talks to the real server: the
// scan server's own tests and the workstation's.
#include "scanauth.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QSet>
#include <QString>
#include <QUdpSocket>

// Asks the scan server with signed datagrams that are no request, stamped with the server's clock
// (clockShiftMs ahead of this process's), until it answers one of them with status 3, for at most
// a minute: everything the server got before that ping has been handled then. Each ping is a
// request of its own (the server takes a datagram once). A server that has bound its port but is
// still starting (salvaging the pages an ended one left) answers the pings it had queued all at
// once, later than the next ping goes out: an answer to any ping of this call counts, and nothing
// else read meanwhile (a reply of an earlier job, progress) is taken for it.
//
// The pings are sent from socket when given, else from a socket of this call. On the caller's
// socket, the answers to the pings sent after the answered one are waited for and taken too, so
// that none of them is later read for the answer to the caller's next request.
inline bool scanServerAnswers(QUdpSocket *socket = nullptr, qint64 clockShiftMs = 0)
{
    static constexpr quint16 ScanPort = 59001;
    static constexpr int PingIntervalMs = 300;
    static constexpr qint64 DeadlineMs = 60000;
    QUdpSocket own;
    if (!socket) {
        if (!own.bind(QHostAddress(QHostAddress::LocalHost), 0))
            return false;
        socket = &own;
    }
    QStringList asked;
    QSet<QString> answered;
    auto readAnswers = [&](int waitMs) {
        QElapsedTimer tried;
        tried.start();
        while (socket->hasPendingDatagrams()
               || socket->waitForReadyRead(int(qMax<qint64>(1, waitMs - tried.elapsed())))) {
            QJsonObject reply;
            const QNetworkDatagram datagram = socket->receiveDatagram();
            if (datagram.senderPort() == ScanPort && openScanMessage(datagram.data(), scanAuthKey(), &reply)
                && asked.contains(scanNonceOf(reply)) && reply.value("scan_status").toInt() == 3)
                answered.insert(scanNonceOf(reply));
            if (tried.elapsed() >= waitMs)
                break;
        }
    };
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < DeadlineMs && answered.isEmpty()) {
        const QString nonce = newScanNonce();
        asked << nonce;
        const QJsonObject ping{{ScanNonceKey, nonce}, {ScanTimeKey, double(scanClockMs() + clockShiftMs)}};
        socket->writeDatagram(signScanMessage(ping, scanAuthKey()), QHostAddress(QHostAddress::LocalHost),
                              ScanPort);
        readAnswers(PingIntervalMs);
    }
    if (answered.isEmpty()) {
        qWarning() << "the scan server answered none of" << asked.size() << "pings in 60 s";
        return false;
    }
    if (socket != &own) {
        // The server handles datagrams in order: the pings after the last one answered come next.
        int last = 0;
        for (int i = 0; i < asked.size(); ++i) {
            if (answered.contains(asked.at(i)))
                last = i;
        }
        QElapsedTimer drained;
        drained.start();
        auto pending = [&] {
            for (int i = last + 1; i < asked.size(); ++i) {
                if (!answered.contains(asked.at(i)))
                    return true;
            }
            return false;
        };
        while (pending() && drained.elapsed() < DeadlineMs)
            readAnswers(PingIntervalMs);
        if (pending()) {
            qWarning() << "the scan server left pings unanswered after it answered one";
            return false;
        }
    }
    return true;
}
