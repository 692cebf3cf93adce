#pragma once

#include "scanrequest.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

class QUdpSocket;

// The workstation's end of the scan request protocol: one datagram per request to the scan server on
// this machine, and one signal per valid reply. It keeps nothing of what it sent. Requests are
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

signals:
    void sigScanFinished(int opt, int count, int status);

public slots:
    void startScan(stScannerOpt opt);
    void receiveData();

private:
    QUdpSocket *m_socket;
};
