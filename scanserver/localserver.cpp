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

// Refusals of other users' datagrams are logged at most this often, with their running count.
constexpr qint64 ForeignLogIntervalMs = 60000;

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
    // Every pending datagram is handled: the socket does not announce those already queued again.
    bool announced = false;
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        const QHostAddress sender = datagram.senderAddress();
        const quint16 senderPort = quint16(datagram.senderPort());
        // Requests move and replace the operator's files: only this user's own programs may ask,
        // and nothing of what anyone else sends reaches the log but a bounded count.
        if (!isSameUserUdpPeer(sender, senderPort)) {
            refuseForeignSender(sender, senderPort);
            continue;
        }
        if (!announced) {
            qDebug() << "receive data" << QThread::currentThreadId();
            announced = true;
        }
        qDebug() << "receiveReady";
        if (datagram.data().isEmpty()) {
            qWarning() << "buffersize is empty";
            continue;
        }
        handleDatagram(datagram.data(), sender, senderPort);
    }
}

void LocalServer::refuseForeignSender(const QHostAddress &sender, quint16 senderPort)
{
    // The answer is the same for every datagram and goes only to its sender.
    const QByteArray reply = buildScanReply(-1, SCAN_STATUS_INVALID, -1);
    if (m_socket)
        m_socket->writeDatagram(reply, sender, senderPort);
    ++m_foreignRefused;
    if (!m_foreignLogTimer.isValid() || m_foreignLogTimer.elapsed() >= ForeignLogIntervalMs) {
        qWarning() << "拒绝其他用户的请求:" << sender << senderPort << "累计:" << m_foreignRefused;
        m_foreignLogTimer.start();
    }
}

void LocalServer::handleDatagram(const QByteArray &data, const QHostAddress &sender, quint16 senderPort)
{
    qDebug() << "receiveData" << logExcerpt(data) << data.size() << sender << senderPort;
    stScannerOpt opt;
    QStringList nonNumeric;
    const bool parsed = parseScanRequest(data, &opt, &nonNumeric);
    m_senderAddress = sender;
    m_senderPort = senderPort;
    QString reason;
    if (parsed && !nonNumeric.isEmpty())
        reason = QStringLiteral("not a number: %1").arg(nonNumeric.join(QLatin1Char(' ')));
    if (!parsed || !reason.isEmpty() || !isSafeScanRequest(opt, &reason)) {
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
