#include "durablefiles.h"

#include "replacingfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {

namespace {

bool fail(QString *error, const QString &what)
{
    if (error)
        *error = QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

// The content and what is needed to read it back; the names are flushed with their folders.
bool syncFd(int fd)
{
    int r;
    do {
        r = ::fdatasync(fd);
    } while (r != 0 && errno == EINTR);
    return r == 0;
}

bool syncFolderFd(int fd)
{
    int r;
    do {
        r = ::fsync(fd);
    } while (r != 0 && errno == EINTR);
    return r == 0;
}

bool syncFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = syncFd(fd);
    ::close(fd);
    return ok;
}

bool writeAll(int fd, const char *data, ssize_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Copies the bytes in the kernel where it can (no trip through user space), else through a buffer.
bool copyBytes(int in, int out)
{
    bool kernelCopy = true;
    static constexpr ssize_t BufferSize = 1 << 20;
    QByteArray buffer;
    for (;;) {
        if (kernelCopy) {
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(BufferSize), 0);
            if (n > 0)
                continue;
            if (n == 0)
                return true;
            if (errno == EINTR)
                continue;
            // Nothing was copied yet by this call: an older kernel or a pair of file systems
            // it cannot copy between; the offsets are where the last successful call left them.
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
                return false;
            kernelCopy = false;
            buffer.resize(int(BufferSize));
        }
        const ssize_t n = ::read(in, buffer.data(), size_t(BufferSize));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (n > 0 && !writeAll(out, buffer.constData(), n)))
            return false;
        if (n == 0)
            return true;
    }
}

// A new file to with from's content, flushed when flush is set; nothing is left at to on failure.
bool copyContent(const QByteArray &from, const QByteArray &to, bool flush)
{
    const int in = openFileToCopy(QFile::decodeName(from));
    if (in < 0)
        return false;
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        const int saved = errno;
        ::close(in);
        errno = saved;
        return false;
    }
    bool ok = copyBytes(in, out);
    ok = ok && (!flush || syncFd(out));
    const int saved = errno;
    ok = (::close(out) == 0) && ok;
    ::close(in);
    if (!ok) {
        ::unlink(to.constData());
        errno = saved ? saved : EIO;
    }
    return ok;
}

} // namespace

bool syncFile(const QString &path)
{
    return syncFile(QFile::encodeName(path));
}

bool sameFileContent(const QString &a, const QString &b)
{
    struct stat one {};
    struct stat two {};
    if (::stat(QFile::encodeName(a).constData(), &one) != 0 || ::stat(QFile::encodeName(b).constData(), &two) != 0
        || !S_ISREG(one.st_mode) || !S_ISREG(two.st_mode) || one.st_size != two.st_size)
        return false;
    if (one.st_dev == two.st_dev && one.st_ino == two.st_ino)
        return true;
    QFile first(a);
    QFile second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly))
        return false;
    while (!first.atEnd()) {
        const QByteArray block = first.read(1 << 20);
        if (block.isEmpty() || block != second.read(block.size()))
            return false;
    }
    return second.atEnd();
}

bool syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = syncFolderFd(fd);
    ::close(fd);
    return ok;
}

namespace {

// A second link to from at to when both lie on one file system, else a copy; flushed to the disk
// when asked (a link needs nothing more when from's content is flushed already). With replace, what
// stands at to (but a folder) is removed first, else it makes the step fail; a failure leaves
// nothing new there.
bool placeCopy(const QString &from, const QString &to, bool flush, bool replace, QString *error,
               bool sourceFlushed = false, bool ownFile = false)
{
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    struct stat st {};
    if (replace && ::lstat(dst.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            errno = EEXIST;
            return fail(error, to);
        }
        if (::unlink(dst.constData()) != 0)
            return fail(error, to);
    }
    // A link to the file itself, never to a symbolic link that would point elsewhere from there.
    // Its content is flushed before it gets the second name: the content is all a link needs, and
    // flushing after the link would also wait for the journal to take the link's count, which the
    // flush of the folder takes once for many names.
    struct stat source {};
    const bool known = ::stat(src.constData(), &source) == 0;
    // Only a file is copied or linked: a FIFO or device put under a page's name is none.
    if (known && !S_ISREG(source.st_mode)) {
        errno = EINVAL;
        return fail(error, from);
    }
    if (flush && !sourceFlushed && known && S_ISREG(source.st_mode) && !syncFile(src))
        return fail(error, from);
    // A file that has other names already (a page a killed job filed and also left behind) is
    // copied: linked, the new name would share its content with those names for good.
    const bool shared = ownFile && known && source.st_nlink > 1;
    if (!shared && ::linkat(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), AT_SYMLINK_FOLLOW) == 0) {
        // What was linked is what was looked at: a name swapped for something else meanwhile goes.
        struct stat linked {};
        if (::lstat(dst.constData(), &linked) == 0 && S_ISREG(linked.st_mode))
            return true;
        ::unlink(dst.constData());
        errno = EINVAL;
        return fail(error, from);
    }
    if (shared)
        return copyContent(src, dst, flush) || fail(error, to);
    // Another file system, or one without links: the content is copied.
    if (errno == EEXIST || errno == ENOENT || errno == EACCES)
        return fail(error, to);
    if (!copyContent(src, dst, flush))
        return fail(error, to);
    return true;
}

} // namespace

bool stageFile(const QString &from, const QString &staging, QString *error, bool contentFlushed)
{
    return placeCopy(from, staging, true, true, error, contentFlushed, true);
}

bool workingCopy(const QString &from, const QString &to, QString *error)
{
    return placeCopy(from, to, false, false, error);
}

bool copyFileNoReplace(const QString &from, const QString &to, QString *error)
{
    if (!copyContent(QFile::encodeName(from), QFile::encodeName(to), false))
        return fail(error, to);
    return true;
}

bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    return ReplacingFile::writeWhole(path, bytes, error);
}

namespace {

// Direct writes take whole blocks from memory aligned to them; 4096 bytes suit the disks in use.
constexpr size_t DirectBlock = 4096;

// A buffer aligned for direct writes, kept by the thread for its next file.
struct AlignedBuffer
{
    void *data = nullptr;
    size_t size = 0;
    ~AlignedBuffer() { std::free(data); }
    bool reserve(size_t wanted)
    {
        if (wanted <= size)
            return true;
        void *grown = nullptr;
        if (::posix_memalign(&grown, DirectBlock, wanted) != 0)
            return false;
        std::free(data);
        data = grown;
        size = wanted;
        return true;
    }
};

} // namespace

bool writeFileContent(const QString &path, const QByteArray &bytes, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    const size_t size = size_t(bytes.size());
    const size_t whole = size / DirectBlock * DirectBlock;
    thread_local AlignedBuffer buffer;
    int fd = -1;
    if (whole > 0 && buffer.reserve(whole))
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_DIRECT, 0666);
    size_t done = 0;
    if (fd >= 0) {
        std::memcpy(buffer.data, bytes.constData(), whole);
        const char *from = static_cast<const char *>(buffer.data);
        while (done < whole) {
            const ssize_t n = ::write(fd, from + done, whole - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0 || size_t(n) % DirectBlock != 0)
                break;
            done += size_t(n);
        }
        // The blocks the file system would not take directly, and the last part block, go the
        // ordinary way.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_DIRECT) != 0 || ::lseek(fd, off_t(done), SEEK_SET) < 0) {
            ::close(fd);
            fd = -1;
            done = 0;
        }
    }
    if (fd < 0) {
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0)
            return fail(error, path);
    }
    bool ok = writeAll(fd, bytes.constData() + done, ssize_t(size - done));
    const int saved = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        errno = saved ? saved : EIO;
        return fail(error, path);
    }
    return true;
}

void startWriteback(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    ::close(fd);
}

namespace {

bool renameOverReservedName(const QByteArray &src, const QByteArray &dst)
{
    const int fd = ::open(dst.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    if (::rename(src.constData(), dst.constData()) == 0)
        return true;
    const int saved = errno;
    ::unlink(dst.constData());
    errno = saved;
    return false;
}

// The folders a rename changed.
void syncFoldersOf(const QString &from, const QString &to)
{
    syncFolder(folderOf(to));
    if (folderOf(from) != folderOf(to))
        syncFolder(folderOf(from));
}

} // namespace

bool copyFileWhole(const QString &from, const QString &to, QString *error, bool flushFolders)
{
    // Earlier versions staged the copy under one fixed hidden name; a run of theirs that was killed
    // left it behind.
    const QFileInfo target(to);
    QFile::remove(target.path() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".copying"));
    return ReplacingFile::copyInto(from, to, false, error, flushFolders);
}

bool renameNoReplace(const QString &from, const QString &to, QString *error, bool flushFolders)
{
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS)
            return fail(error, to);
        // The file system cannot rename without replacing: a link cannot take an existing name.
        if (::link(src.constData(), dst.constData()) == 0) {
            if (::unlink(src.constData()) != 0)
                return fail(error, from);
        } else if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS) {
            // Nor can it link (FAT, exFAT, some network mounts): the name is first taken by an
            // empty file of our own, which no one else can then take, and the rename replaces it.
            if (!renameOverReservedName(src, dst))
                return fail(error, to);
        } else {
            return fail(error, to);
        }
    }
    if (flushFolders)
        syncFoldersOf(from, to);
    return true;
}

namespace {

// Opens name only when what it names is a regular file, never waiting on a FIFO or a device put
// there: through a link when throughLink is set, else only the name itself.
int openFile(const QByteArray &name, int flags, mode_t mode, bool throughLink)
{
    const int fd = ::open(name.constData(), flags | (throughLink ? 0 : O_NOFOLLOW) | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const int fileFlags = regular ? ::fcntl(fd, F_GETFL) : -1;
    if (!regular || fileFlags < 0 || ::fcntl(fd, F_SETFL, fileFlags & ~O_NONBLOCK) != 0) {
        const int code = regular ? errno : EINVAL;
        ::close(fd);
        errno = code;
        return -1;
    }
    return fd;
}

} // namespace

int openRegularFile(const QString &path, int flags, mode_t mode)
{
    return openFile(QFile::encodeName(path), flags, mode, false);
}

int openFileToCopy(const QString &path)
{
    return openFile(QFile::encodeName(path), O_RDONLY, 0, true);
}

bool makeFolderBelow(const QString &root, const QString &folder, QString *why, bool *made)
{
    const auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (made)
        *made = false;
    const QString top = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    const QString target = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString relative = QDir(top).relativeFilePath(target);
    if (relative == QLatin1String("..") || relative.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(relative))
        return refuse(QStringLiteral("%1不在%2内").arg(target, top));
    if (!QFileInfo(top).isDir() && !QDir().mkpath(top))
        return refuse(QStringLiteral("%1无法创建").arg(top));
    QString path = top;
    for (const QString &part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        path += QLatin1Char('/') + part;
        const QByteArray name = QFile::encodeName(path);
        bool madeNow = ::mkdir(name.constData(), 0777) == 0;
        if (!madeNow && errno != EEXIST)
            return refuse(QStringLiteral("%1无法创建：%2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0)
            return refuse(QStringLiteral("%1无法创建：%2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        if (S_ISLNK(st.st_mode))
            return refuse(QStringLiteral("%1是符号链接，未写入").arg(path));
        if (!S_ISDIR(st.st_mode))
            return refuse(QStringLiteral("%1不是文件夹，未写入").arg(path));
        if (made)
            *made = madeNow;
    }
    return true;
}

bool renameReplacing(const QString &from, const QString &to, QString *error, bool flushFolders)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return fail(error, to);
    if (flushFolders)
        syncFoldersOf(from, to);
    return true;
}

} // namespace vorn
