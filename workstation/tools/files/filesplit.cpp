/*
 * Turns groups of file names into numbered folders of copies. Rows of the file list are first
 * reduced to groups of names, which serve both the preview and the copying. Those two walk the
 * groups alike, counting from series.start and passing over empty groups, so the same groups and
 * series give the same folder names in both. Keep the two loops in step.
 */
#include "filesplit.h"

#include "durablefiles.h"
#include "filetablemodel.h"
#include "workspacefiles.h"

#include <QDebug>
#include <QDir>
#include <QFile>

namespace FileSplit {

QList<QStringList> groupNames(const QList<stFileModelInfo> &rows)
{
    QList<QStringList> groups;
    for (const QList<stFileModelInfo> &group : WorkspaceFiles::splitGroups(rows)) {
        QStringList names;
        for (const stFileModelInfo &row : group)
            names.append(row.fileName);
        groups.append(names);
    }
    return groups;
}

QList<PreviewRow> previewRows(const QList<QStringList> &groups, const NumberedNames::Series &series)
{
    QList<PreviewRow> rows;
    qint64 code = series.start;
    for (const QStringList &group : groups) {
        if (group.isEmpty())
            continue;
        // The two-argument arg fills both places at once, so a "%2" inside the first file name is
        // not taken for a placeholder.
        const QString range =
            group.size() == 1 ? group.first() : QStringLiteral("%1 - %2").arg(group.first(), group.last());
        rows.append({series.name(code++), range});
    }
    return rows;
}

QString renumberedName(int k, const QString &oldName)
{
    return NumberedNames::codeText(k, NumberedNames::baseOf(oldName).size()) + QLatin1Char('.')
        + NumberedNames::suffixOf(oldName);
}

Report copyGroups(const QString &folderPath, const QList<QStringList> &groups, const QString &base,
                  const NumberedNames::Series &series, bool rename)
{
    Report report;
    const QDir destination(base);
    qint64 code = series.start;
    for (const QStringList &group : groups) {
        if (group.isEmpty())
            continue;
        // The code is used up even if the folder cannot be made. When the second of three groups
        // fails, the third still gets the third code, as previewed.
        const QString folderName = series.name(code++);
        QString why;
        // A folder in the way that is no folder of its own (a link to elsewhere) takes no page.
        if (!vorn::makeFolderBelow(base, destination.filePath(folderName), &why)) {
            qWarning() << "folder not made" << folderName << why;
            report.foldersNotMade.append(folderName);
            // Every name of the group is listed, so copied plus the size of notCopied equals the
            // number of names given.
            for (const QString &name : group)
                report.notCopied.append(name);
            continue;
        }
        int k = 0;
        for (const QString &name : group) {
            const QString source = QStringLiteral("%1/%2").arg(folderPath, name);
            // k moves on for each name when renaming, whether or not its copy succeeds. If the
            // second of three files is missing, the third still becomes number 3 and number 2
            // stays unused.
            const QString target =
                QStringLiteral("%1/%2/%3").arg(base, folderName, rename ? renumberedName(++k, name) : name);
            qDebug() << "copy file" << source << target;
            // Never over an existing file, and never half a page under the final name.
            if (vorn::copyFileWhole(source, target))
                ++report.copied;
            else
                report.notCopied.append(name);
        }
    }
    return report;
}

} // namespace FileSplit
