#include "localserver.h"

#include "scanauth.h"
#include "serverstate.h"

#include <QDebug>
#include <QJsonObject>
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

constexpr int BindAttempts = 25;
constexpr int BindRetryMs = 200;

} // namespace

LocalServer::LocalServer(QObject *parent) : QObject(parent), m_guard(serverStartTime()) {}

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
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(ProgressIntervalMs);
    connect(m_progressTimer, &QTimer::timeout, this, &LocalServer::sendProgress);
    m_progressTimer->start();
}

void LocalServer::receiveData()
{
    // Every pending datagram is handled: the socket does not announce those already queued again.
    bool announced = false;
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        const QHostAddress sender = datagram.senderAddress();
        const quint16 senderPort = quint16(datagram.senderPort());
        // Anyone may send an empty datagram: counted, and logged at most once a minute.
        if (datagram.data().isEmpty()) {
            if (m_empty.drop())
                qWarning() << "buffersize is empty" << "累计:" << m_empty.count();
            continue;
        }
        // Requests move and replace the operator's files: only a program that holds this user's
        // key may ask, each request is taken once, and nothing of what anyone else sends reaches
        // the log but a bounded count. The key is read for each datagram, so that a key made anew
        // is taken at once.
        QString keyError;
        const QByteArray key = scanAuthKey(&keyError);
        QJsonObject message;
        if (!sender.isLoopback() || !openScanMessage(datagram.data(), key, &message)) {
            if (m_unsigned.drop()) {
                if (!keyError.isEmpty())
                    qWarning() << "扫描密钥不可用:" << keyError;
                qWarning() << "丢弃未认证的数据报，累计:" << m_unsigned.count();
            }
            continue;
        }
        const ScanRequestGuard::Verdict verdict = m_guard.admit(message, scanClockMs());
        if (verdict != ScanRequestGuard::Fresh) {
            if (m_stale.drop())
                qWarning() << "丢弃重放或过期的请求，累计:" << m_stale.count() << "最近:"
                           << ScanRequestGuard::reason(verdict) << scanNonceOf(message);
            continue;
        }
        if (!announced) {
            qDebug() << "receive data" << QThread::currentThreadId();
            announced = true;
        }
        qDebug() << "receiveReady";
        handleDatagram(datagram.data(), {sender, senderPort, scanNonceOf(message)});
    }
}

void LocalServer::handleDatagram(const QByteArray &data, const Requester &from)
{
    qDebug() << "receiveData" << requestTrace(data) << data.size() << from.address << from.port;
    stScannerOpt opt;
    QStringList nonNumeric;
    const bool parsed = parseScanRequest(data, &opt, &nonNumeric);
    QString reason;
    if (parsed && !nonNumeric.isEmpty())
        reason = QStringLiteral("not a number: %1").arg(nonNumeric.join(QLatin1Char(' ')));
    if (!parsed || !reason.isEmpty() || !isSafeScanRequest(opt, &reason)) {
        if (parsed)
            qWarning() << "拒绝请求:" << reason;
        refuse(opt.scanner_opt, SCAN_STATUS_INVALID, from);
        return;
    }
    if (!isReady()) {
        refuse(opt.scanner_opt, SCAN_STATUS_BUSY, from);
        return;
    }
    setReady(false);
    QTimer::singleShot(ReadyTimeoutMs, this, []() { setReady(true); });
    // The jobs run one after another in the order they were accepted: each one's reply goes to
    // the socket that asked for it.
    if (m_requesters.isEmpty())
        restartSilence();
    m_requesters.enqueue(from);
    emit sigScanner(opt);
}

void LocalServer::refuse(int opt, int status, const Requester &to)
{
    qDebug() << "LocalServer::refuse" << opt << status;
    sendReply(opt, status, -1, to);
    setReady(true);
}

void LocalServer::scanFinsihed(int opt, int status, int count)
{
    qDebug() << "LocalServer::scanFinsihed" << opt << status << count << QThread::currentThreadId();
    if (m_requesters.isEmpty()) {
        qWarning() << "发送失败: no requester";
    } else {
        sendReply(opt, status, count, m_requesters.dequeue());
        // The next job starts now: its silence is counted from here.
        restartSilence();
    }
    setReady(true);
}

void LocalServer::restartSilence()
{
    m_lastActivity = jobActivity();
    m_sinceActivity.start();
    m_stallLogged = false;
}

void LocalServer::sendProgress()
{
    if (m_requesters.isEmpty())
        return;
    if (jobActivity() != m_lastActivity)
        restartSilence();
    if (m_sinceActivity.elapsed() > StallLimitMs) {
        if (!m_stallLogged)
            qWarning() << "扫描任务无响应，停止发送进度:" << m_sinceActivity.elapsed() << "ms";
        m_stallLogged = true;
        return;
    }
    // The running job is the first; the others wait behind it with no page yet.
    for (int i = 0; i < m_requesters.size(); ++i) {
        const QJsonObject progress{{ScanNonceKey, m_requesters.at(i).nonce},
                                   {QStringLiteral("scan_progress"), i == 0 ? jobPages() : 0},
                                   {QStringLiteral("progress_seq"), double(++m_progressSeq)}};
        sendSigned(progress, m_requesters.at(i));
    }
}

void LocalServer::sendReply(int opt, int status, int count, const Requester &to)
{
    QJsonObject reply = scanReplyObject(opt, status, count);
    reply.insert(ScanNonceKey, to.nonce);
    sendSigned(reply, to);
    qDebug() << "send sig finished" << opt << count << status << to.nonce;
}

void LocalServer::sendSigned(const QJsonObject &message, const Requester &to)
{
    QString keyError;
    const QByteArray key = scanAuthKey(&keyError);
    const QByteArray datagram = signScanMessage(message, key);
    if (key.isEmpty() || !m_socket || m_socket->writeDatagram(datagram, to.address, to.port) <= 0)
        qWarning() << "发送失败" << keyError;
}
