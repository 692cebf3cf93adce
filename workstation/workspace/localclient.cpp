#include "localclient.h"

#include "udpport.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

#include <unistd.h>

#include <cmath>
#include <limits>

namespace {

// What the log says of a reply that lacks one of its keys.
const char *const MissingReplyKeys = "缺少state或scan_count或scan_status";

// How often the awaited requests are looked at for silence.
constexpr int SilenceCheckMs = 1000;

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
    , m_silenceTimer(new QTimer(this))
{
    m_silenceTimer->setInterval(SilenceCheckMs);
    connect(m_silenceTimer, &QTimer::timeout, this, &LocalClient::checkSilence);
    // Bound to loopback at once: the scan server answers the sender's port, and nothing off this
    // machine can reach the socket.
    if (!m_socket->bind(QHostAddress(QHostAddress::LocalHost), 0))
        qWarning() << "Socket Error:" << m_socket->errorString();
    connect(m_socket, &QUdpSocket::readyRead, this, &LocalClient::receiveData);
    connect(m_socket, &QUdpSocket::errorOccurred, this,
            [this] { qWarning() << "Socket Error:" << m_socket->errorString(); });
}

QJsonObject LocalClient::requestObject(const stScannerOpt &opt)
{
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
    return root;
}

QByteArray LocalClient::requestDatagram(const stScannerOpt &opt, const QByteArray &key, QString *nonce)
{
    return signScanRequest(requestObject(opt), key, nonce);
}

bool LocalClient::parseReply(const QByteArray &datagram, int *opt, int *count, int *status)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(datagram, &error);
    if (error.error != QJsonParseError::NoError || doc.isNull() || doc.isEmpty() || !doc.isObject())
        return false;
    if (!readReply(doc.object(), opt, count, status)) {
        qWarning() << MissingReplyKeys;
        return false;
    }
    return true;
}

bool LocalClient::readReply(const QJsonObject &reply, int *opt, int *count, int *status)
{
    if (!reply.contains(QLatin1String("opt")) || !reply.contains(QLatin1String("scan_count"))
        || !reply.contains(QLatin1String("scan_status")))
        return false;
    *opt = wholeNumber(reply.value(QLatin1String("opt")));
    *count = wholeNumber(reply.value(QLatin1String("scan_count")));
    *status = wholeNumber(reply.value(QLatin1String("scan_status")));
    return true;
}

bool LocalClient::isScanServer(const QHostAddress &sender, quint16 senderPort)
{
    return sender.isLoopback() && senderPort == scanServerPort;
}

LocalClient::PortHolder LocalClient::scanPortHolder()
{
    const QList<uint> owners = vorn::loopbackUdpPortOwners(scanServerPort);
    if (owners.isEmpty())
        return PortHolder::Nobody;
    for (const uint uid : owners) {
        if (uid != ::getuid())
            return PortHolder::OtherUser;
    }
    return PortHolder::ThisUser;
}

void LocalClient::setReplyTimeout(int ms)
{
    m_replyTimeoutMs = ms;
}

void LocalClient::checkSilence()
{
    // The server works through its jobs in order and tells each sender of progress meanwhile: a
    // request that hears nothing for so long has a server that stopped, hangs or went away.
    QList<int> silent;
    for (int i = m_awaited.size() - 1; i >= 0; --i) {
        if (m_awaited.at(i).heard.elapsed() >= m_replyTimeoutMs) {
            silent.prepend(m_awaited.at(i).opt);
            m_awaited.removeAt(i);
        }
    }
    if (m_awaited.isEmpty())
        m_silenceTimer->stop();
    if (silent.isEmpty())
        return;
    qWarning() << "扫描服务未应答" << silent;
    emit sigNoAnswer(silent.first());
    emit sigServerSilent(silent.first());
}

void LocalClient::startScan(stScannerOpt opt)
{
    QString keyError;
    const QByteArray key = scanAuthKey(&keyError);
    if (key.isEmpty()) {
        qWarning() << "扫描密钥不可用:" << keyError;
        emit sigKeyRefused(opt.scanner_opt, keyError);
        return;
    }
    switch (scanPortHolder()) {
    case PortHolder::Nobody:
        qWarning() << "LocalClient::startScan" << "no scan server on port" << scanServerPort;
        emit sigNoAnswer(opt.scanner_opt);
        return;
    case PortHolder::OtherUser:
        // Whoever holds the port would get the signed request, and could send it on.
        qWarning() << "LocalClient::startScan" << "scan port held by another user" << scanServerPort;
        emit sigPortTaken(opt.scanner_opt);
        return;
    case PortHolder::ThisUser:
        break;
    }
    QString nonce;
    const QByteArray data = requestDatagram(opt, key, &nonce);
    const qint64 written =
        m_socket->writeDatagram(data, QHostAddress(QHostAddress::LocalHost), scanServerPort);
    qDebug() << "write scan data" << requestTrace(data) << scanServerPort;
    if (written < 1) {
        qWarning() << "LocalClient::startScan" << "send err" << m_socket->errorString();
        emit sigNoAnswer(opt.scanner_opt);
        return;
    }
    Awaited awaited;
    awaited.opt = opt.scanner_opt;
    awaited.nonce = nonce;
    awaited.heard.start();
    m_awaited.append(awaited);
    if (!m_silenceTimer->isActive())
        m_silenceTimer->start();
}

int LocalClient::awaitedIndex(const QString &nonce) const
{
    if (nonce.isEmpty())
        return -1;
    for (int i = 0; i < m_awaited.size(); ++i) {
        if (m_awaited.at(i).nonce == nonce)
            return i;
    }
    return -1;
}

void LocalClient::ignore(const QNetworkDatagram &datagram, const char *why)
{
    // Counted, and logged at most once a minute: a flood must not fill the log.
    if (m_ignored.drop())
        qWarning() << why << "ignored datagram from" << datagram.senderAddress().toString() << datagram.senderPort()
                   << "ignored so far:" << m_ignored.count();
}

void LocalClient::receiveData()
{
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        const QByteArray data = datagram.data();
        if (data.isEmpty()) {
            ignore(datagram, "empty");
            continue;
        }
        // Any program of this machine can send here, and any user's can bind the scan port while no
        // scan server holds it: only a datagram signed with this user's key, for a request still
        // awaited, counts; one copied and sent again answers nothing any more.
        QJsonObject message;
        if (!isScanServer(datagram.senderAddress(), quint16(datagram.senderPort()))
            || !openScanMessage(data, scanAuthKey(), &message)) {
            ignore(datagram, "unsigned");
            continue;
        }
        const int index = awaitedIndex(scanNonceOf(message));
        if (index < 0) {
            ignore(datagram, "answers no awaited request");
            continue;
        }
        const QJsonValue progress = message.value(QLatin1String("progress_seq"));
        if (progress.isDouble()) {
            // The job is alive; a progress datagram sent again tells nothing new.
            Awaited &awaited = m_awaited[index];
            if (progress.toDouble() <= awaited.lastProgress) {
                ignore(datagram, "progress heard before");
                continue;
            }
            awaited.lastProgress = progress.toDouble();
            awaited.heard.start();
            continue;
        }
        // Signed and naming the request, but no reply (the request itself sent back, for one): it
        // answers nothing, and is counted as any other such datagram.
        int opt = 0, count = 0, status = 0;
        if (!readReply(message, &opt, &count, &status)) {
            ignore(datagram, MissingReplyKeys);
            continue;
        }
        qDebug() << "receiveData" << opt << count << status << m_awaited.at(index).nonce;
        m_awaited.removeAt(index);
        if (m_awaited.isEmpty())
            m_silenceTimer->stop();
        emit sigScanFinished(opt, count, status);
    }
}
