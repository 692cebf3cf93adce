/*
 * Signs JSON messages with an HMAC-SHA256 code and checks them, using a 32-byte key kept in a file
 * that only its owner may read. scanAuthKey finds that key, creating it when the file does not
 * exist. On the way out, signScanRequest adds a nonce and a time, then signScanMessage adds the
 * code over both. On the way in, openScanMessage verifies the code; ScanRequestGuard::admit checks
 * none itself, so it needs an object that has passed there. Its memory of accepted nonces turns
 * away repeats.
 */
#include "scanauth.h"

#include "replacingfile.h"
#include "usertempdirs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonValue>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QLatin1String CodeKey("hmac");
constexpr int KeySize = 32;

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Reads the key at path: a regular file of this user's, no link, that no one else may read.
// 0 when read, ENOENT when there is none, another errno value when it cannot be used; why then
// says what is wrong with it.
int readKey(const QByteArray &path, QByteArray *key, QString *why = nullptr)
{
    // O_NOFOLLOW makes a symbolic link fail with ELOOP. The checks below use the open descriptor,
    // not the path, so the file checked is the file read.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int result = errno;
        if (why)
            *why = result == ELOOP ? QStringLiteral("是符号链接") : errnoText();
        return result;
    }
    struct stat st {};
    int result = 0;
    QString reason;
    if (::fstat(fd, &st) != 0) {
        result = errno;
        reason = errnoText();
    } else if (!S_ISREG(st.st_mode)) {
        reason = QStringLiteral("不是普通文件");
    } else if (st.st_uid != ::getuid()) {
        reason = QStringLiteral("属主不是当前用户（uid %1）").arg(st.st_uid);
    } else if ((st.st_mode & 0077) != 0) {
        // Mode 0644 leaves 044 under the mask and is refused, shown as "0644"; 0600 leaves nothing
        // and passes.
        reason = QStringLiteral("权限为%1，其他用户可以访问").arg(st.st_mode & 0777, 4, 8, QLatin1Char('0'));
    } else if (st.st_size != KeySize) {
        reason = QStringLiteral("大小为%1字节，应为%2字节").arg(st.st_size).arg(KeySize);
    }
    // The checks that set only a reason become EPERM, which scanAuthKey tells apart from ENOENT:
    // an unusable key file is reported, not replaced.
    if (result == 0 && !reason.isEmpty())
        result = EPERM;
    if (result == 0) {
        key->resize(KeySize);
        if (::read(fd, key->data(), KeySize) != KeySize) {
            result = EIO;
            reason = errnoText();
        }
    }
    ::close(fd);
    if (why)
        *why = reason;
    return result;
}

// A new key under a temporary name beside path, which then takes path unless another program was
// first; either way the key at path is the one read back.
int createKey(const QString &path, QByteArray *key, QString *why)
{
    QByteArray bytes(KeySize, '\0');
    // Fills the key as eight 32-bit words, so KeySize must stay a multiple of 4.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(bytes.data()),
                                         reinterpret_cast<quint32 *>(bytes.data() + KeySize));
    ReplacingFile file(path);
    if (!file.isOpen()) {
        *why = file.errorString();
        // Must not be 0, which the caller would take for a key that was read.
        return errno ? errno : EIO;
    }
    // Only its owner may read the key.
    file.setNewFileMode(0600);
    if (!file.write(bytes)) {
        *why = QStringLiteral("无法写入");
        return EIO;
    }
    // Taken already by another program: its key is the one read back.
    file.commitNew();
    return readKey(QFile::encodeName(path), key, why);
}

QByteArray codeOf(const QJsonObject &message, const QByteArray &key)
{
    // QJsonObject keeps its keys sorted and the compact form has no optional spaces, so equal
    // members give equal bytes on both sides, however the datagram was laid out.
    return QMessageAuthenticationCode::hash(QJsonDocument(message).toJson(QJsonDocument::Compact), key,
                                            QCryptographicHash::Sha256)
        .toHex();
}

// Compares in a time that does not tell how many leading bytes agree.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

bool isNonce(const QString &text)
{
    // 16 bytes as hex digits; upper case is refused because toHex writes lower case.
    if (text.size() != 32)
        return false;
    for (const QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}

} // namespace

const QLatin1String ScanNonceKey("nonce");
const QLatin1String ScanTimeKey("time");

QString newScanNonce()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
}

qint64 scanClockMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QByteArray signScanRequest(const QJsonObject &message, const QByteArray &key, QString *nonce,
                           QJsonDocument::JsonFormat format)
{
    QJsonObject out = message;
    const QString fresh = newScanNonce();
    // Inserted before signing so that the code covers nonce and time; members already under these
    // names are replaced.
    out.insert(ScanNonceKey, fresh);
    out.insert(ScanTimeKey, double(scanClockMs()));
    if (nonce)
        *nonce = fresh;
    return signScanMessage(out, key, format);
}

QString scanNonceOf(const QJsonObject &message)
{
    const QJsonValue nonce = message.value(ScanNonceKey);
    return nonce.isString() && isNonce(nonce.toString()) ? nonce.toString() : QString();
}

// Only a Fresh request is remembered, so refused ones do not make m_seen grow.
ScanRequestGuard::Verdict ScanRequestGuard::admit(const QJsonObject &message, qint64 nowMs)
{
    const QString nonce = scanNonceOf(message);
    const QJsonValue time = message.value(ScanTimeKey);
    if (nonce.isEmpty() || !time.isDouble())
        return NoNonce;
    const double sent = time.toDouble();
    // Forget what the window has left behind: such a request is refused by its time now.
    for (auto it = m_seen.begin(); it != m_seen.end();) {
        // Entries hold the sending time, not the arrival. With a window of 30000, one sent at
        // 100000 stays until nowMs is 130000; at 130001 it goes, and the time check below refuses
        // a repeat because 100000 < 100001.
        if (it.value() < nowMs - FreshnessWindowMs)
            it = m_seen.erase(it);
        else
            ++it;
    }
    if (m_seen.contains(nonce))
        return Seen;
    if (sent < double(m_startMs))
        return BeforeStart;
    if (sent < double(nowMs - FreshnessWindowMs) || sent > double(nowMs + FreshnessWindowMs))
        return OutsideWindow;
    m_seen.insert(nonce, qint64(sent));
    return Fresh;
}

const char *ScanRequestGuard::reason(Verdict verdict)
{
    switch (verdict) {
    case Fresh: return "fresh";
    case NoNonce: return "no nonce or time";
    case Seen: return "nonce seen before";
    case BeforeStart: return "sent before the server started";
    case OutsideWindow: return "time outside the window";
    }
    return "";
}

// Counts each drop but returns true only for the first and then at most once per LogIntervalMs.
// The timer restarts only on true, so a steady stream cannot put off the next report.
bool DroppedDatagrams::drop()
{
    ++m_count;
    if (m_logged.isValid() && m_logged.elapsed() < LogIntervalMs)
        return false;
    m_logged.start();
    return true;
}

QString scanAuthKeyPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (!folder.isEmpty() && !QFileInfo::exists(folder))
        QDir().mkpath(folder);
    // Programs share a key only if they arrive at the same folder here.
    if (!vorn::isPrivateFolder(folder))
        folder = vorn::userTempRoot();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/vorn-scan.key");
}

// Returns an empty key on failure, which openScanMessage refuses.
QByteArray scanAuthKey(QString *error)
{
    const QString path = scanAuthKeyPath();
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("没有可存放扫描密钥的私有目录");
        return QByteArray();
    }
    QByteArray key;
    QString why;
    int result = readKey(QFile::encodeName(path), &key, &why);
    if (result == ENOENT)
        result = createKey(path, &key, &why);
    if (result != 0) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, why);
        return QByteArray();
    }
    return key;
}

QByteArray signScanMessage(const QJsonObject &message, const QByteArray &key, QJsonDocument::JsonFormat format)
{
    QJsonObject out = message;
    // A code left from an earlier signing must not be hashed, since the receiver takes it out
    // before computing its own.
    out.remove(CodeKey);
    const QByteArray code = codeOf(out, key);
    out.insert(CodeKey, QString::fromLatin1(code));
    return QJsonDocument(out).toJson(format);
}

bool openScanMessage(const QByteArray &datagram, const QByteArray &key, QJsonObject *message)
{
    // Anyone can compute a code under an empty key, so a key that failed to load must accept
    // nothing.
    if (key.isEmpty())
        return false;
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(datagram, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    QJsonObject rest = doc.object();
    // take also removes the code, leaving the members the sender hashed; the caller gets them
    // without it, and only after the codes match.
    const QJsonValue code = rest.take(CodeKey);
    if (!code.isString() || !sameBytes(code.toString().toLatin1(), codeOf(rest, key)))
        return false;
    if (message)
        *message = rest;
    return true;
}
