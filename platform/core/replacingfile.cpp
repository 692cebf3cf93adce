#include "replacingfile.h"

#include "durablefiles.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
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
constexpr int randomEnd = 6; // as long as mkstemp's XXXXXX, so earlier runs' leftovers still match
constexpr int longestFileName = 255; // bytes, as the file systems in use take them

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool sameFile(int fd, const QByteArray &path)
{
    struct stat open {};
    struct stat named {};
    return fstat(fd, &open) == 0 && lstat(path.constData(), &named) == 0 && open.st_dev == named.st_dev
        && open.st_ino == named.st_ino;
}

QByteArray folderOf(const QByteArray &path)
{
    return QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath());
}

// The random end of a temporary name, from the system's random source: nobody can tell the name
// before the file is there.
QByteArray randomName()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[randomEnd];
    ssize_t got = 0;
    while (got < randomEnd) {
        const ssize_t n = getrandom(bytes + got, size_t(randomEnd - got), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    QByteArray name(randomEnd, 'x');
    for (int i = 0; i < randomEnd; ++i)
        name[i] = letters[(i < got ? bytes[i] : unsigned(std::rand())) % (sizeof(letters) - 1)];
    return name;
}

int syncFd(int fd)
{
    int r;
    do {
        r = ::fsync(fd);
    } while (r != 0 && errno == EINTR);
    return r;
}

bool flushFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = syncFd(fd) == 0;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

// Gives the file open at fd the permissions of the file it replaces (none when old is null: those of
// a new file), and its owner and group where this user may give them. The set-user and set-group
// bits are kept only together with the owner and group they were given by.
bool takeProtections(int fd, const struct stat *old, int newMode)
{
    mode_t mode = newMode >= 0 ? mode_t(newMode) : ReplacingFile::newFileMode();
    if (old) {
        mode = old->st_mode & 07777;
        struct stat now {};
        if (fstat(fd, &now) != 0)
            return false;
        bool ownerKept = now.st_uid == old->st_uid;
        bool groupKept = now.st_gid == old->st_gid;
        if (!ownerKept || !groupKept) {
            if (fchown(fd, old->st_uid, old->st_gid) == 0)
                ownerKept = groupKept = true;
            else if (!groupKept && fchown(fd, uid_t(-1), old->st_gid) == 0)
                groupKept = true;
        }
        if (!ownerKept || !groupKept)
            mode &= ~mode_t(S_ISUID | S_ISGID);
    }
    // The file is this writer's own: only a file system that keeps no permissions (FAT) refuses,
    // and its files have the permissions the mount gives them.
    if (fchmod(fd, mode) != 0)
        qDebug() << "the file system keeps no permissions:" << std::strerror(errno);
    return true;
}

// Holds a lock on the file a commit replaces while it lies under the temporary name, so that no
// cleaner takes it for a leftover before the commit has put it back or dropped it.
class HeldFile
{
public:
    HeldFile(const QByteArray &path, bool regular)
    {
        if (!regular)
            return;
        m_fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (m_fd >= 0 && flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~HeldFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    HeldFile(const HeldFile &) = delete;
    HeldFile &operator=(const HeldFile &) = delete;

private:
    int m_fd = -1;
};

bool exchange(const QByteArray &a, const QByteArray &b)
{
    return ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) == 0;
}

QString linkedFileRefusal(nlink_t names)
{
    return QStringLiteral("文件有%1个名称（硬链接），只写其中一个会使其余名称仍是旧内容，未写入").arg(names);
}

// Puts the complete file open at fd, named temporary, under destination: replacing what is there
// (by a link too, as a name) or only while the name is free. The file is given its protections and
// flushed first; the folder is flushed after, and when that fails the earlier file goes back under
// the name. The earlier file is swapped out under the temporary name rather than dropped by the
// rename, so that it is there to go back until the folder is flushed. False with error set when any
// step failed; the temporary name is then free again.
bool placeFile(int fd, const QByteArray &temporary, const QByteArray &destination, bool replace, QString &error,
               bool flushNow = true, bool edit = false, bool *refused = nullptr, int newMode = -1)
{
    const auto fail = [&](const QString &what, int code) {
        error = what.isEmpty() ? systemError(code) : QStringLiteral("%1: %2").arg(what, systemError(code));
        return false;
    };
    // The temporary name must still be this file's: a name in a folder others may write in can be
    // taken away and replaced.
    if (!sameFile(fd, temporary))
        return fail(QString(), ESTALE);
    struct stat old {};
    const bool hadOld = lstat(destination.constData(), &old) == 0;
    if (hadOld && S_ISDIR(old.st_mode))
        return fail(QString(), EISDIR);
    if (hadOld && !replace)
        return fail(QString(), EEXIST);
    // A name added to an edited file meanwhile would keep the old content.
    if (edit && hadOld && S_ISREG(old.st_mode) && old.st_nlink > 1) {
        error = linkedFileRefusal(old.st_nlink);
        if (refused)
            *refused = true;
        return false;
    }
    if (!takeProtections(fd, hadOld && S_ISREG(old.st_mode) ? &old : nullptr, newMode))
        return fail(QString(), errno);
    if (syncFd(fd) != 0)
        return fail(QString(), errno);

    bool exchanged = false;
    if (replace) {
        const HeldFile held(destination, hadOld && S_ISREG(old.st_mode));
        if (hadOld && exchange(temporary, destination)) {
            exchanged = true;
        } else if (hadOld && errno != ENOENT && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
            return fail(QString(), errno);
        } else if (::rename(temporary.constData(), destination.constData()) != 0) {
            return fail(QString(), errno);
        }
        struct stat swapped {};
        // What the exchange took out must be what was looked at: a folder put there meanwhile goes
        // back at once.
        if (exchanged && (lstat(temporary.constData(), &swapped) != 0 || S_ISDIR(swapped.st_mode))) {
            const int code = errno ? errno : EISDIR;
            exchange(temporary, destination);
            return fail(QString(), code);
        }
        if (flushNow && !flushFolder(folderOf(destination))) {
            const int code = errno;
            if (exchanged && exchange(temporary, destination))
                ::unlink(temporary.constData());
            else if (!hadOld && sameFile(fd, destination))
                ::unlink(destination.constData());
            return fail(QStringLiteral("the folder could not be flushed"), code);
        }
        if (exchanged && ::unlink(temporary.constData()) != 0)
            qWarning() << "the replaced file stays under a temporary name" << temporary << systemError(errno);
        return true;
    }
    QString why;
    if (!vorn::renameNoReplace(QFile::decodeName(temporary), QFile::decodeName(destination), &why, false)) {
        error = why;
        return false;
    }
    if (flushNow && !flushFolder(folderOf(destination))) {
        const int code = errno;
        if (sameFile(fd, destination))
            ::unlink(destination.constData());
        return fail(QStringLiteral("the folder could not be flushed"), code);
    }
    return true;
}

} // namespace

namespace {

// The file a link's target names, relative to the link's folder when it is not absolute.
QByteArray linkTarget(const QByteArray &link)
{
    QByteArray target(4096, '\0');
    const ssize_t n = ::readlink(link.constData(), target.data(), size_t(target.size()));
    if (n <= 0 || n >= target.size())
        return QByteArray();
    target.truncate(int(n));
    if (target.startsWith('/'))
        return target;
    return folderOf(link) + '/' + target;
}

} // namespace

QString ReplacingFile::editedFile(const QString &path, QString *why)
{
    const auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return QString();
    };
    QByteArray name = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    // A chain of links is followed link by link, each looked at before it is followed.
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (lstat(name.constData(), &st) != 0)
            return hops == 0 ? path : refuse(QStringLiteral("链接所指的文件不存在，未写入"));
        if (S_ISLNK(st.st_mode)) {
            if (st.st_uid != geteuid())
                return refuse(QStringLiteral("这是其他用户（%1）建立的链接，不经它写入").arg(st.st_uid));
            if (hops >= 40)
                return refuse(QStringLiteral("链接层数过多，未写入"));
            name = linkTarget(name);
            if (name.isEmpty())
                return refuse(QStringLiteral("链接无法读取，未写入"));
            continue;
        }
        if (!S_ISREG(st.st_mode))
            return refuse(QStringLiteral("不是普通文件，未写入"));
        if (st.st_nlink > 1)
            return refuse(linkedFileRefusal(st.st_nlink));
        if (hops == 0)
            return path;
        // The file in its own folder, by the folder's real path.
        const QString followed = QFile::decodeName(name);
        const QFileInfo file(followed);
        const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
        return folder.isEmpty() ? followed : folder + QLatin1Char('/') + file.fileName();
    }
}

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

ReplacingFile::ReplacingFile(const QString &name, Target target) : m_edit(target == Target::EditedFile)
{
    QString destination = name;
    if (m_edit) {
        destination = editedFile(name, &m_error);
        if (destination.isEmpty()) {
            m_refused = true;
            qWarning() << "edit refused:" << name << m_error;
            return;
        }
    }
    m_destination = QFile::encodeName(destination);
    // A writer killed before its commit left its temporary file: the next write into the folder
    // removes it.
    removeLeftovers(QFileInfo(destination).absolutePath());
    const QByteArray prefix = temporaryPrefix(destination);
    for (int attempt = 0; attempt < 64 && m_fd < 0; ++attempt) {
        const QByteArray name = prefix + randomName();
        // Exclusive and never through a link: a name someone prepared makes the attempt fail.
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            failed(QStringLiteral("cannot write in the folder of %1").arg(destination));
            qWarning() << m_error;
            return;
        }
        // Held until the file is renamed or dropped: the mark of a writer at work. A cleaner that
        // took the file in the instant before the lock leaves this name naming another file.
        if (flock(fd, LOCK_EX) != 0 || !sameFile(fd, name)) {
            ::close(fd);
            continue;
        }
        m_fd = fd;
        m_temporary = name;
    }
    if (m_fd < 0 && m_error.isEmpty())
        m_error = systemError(EEXIST);
}

bool ReplacingFile::isWriterPath(const QString &path)
{
    if (path.startsWith(QLatin1String("/proc/self/fd/")))
        return true;
    const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
    constexpr int mark = int(sizeof(temporaryMark) - 1);
    return name.startsWith('.') && name.size() > mark + randomEnd
        && name.mid(name.size() - randomEnd - mark, mark) == temporaryMark;
}

QString ReplacingFile::writablePath() const
{
    if (m_fd < 0)
        return QString();
    const QString reopened = QStringLiteral("/proc/self/fd/%1").arg(m_fd);
    // Without /proc the name in the folder is all there is.
    return QFileInfo::exists(reopened) ? reopened : QFile::decodeName(m_temporary);
}

bool ReplacingFile::failed(const QString &what)
{
    const QString reason = systemError(errno);
    m_error = what.isEmpty() ? reason : QStringLiteral("%1: %2").arg(what, reason);
    return false;
}

namespace {

// Removes the files of folder whose names match and that no living writer holds: a living writer
// holds its lock, the lock of a killed one went with its process. The folder is read entry by
// entry without looking at each file: every write runs this, in folders of thousands of pages.
int removeUnheld(const QString &folder, const std::function<bool(const char *name, size_t length)> &matches)
{
    const QByteArray path = QFile::encodeName(folder);
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return 0;
    int removed = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const size_t length = std::strlen(entry->d_name);
        if (entry->d_name[0] != '.' || !matches(entry->d_name, length))
            continue;
        const QByteArray file = path + '/' + QByteArray(entry->d_name, int(length));
        const int fd = ::open(file.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, file)
            && ::unlink(file.constData()) == 0) {
            qDebug() << "removed the temporary file of an unfinished run:" << QFile::decodeName(entry->d_name);
            ++removed;
        }
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

} // namespace

int ReplacingFile::removeLeftovers(const QString &folder)
{
    constexpr size_t mark = sizeof(temporaryMark) - 1;
    return removeUnheld(folder, [](const char *name, size_t length) {
        return length > mark + randomEnd && std::memcmp(name + length - randomEnd - mark, temporaryMark, mark) == 0;
    });
}

int ReplacingFile::removeLeftoversOf(const QString &destination)
{
    const QByteArray prefix = QFile::encodeName(QFileInfo(QFile::decodeName(temporaryPrefix(destination))).fileName());
    return removeUnheld(QFileInfo(destination).absolutePath(), [&prefix](const char *name, size_t length) {
        return length == size_t(prefix.size()) + randomEnd && std::memcmp(name, prefix.constData(), size_t(prefix.size())) == 0;
    });
}

void ReplacingFile::removeUnfinished(const QString &folder, const QString &prefix, const QString &suffix)
{
    const QByteArray head = QFile::encodeName(prefix);
    const QByteArray tail = QFile::encodeName(suffix);
    removeUnheld(folder, [&head, &tail](const char *name, size_t length) {
        return length == size_t(head.size() + randomEnd + tail.size())
            && std::memcmp(name, head.constData(), size_t(head.size())) == 0
            && std::memcmp(name + length - size_t(tail.size()), tail.constData(), size_t(tail.size())) == 0;
    });
}

// Flushes the written part of a large file to the disk while its writer goes on writing. Starting
// the writeback alone is not enough: the disk's own cache is emptied only by a flush, so the flush
// of commit would still wait for most of the file. One flush at a time; asks that come while one
// runs are met by the next. The first failure is kept: the kernel reports a failed writeback to one
// flush only, so the flush of commit could not tell of it again.
class ReplacingFile::FlushBehind
{
public:
    explicit FlushBehind(int fd) : m_fd(fd), m_thread([this] { run(); }) {}
    ~FlushBehind() { finish(); }

    void ask()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_asked = true;
        }
        m_wake.notify_one();
    }

    // Waits for the flush in work (the asks not yet met are dropped: commit flushes it all); 0, or
    // the error of the first flush that failed.
    int finish()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
        return m_error;
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_asked || m_stopping; });
            if (m_stopping)
                return;
            m_asked = false;
            lock.unlock();
            int r;
            do {
                r = ::fdatasync(m_fd);
            } while (r != 0 && errno == EINTR);
            const int code = r == 0 ? 0 : errno;
            lock.lock();
            if (code && !m_error)
                m_error = code;
        }
    }

    const int m_fd;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_asked = false;
    bool m_stopping = false;
    int m_error = 0;
    std::thread m_thread;
};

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
        if (done <= 0) {
            if (done == 0)
                errno = ENOSPC;
            return failed(QString());
        }
        data += done;
        size -= size_t(done);
        m_written += done;
    }
    constexpr off_t FlushStep = 8 << 20;
    if (m_written - m_writtenBack >= FlushStep) {
        if (!m_flushBehind)
            m_flushBehind.reset(new FlushBehind(m_fd));
        m_flushBehind->ask();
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
    if (m_fd < 0) {
        if (m_error.isEmpty())
            m_error = systemError(EBADF);
        return false;
    }
    // Renamed while still locked, so that no cleaner can take the finished file for a leftover.
    m_error.clear();
    const int flushedBehind = m_flushBehind ? m_flushBehind->finish() : 0;
    m_flushBehind.reset();
    if (flushedBehind)
        m_error = systemError(flushedBehind);
    const bool placed = !flushedBehind && placeFile(m_fd, m_temporary, m_destination, replace, m_error, m_flushFolder, m_edit, &m_refused,
                                  m_newMode);
    if (!placed) {
        qWarning() << "file not written" << QFile::decodeName(m_destination) << m_error;
        if (sameFile(m_fd, m_temporary))
            ::unlink(m_temporary.constData());
    }
    ::close(m_fd);
    m_fd = -1;
    m_temporary.clear();
    return placed;
}

void ReplacingFile::discard()
{
    // No flush may still be at work on the descriptor when it is closed.
    m_flushBehind.reset();
    if (m_fd >= 0) {
        if (!m_temporary.isEmpty() && sameFile(m_fd, m_temporary))
            ::unlink(m_temporary.constData());
        ::close(m_fd);
        m_fd = -1;
    }
    m_temporary.clear();
}

bool ReplacingFile::writeWhole(const QString &destination, const QByteArray &bytes, QString *error, Target target)
{
    ReplacingFile file(destination, target);
    const bool ok = file.isOpen() && file.write(bytes) && file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

bool ReplacingFile::copyInto(const QString &from, const QString &destination, bool replace, QString *error,
                             bool flushFolder)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const int in = vorn::openFileToCopy(from);
    if (in < 0)
        return fail(QStringLiteral("%1: %2").arg(from, systemError(errno)));
    ReplacingFile file(destination);
    file.setFolderFlushedByCaller(!flushFolder);
    QByteArray block(1 << 20, Qt::Uninitialized);
    bool ok = file.isOpen();
    while (ok) {
        const ssize_t n = ::read(in, block.data(), size_t(block.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = file.failed(from);
            break;
        }
        if (n == 0)
            break;
        ok = file.write(block.constData(), size_t(n));
    }
    ::close(in);
    ok = ok && (replace ? file.commit() : file.commitNew());
    return ok || fail(file.errorString());
}

bool ReplacingFile::putInPlace(const QString &finished, const QString &name, QString *error, Target target)
{
    const QByteArray from = QFile::encodeName(finished);
    QString why;
    const bool edit = target == Target::EditedFile;
    const QString destination = edit ? editedFile(name, &why) : name;
    if (destination.isEmpty()) {
        if (error)
            *error = why;
        return false;
    }
    const int fd = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    bool ok = fd >= 0;
    if (!ok)
        why = QStringLiteral("%1: %2").arg(finished, systemError(errno));
    else
        ok = placeFile(fd, from, QFile::encodeName(destination), true, why, true, edit);
    if (fd >= 0)
        ::close(fd);
    // The folder it came from only lost a name; the file is safe under its new one already.
    if (ok && folderOf(from) != folderOf(QFile::encodeName(destination)) && !flushFolder(folderOf(from)))
        qWarning() << "folder not flushed after a file left it" << QFile::decodeName(folderOf(from));
    if (!ok && error)
        *error = why;
    return ok;
}
