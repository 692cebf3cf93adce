#include "replacingfile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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

void ReplacingFile::removeUnfinished(const QString &folder, const QString &prefix, const QString &suffix)
{
    constexpr int randomPart = 6;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.size() != prefix.size() + randomPart + suffix.size() || !name.startsWith(prefix)
            || !name.endsWith(suffix))
            continue;
        qDebug() << "removing the temporary of an unfinished write" << dir.filePath(name);
        QFile::remove(dir.filePath(name));
    }
}

ReplacingFile::ReplacingFile(const QString &destination) : m_destination(QFile::encodeName(destination))
{
    const QFileInfo info(destination);
    // A run killed before its commit left its temporary file: the next write of the document
    // removes it.
    removeUnfinished(info.absolutePath(), QLatin1Char('.') + info.fileName() + QLatin1String(".writing."));
    QByteArray pattern = QFile::encodeName(info.absolutePath() + QLatin1String("/.") + info.fileName())
        + ".writing.XXXXXX";
    m_fd = mkstemp(pattern.data());
    if (m_fd < 0) {
        qWarning() << "cannot write in the folder of" << destination << std::strerror(errno);
        return;
    }
    m_temporary = pattern;
    fchmod(m_fd, newFileMode());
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
    if (m_fd < 0)
        return false;
    const bool synced = fsync(m_fd) == 0;
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    if (!synced || !closed || std::rename(m_temporary.constData(), m_destination.constData()) != 0) {
        qWarning() << "document not written" << QFile::decodeName(m_destination) << std::strerror(errno);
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
