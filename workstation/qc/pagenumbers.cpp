#include "pagenumbers.h"

#include "uihelper.h"

#include <QDebug>
#include <QStringList>

namespace PageNumbers {

const QString pageCountKey = QStringLiteral("页数");

namespace {

const QString dash = QStringLiteral("-");

bool fail(const QString &message)
{
    UiHelper::showInfoBox(QStringLiteral("错误"), message);
    return false;
}

// "5-8": exactly two parts, both decimal integers; an empty part ("5-", "-8") is no number.
bool readRange(const QString &text, int *span)
{
    if (!text.contains(dash))
        return false;
    const QStringList parts = text.split(dash);
    if (parts.size() != 2)
        return false;
    bool startOk = false;
    bool endOk = false;
    const int start = parts.at(0).toInt(&startOk, 10);
    const int end = parts.at(1).toInt(&endOk, 10);
    if (!startOk || !endOk)
        return false;
    *span = end - start + 1;
    return true;
}

// The next item's start page. A malformed start page is told and read as 0, which the caller
// then usually reports as a page number below the current one; only a malformed range stops.
bool readNextStart(const QString &next, const QString &nextArchiveNo, int *start)
{
    QString text = next;
    if (next.contains(dash)) {
        const QStringList parts = next.split(dash);
        if (parts.size() != 2)
            return fail(QStringLiteral("%1页号范围错误").arg(nextArchiveNo));
        text = parts.at(0);
    }
    bool ok = false;
    *start = text.toInt(&ok, 10);
    if (!ok) {
        UiHelper::showInfoBox(QStringLiteral("错误"), QStringLiteral("%1页号格式错误").arg(nextArchiveNo));
        *start = 0;
    }
    return true;
}

QString unclearEnd(const QString &archiveNo)
{
    return QStringLiteral("%1结束页码的页码范围不明确或格式不正确").arg(archiveNo);
}

QString aboveNext(const QString &archiveNo, const QString &nextArchiveNo)
{
    return QStringLiteral("%1的页号大于了%2的页号").arg(archiveNo, nextArchiveNo);
}

// One neighbouring pair of rows as both rules read it.
struct Pair
{
    QString archiveNo;     // A
    QString nextArchiveNo; // B
    QString pageNo;        // P
    QString nextPageNo;    // Q
    bool sameVolume = true;
};

Pair readPair(const QList<QVariantMap> &rows, int k, const QString &archiveNoColumn, const QString &volumeColumn,
              const QString &pageNoColumn)
{
    const QVariantMap &current = rows.at(k);
    const QVariantMap &next = rows.at(k + 1);
    Pair pair;
    pair.archiveNo = current.value(archiveNoColumn).toString();
    pair.nextArchiveNo = next.value(archiveNoColumn).toString();
    pair.pageNo = current.value(pageNoColumn).toString();
    pair.nextPageNo = next.value(pageNoColumn).toString();
    pair.sameVolume = current.value(volumeColumn).toString() == next.value(volumeColumn).toString();
    // Volume numbers are archive content: only whether the rows share one is logged.
    qDebug().noquote() << volumeColumn << "row" << k + 1 << (pair.sameVolume ? "same volume" : "volume ends");
    return pair;
}

// The pages of the current item, or false after telling why; the next item's start is read only
// for an item that gives its start page alone.
bool itemPages(const Pair &pair, int *pages, const char **step)
{
    if (!pair.sameVolume || pair.pageNo.contains(dash)) {
        if (!readRange(pair.pageNo, pages))
            return fail(unclearEnd(pair.archiveNo));
        if (*pages < 0)
            return fail(pair.sameVolume ? QStringLiteral("%1页号范围错误").arg(pair.archiveNo)
                                        : aboveNext(pair.archiveNo, pair.nextArchiveNo));
        *step = pair.sameVolume ? "计算页数1" : "计算页数3";
        return true;
    }
    bool ok = false;
    const int start = pair.pageNo.toInt(&ok, 10);
    if (!ok)
        return fail(QStringLiteral("%1页号格式错误：非数字格式").arg(pair.archiveNo));
    int nextStart = 0;
    if (!readNextStart(pair.nextPageNo, pair.nextArchiveNo, &nextStart))
        return false;
    *pages = nextStart - start;
    if (*pages < 0)
        return fail(aboveNext(pair.archiveNo, pair.nextArchiveNo));
    *step = "计算页数2";
    return true;
}

// The last row of the sheet closes its volume with a range.
bool lastItemPages(const Pair &pair, int *pages)
{
    if (!readRange(pair.nextPageNo, pages))
        return fail(unclearEnd(pair.nextArchiveNo));
    if (*pages < 0)
        return fail(QStringLiteral("%1页号范围错误").arg(pair.nextArchiveNo));
    return true;
}

int pageCountOf(const QVariantMap &row, const QString &column)
{
    return row.value(column).toInt();
}

// Walks the neighbouring pairs whose current row has an archive number, handing each the current
// item's pages; stops at the first pair whose pages or visit fail.
template <typename Visit>
bool walkPairs(const QList<QVariantMap> &rows, const QString &archiveNoColumn, const QString &volumeColumn,
               const QString &pageNoColumn, Visit visit)
{
    for (int k = 0; k + 1 < rows.size(); ++k) {
        const Pair pair = readPair(rows, k, archiveNoColumn, volumeColumn, pageNoColumn);
        if (pair.archiveNo.isEmpty())
            continue;
        int pages = 0;
        const char *step = "";
        if (!itemPages(pair, &pages, &step) || !visit(k, pair, pages, step, k == rows.size() - 2))
            return false;
    }
    return true;
}

} // namespace

bool computePageCounts(QList<QVariantMap> &rows, const QString &archiveNoColumn, const QString &volumeColumn,
                       const QString &pageNoColumn)
{
    return walkPairs(rows, archiveNoColumn, volumeColumn, pageNoColumn,
                     [&rows](int k, const Pair &pair, int pages, const char *step, bool beforeLast) {
                         rows[k].insert(pageCountKey, pages);
                         qDebug() << step << "row" << k + 1 << pages;
                         if (!beforeLast)
                             return true;
                         if (!lastItemPages(pair, &pages))
                             return false;
                         rows[k + 1].insert(pageCountKey, pages);
                         qDebug() << "计算页数4" << "row" << k + 2 << pages;
                         return true;
                     });
}

bool checkPageNumbers(const QList<QVariantMap> &rows, const QString &archiveNoColumn, const QString &volumeColumn,
                      const QString &pageNoColumn, const QString &pageCountColumn)
{
    return walkPairs(rows, archiveNoColumn, volumeColumn, pageNoColumn,
                     [&](int k, const Pair &pair, int pages, const char *, bool beforeLast) {
                         const int catalogued = pageCountOf(rows.at(k), pageCountColumn);
                         if (pages != catalogued) {
                             if (pair.sameVolume && !pair.pageNo.contains(dash))
                                 qWarning() << "页数与页号不匹配" << "row" << k + 1 << catalogued << pages;
                             return fail(QStringLiteral("%1页数与页号不匹配").arg(pair.archiveNo));
                         }
                         if (!beforeLast)
                             return true;
                         if (!lastItemPages(pair, &pages))
                             return false;
                         if (pages != pageCountOf(rows.at(k + 1), pageCountColumn))
                             return fail(QStringLiteral("最后一行%1页数与页号不匹配").arg(pair.nextArchiveNo));
                         return true;
                     });
}

} // namespace PageNumbers
