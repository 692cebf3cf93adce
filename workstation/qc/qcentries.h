#pragma once

#include "projectqcmodel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// What the quality-check mode does with a project's entry rows as a whole: their order by entryId,
// the page-count check of every item's folder of originals and the export to a workbook. No widget
// in here; the main window shows the outcome.
namespace QcEntries {

// a before b when a's "entryId" read as a 64-bit integer is less than b's; a missing or
// non-numeric id counts as 0.
bool lessByEntryId(const QVariantMap &a, const QVariantMap &b);
void sortByEntryId(QList<QVariantMap> &rows);

// The item's folder: the project path followed by the row's values of the non-empty parts of the
// match fields, joined by "/". *safe tells whether every value names one folder inside its parent
// (the match run's rule); an unsafe path must not be listed.
QString itemFolder(const stQcProjectInfo &project, const QVariantMap &row, bool *safe);

// Whether the stored page count is the whole number count: "12" is, "12.0", "" and "十二" are not.
bool pageCountMatches(const QVariant &stored, int count);

// The findings of the page-count check over the rows, in row order: "不存在目录：<folder>" for a
// missing (or unsafe) folder, "原文页数与条目不匹配：<value>" for a count that differs from the row's
// page count, <value> being the row's value of the last part of the match fields.
QStringList checkPageCounts(const stQcProjectInfo &project, const QList<QVariantMap> &rows);

// The header row is the columns without the first "entryId", then one row per entry in the given
// order with its stored texts. False when the workbook could not be written.
bool exportEntries(const QString &path, const QStringList &columns, const QList<QVariantMap> &rows);

} // namespace QcEntries
