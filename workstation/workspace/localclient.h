#pragma once

#include "scanrequest.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

class QUdpSocket;

// The workstation's end of the scan request protocol: one datagram per request to the scan server on
// this machine, and one signal per valid reply. It keeps nothing of what it sent. Replies are taken
// only from the scan server's address and port and from a socket of this user, so another local
// program cannot fake a finished scan.
class LocalClient : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 scanServerPort = 59001;

    explicit LocalClient(QObject *parent = nullptr);

    // The request datagram: every key of the request on every request, in Qt's indented JSON form.
    static QByteArray requestDatagram(const stScannerOpt &opt);
    // Reads a reply datagram; false when it is not a JSON object with "opt", "scan_count" and
    // "scan_status" (values that are not whole numbers read as 0).
    static bool parseReply(const QByteArray &datagram, int *opt, int *count, int *status);
    // True for a datagram that came from the scan server: loopback, the scan port, and a socket of
    // this user.
    static bool isScanServer(const QHostAddress &sender, quint16 senderPort);

signals:
    void sigScanFinished(int opt, int count, int status);

public slots:
    void startScan(stScannerOpt opt);
    void receiveData();

private:
    QUdpSocket *m_socket;
};
