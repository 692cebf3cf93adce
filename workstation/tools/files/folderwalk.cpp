/*
 * Limits a recursive folder walk to one tree by judging each subfolder on its canonical path, with
 * links resolved. A caller asks for the subfolders of one folder, then of each folder returned.
 * The set of entered paths carries over between these calls, so one object serves one walk.
 */
#include "folderwalk.h"

#include <QDebug>

#include <algorithm>

FolderWalk::FolderWalk(const QString &root)
    : m_root(QFileInfo(root).canonicalFilePath())
{
    if (!m_root.isEmpty())
        m_entered.insert(m_root);
}

QFileInfoList FolderWalk::sortedByLowerName(QFileInfoList entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return a.fileName().toLower() < b.fileName().toLower();
    });
    return entries;
}

bool FolderWalk::inside(const QString &path, const QString &root)
{
    // The added slash keeps siblings out: with root /a/b, /a/bc fails while /a/b/c passes; a root
    // of / already ends in one.
    return path == root || path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

QFileInfoList FolderWalk::filesOf(const QString &folder, const QStringList &patterns)
{
    return sortedByLowerName(QDir(folder).entryInfoList(patterns, QDir::Files));
}

QFileInfoList FolderWalk::subfolders(const QString &folder, QDir::Filters filters)
{
    QFileInfoList admitted;
    const QFileInfoList found =
        sortedByLowerName(QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | filters));
    for (const QFileInfo &sub : found) {
        if (admits(sub))
            admitted << sub;
    }
    return admitted;
}

bool FolderWalk::admits(const QFileInfo &folder)
{
    // Empty for a link whose target is gone; an empty m_root, from a root that does not exist,
    // refuses every folder.
    const QString canonical = folder.canonicalFilePath();
    if (canonical.isEmpty() || m_root.isEmpty() || !inside(canonical, m_root) || m_entered.contains(canonical)) {
        qWarning() << "跳过文件夹链接" << folder.absoluteFilePath() << "->" << canonical;
        return false;
    }
    m_entered.insert(canonical);
    return true;
}
