#pragma once

// What tests of the suite's writers share: flushes that fail as on a failing disk (the preloaded
// failsync library, tests registered with FAILSYNC) and a link that another local user planted
// under the name a writer is about to write.
#include "otheruser.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WriterTesting {

// True when flushes can be made to fail: the test runs with failsync preloaded.
inline bool syncFailuresInjectable()
{
    return ::dlsym(RTLD_DEFAULT, "vorn_failsync_loaded") != nullptr;
}

// The flushes of files this process has made so far, failed or not (-1 without failsync).
inline long fileFlushes()
{
    const auto *count = static_cast<const long *>(::dlsym(RTLD_DEFAULT, "vorn_failsync_file_flushes"));
    return count ? __atomic_load_n(count, __ATOMIC_SEQ_CST) : -1;
}

// While it lives, flushes of files ("files"), of folders ("folders") or of both ("all") that lie
// under folder fail with EIO; with times, only the first so many of them.
class FailingSync
{
public:
    FailingSync(const char *what, const QString &folder, int times = 0)
    {
        qputenv("VORN_FAIL_SYNC_UNDER", QFile::encodeName(QDir(folder).absolutePath()));
        if (times > 0) {
            if (auto *chosen = static_cast<long *>(::dlsym(RTLD_DEFAULT, "vorn_failsync_chosen")))
                __atomic_store_n(chosen, 0, __ATOMIC_SEQ_CST);
            qputenv("VORN_FAIL_SYNC_TIMES", QByteArray::number(times));
        }
        qputenv("VORN_FAIL_SYNC", what);
    }
    ~FailingSync()
    {
        qunsetenv("VORN_FAIL_SYNC");
        qunsetenv("VORN_FAIL_SYNC_UNDER");
        qunsetenv("VORN_FAIL_SYNC_TIMES");
    }
    FailingSync(const FailingSync &) = delete;
    FailingSync &operator=(const FailingSync &) = delete;
};

// A file of the user "nobody" and the link to it that nobody planted under a name in a shared folder.
struct PlantedLink
{
    QString theirFile;
    QByteArray theirContent;
    QString link;
};

// Makes folder a shared folder (mode 0777) and lets "nobody" plant a link under name in it: a
// symbolic link, or with hard a second name of nobody's own file, which holds content (a text of
// its own when none is given). Nobody's file lies in a folder of nobody's own beside folder. Every
// folder above folder must let others pass (the caller sees to it). False when no process can run
// as another user here.
inline bool plantLink(const QString &folder, const QString &name, PlantedLink &planted, bool hard = false,
                      const QByteArray &content = QByteArray())
{
    if (!canRunAsOtherUser())
        return false;
    const QString theirs = QDir(folder).absolutePath() + QStringLiteral("-nobody");
    if (!QDir().mkpath(folder) || !QDir().mkpath(theirs)
        || ::chmod(QFile::encodeName(folder).constData(), 0777) != 0
        || ::chown(QFile::encodeName(theirs).constData(), 65534, 65534) != 0)
        return false;
    planted.theirFile = theirs + QStringLiteral("/their-") + name;
    planted.theirContent = content.isEmpty()
        ? QByteArray("nobody's own file, which no writer of ours may change\n").repeated(40)
        : content;
    planted.link = QDir(folder).absoluteFilePath(name);
    const QByteArray script = "printf %s \"$1\" > \"$2\" && chmod 0666 \"$2\" && ln " + QByteArray(hard ? "" : "-s ")
        + "\"$2\" \"$3\"";
    QProcess other;
    other.start(QStringLiteral("setpriv"),
                asNobody(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromUtf8(script), QStringLiteral("sh"),
                                                     QString::fromUtf8(planted.theirContent), planted.theirFile,
                                                     planted.link}));
    return other.waitForFinished(30000) && other.exitStatus() == QProcess::NormalExit && other.exitCode() == 0;
}

// The content of a file, or an empty array when it cannot be read.
inline QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lets others pass through path and every folder above it up to the system's temporary folder, so
// that another user reaches the shared folder of a test.
inline void openToOthers(const QString &path)
{
    for (QDir dir(path); dir.absolutePath().startsWith(QDir::tempPath() + QLatin1Char('/')); dir.cdUp()) {
        struct stat st {};
        const QByteArray name = QFile::encodeName(dir.absolutePath());
        if (::stat(name.constData(), &st) == 0)
            ::chmod(name.constData(), (st.st_mode & 07777) | 0011);
    }
}

} // namespace WriterTesting
