#pragma once

#include "scanrequest.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QQueue>

class QTimer;
class QUdpSocket;

// The workstation's end of the scan request protocol: one datagram per request to the scan server on
// this machine, and one signal per valid reply. It keeps only the operations still awaiting their
// reply, so that a request nobody answers is told too: at once when no scan server holds the port,
// else once the server has let go of the port without replying (it is looked for each time the reply
// timeout passes; a scan of a stack of pages takes a while, and the server answers when the job
// ends, so a server still holding its port is left to finish). Requests are
// signed with this user's key, and replies are taken only from the scan server's address and port
// and only when signed with it (see scanauth.h), so another local program can neither ask for a
// scan nor fake a finished one.
class LocalClient : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 scanServerPort = 59001;

    explicit LocalClient(QObject *parent = nullptr);

    // The request datagram: every key of the request on every request, and its code, in Qt's
    // indented JSON form.
    static QByteArray requestDatagram(const stScannerOpt &opt);
    // Reads a reply datagram; false when it is not a JSON object with "opt", "scan_count" and
    // "scan_status" (values that are not whole numbers read as 0).
    static bool parseReply(const QByteArray &datagram, int *opt, int *count, int *status);
    // True for a datagram that came from the scan port on loopback (whose code is checked too).
    static bool isScanServer(const QHostAddress &sender, quint16 senderPort);
    // Whether a program holds the scan port on loopback.
    static bool scanPortHeld();

    // How long a request may wait for its reply before it counts as not answered.
    static constexpr int defaultReplyTimeoutMs = 120000;
    void setReplyTimeout(int ms);

    // How many datagrams that failed the check have been dropped.
    int ignoredDatagrams() const { return m_ignored; }

signals:
    void sigScanFinished(int opt, int count, int status);
    // The request of this operation found no scan server, or got no reply in time; a reply that
    // still comes later is reported as usual.
    void sigNoAnswer(int opt);

public slots:
    void startScan(stScannerOpt opt);
    void receiveData();

private:
    void replyTimedOut();

    QUdpSocket *m_socket;
    QTimer *m_replyTimer;
    QQueue<int> m_awaited; // the operations sent, oldest first, whose reply has not come
    int m_ignored = 0;
    QElapsedTimer m_ignoredLogTimer;

};
