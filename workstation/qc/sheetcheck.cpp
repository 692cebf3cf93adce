/*
 * Checks a worksheet against field rules and link rules and collects the failures as messages. The
 * first row of the used range is the header; readHeaders maps its texts to columns, and check uses
 * such a map to find the column of each rule. A field rule walks its column cell by cell and then
 * reports repeated values, while a link rule compares one cell per row with a text composed from
 * others. Cell values are read through cellText, so the tests see trimmed text and treat an absent
 * cell as empty.
 */
#include "sheetcheck.h"

#include "xlsxworksheet.h"

#include <QDate>
#include <QDebug>
#include <QRegularExpression>

namespace SheetCheck {

namespace {

// The index of a stored rule (before the first ":") and its argument (after the last).
int ruleIndex(const QString &stored)
{
    // An empty rule or one without a number gives 0, which the length and content tests take as no
    // restriction.
    return stored.section(QLatin1Char(':'), 0, 0).toInt();
}

QString ruleArgument(const QString &stored)
{
    // A rule without ":" returns itself, so the result means something only for an index that
    // takes an argument. "5:2000-2025" gives "2000-2025".
    return stored.section(QLatin1Char(':'), -1);
}

bool isDate(const QString &value, const QString &pattern, const QRegularExpression &digits)
{
    // The pattern fixes the exact shape and QDate rejects days that do not exist: "20230229" has
    // eight digits but is no date.
    return digits.match(value).hasMatch() && QDate::fromString(value, pattern).isValid();
}

bool lengthFails(int index, int length, int n)
{
    // The index is the position in RuleSchemes::columnItems(2), and each case is the opposite of
    // the chosen comparison because it reports a failure. With index 2 ("大于等于") and n = 3, a
    // length of 3 passes and 2 fails.
    switch (index) {
    case 1: return length <= n;
    case 2: return length < n;
    case 3: return length >= n;
    case 4: return length > n;
    case 5: return length != n;
    default: return false;
    }
}

// The failures of one non-empty value under the type, length and content tests, in that order.
void testValue(const SheetFieldRule &rule, const QString &value, QList<QPair<QString, QString>> &failures)
{
    if (rule.type == 1) {
        bool ok = false;
        // Only whole numbers in the range of int count as numbers, so "1.5" fails. Types other
        // than 1 are not tested.
        value.toInt(&ok, 10);
        if (!ok)
            failures.append({QStringLiteral("单元格类型出错！"), QString()});
    }
    if (lengthFails(ruleIndex(rule.length), value.size(), ruleArgument(rule.length).toInt()))
        failures.append({QStringLiteral("单元格长度出错"), QString()});

    static const QRegularExpression eightDigits(QStringLiteral("^\\d{8}$"));
    static const QRegularExpression isoDigits(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QString n = ruleArgument(rule.content);
    // The cases follow the positions in RuleSchemes::columnItems(3); 0 and unknown numbers test
    // nothing.
    switch (ruleIndex(rule.content)) {
    case 1:
        if (!isDate(value, QStringLiteral("yyyyMMdd"), eightDigits))
            failures.append({QStringLiteral("单元格内容不为8位日期格式"), value});
        break;
    case 2:
        if (!isDate(value, QStringLiteral("yyyy-MM-dd"), isoDigits))
            failures.append({QStringLiteral("单元格内容不为标准日期格式"), value});
        break;
    case 3:
        if (value != n)
            failures.append({QStringLiteral("单元格内容不正确"), value});
        break;
    case 4:
        // The value must equal one listed part exactly: "长期,短期" accepts "长期" but not "长".
        if (!n.split(QLatin1Char(',')).contains(value))
            failures.append({QStringLiteral("单元格内容不正确"), value});
        break;
    case 5: {
        // Both bounds are inclusive and an empty side is open: "2000-2025" rejects 1999 and 2026,
        // "2000-" sets only a lower bound. An argument without "-" is both first and last, so it
        // allows that one number.
        const QStringList bounds = n.split(QLatin1Char('-'));
        const int number = value.toInt();
        if (!bounds.first().isEmpty() && number < bounds.first().toInt())
            failures.append({QStringLiteral("单元格内容过小"), value});
        if (!bounds.last().isEmpty() && number > bounds.last().toInt())
            failures.append({QStringLiteral("单元格内容过大"), value});
        break;
    }
    default:
        break;
    }
}

void checkField(const Xlsx::Worksheet &sheet, const Xlsx::CellRange &range, const SheetFieldRule &rule,
                int column, QList<SheetCheckMessage> &messages)
{
    QHash<QString, QList<int>> rowsByValue;
    QStringList valueOrder;
    // Starts below the header row; a sheet with only a header gives no messages.
    for (int r = range.firstRow + 1; r <= range.lastRow; ++r) {
        const QString value = cellText(sheet, r, column);
        if (rule.duplicates && !value.isEmpty()) {
            QList<int> &rows = rowsByValue[value];
            // Remembers the order of first appearance, since a QHash has no dependable order and
            // the duplicate groups would otherwise come out shuffled.
            if (rows.isEmpty())
                valueOrder << value;
            rows << r;
        }
        // An empty cell is reported only when the field is required, and it skips the value tests
        // and the duplicate count either way.
        if (value.isEmpty()) {
            if (rule.required)
                messages.append({rule.field, r, column, QStringLiteral("单元格为空！"), QString()});
            continue;
        }
        QList<QPair<QString, QString>> failures;
        testValue(rule, value, failures);
        for (const auto &failure : failures)
            messages.append({rule.field, r, column, failure.first, failure.second});
    }
    for (const QString &value : valueOrder) {
        const QList<int> &rows = rowsByValue[value];
        if (rows.size() < 2)
            continue;
        QStringList numbers;
        for (int r : rows)
            numbers << QString::number(r);
        // One message stands for the whole group: a value in rows 2 and 5 gives row -1 and the
        // note "2,5".
        messages.append({rule.field, -1, column, QStringLiteral("单元格内容重复"), numbers.join(QLatin1Char(','))});
    }
}

void checkLink(const Xlsx::Worksheet &sheet, int row, const QHash<QString, int> &headerColumns,
               const SheetLinkRule &rule, QList<SheetCheckMessage> &messages)
{
    const int target = headerColumns.value(rule.target, 0);
    // Only an absent cell is reported here; one that exists with blank text goes on to the
    // comparison.
    if (!sheet.cellAt(row, target)) {
        messages.append({rule.target, row, target, QStringLiteral("关联字段检测：单元格为空！"), QString()});
        return;
    }
    const QString value = cellText(sheet, row, target);
    QString composed;
    for (int i = 0; i < rule.composition.size(); ++i) {
        const QString &element = rule.composition[i];
        // Odd positions are joiners taken literally, even ones are fields looked up in this row.
        // "A", "-", "B" with cells "x" and "y" composes "x-y"; a field without a header column
        // adds nothing.
        if (i % 2 == 1)
            composed += element;
        else if (!element.isEmpty())
            composed += cellText(sheet, row, headerColumns.value(element, 0));
    }
    if (value != composed)
        messages.append({rule.target, row, target, QStringLiteral("关联字段检测出错"),
                         QStringLiteral("%1不等于%2").arg(value, composed)});
}

} // namespace

Xlsx::CellRange usedRange(const Xlsx::Worksheet &sheet)
{
    const Xlsx::CellRange range = sheet.dimension();
    // The fallback has equal first and last rows, so an empty sheet counts as having no data rows.
    return range.isValid() ? range : Xlsx::CellRange{1, 1, 1, 1};
}

bool hasDataRows(const Xlsx::Worksheet &sheet)
{
    const Xlsx::CellRange range = usedRange(sheet);
    return range.lastRow > range.firstRow;
}

bool logAndHasDataRows(const Xlsx::Worksheet &sheet)
{
    const Xlsx::CellRange range = usedRange(sheet);
    qDebug() << " worksheet->dimension()" << range.firstColumn << range.columnCount() << range.firstRow
             << range.lastRow;
    return range.lastRow > range.firstRow;
}

QString cellText(const Xlsx::Worksheet &sheet, int row, int column)
{
    // Column 0 is what the header lookups give for an unknown field; it reads as empty without
    // asking the sheet.
    const Xlsx::Cell *cell = column > 0 ? sheet.cellAt(row, column) : nullptr;
    return cell ? cell->text().trimmed() : QString();
}

SheetHeaders readHeaders(const Xlsx::Worksheet &sheet)
{
    SheetHeaders headers;
    const Xlsx::CellRange range = usedRange(sheet);
    for (int c = range.firstColumn; c <= range.lastColumn; ++c) {
        const Xlsx::Cell *cell = sheet.cellAt(range.firstRow, c);
        if (!cell || !cell->hasValue())
            continue;
        // Not trimmed, unlike cellText, so a rule's field name must match the header text exactly,
        // spaces included.
        const QString text = cell->text();
        // Counts each further occurrence, so a text found three times adds 2. The insert below
        // overwrites the earlier column, which leaves the rightmost.
        if (headers.columns.contains(text))
            ++headers.repeats;
        headers.names << text;
        headers.columns.insert(text, c);
    }
    return headers;
}

QList<SheetCheckMessage> check(const Xlsx::Worksheet &sheet, const QHash<QString, int> &headerColumns,
                               const QList<SheetFieldRule> &fieldRules,
                               const QList<SheetLinkRule> &linkRules)
{
    QList<SheetCheckMessage> messages;
    const Xlsx::CellRange range = usedRange(sheet);
    for (const SheetFieldRule &rule : fieldRules) {
        qDebug() << "开始检测规则:" << rule.field << rule.type << rule.length << rule.content << rule.required
                 << rule.duplicates << headerColumns.value(rule.field, 0);
        const auto column = headerColumns.constFind(rule.field);
        // A field rule whose field is not in the header map is skipped without a message.
        if (column != headerColumns.constEnd())
            checkField(sheet, range, rule, column.value(), messages);
    }
    // Rows form the outer loop, so the link failures of one row stay together, in the order of the
    // rules.
    for (int r = range.firstRow + 1; r <= range.lastRow; ++r)
        for (const SheetLinkRule &rule : linkRules)
            checkLink(sheet, r, headerColumns, rule, messages);
    return messages;
}

} // namespace SheetCheck
