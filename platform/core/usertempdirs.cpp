#include "usertempdirs.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <QUuid>

#include <fcntl.h>
#include <sys/file.h>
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

// Removes a file or link, or a folder with everything in it.
bool removeEntry(const QFileInfo &entry)
{
    if (entry.isSymLink() || !entry.isDir())
        return QFile::remove(entry.absoluteFilePath());
    // removeRecursively does not follow links to folders.
    return QDir(entry.absoluteFilePath()).removeRecursively();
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
    for (const QFileInfo &fi : entries)
        ok = removeEntry(fi) && ok;
    return ok;
}

namespace {

// A run's folder is made under a hidden name and shown under its own name only once it is held,
// so that no sweep takes a folder between its making and its holding.
const QString unheldPrefix = QStringLiteral(".made-");

// Opens a folder (never through a link) and takes the run's lock on it; -1 when another holds it.
int holdFolder(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

RunFolder::RunFolder(const QString &name, const QString &prefix)
{
    const QString parent = userTempDir(name);
    if (parent.isEmpty() || prefix.contains(QLatin1Char('/')) || prefix.startsWith(QLatin1Char('.')))
        return;
    removeAbandoned(parent);
    for (int attempt = 0; attempt < 8 && m_path.isEmpty(); ++attempt) {
        const QString part = QUuid::createUuid().toString(QUuid::Id128);
        const QString made = parent + QLatin1Char('/') + unheldPrefix + part;
        // Exclusive: a name that exists already is never taken over.
        if (::mkdir(QFile::encodeName(made).constData(), 0700) != 0)
            continue;
        const int fd = holdFolder(made);
        const QString shown = parent + QLatin1Char('/') + prefix + part;
        if (fd >= 0 && !QFileInfo::exists(shown) && QDir().rename(made, shown)) {
            m_hold = fd;
            m_path = shown;
            break;
        }
        if (fd >= 0)
            ::close(fd);
        QDir(made).removeRecursively();
    }
    if (m_path.isEmpty())
        qWarning() << "无法创建临时文件夹：" << parent;
}

RunFolder::~RunFolder()
{
    if (m_path.isEmpty())
        return;
    // Removed while still held, so that no other run sweeps it half-way.
    if (isOwnDirectory(m_path))
        QDir(m_path).removeRecursively();
    ::close(m_hold);
}

int RunFolder::removeAbandoned(const QString &folder)
{
    if (!isOwnDirectory(folder))
        return 0;
    int removed = 0;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // A folder being made is held a moment later; what an older program left directly in the
        // folder (files of its one shared run) is no run's.
        if (entry.fileName().startsWith(unheldPrefix))
            continue;
        int fd = -1;
        if (entry.isDir() && !entry.isSymLink()) {
            fd = holdFolder(entry.absoluteFilePath());
            if (fd < 0)
                continue;
        }
        removed += removeEntry(entry) ? 1 : 0;
        if (fd >= 0)
            ::close(fd);
    }
    return removed;
}

} // namespace vorn
