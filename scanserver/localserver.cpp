#include "localserver.h"

#include "udppeer.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkDatagram>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

namespace {

QMutex readyMutex;
bool ready = true;

void setReady(bool value)
{
    QMutexLocker locker(&readyMutex);
    ready = value;
}

// A job may outlive its reply being awaited; after this long a new request is accepted anyway.
constexpr int ReadyTimeoutMs = 30000;

constexpr int BindAttempts = 25;
constexpr int BindRetryMs = 200;

} // namespace

LocalServer::LocalServer(QObject *parent) : QObject(parent) {}

bool LocalServer::isReady()
{
    QMutexLocker locker(&readyMutex);
    return ready;
}

void LocalServer::startLocalServer()
{
    qDebug() << "startLocalServer" << QThread::currentThreadId();
    m_socket = new QUdpSocket(this);
    // The port is held alone: with address reuse another program (of any user) could bind it too
    // and take the workstation's requests. A server that has just ended may still hold it for a
    // moment, so a busy port is tried again for a few seconds.
    bool bound = false;
    for (int attempt = 0; attempt < BindAttempts && !bound; ++attempt) {
        bound = m_socket->bind(QHostAddress::LocalHost, Port, QAbstractSocket::DontShareAddress);
        if (!bound && m_socket->error() == QAbstractSocket::AddressInUseError)
            QThread::msleep(BindRetryMs);
        else if (!bound)
            break;
    }
    if (!bound)
        qWarning() << "Socket Error:" << m_socket->errorString();
    connect(m_socket, &QUdpSocket::readyRead, this, &LocalServer::receiveData);
    connect(m_socket, &QUdpSocket::errorOccurred, m_socket,
            [this]() { qWarning() << "Socket Error:" << m_socket->errorString(); }, Qt::DirectConnection);
}

void LocalServer::receiveData()
{
    qDebug() << "receive data" << QThread::currentThreadId();
    // Every pending datagram is handled: the socket does not announce those already queued again.
    while (m_socket->hasPendingDatagrams()) {
        qDebug() << "receiveReady";
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        if (datagram.data().isEmpty()) {
            qWarning() << "buffersize is empty";
            continue;
        }
        handleDatagram(datagram.data(), datagram.senderAddress(), quint16(datagram.senderPort()));
    }
}

void LocalServer::handleDatagram(const QByteArray &data, const QHostAddress &sender, quint16 senderPort)
{
    qDebug() << "receiveData" << data << sender << senderPort;
    stScannerOpt opt;
    const bool parsed = parseScanRequest(data, &opt);
    // Requests move and replace the operator's files: only this user's own programs may ask, and
    // their answer never goes to anyone else.
    if (!isSameUserUdpPeer(sender, senderPort)) {
        qWarning() << "拒绝其他用户的请求:" << sender << senderPort;
        sendReply(opt.scanner_opt, SCAN_STATUS_INVALID, -1, sender, senderPort);
        return;
    }
    m_senderAddress = sender;
    m_senderPort = senderPort;
    QString reason;
    if (!parsed || !isSafeScanRequest(opt, &reason)) {
        if (parsed)
            qWarning() << "拒绝请求:" << reason;
        scanFinsihed(opt.scanner_opt, SCAN_STATUS_INVALID, -1);
        return;
    }
    if (!isReady()) {
        scanFinsihed(opt.scanner_opt, SCAN_STATUS_BUSY, -1);
        return;
    }
    setReady(false);
    QTimer::singleShot(ReadyTimeoutMs, this, []() { setReady(true); });
    emit sigScanner(opt);
}

void LocalServer::scanFinsihed(int opt, int status, int count)
{
    qDebug() << "LocalServer::scanFinsihed" << opt << status << count << QThread::currentThreadId();
    sendReply(opt, status, count, m_senderAddress, m_senderPort);
    setReady(true);
}

void LocalServer::sendReply(int opt, int status, int count, const QHostAddress &to, quint16 toPort)
{
    const QByteArray reply = buildScanReply(opt, status, count);
    if (!m_socket || m_socket->writeDatagram(reply, to, toPort) <= 0)
        qWarning() << "发送失败";
    qDebug() << "send sig finished" << reply;
}
