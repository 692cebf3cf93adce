/*
 * Shifts the relative references in a formula's text and takes apart the stored form of a formula
 * element. shiftedFormula walks the text once from left to right: quoted and bracketed stretches
 * are copied whole, runs of name characters become tokens, and a token that parses as a reference
 * is moved and written anew. The FormulaElement methods split a stored string at its separator and
 * find attributes by pattern in the part before it.
 */
#include "formulatext.h"

#include "xlsxworksheet.h"
#include "xmlparts.h"

#include <QRegularExpression>

namespace Xlsx {
namespace detail {

namespace {

// The blank in front belongs to the match, so asking for t does not hit the tail of a longer name,
// and removing an attribute takes its blank along. Values must stand in double quotes.
QRegularExpression attributePattern(const QString& name)
{
    return QRegularExpression(QStringLiteral("\\s%1=\"([^\"]*)\"").arg(QRegularExpression::escape(name)));
}

// A colon is not a name character, so A1:B2 gives two tokens that move separately. The dot is one,
// so 1.5 stays a single token and fails as a reference.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('.')
           || c == QLatin1Char('\\');
}

// Copies a quoted part (a string literal in "", a sheet name in '') whose quote is doubled inside.
int copyQuoted(const QString& formula, int at, QString& out)
{
    const QChar quote = formula.at(at);
    int i = at + 1;
    while (i < formula.size()) {
        if (formula.at(i) == quote) {
            // In "a""b" the pair at positions 2 and 3 is stepped over and the literal ends at 5. A
            // quote left open runs to the end of the formula.
            if (i + 1 < formula.size() && formula.at(i + 1) == quote) {
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        ++i;
    }
    out += formula.midRef(at, i - at);
    return i;
}

int copyBracketed(const QString& formula, int at, QString& out)
{
    // Counting depth copies nested brackets as one stretch, where stopping at the first closing
    // bracket would expose the rest to shifting.
    int depth = 0;
    int i = at;
    for (; i < formula.size(); ++i) {
        if (formula.at(i) == QLatin1Char('['))
            ++depth;
        else if (formula.at(i) == QLatin1Char(']') && --depth == 0) {
            ++i;
            break;
        }
    }
    out += formula.midRef(at, i - at);
    return i;
}

struct Part
{
    bool present = false;
    bool anchored = false;
    int value = 0;
};

// "$C$7" -> column 3 anchored, row 7 anchored. Column or row alone when the other is absent.
bool parseReference(const QString& token, Part* column, Part* row)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\$?)([A-Za-z]{0,3})(\\$?)([0-9]{0,7})$"));
    const QRegularExpressionMatch match = pattern.match(token);
    if (!match.hasMatch() || (match.capturedRef(2).isEmpty() && match.capturedRef(4).isEmpty()))
        return false;
    // Without letters, the pattern puts the $ of "$5" in the first group. A filled third group
    // then means two dollar signs, which is no reference.
    if (match.capturedRef(2).isEmpty() ? !match.capturedRef(3).isEmpty() : false)
        return false;
    column->present = !match.capturedRef(2).isEmpty();
    row->present = !match.capturedRef(4).isEmpty();
    column->value = 0;
    // Base 26 with A as 1: "AB" gives 1 * 26 + 2 = 28. Three letters at most keep this far inside
    // an int.
    for (const QChar c : match.capturedRef(2))
        column->value = column->value * 26 + (c.toUpper().unicode() - 'A' + 1);
    column->anchored = !match.capturedRef(1).isEmpty() && !match.capturedRef(2).isEmpty();
    row->anchored = match.capturedRef(2).isEmpty() ? !match.capturedRef(1).isEmpty() : !match.capturedRef(3).isEmpty();
    row->value = match.capturedRef(4).isEmpty() ? 0 : match.capturedRef(4).toInt();
    return column->value <= Worksheet::maxColumns && row->value <= Worksheet::maxRows && (!row->present || row->value >= 1);
}

// The reference moved; empty when it leaves the sheet.
QString moved(Part column, Part row, int rows, int columns)
{
    // Moved 2 rows down and 1 column left, C7 becomes B9 and $C7 becomes $C9.
    if (column.present && !column.anchored)
        column.value += columns;
    if (row.present && !row.anchored)
        row.value += rows;
    if ((column.present && (column.value < 1 || column.value > Worksheet::maxColumns))
        || (row.present && (row.value < 1 || row.value > Worksheet::maxRows)))
        return QString();
    QString out;
    if (column.present) {
        if (column.anchored)
            out += QLatin1Char('$');
        appendColumnName(out, column.value);
    }
    if (row.present) {
        if (row.anchored)
            out += QLatin1Char('$');
        out += QString::number(row.value);
    }
    return out;
}

} // namespace

FormulaElement FormulaElement::of(const QString& stored)
{
    const int split = stored.indexOf(formulaSeparator);
    if (split < 0)
        return {QString(), stored};
    return {stored.left(split), stored.mid(split + 1)};
}

QString FormulaElement::attribute(const QString& name) const
{
    // No match captures nothing, so an absent attribute and an empty one look the same to callers.
    return attributePattern(name).match(attributes).captured(1);
}

void FormulaElement::removeAttribute(const QString& name)
{
    attributes.remove(attributePattern(name));
}

bool FormulaElement::isSharedMaster() const
{
    return attribute(QStringLiteral("t")) == QLatin1String("shared") && !attribute(QStringLiteral("ref")).isEmpty();
}

bool FormulaElement::isSharedMemberOf(const QString& group) const
{
    // The group's master matches as well when it carries the same si.
    return attribute(QStringLiteral("t")) == QLatin1String("shared") && attribute(QStringLiteral("si")) == group;
}

QString shiftedFormula(const QString& formula, int rows, int columns)
{
    QString out;
    out.reserve(formula.size() + 8);
    int i = 0;
    while (i < formula.size()) {
        const QChar c = formula.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            i = copyQuoted(formula, i, out);
            continue;
        }
        if (c == QLatin1Char('[')) {
            i = copyBracketed(formula, i, out);
            continue;
        }
        if (!isNameChar(c)) {
            out += c;
            ++i;
            continue;
        }
        int end = i;
        while (end < formula.size() && isNameChar(formula.at(end)))
            ++end;
        const QString token = formula.mid(i, end - i);
        // The next character decides cases the token cannot: LOG10 before a parenthesis would
        // otherwise parse as column LOG, row 10. At the end of the text the null character matches
        // none of the tests.
        const QChar next = end < formula.size() ? formula.at(end) : QChar();
        Part column, row;
        // A sheet name before '!', a function before '(', a number: never references.
        if (next == QLatin1Char('!') || next == QLatin1Char('(') || !parseReference(token, &column, &row)) {
            out += token;
            i = end;
            continue;
        }
        // A column alone or a row alone is a reference only as half of a range such as A:C or 2:5.
        const bool partial = !column.present || !row.present;
        const bool rangeFollows = next == QLatin1Char(':');
        const bool rangePrecedes = i > 0 && formula.at(i - 1) == QLatin1Char(':');
        if (partial && !rangeFollows && !rangePrecedes) {
            out += token;
            i = end;
            continue;
        }
        const QString shifted = moved(column, row, rows, columns);
        out += shifted.isEmpty() ? QStringLiteral("#REF!") : shifted;
        i = end;
    }
    return out;
}

} // namespace detail
} // namespace Xlsx
