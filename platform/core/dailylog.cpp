#include "dailylog.h"

#include "programpaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <sys/stat.h>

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
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const QString line = QStringLiteral("%1 %2").arg(stamp, msg);

    const QString folder = logFolder();
    if (!QFileInfo::exists(folder)) {
        // Catalogue work is logged: keep the folder to the user.
        ::mkdir(QFile::encodeName(folder).constData(), 0700);
    }
    const QString path = folder + QStringLiteral("/log")
        + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(line.toUtf8());
    file.write("\r\n", 2);
    file.flush();
    file.close();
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
        if (born.addDays(7).date() < today)
            QFile::remove(fi.absoluteFilePath());
    }
}
