#include "batchbackup.h"

#include "durablefiles.h"
#include "replacingfile.h"
#include "stepjournal.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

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

BatchBackup::BatchBackup(QString folder)
    : m_folder(std::move(folder)),
      m_journal(m_folder.isEmpty() ? QString() : m_folder + QLatin1Char('/') + QLatin1String(JournalName))
{
    load();
}

void BatchBackup::load()
{
    m_copies.clear();
    m_begun.clear();
    m_done.clear();
    m_restoring.clear();
    m_started = m_finished = m_undoing = false;
    const QList<QStringList> records = m_journal.records();
    for (int i = 0; i < records.size(); ++i) {
        QStringList fields = records.at(i);
        // The head says whether the run came to its end; a journal of an earlier version of the
        // program says so in a record of its own.
        if (i == 0 && fields.size() > 1 && fields.at(1) == QLatin1String("run")) {
            m_finished = m_journal.done();
            fields.removeFirst();
        }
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
        else if (kind == QLatin1String("undo"))
            m_undoing = true;
        else if (kind == QLatin1String("restoring") && fields.size() == 3)
            m_restoring.insert(fields[1], fields[2]);
        else if (kind == QLatin1String("finished"))
            m_finished = true;
    }
}

bool BatchBackup::append(const QStringList &fields)
{
    // No folder, no journal (and never one beside the root).
    return !m_folder.isEmpty() && QFileInfo(m_folder).isDir() && m_journal.append(fields);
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
        if (ok && !m_journal.remove())
            ok = false;
    }
    if (ok) {
        m_copies.clear();
        m_begun.clear();
        m_done.clear();
        m_restoring.clear();
        m_started = m_finished = m_undoing = false;
    }
    return ok;
}

bool BatchBackup::start()
{
    if (m_folder.isEmpty() || !clear() || !QDir().mkpath(m_folder))
        return false;
    if (!m_journal.begin({QStringLiteral("run")}))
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
    if (!m_started || m_finished)
        return true;
    if (!m_journal.markDone())
        return false;
    m_finished = true;
    return true;
}

void BatchBackup::beginUndo()
{
    if (!append({QStringLiteral("undo")}))
        qWarning() << "undo not recorded, going on" << m_journal.path();
    m_undoing = true;
}

void BatchBackup::forgetRestored(const QString &page)
{
    // Put back even when the record of it is not written: a later load then finds the copy gone.
    append({QStringLiteral("restored"), page});
    m_copies.remove(page);
}

BatchBackup::Restore BatchBackup::restore(const QString &page, const QString &copy)
{
    if (copy.isEmpty())
        return Restore::NotRestored;
    // An undo killed while it put this page back: the rename keeps the copy's identity, so the page
    // holding it is back (the name of the copy then holds what the page held, or nothing); a copy
    // gone after the undo began on it was put back by a copy and removed.
    const auto restoring = m_restoring.constFind(page);
    if (restoring != m_restoring.constEnd()) {
        const QString target = ReplacingFile::editedFile(page);
        const bool back = !target.isEmpty() && vorn::entryIdentity(target) == *restoring;
        if (back || !QFileInfo::exists(copy)) {
            if (QFileInfo(copy).isFile() && !QFile::remove(copy))
                return Restore::NotRestored;
            forgetRestored(page);
            return Restore::Restored;
        }
    }
    if (!QFileInfo(copy).isFile())
        return Restore::NotRestored;
    // Recorded before the page is touched; an undo on a full disk goes on without the record.
    const QString identity = vorn::entryIdentity(copy);
    if (append({QStringLiteral("restoring"), page, identity}))
        m_restoring.insert(page, identity);
    // A page whose save failed (a full disk), or that the batch could not edit (a file of several
    // names, another user's link), holds what it held before the run: putting it back would only
    // need room it may not have.
    if (vorn::sameFileContent(page, copy)) {
        if (!QFile::remove(copy))
            return Restore::NotRestored;
        forgetRestored(page);
        return Restore::NeverChanged;
    }
    // The copy goes back as the batch's edit went: into the file the page's name leads to, with the
    // page's permissions and owner, by a rename where it can (no room needed on a full disk).
    QString why;
    const QString target = ReplacingFile::editedFile(page, &why);
    bool restored = false;
    if (!target.isEmpty()) {
        restored = ReplacingFile::putInPlace(copy, target, &why, ReplacingFile::Target::EditedFile);
        // Another file system: the copy is copied.
        if (!restored && QFileInfo(copy).isFile() && ReplacingFile::copyInto(copy, target, true)) {
            QFile::remove(copy);
            restored = true;
        }
    }
    if (!restored) {
        qWarning() << "batch copy not restored" << copy << page << why;
        return Restore::NotRestored;
    }
    forgetRestored(page);
    return Restore::Restored;
}
