#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

// The two rules that tie a catalogue item's page numbers (页号) to its page count (页数) within
// its volume. A page number is a start page ("5") or a range ("5-8"); an item that gives only its
// start page ends where the next item of its volume starts, so the last item of every volume, and
// the last row, must give a range. Rows are entry rows of the match run, in sheet order; a row
// with an empty archive number is passed over. Each rule stops at the first inconsistency after
// telling the operator in the information box "错误", and then returns false.
namespace PageNumbers {

// The key under which the computation writes each row's page count.
extern const QString pageCountKey;

// Sets "页数" of every examined row from the page numbers; rows keep what was computed before a
// failure.
bool computePageCounts(QList<QVariantMap> &rows, const QString &archiveNoColumn, const QString &volumeColumn,
                       const QString &pageNoColumn);

// Checks every examined row's page numbers against its page count; rows are not changed.
bool checkPageNumbers(const QList<QVariantMap> &rows, const QString &archiveNoColumn, const QString &volumeColumn,
                      const QString &pageNoColumn, const QString &pageCountColumn);

} // namespace PageNumbers
