#include "stepjournal.h"

#include "durablefiles.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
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
        n = offset < 0 ? ::write(fd, bytes.constData(), size_t(bytes.size()))
                       : ::pwrite(fd, bytes.constData(), size_t(bytes.size()), offset);
    } while (n < 0 && errno == EINTR);
    return n == ssize_t(bytes.size());
}

// Writes bytes at offset (at the end when offset is negative) of the existing journal, flushed.
bool writeFlushed(const QString &path, const QByteArray &bytes, off_t offset)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CLOEXEC | O_NOFOLLOW | (offset < 0 ? O_APPEND : 0));
    if (fd < 0)
        return false;
    bool ok = writeAt(fd, bytes, offset);
    ok = ::fdatasync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    return ok;
}

} // namespace

bool StepJournal::exists() const
{
    return !m_path.isEmpty() && QFileInfo(m_path).isFile();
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
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly) || file.read(OpenState.size() + 1) != OpenState + '\t') {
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
    QFile file(m_path);
    if (m_path.isEmpty() || !file.open(QIODevice::ReadOnly))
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

} // namespace vorn
