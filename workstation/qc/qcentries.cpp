/*
 * Orders a project's entry rows, compares each row's stored page count with the images in its
 * folder, and writes rows to a workbook. The page-count check builds a folder with itemFolder,
 * counts its images through QcMatch and lets pageCountMatches decide, collecting one message per
 * row that fails. No state is kept between calls, and rows change only when sorted.
 */
#include "qcentries.h"

#include "qcmatch.h"
#include "xlsxdocument.h"

#include <QDebug>
#include <QFileInfo>

#include <algorithm>

namespace QcEntries {

namespace {

const QString entryIdKey = QStringLiteral("entryId");

// The id goes through its text, so a stored number and a stored string sort alike; rows read as 0
// come before those with positive ids.
qint64 entryIdOf(const QVariantMap &row)
{
    bool ok = false;
    const qint64 id = row.value(entryIdKey).toString().toLongLong(&ok);
    return ok ? id : 0;
}

} // namespace

bool lessByEntryId(const QVariantMap &a, const QVariantMap &b)
{
    return entryIdOf(a) < entryIdOf(b);
}

void sortByEntryId(QList<QVariantMap> &rows)
{
    std::sort(rows.begin(), rows.end(), lessByEntryId);
}

QString itemFolder(const stQcProjectInfo &project, const QVariantMap &row, bool *safe)
{
    QStringList parts;
    for (const QString &part : QcMatch::ruleParts(project.matchFields))
        if (!part.isEmpty())
            parts << part;
    // With no usable match field, no row value enters the path, so the project folder itself is
    // the item's folder and counts as safe.
    if (parts.isEmpty()) {
        *safe = true;
        return project.path;
    }
    return QcMatch::originalPath(project.path, parts, row, QcMatch::OriginalType::Images, safe);
}

bool pageCountMatches(const QVariant &stored, int count)
{
    bool ok = false;
    // ok separates a real zero from a failed parse: "abc" also converts to 0, yet must not match
    // an empty folder.
    const int pages = stored.toString().toInt(&ok);
    return ok && pages == count;
}

QStringList checkPageCounts(const stQcProjectInfo &project, const QList<QVariantMap> &rows)
{
    QStringList messages;
    const QStringList parts = QcMatch::ruleParts(project.matchFields);
    const QString lastPart = parts.isEmpty() ? QString() : parts.last();
    int missing = 0;
    int differing = 0;
    for (const QVariantMap &row : rows) {
        bool safe = false;
        // An unsafe path short-circuits the test below, so the disk is not touched for it, and
        // continue keeps it from being counted.
        const QString folder = itemFolder(project, row, &safe);
        // Catalogue values are never logged: the entry's id says which row it was.
        if (!safe || !QFileInfo(folder).isDir()) {
            messages << QStringLiteral("不存在目录：") + folder;
            qWarning().noquote() << QStringLiteral("不存在目录，entryId:") << row.value(entryIdKey).toString();
            ++missing;
            continue;
        }
        if (!pageCountMatches(row.value(project.fieldYs), QcMatch::countImagePages(folder))) {
            messages << QStringLiteral("原文页数与条目不匹配：%1").arg(row.value(lastPart).toString());
            qWarning().noquote() << QStringLiteral("原文页数与条目不匹配，entryId:") << row.value(entryIdKey).toString();
            ++differing;
        }
    }
    qInfo() << "page-count check:" << rows.size() << "rows," << missing << "folders missing," << differing
            << "counts differing";
    return messages;
}

bool exportEntries(const QString &path, const QStringList &columns, const QList<QVariantMap> &rows)
{
    QStringList header = columns;
    header.removeOne(entryIdKey);
    Xlsx::Document book;
    for (int c = 0; c < header.size(); ++c)
        book.write(1, c + 1, header.at(c));
    // Row 1 holds the header, so entry r goes to sheet row r + 2. A column the row lacks yields a
    // null value and its cell stays unwritten.
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < header.size(); ++c) {
            const QVariant value = rows.at(r).value(header.at(c));
            if (!value.isNull())
                book.write(r + 2, c + 1, value.toString());
        }
    }
    return book.saveAs(path);
}

} // namespace QcEntries
