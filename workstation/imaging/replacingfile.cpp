#include "replacingfile.h"

#include "durablefiles.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <functional>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The umask can only be read from /proc without changing it.
mode_t ReplacingFile::newFileMode()
{
    QFile status(QStringLiteral("/proc/self/status"));
    mode_t mask = 022;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    mask = mode_t(value);
            }
        }
    }
    return mode_t(0666) & ~mask;
}

namespace {

const char temporaryMark[] = ".writing.";
constexpr int randomEnd = 6; // mkstemp's XXXXXX
constexpr int longestFileName = 255; // bytes, as the file systems in use take them

bool sameFile(int fd, const QByteArray &path)
{
    struct stat open {};
    struct stat named {};
    return fstat(fd, &open) == 0 && lstat(path.constData(), &named) == 0 && open.st_dev == named.st_dev
        && open.st_ino == named.st_ino;
}

} // namespace

QByteArray ReplacingFile::temporaryPrefix(const QString &destination)
{
    const QFileInfo info(destination);
    const int room = longestFileName - 1 - int(sizeof(temporaryMark) - 1) - randomEnd;
    QString name = info.fileName();
    while (QFile::encodeName(name).size() > room) {
        // Whole characters are dropped: a surrogate pair goes with its partner.
        name.chop(name.size() > 1 && name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
    }
    return QFile::encodeName(info.absolutePath() + QLatin1String("/.") + name) + temporaryMark;
}

ReplacingFile::ReplacingFile(const QString &destination) : m_destination(QFile::encodeName(destination))
{
    // A run killed before its commit left its temporary file: the next write of the document
    // removes it.
    removeLeftoversOf(destination);
    const QByteArray prefix = temporaryPrefix(destination);
    for (int attempt = 0; attempt < 3 && m_fd < 0; ++attempt) {
        QByteArray pattern = prefix + QByteArray(randomEnd, 'X');
        const int fd = mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) {
            qWarning() << "cannot write in the folder of" << destination << std::strerror(errno);
            return;
        }
        // Held until the file is renamed or dropped: the mark of a writer at work. A cleaner that
        // took the file in the instant before the lock leaves this name naming another file.
        if (flock(fd, LOCK_EX) != 0 || !sameFile(fd, pattern)) {
            ::close(fd);
            continue;
        }
        m_fd = fd;
        m_temporary = pattern;
    }
    if (m_fd >= 0)
        fchmod(m_fd, newFileMode());
}

namespace {

// Removes the files of folder whose names match and that no living writer holds: a living writer
// holds its lock, the lock of a killed one went with its process.
int removeUnheld(const QString &folder, const std::function<bool(const QString &)> &matches)
{
    const QDir dir(folder);
    int removed = 0;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!matches(name))
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, path) && ::unlink(path.constData()) == 0) {
            qDebug() << "removed the temporary file of an unfinished run:" << name;
            ++removed;
        }
        ::close(fd);
    }
    return removed;
}

} // namespace

int ReplacingFile::removeLeftovers(const QString &folder)
{
    const QString mark = QLatin1String(temporaryMark);
    return removeUnheld(folder, [&mark](const QString &name) {
        return name.startsWith(QLatin1Char('.')) && name.size() > mark.size() + randomEnd
            && name.midRef(name.size() - randomEnd - mark.size(), mark.size()) == mark;
    });
}

int ReplacingFile::removeLeftoversOf(const QString &destination)
{
    const QFileInfo info(destination);
    const QString prefix = QFileInfo(QFile::decodeName(temporaryPrefix(destination))).fileName();
    return removeUnheld(info.absolutePath(), [&prefix](const QString &name) {
        return name.size() == prefix.size() + randomEnd && name.startsWith(prefix);
    });
}

void ReplacingFile::removeUnfinished(const QString &folder, const QString &prefix, const QString &suffix)
{
    removeUnheld(folder, [&prefix, &suffix](const QString &name) {
        return name.size() == prefix.size() + randomEnd + suffix.size() && name.startsWith(prefix)
            && name.endsWith(suffix);
    });
}

ReplacingFile::~ReplacingFile()
{
    discard();
}

bool ReplacingFile::write(const char *data, size_t size)
{
    if (m_fd < 0)
        return false;
    while (size > 0) {
        const ssize_t done = ::write(m_fd, data, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        data += done;
        size -= size_t(done);
        m_written += done;
    }
    constexpr off_t WritebackStep = 8 << 20;
    if (m_written - m_writtenBack >= WritebackStep) {
        // Only a hint: the sync of commit writes whatever this left.
        sync_file_range(m_fd, m_writtenBack, m_written - m_writtenBack, SYNC_FILE_RANGE_WRITE);
        m_writtenBack = m_written;
    }
    return true;
}

bool ReplacingFile::commit()
{
    return finish(true);
}

bool ReplacingFile::commitNew()
{
    return finish(false);
}

bool ReplacingFile::finish(bool replace)
{
    if (m_fd < 0)
        return false;
    // Renamed while still locked, so that no cleaner can take the finished file for a leftover.
    const bool synced = fsync(m_fd) == 0;
    QString error;
    const QString from = QFile::decodeName(m_temporary);
    const QString to = QFile::decodeName(m_destination);
    const bool renamed = synced
        && (replace ? vorn::renameReplacing(from, to, &error) : vorn::renameNoReplace(from, to, &error));
    if (!synced)
        error = QString::fromLocal8Bit(std::strerror(errno));
    ::close(m_fd); // the data is on disk already
    m_fd = -1;
    if (!renamed) {
        qWarning() << "document not written" << to << error;
        std::remove(m_temporary.constData());
        m_temporary.clear();
        return false;
    }
    m_temporary.clear();
    return true;
}

void ReplacingFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        std::remove(m_temporary.constData());
        m_temporary.clear();
    }
}
