#pragma once

#include <QColor>
#include <QHash>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QString>
#include <QVariant>
#include <QVector>

#include <stdexcept>

class QPainter;
class QStyleOptionGraphicsItem;

// Helpers the whole report library shares: its exception, the expressions by which texts refer to
// fields ($D{…}), variables ($V{…}), scripts ($S{…}) and group functions, and the escaping of values
// that are put into scripts or HTML.
namespace Tabulon {

// The report library's one exception; what() is the message in UTF-8.
class ReportError : public std::runtime_error
{
public:
    explicit ReportError(const QString &message);
};

// Paints an object of a report in place of the library (the report engine forwards the request to
// the host application).
class IExternalPainter
{
public:
    virtual ~IExternalPainter();
    virtual void paintExternally(const QString &objectName, QPainter *painter,
                                 const QStyleOptionGraphicsItem *options) = 0;
};

// An object that lets an outside painter draw it.
class IPainterProxy
{
public:
    virtual ~IPainterProxy();
    virtual void setExternalPainter(IExternalPainter *painter) = 0;
};

// The captured texts of a match in group order, starting with the whole match, without the empty
// ones (so later groups move forward when an optional group took no part).
QVector<QString> captureGroups(const QRegularExpressionMatch &match);

// A value as the body of a script string literal of any quoting: backslashes first, then quotes,
// apostrophes, back quotes and "${", NUL, line feeds, carriage returns and the two line separators,
// so no value can end the literal early or run inside a template literal.
QString escapeScriptString(const QString &text);
// "<" and ">" as entities, so a value shows as text inside HTML.
QString escapeHtmlAngleBrackets(const QString &text);
// The library's trace for developers (category "tabulon"): its debug lines are off unless the
// logging rules turn them on (QT_LOGGING_RULES="tabulon.debug=true").
Q_DECLARE_LOGGING_CATEGORY(libraryTrace)

// A number as a report shows it: the fewest significant digits (at most 15) that give the value
// back to one part in 10^12, so that a sum carries no noise of binary fractions (2510010.94, not
// 2510010.9399999916), and never in exponent form.
QString numberText(double value);
// A value as it goes into the text of a report: numbers as numberText writes them, anything else
// as its string form.
QString valueText(const QVariant &value);
// The class name without its namespaces.
QString splitClassName(const QString &className);
// A coordinate or length on a designer grid: the value truncated toward zero less its remainder
// modulo the step (a step below 1 only truncates).
int snapToStep(double value, int step);
// Whether text on this colour wants a light colour.
bool isDarkColor(const QColor &color);
// The value of an enumeration or flags property as a number (QVariant does not convert flags).
int numberOf(const QVariant &value);

// The value of a key, worked out by make on its first use and kept in known, which is emptied
// when it holds capacity values: for what every row of a list asks again of its template (the
// references of a text, a format).
template <typename Key, typename Value, typename Make>
Value keptValue(QHash<Key, Value> &known, int capacity, const Key &key, Make make)
{
    const auto found = known.constFind(key);
    if (found != known.cend())
        return *found;
    if (known.size() >= capacity)
        known.clear();
    return *known.insert(key, make());
}

// Whether a '{' comes before a '}' somewhere in the text. Every reference ($D{…}, $V{…}, $S{…})
// does: a text without one holds none, and no expression needs to search it.
bool holdsBracedText(const QString &text);
// Whether the text may hold a reference of the kind ('D', 'V' or 'S'): each begins with '$' and
// its letter, in either case, and holds a brace pair. A text without both matches no expression.
bool mayHoldReference(const QString &text, char kind);
QRegularExpression fieldReferenceRegex();
QRegularExpression variableReferenceRegex();
QRegularExpression scriptReferenceRegex();
QRegularExpression namedVariableRegex(const QString &name);
QRegularExpression groupFunctionNameRegex(const QString &functionName);
QRegularExpression groupFunctionCallRegex(const QString &functionName);

} // namespace Tabulon

#include <QObject>
Q_DECLARE_INTERFACE(Tabulon::IPainterProxy, "IPainterProxy")
