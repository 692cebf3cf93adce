/*
 * Reads an entry list from a workbook and checks it against itself and the image folders before a
 * split. openSheet gives the sheet, readEntries turns its rows into entries plus naming texts held
 * per column, and the three check functions work on that result. The functions keep no state
 * between calls: what they find goes back in the returned values, and checkPages may also rewrite
 * page counts in the entries it is given. checkFolders sums those counts, so on a page-number
 * split it has to come after checkPages.
 */
#include "splitentries.h"

#include "numberednames.h"
#include "xlsxcell.h"
#include "xlsxdocument.h"
#include "xlsxworksheet.h"

#include <QDebug>
#include <QDir>
#include <QSet>

#include <algorithm>

namespace SplitEntries {

namespace {

// Text that is no integer gives 0, so a caller that must tell it from a real 0 has to pass ok.
int toInteger(const QString &text, bool *ok = nullptr)
{
    return text.trimmed().toInt(ok, 10);
}

// Ends the click with message.
void fail(PageCheck &check, const QString &message)
{
    // Only records the failure; the caller still has to return false itself to stop the check.
    check.messages.append(message);
    check.passed = false;
}

// Steps 3.1 and 3.3 of the check: an entry whose page numbers must be a range; its count
// replaces the stated one on a page-number split. False when the click ends.
bool checkRange(PageCheck &check, stSplitEntry &entry, bool compare, bool setCounts, const QString &notRange,
                const QString &negative, const QString &mismatch)
{
    int first = 0;
    int last = 0;
    if (!rangeBounds(entry.yh, &first, &last)) {
        fail(check, notRange.arg(entry.dh));
        return false;
    }
    // Both ends belong to the range, so 12-15 counts 4 pages, while a reversed 15-12 gives -2 and
    // is refused below.
    const int count = last - first + 1;
    if (count < 0) {
        // This text arrives complete, since some callers name two entries in it; notRange and
        // mismatch still carry their place marker for entry.dh.
        fail(check, negative);
        return false;
    }
    if (compare && entry.ys != count) {
        fail(check, mismatch.arg(entry.dh));
        return false;
    }
    // Reached only after the tests above, so a refused range leaves the stated count as it was.
    if (setCounts)
        entry.ys = count;
    return true;
}

const QString notRangeText = QStringLiteral("%1结束页码的页码范围不明确或格式不正确");
const QString backwardsText = QStringLiteral("%1的页号大于了%2的页号");
const QString rangeErrorText = QStringLiteral("%1页号范围错误");
const QString mismatchText = QStringLiteral("%1页数与页号不匹配");
const QString lastMismatchText = QStringLiteral("最后一行%1页数与页号不匹配");

// Step 3.2: cur continues in next and holds a start page; its count is the distance to next's
// start page.
bool checkStartPage(PageCheck &check, stSplitEntry &cur, const stSplitEntry &next, bool compare, bool setCounts)
{
    bool ok = false;
    int nextStart = 0;
    // Only the start of next matters here: 15 and 15-18 both give 15.
    if (isStartPage(next.yh)) {
        nextStart = toInteger(next.yh, &ok);
    } else {
        const QStringList parts = next.yh.split(QLatin1Char('-'));
        if (parts.size() != 2) {
            fail(check, rangeErrorText.arg(next.dh));
            return false;
        }
        nextStart = toInteger(parts.first(), &ok);
    }
    if (!ok) {
        // This message alone does not clear passed; the check goes on with 0 as the start. With
        // cur at 12 the count becomes -12, and when compare is off the negative test below then
        // ends the check with a second message.
        check.messages.append(QStringLiteral("%1页号格式错误").arg(next.dh));
        nextStart = 0;
    }
    // The start page of next belongs to next, so no 1 is added as in checkRange: cur at 12 and
    // next at 15 gives 3 pages, 12 to 14.
    const int count = nextStart - toInteger(cur.yh);
    // Switching compare off skips only the comparison with the stated count; a next entry that
    // starts before cur is still refused.
    if (cur.ys == count || !compare) {
        if (count < 0) {
            fail(check, backwardsText.arg(cur.dh, next.dh));
            return false;
        }
        if (setCounts)
            cur.ys = count;
        return true;
    }
    const QString message = mismatchText.arg(cur.dh);
    qWarning().noquote() << message << cur.ys << count;
    fail(check, message);
    return false;
}

} // namespace

// These members are defaulted here and not in the header because the unique_ptr needs the complete
// Xlsx::Document to destroy it, and the header only declares that class.
OpenSheet::OpenSheet() = default;
OpenSheet::OpenSheet(OpenSheet &&) noexcept = default;
OpenSheet::~OpenSheet() = default;

OpenSheet openSheet(const QString &workbookPath, const QString &sheetName)
{
    OpenSheet open;
    open.book = std::make_unique<Xlsx::Document>(workbookPath);
    open.loaded = open.book->isLoaded();
    if (!open.loaded)
        return open;
    open.sheet = open.book->sheet(sheetName);
    if (!open.sheet)
        qWarning() << "worksheet is null";
    return open;
}

bool isStartPage(const QString &text)
{
    // Empty or non-numeric text passes too; whether it is a number shows only when toInteger
    // converts it.
    return !text.contains(QLatin1Char('-'));
}

bool rangeBounds(const QString &text, int *first, int *last)
{
    if (!text.contains(QLatin1Char('-')))
        return false;
    const QStringList parts = text.split(QLatin1Char('-'));
    bool firstOk = false;
    bool lastOk = false;
    // The bounds are written only when there are exactly two parts, and then even if one is no
    // integer, so they mean something only on true. 12-15-18 has three parts and fails; -5 has an
    // empty first part and fails as well.
    if (parts.size() == 2) {
        *first = toInteger(parts.at(0), &firstOk);
        *last = toInteger(parts.at(1), &lastOk);
    }
    return firstOk && lastOk;
}

const Xlsx::Cell *valueCell(const Xlsx::Worksheet &sheet, int row, int column)
{
    const Xlsx::Cell *cell = sheet.cellAt(row, column);
    return cell && cell->hasValue() ? cell : nullptr;
}

QString cellText(const Xlsx::Worksheet &sheet, int row, int column)
{
    const Xlsx::Cell *cell = valueCell(sheet, row, column);
    return cell ? cell->text() : QString();
}

QStringList volumeImages(const QString &folder, const QStringList &nameFilters)
{
    QStringList names = QDir(folder).entryList(nameFilters, QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot,
                                               QDir::Unsorted);
    // Names are compared as text, not as numbers, so 10.jpg comes before 2.jpg. The copy job deals
    // out images by their position in this list, so changing the order changes which entry gets
    // which page.
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

Reading readEntries(const Xlsx::Worksheet &sheet, const SheetLayout &layout, bool byPageCount)
{
    Reading reading;
    // Checked before a row is read. A rule such as a//b holds an empty field, which must then be a
    // header as well.
    for (const QString &field : layout.storageFields) {
        if (!layout.headers.headers.contains(field)) {
            reading.error = QStringLiteral("条目中不包含存储规则字段：%1").arg(field);
            return reading;
        }
    }
    qDebug() << "开始载入数据：";
    const QStringList namingColumns = layout.prefixNamesColumn() ? layout.headers.headers : layout.storageFields;
    const Xlsx::CellRange range = sheet.dimension();
    for (int row = range.firstRow + 1; range.isValid() && row <= range.lastRow; ++row) {
        const Xlsx::Cell *dh = valueCell(sheet, row, layout.dhColumn);
        const Xlsx::Cell *ajdh = valueCell(sheet, row, layout.ajdhColumn);
        const Xlsx::Cell *yh = valueCell(sheet, row, layout.yhColumn);
        const Xlsx::Cell *ys = valueCell(sheet, row, layout.ysColumn);
        // A row lacking a value in one of the four columns is dropped and adds no naming texts
        // either. Index k therefore counts the entries kept, not sheet rows; entry.row keeps the
        // sheet row for messages.
        if (!dh || !ajdh || !yh || !ys) {
            qDebug() << "无效行：" << row;
            continue;
        }
        bool integral = false;
        stSplitEntry entry{ajdh->text(), dh->text(), yh->text(), ys->toInt(&integral), row};
        if (!integral && byPageCount) {
            reading.error = QStringLiteral("页数格式错误：(%1,%2))").arg(row).arg(layout.ysColumn);
            return reading;
        }
        reading.entries.append(entry);
        // A blank cell still adds an empty text. Leaving it out would shift the texts of later
        // entries against the index k by which checkNames and the copy job look them up.
        for (const QString &column : namingColumns)
            reading.namingValues[column].append(cellText(sheet, row, layout.headers.columns.value(column)));
    }
    qDebug() << "条目数据载入共" << reading.entries.size() << "条";
    return reading;
}

PageCheck checkPages(QList<stSplitEntry> &entries, const QStringList &checkedFolders, bool compare, bool setCounts)
{
    PageCheck check;
    const QSet<QString> checked(checkedFolders.cbegin(), checkedFolders.cend());
    for (int j = 0; j + 1 < entries.size(); ++j) {
        stSplitEntry &cur = entries[j];
        stSplitEntry &next = entries[j + 1];
        if (!checked.contains(cur.ajdh))
            continue;
        bool passed = false;
        // At a change of volume no later start page exists to count up to, so cur must be a range.
        // Within a volume a start page is measured against the next row, which is why a volume's
        // entries need to stand on adjacent rows.
        if (cur.ajdh != next.ajdh)
            passed = checkRange(check, cur, compare, setCounts, notRangeText, backwardsText.arg(cur.dh, next.dh),
                                mismatchText);
        else if (isStartPage(cur.yh))
            passed = checkStartPage(check, cur, next, compare, setCounts);
        else
            passed = checkRange(check, cur, compare, setCounts, notRangeText, rangeErrorText.arg(cur.dh),
                                lastMismatchText);
        // Counts already replaced in earlier entries stay replaced after a failure.
        if (!passed)
            return check;
        // The loop stops at the last but one entry because each step needs a next. The last entry
        // has nothing after it to count up to, so it is held to a range here; with three entries
        // that happens at j = 1.
        if (j == entries.size() - 2
            && !checkRange(check, next, compare, setCounts, notRangeText, rangeErrorText.arg(next.dh),
                           lastMismatchText))
            return check;
    }
    return check;
}

QStringList checkFolders(const QList<stSplitEntry> &entries, const QStringList &checkedFolders,
                         const QString &imageRoot, const QStringList &nameFilters)
{
    QMap<QString, int> sums;
    // A volume's first entry starts its sum at 0, so entries of 3 and 4 pages ask for 7 images.
    for (const stSplitEntry &entry : entries)
        sums[entry.ajdh] += entry.ys;
    qDebug() << "条目页数统计结果为:" << sums;
    QStringList errors;
    for (const QString &folder : checkedFolders) {
        if (!sums.contains(folder))
            errors.append(QStringLiteral("目录与条目不匹配：请检查%1").arg(folder));
        else if (volumeImages(imageRoot + QLatin1Char('/') + folder, nameFilters).size() != sums.value(folder))
            errors.append(QStringLiteral("原文件数与条目不匹配：请检查%1").arg(folder));
    }
    return errors;
}

QString checkNames(const QList<stSplitEntry> &entries, const QStringList &checkedFolders,
                   const QMap<QString, QStringList> &namingValues, const QStringList &storageFields,
                   const QString &prefixColumn)
{
    QStringList fields = storageFields;
    if (!prefixColumn.isEmpty())
        fields.append(prefixColumn);
    const QSet<QString> checked(checkedFolders.cbegin(), checkedFolders.cend());
    for (int k = 0; k < entries.size(); ++k) {
        if (!checked.contains(entries.at(k).ajdh))
            continue;
        for (const QString &field : qAsConst(fields)) {
            // A column without texts, or with too few, yields an empty text here instead of an
            // access out of range.
            const QString text = namingValues.value(field).value(k);
            // Field and text go into the message in a single arg call, so a place marker such as
            // %3 inside the field name is not replaced by the text.
            if (!NumberedNames::isEntryName(text))
                return QStringLiteral("第%1行的“%2”不能用作文件夹或文件名：“%3”")
                    .arg(entries.at(k).row)
                    .arg(field, text);
        }
    }
    return QString();
}

} // namespace SplitEntries
