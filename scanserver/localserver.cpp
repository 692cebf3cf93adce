#include "localserver.h"

#include "scanauth.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkDatagram>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

// Dropped datagrams are logged at most this often, with their running count.
constexpr qint64 DropLogIntervalMs = 60000;

constexpr int BindAttempts = 25;
constexpr int BindRetryMs = 200;

} // namespace

LocalServer::LocalServer(QObject *parent) : QObject(parent) {}

bool LocalServer::isReady()
{
    QMutexLocker locker(&readyMutex);
    return ready;
}

int LocalServer::bindPort(QString *error)
{
    // The port is held alone: with address reuse another program (of any user) could bind it too
    // and take the workstation's requests. A server that has just ended may still hold it for a
    // moment, so a busy port is tried again for a few seconds.
    for (int attempt = 0; attempt < BindAttempts; ++attempt) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            break;
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(Port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
            return fd;
        const int saved = errno;
        ::close(fd);
        errno = saved;
        if (saved != EADDRINUSE)
            break;
        QThread::msleep(BindRetryMs);
    }
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    return -1;
}

void LocalServer::setBoundSocket(int fd)
{
    m_boundFd = fd;
}

void LocalServer::startLocalServer()
{
    qDebug() << "startLocalServer" << QThread::currentThreadId();
    m_socket = new QUdpSocket(this);
    QString error;
    const int fd = m_boundFd >= 0 ? m_boundFd : bindPort(&error);
    m_boundFd = -1;
    if (fd < 0 || !m_socket->setSocketDescriptor(fd, QAbstractSocket::BoundState))
        qWarning() << "Socket Error:" << (fd < 0 ? error : m_socket->errorString());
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
        if (datagram.data().isEmpty()) {
            qWarning() << "buffersize is empty";
            continue;
        }
        // Requests move and replace the operator's files: only a program that holds this user's
        // key may ask, and nothing of what anyone else sends reaches the log but a bounded count.
        // The key is read for each datagram, so that a key made anew is taken at once.
        QString keyError;
        const QByteArray key = scanAuthKey(&keyError);
        if (!sender.isLoopback() || !openScanMessage(datagram.data(), key)) {
            dropUnauthenticated(keyError);
            continue;
        }
        if (!announced) {
            qDebug() << "receive data" << QThread::currentThreadId();
            announced = true;
        }
        qDebug() << "receiveReady";
        handleDatagram(datagram.data(), sender, senderPort);
    }
}

void LocalServer::dropUnauthenticated(const QString &keyError)
{
    ++m_dropped;
    if (!m_dropLogTimer.isValid() || m_dropLogTimer.elapsed() >= DropLogIntervalMs) {
        if (!keyError.isEmpty())
            qWarning() << "扫描密钥不可用:" << keyError;
        qWarning() << "丢弃未认证的数据报，累计:" << m_dropped;
        m_dropLogTimer.start();
    }
}

void LocalServer::handleDatagram(const QByteArray &data, const QHostAddress &sender, quint16 senderPort)
{
    qDebug() << "receiveData" << logExcerpt(data) << data.size() << sender << senderPort;
    stScannerOpt opt;
    QStringList nonNumeric;
    const bool parsed = parseScanRequest(data, &opt, &nonNumeric);
    QString reason;
    if (parsed && !nonNumeric.isEmpty())
        reason = QStringLiteral("not a number: %1").arg(nonNumeric.join(QLatin1Char(' ')));
    if (!parsed || !reason.isEmpty() || !isSafeScanRequest(opt, &reason)) {
        if (parsed)
            qWarning() << "拒绝请求:" << reason;
        refuse(opt.scanner_opt, SCAN_STATUS_INVALID, sender, senderPort);
        return;
    }
    if (!isReady()) {
        refuse(opt.scanner_opt, SCAN_STATUS_BUSY, sender, senderPort);
        return;
    }
    setReady(false);
    QTimer::singleShot(ReadyTimeoutMs, this, []() { setReady(true); });
    // The jobs run one after another in the order they were accepted: each one's reply goes to
    // the socket that asked for it.
    m_requesters.enqueue({sender, senderPort});
    emit sigScanner(opt);
}

void LocalServer::refuse(int opt, int status, const QHostAddress &to, quint16 toPort)
{
    qDebug() << "LocalServer::refuse" << opt << status;
    sendReply(opt, status, -1, to, toPort);
    setReady(true);
}

void LocalServer::scanFinsihed(int opt, int status, int count)
{
    qDebug() << "LocalServer::scanFinsihed" << opt << status << count << QThread::currentThreadId();
    if (m_requesters.isEmpty()) {
        qWarning() << "发送失败: no requester";
    } else {
        const Requester to = m_requesters.dequeue();
        sendReply(opt, status, count, to.address, to.port);
    }
    setReady(true);
}

void LocalServer::sendReply(int opt, int status, int count, const QHostAddress &to, quint16 toPort)
{
    QString keyError;
    const QByteArray key = scanAuthKey(&keyError);
    const QByteArray reply = signScanMessage(scanReplyObject(opt, status, count), key);
    if (key.isEmpty() || !m_socket || m_socket->writeDatagram(reply, to, toPort) <= 0)
        qWarning() << "发送失败" << keyError;
    qDebug() << "send sig finished" << reply;
}
