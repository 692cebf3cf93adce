#pragma once

#include "scanrequest.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>

class QUdpSocket;

// The scan server's end of the request protocol. It lives in a worker thread of its own,
// receives request datagrams on 127.0.0.1:59001, accepts one job at a time, refuses the others
// at once (busy or invalid) and sends every reply.
class LocalServer : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 Port = 59001;

    explicit LocalServer(QObject *parent = nullptr);

    // The process-wide ready flag: true when a new request may be accepted.
    static bool isReady();

signals:
    void sigScanner(stScannerOpt scanOpt);

public slots:
    void startLocalServer();
    void receiveData();
    void scanFinsihed(int opt, int status, int count);

private:
    void handleDatagram(const QByteArray &datagram, const QHostAddress &sender, quint16 senderPort);
    void refuseForeignSender(const QHostAddress &sender, quint16 senderPort);
    void sendReply(int opt, int status, int count, const QHostAddress &to, quint16 toPort);

    QUdpSocket *m_socket = nullptr;
    QHostAddress m_senderAddress;
    quint16 m_senderPort = 0;
    qint64 m_foreignRefused = 0;
    QElapsedTimer m_foreignLogTimer;
};
