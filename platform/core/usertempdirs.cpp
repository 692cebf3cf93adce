#include "usertempdirs.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace vorn {

namespace {

bool ensurePrivateDir(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) {
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        if (::lstat(native.constData(), &st) != 0)
            return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

} // namespace

bool isOwnDirectory(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

QString userTempRoot()
{
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isOwnDirectory(runtime)) {
        struct stat st {};
        if (::lstat(QFile::encodeName(runtime).constData(), &st) == 0 && (st.st_mode & 0077) == 0)
            return QDir::cleanPath(runtime);
    }
    const QString name = QStringLiteral("vorn-%1").arg(::getuid());
    const QString fallback = QDir::cleanPath(QDir::tempPath() + QLatin1Char('/') + name);
    if (ensurePrivateDir(fallback))
        return fallback;
    // The name in the shared temp folder can be guessed, and another user may have made it first
    // (a folder or a link of theirs): the user's own cache folder holds one nobody else can take.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty() && !QFileInfo::exists(cache))
        QDir().mkpath(cache);
    const QString own = QDir::cleanPath(cache + QLatin1Char('/') + name);
    const bool usable = isPrivateFolder(cache) && ensurePrivateDir(own);
    // Said once for each folder taken, not on every call.
    static QMutex toldMutex;
    static QString told;
    QMutexLocker locker(&toldMutex);
    if (told != fallback) {
        told = fallback;
        qWarning() << "临时目录不可用（不存在或不属于当前用户）:" << fallback
                   << (usable ? QStringLiteral("改用:") + own : QStringLiteral("缓存目录也不可用:") + cache);
    }
    return usable ? own : QString();
}

bool isPrivateFolder(const QString &path)
{
    struct stat st {};
    return !path.isEmpty() && QDir::isAbsolutePath(path)
        && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == ::getuid() && (st.st_mode & 0022) == 0;
}

QString userTempDir(const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..")
        || name == QLatin1String("."))
        return QString();
    const QString root = userTempRoot();
    if (root.isEmpty())
        return QString();
    const QString dir = root + QLatin1Char('/') + name;
    return ensurePrivateDir(dir) ? dir : QString();
}

bool clearOwnDirectory(const QString &path)
{
    if (!isOwnDirectory(path))
        return false;
    bool ok = true;
    QDir dir(path);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &fi : entries) {
        if (fi.isSymLink() || !fi.isDir()) {
            ok = QFile::remove(fi.absoluteFilePath()) && ok;
        } else {
            // removeRecursively does not follow links to folders.
            ok = QDir(fi.absoluteFilePath()).removeRecursively() && ok;
        }
    }
    return ok;
}

} // namespace vorn
