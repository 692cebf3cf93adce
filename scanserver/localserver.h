#pragma once

#include "scanauth.h"
#include "scanrequest.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QQueue>

class QTimer;
class QUdpSocket;

// The scan server's end of the request protocol. It lives in a worker thread of its own,
// receives request datagrams on 127.0.0.1:59001, drops those that do not carry this user's code
// (see scanauth.h) and those it has taken before or that are not fresh (ScanRequestGuard), accepts
// one job at a time, refuses the others at once (busy or invalid) and sends every reply, signed
// and naming its request's nonce, to the socket that sent its request. While jobs are open it
// tells their senders every ProgressIntervalMs that the job is alive, with the pages so far, as
// long as the job shows signs of life (see serverstate.h).
class LocalServer : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 Port = 59001;
    // How often an open job's sender hears of it; the client gives up after twice the ten seconds
    // it is promised.
    static constexpr int ProgressIntervalMs = 5000;
    // A job that shows no sign of life for this long is taken to hang: no more progress is sent
    // for it. Long enough for a scanner's lamp to warm up before its first sheet.
    static constexpr qint64 StallLimitMs = 60000;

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
        QString nonce;
    };

    void handleDatagram(const QByteArray &datagram, const Requester &from);
    void refuse(int opt, int status, const Requester &to);
    void sendReply(int opt, int status, int count, const Requester &to);
    void sendSigned(const QJsonObject &message, const Requester &to);
    void sendProgress();
    void restartSilence();

    QUdpSocket *m_socket = nullptr;
    QTimer *m_progressTimer = nullptr;
    int m_boundFd = -1;
    // The senders of the accepted jobs not answered yet, in the order the jobs run.
    QQueue<Requester> m_requesters;
    ScanRequestGuard m_guard;
    DroppedDatagrams m_empty;     // empty, so neither signed nor read
    DroppedDatagrams m_unsigned;  // not signed with this user's key
    DroppedDatagrams m_stale;     // signed, but taken before or not fresh
    quint64 m_lastActivity = 0;
    QElapsedTimer m_sinceActivity;
    bool m_stallLogged = false;
    qint64 m_progressSeq = 0;
};
