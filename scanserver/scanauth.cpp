#include "scanauth.h"

#include "replacingfile.h"
#include "usertempdirs.h"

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

// True for a folder of this user's in which no one else can add, remove or rename a file.
bool isPrivateParent(const QString &path)
{
    struct stat st {};
    return !path.isEmpty() && QDir::isAbsolutePath(path)
        && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == ::getuid() && (st.st_mode & 0022) == 0;
}

// Reads the key at path: a regular file of this user's, no link, that no one else may read.
// 0 when read, ENOENT when there is none, another errno value when it cannot be used.
int readKey(const QByteArray &path, QByteArray *key)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat st {};
    int result = 0;
    if (::fstat(fd, &st) != 0)
        result = errno;
    else if (!S_ISREG(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 0077) != 0
             || st.st_size != KeySize)
        result = EPERM;
    if (result == 0) {
        key->resize(KeySize);
        if (::read(fd, key->data(), KeySize) != KeySize)
            result = EIO;
    }
    ::close(fd);
    return result;
}

// A new key under a temporary name beside path, which then takes path unless another program was
// first; either way the key at path is the one read back.
int createKey(const QString &path, QByteArray *key)
{
    QByteArray bytes(KeySize, '\0');
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(bytes.data()),
                                         reinterpret_cast<quint32 *>(bytes.data() + KeySize));
    ReplacingFile file(path);
    if (!file.isOpen())
        return errno ? errno : EIO;
    file.setNewFileMode(0600);
    if (!file.write(bytes))
        return EIO;
    // Taken already by another program: its key is the one read back.
    file.commitNew();
    return readKey(QFile::encodeName(path), key);
}

QByteArray codeOf(const QJsonObject &message, const QByteArray &key)
{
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

} // namespace

QString scanAuthKeyPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (!folder.isEmpty() && !QFileInfo::exists(folder))
        QDir().mkpath(folder);
    if (!isPrivateParent(folder))
        folder = vorn::userTempRoot();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/vorn-scan.key");
}

QByteArray scanAuthKey(QString *error)
{
    const QString path = scanAuthKeyPath();
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("no private folder for the scan key");
        return QByteArray();
    }
    QByteArray key;
    int result = readKey(QFile::encodeName(path), &key);
    if (result == ENOENT)
        result = createKey(path, &key);
    if (result != 0) {
        errno = result;
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, errnoText());
        return QByteArray();
    }
    return key;
}

QByteArray signScanMessage(const QJsonObject &message, const QByteArray &key, QJsonDocument::JsonFormat format)
{
    QJsonObject out = message;
    out.remove(CodeKey);
    const QByteArray code = codeOf(out, key);
    out.insert(CodeKey, QString::fromLatin1(code));
    return QJsonDocument(out).toJson(format);
}

bool openScanMessage(const QByteArray &datagram, const QByteArray &key, QJsonObject *message)
{
    if (key.isEmpty())
        return false;
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(datagram, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    QJsonObject rest = doc.object();
    const QJsonValue code = rest.take(CodeKey);
    if (!code.isString() || !sameBytes(code.toString().toLatin1(), codeOf(rest, key)))
        return false;
    if (message)
        *message = rest;
    return true;
}
