#pragma once

#include "scanauth.h"
#include "scanrequest.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>

class QNetworkDatagram;
class QTimer;
class QUdpSocket;

// The workstation's end of the scan request protocol: one datagram per request to the scan server on
// this machine, and one signal per valid reply. Requests are signed with this user's key and carry a
// fresh nonce and the time (see scanauth.h); a reply is taken only from the scan server's address and
// port, only when signed with the key, only when it names the nonce of a request still awaited, and
// only once. So another local program can neither ask for a scan, nor fake a finished one, nor make a
// copied request or reply count twice. Before sending, the client makes sure the scan port is held by
// a program of this user: a port that another user's program holds gets nothing. While a job runs the
// server sends progress every few seconds; a request that hears neither its reply nor progress for
// the reply timeout is told as not answered, and the server as silent (for the watchdog).
class LocalClient : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 scanServerPort = 59001;

    explicit LocalClient(QObject *parent = nullptr);

    // The request object: every key of the request on every request, without nonce and code.
    static QJsonObject requestObject(const stScannerOpt &opt);
    // The request datagram, signed with key, with a fresh nonce (given back in nonce) and the time,
    // in Qt's indented JSON form.
    static QByteArray requestDatagram(const stScannerOpt &opt, const QByteArray &key, QString *nonce = nullptr);
    // Reads a reply datagram; false when it is not a JSON object with "opt", "scan_count" and
    // "scan_status" (values that are not whole numbers read as 0).
    static bool parseReply(const QByteArray &datagram, int *opt, int *count, int *status);
    // The same of a reply's object, logging nothing.
    static bool readReply(const QJsonObject &reply, int *opt, int *count, int *status);
    // True for a datagram that came from the scan port on loopback (whose code is checked too).
    static bool isScanServer(const QHostAddress &sender, quint16 senderPort);

    // Who holds the scan port on loopback: nobody, programs of this user alone, or (also) a program
    // of another user.
    enum class PortHolder { Nobody, ThisUser, OtherUser };
    static PortHolder scanPortHolder();

    // How long a request may go without hearing its reply or progress before it counts as not
    // answered: twice the ten seconds within which the server promises a sign of life.
    static constexpr int defaultReplyTimeoutMs = 20000;
    void setReplyTimeout(int ms);

    // How many datagrams that failed the check, or answered nothing awaited, have been dropped.
    qint64 ignoredDatagrams() const { return m_ignored.count(); }
    // How many requests await their reply.
    int awaitedCount() const { return m_awaited.size(); }

signals:
    void sigScanFinished(int opt, int count, int status);
    // The request of this operation found no scan server, could not be sent, or heard nothing in
    // time; a reply that still comes later is dropped.
    void sigNoAnswer(int opt);
    // A request the server took heard nothing more in time: the server has stopped or hangs.
    void sigServerSilent(int opt);
    // Another user's program holds the scan port: the request of this operation was not sent.
    void sigPortTaken(int opt);
    // The key cannot be used (reason: its path and what is wrong): nothing was sent.
    void sigKeyRefused(int opt, const QString &reason);

public slots:
    void startScan(stScannerOpt opt);
    void receiveData();

private:
    struct Awaited
    {
        int opt = 0;
        QString nonce;
        double lastProgress = 0;
        QElapsedTimer heard;
    };

    void checkSilence();
    // Drops a datagram that answers nothing awaited (why: what is wrong with it, for the log).
    void ignore(const QNetworkDatagram &datagram, const char *why);
    int awaitedIndex(const QString &nonce) const;

    QUdpSocket *m_socket;
    QTimer *m_silenceTimer;
    int m_replyTimeoutMs = defaultReplyTimeoutMs;
    QList<Awaited> m_awaited;  // the requests sent, oldest first, whose reply has not come
    DroppedDatagrams m_ignored;
};
