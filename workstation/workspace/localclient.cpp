#include "localclient.h"

#include "scanauth.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

#include <cmath>
#include <limits>

namespace {

constexpr qint64 IgnoredLogIntervalMs = 60000;

QJsonObject scanParameters(const stScannerOpt &opt)
{
    QJsonObject p;
    p.insert(QStringLiteral("source"), opt.source);
    p.insert(QStringLiteral("feeder_enabled"), opt.feeder_enabled);
    p.insert(QStringLiteral("duplex_enabled"), opt.duplex_enabled);
    p.insert(QStringLiteral("paper_size"), opt.paper_size);
    p.insert(QStringLiteral("pixel_type"), opt.pixel_type);
    p.insert(QStringLiteral("angle"), double(opt.angle));
    p.insert(QStringLiteral("direction"), opt.direction);
    p.insert(QStringLiteral("dpi"), double(opt.dpi));
    p.insert(QStringLiteral("compression"), opt.compression);
    p.insert(QStringLiteral("scanQuality"), opt.scanQuality);
    p.insert(QStringLiteral("brightness"), double(opt.brightness));
    p.insert(QStringLiteral("contrast"), double(opt.contrast));
    p.insert(QStringLiteral("ui_enabled"), opt.ui_enabled);
    p.insert(QStringLiteral("ignore_blank_page"), opt.ignore_blank_page);
    p.insert(QStringLiteral("check_double_feed"), opt.check_double_feed);
    return p;
}

// A whole number that fits an int, else 0 (a string "1" included).
int wholeNumber(const QJsonValue &v)
{
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    if (std::floor(d) != d || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        return 0;
    return int(d);
}

} // namespace

LocalClient::LocalClient(QObject *parent)
    : QObject(parent)
    , m_socket(new QUdpSocket(this))
    , m_replyTimer(new QTimer(this))
{
    m_replyTimer->setSingleShot(true);
    m_replyTimer->setInterval(defaultReplyTimeoutMs);
    connect(m_replyTimer, &QTimer::timeout, this, &LocalClient::replyTimedOut);
    // Bound to loopback at once: the scan server answers the sender's port, and nothing off this
    // machine can reach the socket.
    if (!m_socket->bind(QHostAddress(QHostAddress::LocalHost), 0))
        qWarning() << "Socket Error:" << m_socket->errorString();
    connect(m_socket, &QUdpSocket::readyRead, this, &LocalClient::receiveData);
    connect(m_socket, &QUdpSocket::errorOccurred, this,
            [this] { qWarning() << "Socket Error:" << m_socket->errorString(); });
}

QByteArray LocalClient::requestDatagram(const stScannerOpt &opt)
{
    QString error;
    const QByteArray key = scanAuthKey(&error);
    if (key.isEmpty())
        qWarning() << "扫描密钥不可用:" << error;
    QJsonObject root;
    root.insert(QStringLiteral("scanner_opt"), opt.scanner_opt);
    root.insert(QStringLiteral("scanner_path"), opt.scanner_path);
    root.insert(QStringLiteral("scanner_sel_file"), opt.scanner_sel_file);
    root.insert(QStringLiteral("scanner_code_num"), opt.scanner_code_num);
    root.insert(QStringLiteral("scanner_code_len"), opt.scanner_code_len);
    root.insert(QStringLiteral("scanner_code_prefix"), opt.scanner_code_prefix);
    root.insert(QStringLiteral("scanner_code_suffix"), opt.scanner_code_suffix);
    root.insert(QStringLiteral("scanner_file_format"), opt.scanner_file_format);
    root.insert(QStringLiteral("scan_parameter"), scanParameters(opt));
    return signScanMessage(root, key);
}

bool LocalClient::parseReply(const QByteArray &datagram, int *opt, int *count, int *status)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(datagram, &error);
    if (error.error != QJsonParseError::NoError || doc.isNull() || doc.isEmpty() || !doc.isObject())
        return false;
    const QJsonObject reply = doc.object();
    if (!reply.contains(QLatin1String("opt")) || !reply.contains(QLatin1String("scan_count"))
        || !reply.contains(QLatin1String("scan_status"))) {
        qWarning() << "缺少state或scan_count或scan_status";
        return false;
    }
    *opt = wholeNumber(reply.value(QLatin1String("opt")));
    *count = wholeNumber(reply.value(QLatin1String("scan_count")));
    *status = wholeNumber(reply.value(QLatin1String("scan_status")));
    return true;
}

bool LocalClient::isScanServer(const QHostAddress &sender, quint16 senderPort)
{
    return sender.isLoopback() && senderPort == scanServerPort;
}

bool LocalClient::scanPortHeld()
{
    // The scan server holds its port alone: a bind without sharing succeeds only while nobody does.
    QUdpSocket probe;
    if (!probe.bind(QHostAddress(QHostAddress::LocalHost), scanServerPort, QAbstractSocket::DontShareAddress))
        return true;
    probe.close();
    return false;
}

void LocalClient::setReplyTimeout(int ms)
{
    m_replyTimer->setInterval(ms);
}

void LocalClient::replyTimedOut()
{
    if (m_awaited.isEmpty())
        return;
    // A long stack is still being scanned while the server holds its port: it answers at the end.
    if (scanPortHeld()) {
        m_replyTimer->start();
        return;
    }
    qWarning() << "扫描服务未应答" << m_awaited;
    const int opt = m_awaited.first();
    m_awaited.clear();
    emit sigNoAnswer(opt);
}

void LocalClient::startScan(stScannerOpt opt)
{
    if (!scanPortHeld()) {
        qWarning() << "LocalClient::startScan" << "no scan server on port" << scanServerPort;
        emit sigNoAnswer(opt.scanner_opt);
        return;
    }
    const QByteArray data = requestDatagram(opt);
    const qint64 written =
        m_socket->writeDatagram(data, QHostAddress(QHostAddress::LocalHost), scanServerPort);
    qDebug() << "write scan data" << data << scanServerPort;
    if (written < 1) {
        qWarning() << "LocalClient::startScan" << "send err" << m_socket->errorString();
        emit sigNoAnswer(opt.scanner_opt);
        return;
    }
    m_awaited.enqueue(opt.scanner_opt);
    if (!m_replyTimer->isActive())
        m_replyTimer->start();
}

void LocalClient::receiveData()
{
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        const QByteArray data = datagram.data();
        if (data.isEmpty())
            continue;
        // Any program of this machine can send here, and any user's can bind the scan port while no
        // scan server holds it: only a reply signed with this user's key reports a scan.
        if (!isScanServer(datagram.senderAddress(), quint16(datagram.senderPort()))
            || !openScanMessage(data, scanAuthKey())) {
            // Counted, and logged at most once a minute: a flood must not fill the log.
            ++m_ignored;
            if (!m_ignoredLogTimer.isValid() || m_ignoredLogTimer.elapsed() >= IgnoredLogIntervalMs) {
                qWarning() << "ignored datagram from" << datagram.senderAddress().toString()
                           << datagram.senderPort() << "ignored so far:" << m_ignored;
                m_ignoredLogTimer.start();
            }
            continue;
        }
        qDebug() << "receiveData" << data;
        int opt = 0, count = 0, status = 0;
        if (!parseReply(data, &opt, &count, &status))
            continue;
        // The server answers its jobs in the order it took them: the next one waits afresh.
        if (!m_awaited.isEmpty())
            m_awaited.dequeue();
        if (m_awaited.isEmpty())
            m_replyTimer->stop();
        else
            m_replyTimer->start();
        emit sigScanFinished(opt, count, status);
    }
}
