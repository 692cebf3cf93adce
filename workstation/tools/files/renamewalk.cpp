#include "renamewalk.h"

#include "folderwalk.h"
#include "numberednames.h"

#include <QDebug>
#include <QDir>
#include <QFile>

namespace RenameWalk {

QString fixedLength(const QString &base, int length)
{
    if (base.size() > length)
        return base.right(length);
    return base.rightJustified(length, QLatin1Char('0'));
}

QString extracted(const QString &base, bool fromRight, int start, int length)
{
    // The range in positions of the base, from 0; only its part inside the base remains.
    qint64 first = fromRight ? qint64(base.size()) - start - length + 1 : qint64(start) - 1;
    qint64 last = first + length; // one past the end
    first = qBound<qint64>(0, first, base.size());
    last = qBound<qint64>(0, last, base.size());
    return last > first ? base.mid(int(first), int(last - first)) : QString();
}

QString replacedText(const QString &base, const QString &search, const QString &replacement)
{
    QString text = base;
    return text.replace(search, replacement);
}

QString suffixCase(const QString &suffix, bool toLower)
{
    return toLower ? suffix.toLower() : suffix.toUpper();
}

QString prefixedBase(const QString &head, const QString &join, const QString &body, const QString &nameSuffix)
{
    QString base = head + join + body + nameSuffix;
    if (!join.isEmpty() && base.startsWith(join))
        base.remove(0, join.size());
    return base;
}

Walker::Walker(const QString &passName, bool subfolders, Decide decide)
    : m_passName(passName)
    , m_subfolders(subfolders)
    , m_decide(std::move(decide))
{
}

QFileInfoList Walker::filesOf(const QString &folder)
{
    static const QStringList patterns = {
        QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png"), QStringLiteral("*.tif"),
        QStringLiteral("*.tiff"), QStringLiteral("*.bmp"), QStringLiteral("*.pdf"), QStringLiteral("*.ofd"),
        QStringLiteral("*.JPG"), QStringLiteral("*.JPEG"), QStringLiteral("*.PNG"), QStringLiteral("*.TIF"),
        QStringLiteral("*.TIFF"), QStringLiteral("*.BMP"), QStringLiteral("*.PDF"), QStringLiteral("*.OFD")};
    return FolderWalk::filesOf(folder, patterns);
}

void Walker::run(const QFileInfo &folder, const Rule &rule)
{
    if (folder.canonicalFilePath().isEmpty())
        return;
    FolderWalk tree(folder.absoluteFilePath());
    walk(tree, folder, rule);
}

void Walker::walk(FolderWalk &tree, const QFileInfo &folder, const Rule &rule)
{
    qDebug() << m_passName << folder.absoluteFilePath();
    if (m_subfolders) {
        for (const QFileInfo &sub : tree.subfolders(folder.absoluteFilePath()))
            walk(tree, sub, rule);
    }
    for (const QFileInfo &file : filesOf(folder.absoluteFilePath())) {
        const QString name = file.fileName();
        QString base = NumberedNames::baseOf(name);
        QString suffix = NumberedNames::suffixOf(name);
        rule(file, base, suffix);
        const QString oldPath = file.absoluteFilePath();
        const QString newPath = file.absolutePath() + QLatin1Char('/') + base + QLatin1Char('.') + suffix;
        qDebug() << oldPath << newPath;
        if (newPath == oldPath)
            continue;
        // QFile::rename refuses an existing target (but for a change of letter case of the same
        // file), so no file is ever overwritten.
        if (QFile::rename(oldPath, newPath)) {
            ++m_renamed;
            continue;
        }
        ++m_failed;
        if (m_decide(file) == Stop)
            return;
    }
}

PrefixRule::PrefixRule(const PrefixParameters &parameters)
    : m_parameters(parameters)
    , m_cumulative(parameters.startCode)
{
}

void PrefixRule::operator()(const QFileInfo &file, QString &base, QString &)
{
    const QString folder = file.absolutePath();
    if (folder != m_folder) {
        m_folder = folder;
        m_folderCode = m_parameters.startCode;
    }
    const QString head = m_parameters.useFolderName ? file.dir().dirName() : m_parameters.head;
    QString body = base;
    if (m_parameters.codeNaming) {
        const qint64 code = m_parameters.cumulative ? m_cumulative++ : m_folderCode;
        body = NumberedNames::codeText(code, m_parameters.codeLength);
    }
    ++m_folderCode;
    base = prefixedBase(head, m_parameters.join, body, m_parameters.nameSuffix);
}

} // namespace RenameWalk
