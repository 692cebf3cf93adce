#pragma once

#include "scanrequest.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QQueue>

class QUdpSocket;

// The scan server's end of the request protocol. It lives in a worker thread of its own,
// receives request datagrams on 127.0.0.1:59001, drops those that do not carry this user's code
// (see scanauth.h), accepts one job at a time, refuses the others at once (busy or invalid) and
// sends every reply, signed, to the socket that sent its request.
class LocalServer : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 Port = 59001;

    explicit LocalServer(QObject *parent = nullptr);

    // The process-wide ready flag: true when a new request may be accepted.
    static bool isReady();

    // Binds 127.0.0.1 on the scan port alone (no address reuse), trying again for a few seconds
    // while it is taken. The socket, or -1 with the reason in error.
    static int bindPort(QString *error = nullptr);
    // The socket bindPort gave, for startLocalServer to serve; without one it binds itself.
    void setBoundSocket(int fd);

signals:
    void sigScanner(stScannerOpt scanOpt);

public slots:
    void startLocalServer();
    void receiveData();
    void scanFinsihed(int opt, int status, int count);

private:
    struct Requester
    {
        QHostAddress address;
        quint16 port = 0;
    };

    void handleDatagram(const QByteArray &datagram, const QHostAddress &sender, quint16 senderPort);
    void dropUnauthenticated(const QString &keyError);
    void refuse(int opt, int status, const QHostAddress &to, quint16 toPort);
    void sendReply(int opt, int status, int count, const QHostAddress &to, quint16 toPort);

    QUdpSocket *m_socket = nullptr;
    int m_boundFd = -1;
    // The senders of the accepted jobs not answered yet, in the order the jobs run.
    QQueue<Requester> m_requesters;
    qint64 m_dropped = 0;
    QElapsedTimer m_dropLogTimer;
};
