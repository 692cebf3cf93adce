#include "stepjournal.h"

#include "durablefiles.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {

namespace {

const QByteArray OpenState = QByteArrayLiteral("open");
const QByteArray DoneState = QByteArrayLiteral("done");

QByteArray lineOf(const QStringList &fields)
{
    QByteArray line;
    for (const QString &field : fields) {
        if (!line.isEmpty())
            line += '\t';
        line += QUrl::toPercentEncoding(field);
    }
    return line + '\n';
}

bool writeAt(int fd, const QByteArray &bytes, off_t offset)
{
    ssize_t n;
    do {
        n = ::pwrite(fd, bytes.constData(), size_t(bytes.size()), offset);
    } while (n < 0 && errno == EINTR);
    return n == ssize_t(bytes.size());
}

// Where the journal's last complete record ends: its end, or before a record cut short.
off_t endOfLastRecord(int fd)
{
    off_t end = ::lseek(fd, 0, SEEK_END);
    char block[256];
    while (end > 0) {
        const off_t from = qMax<off_t>(0, end - off_t(sizeof block));
        const ssize_t n = ::pread(fd, block, size_t(end - from), from);
        if (n != end - from)
            return -1;
        for (ssize_t i = n; i > 0; --i) {
            if (block[i - 1] == '\n')
                return from + i;
        }
        end = from;
    }
    return 0;
}

// Writes bytes into the existing journal, flushed: at offset, or (offset negative) as the next
// record. A record cut short before (a full disk, a kill) is dropped first, as it would be glued
// to the new one; a record this write cuts short is dropped again.
bool writeFlushed(const QString &path, const QByteArray &bytes, off_t offset)
{
    const int fd = openRegularFile(path, O_RDWR);
    if (fd < 0)
        return false;
    const bool appending = offset < 0;
    if (appending) {
        offset = endOfLastRecord(fd);
        if (offset >= 0 && offset != ::lseek(fd, 0, SEEK_END) && ::ftruncate(fd, offset) != 0)
            offset = -1;
    }
    bool ok = offset >= 0 && writeAt(fd, bytes, offset);
    if (!ok && appending && offset >= 0 && ::ftruncate(fd, offset) != 0)
        qWarning() << "journal record cut short" << path;
    ok = ::fdatasync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    return ok;
}

} // namespace

// The journal is the file under its own name: whatever else was put there (a link, a FIFO, a
// folder) is no record of this job, and is never read nor waited on.
bool StepJournal::exists() const
{
    struct stat st {};
    return !m_path.isEmpty() && ::lstat(QFile::encodeName(m_path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool StepJournal::openToRead(QFile &file) const
{
    const int fd = m_path.isEmpty() ? -1 : openRegularFile(m_path, O_RDONLY);
    if (fd < 0)
        return false;
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
}

bool StepJournal::begin(const QStringList &head) const
{
    if (m_path.isEmpty())
        return false;
    QString error;
    if (!writeWholeFile(m_path, lineOf(QStringList{QString::fromLatin1(OpenState)} + head), &error)
        || !syncFolder(QFileInfo(m_path).absolutePath())) {
        qWarning() << "journal not begun" << m_path << error;
        return false;
    }
    return true;
}

bool StepJournal::append(const QStringList &fields) const
{
    if (!exists() || !writeFlushed(m_path, lineOf(fields), -1)) {
        qWarning() << "journal record not written" << m_path;
        return false;
    }
    return true;
}

bool StepJournal::markDone() const
{
    // The state is the head's first field, written as it is: the same number of bytes in place.
    QFile file;
    if (!openToRead(file) || file.read(OpenState.size() + 1) != OpenState + '\t') {
        qWarning() << "journal has no open head" << m_path;
        return false;
    }
    file.close();
    if (!writeFlushed(m_path, DoneState, 0)) {
        qWarning() << "journal not marked done" << m_path;
        return false;
    }
    return true;
}

QList<QStringList> StepJournal::records() const
{
    QList<QStringList> records;
    QFile file;
    if (!openToRead(file))
        return records;
    const QByteArray text = file.readAll();
    // A line cut short by a kill is not a record.
    const int end = text.lastIndexOf('\n');
    if (end < 0)
        return records;
    for (const QByteArray &line : text.left(end).split('\n')) {
        QStringList fields;
        for (const QByteArray &field : line.split('\t'))
            fields.append(QUrl::fromPercentEncoding(field));
        records.append(fields);
    }
    return records;
}

QStringList StepJournal::head() const
{
    const QList<QStringList> all = records();
    return all.isEmpty() ? QStringList() : all.first().mid(1);
}

bool StepJournal::done() const
{
    const QList<QStringList> all = records();
    return !all.isEmpty() && all.first().value(0) == QLatin1String(DoneState);
}

bool StepJournal::remove() const
{
    if (m_path.isEmpty() || !QFileInfo::exists(m_path))
        return true;
    if (!QFile::remove(m_path))
        return false;
    syncFolder(QFileInfo(m_path).absolutePath());
    return true;
}

QString entryIdentity(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    return QStringLiteral("%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
}

} // namespace vorn
