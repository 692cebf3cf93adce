/*
 * Appends each Qt message as a stamped line to a file named after the current day, and deletes
 * files that have grown too old. One mutex covers the whole handler, from stamp to last byte, so
 * lines of different threads don't mix. The file is opened and closed for each message, so a new
 * day starts its own file without further steps.
 */
#include "dailylog.h"

#include "durablefiles.h"
#include "programpaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QMutex &logMutex()
{
    static QMutex mutex;
    return mutex;
}

} // namespace

QString logFolder()
{
    return vorn::programDir() + QStringLiteral("/log");
}

void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    Q_UNUSED(type)
    Q_UNUSED(context)
    QMutexLocker locker(&logMutex());
    // Taken under the lock, so threads write their lines in the order they were stamped.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const QString line = QStringLiteral("%1 %2").arg(stamp, msg);

    const QString folder = logFolder();
    if (!QFileInfo::exists(folder)) {
        // Catalogue work is logged: keep the folder to the user.
        ::mkdir(QFile::encodeName(folder).constData(), 0700);
    }
    const QString path = folder + QStringLiteral("/log")
        + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt");
    // The day's name is known ahead: a link or a FIFO put there is neither written through nor
    // waited on, and the line is not logged.
    const int fd = vorn::openRegularFile(path, O_WRONLY | O_APPEND | O_CREAT);
    if (fd < 0)
        return;
    const QByteArray bytes = line.toUtf8() + "\r\n";
    const char *data = bytes.constData();
    size_t left = size_t(bytes.size());
    // A write may take only part of the line; the rest follows from where it stopped.
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data += n;
        left -= size_t(n);
    }
    ::close(fd);
}

void removeOldLogs(const QDate &today)
{
    QDir dir(logFolder());
    if (!dir.exists())
        return;
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Time);
    for (const QFileInfo &fi : files) {
        QDateTime born = fi.birthTime();
        if (!born.isValid())
            born = fi.lastModified();
        if (!born.isValid())
            continue;
        // Born on the 1st, a file gives the 8th here: it stays through the 8th and goes on the
        // 9th.
        if (born.addDays(7).date() < today)
            QFile::remove(fi.absoluteFilePath());
    }
}
