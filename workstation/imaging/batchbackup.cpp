#include "batchbackup.h"

#include "replacingfile.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

const char JournalName[] = ".batch-journal";

QByteArray digestOf(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    return hash.result().toHex();
}

QString key(const QString &pass, const QString &page)
{
    return pass + QLatin1Char('\n') + page;
}

} // namespace

BatchBackup::BatchBackup(QString folder) : m_folder(std::move(folder))
{
    load();
}

QString BatchBackup::journalPath() const
{
    return m_folder + QLatin1Char('/') + QLatin1String(JournalName);
}

void BatchBackup::load()
{
    m_copies.clear();
    m_begun.clear();
    m_done.clear();
    m_started = m_finished = false;
    QFile journal(journalPath());
    if (m_folder.isEmpty() || !journal.open(QIODevice::ReadOnly))
        return;
    const QByteArray text = journal.readAll();
    // A line cut short by a kill is not a record.
    const int end = text.lastIndexOf('\n');
    for (const QByteArray &line : text.left(end + 1).split('\n')) {
        QStringList fields;
        for (const QByteArray &field : line.split('\t'))
            fields.append(QUrl::fromPercentEncoding(field));
        const QString kind = fields.value(0);
        if (kind == QLatin1String("run"))
            m_started = true;
        else if (kind == QLatin1String("copy") && fields.size() == 3)
            m_copies.insert(fields[1], fields[2]);
        else if (kind == QLatin1String("begin") && fields.size() == 4)
            m_begun.insert(key(fields[1], fields[2]), fields[3].toLatin1());
        else if (kind == QLatin1String("done") && fields.size() == 3)
            m_done.insert(key(fields[1], fields[2]));
        else if (kind == QLatin1String("restored") && fields.size() == 2)
            m_copies.remove(fields[1]);
        else if (kind == QLatin1String("finished"))
            m_finished = true;
    }
}

bool BatchBackup::append(const QStringList &fields)
{
    // No folder, no journal (and never one beside the root).
    if (m_folder.isEmpty() || !QFileInfo(m_folder).isDir())
        return false;
    QByteArray line;
    for (const QString &field : fields) {
        if (!line.isEmpty())
            line += '\t';
        line += QUrl::toPercentEncoding(field);
    }
    line += '\n';
    const int fd = ::open(QFile::encodeName(journalPath()).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, line.constData(), size_t(line.size())) == ssize_t(line.size());
    ok = fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        qWarning() << "batch journal not written" << journalPath();
    return ok;
}

bool BatchBackup::clear()
{
    bool ok = true;
    const QDir backup(m_folder);
    if (!m_folder.isEmpty() && backup.exists()) {
        // The journal goes last: until then the copies left are still known.
        for (const QString &name : backup.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
            if (name != QLatin1String(JournalName) && !QFile::remove(backup.filePath(name)))
                ok = false;
        }
        if (ok && QFileInfo::exists(journalPath()) && !QFile::remove(journalPath()))
            ok = false;
    }
    if (ok) {
        m_copies.clear();
        m_begun.clear();
        m_done.clear();
        m_started = m_finished = false;
    }
    return ok;
}

bool BatchBackup::start()
{
    if (m_folder.isEmpty() || !clear() || !QDir().mkpath(m_folder))
        return false;
    if (!append({QStringLiteral("run")}))
        return false;
    m_started = true;
    return true;
}

bool BatchBackup::backUp(const QString &page)
{
    if (m_copies.contains(page))
        return true;
    const QString name = QFileInfo(page).fileName();
    QString copy = m_folder + QLatin1Char('/') + name;
    // Two pages of one name (from two folders) each get a copy of their own.
    for (int n = 2; QFileInfo::exists(copy); ++n)
        copy = m_folder + QStringLiteral("/%1-%2").arg(n).arg(name);
    // Through a temporary name in the backup folder: the copy holds either nothing or the whole
    // page, on disk.
    if (!ReplacingFile::copyInto(page, copy, true)) {
        qWarning() << "文件拷贝失败" << page;
        QFile::remove(copy);
        return false;
    }
    if (!append({QStringLiteral("copy"), page, copy})) {
        QFile::remove(copy);
        return false;
    }
    m_copies.insert(page, copy);
    return true;
}

bool BatchBackup::begin(const QString &pass, const QString &page)
{
    const QByteArray digest = digestOf(page);
    if (!append({QStringLiteral("begin"), pass, page, QString::fromLatin1(digest)}))
        return false;
    m_begun.insert(key(pass, page), digest);
    return true;
}

bool BatchBackup::finish(const QString &pass, const QString &page)
{
    if (!append({QStringLiteral("done"), pass, page}))
        return false;
    m_done.insert(key(pass, page));
    return true;
}

bool BatchBackup::isDone(const QString &pass, const QString &page) const
{
    const QString k = key(pass, page);
    if (m_done.contains(k))
        return true;
    const auto begun = m_begun.constFind(k);
    return begun != m_begun.constEnd() && !begun->isEmpty() && digestOf(page) != *begun;
}

bool BatchBackup::markFinished()
{
    if (!m_started)
        return true;
    if (!append({QStringLiteral("finished")}))
        return false;
    m_finished = true;
    return true;
}

bool BatchBackup::restore(const QString &page, const QString &copy)
{
    if (copy.isEmpty() || !QFileInfo(copy).isFile())
        return false;
    // The copy goes back as the batch's edit went: into the file the page's name leads to, with the
    // page's permissions and owner, by a rename where it can (no room needed on a full disk).
    QString why;
    const QString target = ReplacingFile::editedFile(page, &why);
    bool restored = false;
    if (target.isEmpty()) {
        // A page the batch could not edit (a file of several names, another user's link) was
        // never changed: there is nothing to put back.
        restored = digestOf(page) == digestOf(copy) && QFile::remove(copy);
    } else {
        restored = ReplacingFile::putInPlace(copy, target, &why, ReplacingFile::Target::EditedFile);
        // Another file system: the copy is copied.
        if (!restored && QFileInfo(copy).isFile() && ReplacingFile::copyInto(copy, target, true)) {
            QFile::remove(copy);
            restored = true;
        }
    }
    if (!restored) {
        qWarning() << "batch copy not restored" << copy << page << why;
        return false;
    }
    // Put back even when the record of it is not written: a later load then finds the copy gone.
    append({QStringLiteral("restored"), page});
    m_copies.remove(page);
    return true;
}
