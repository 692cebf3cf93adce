#include "reporthelpers.h"

#include <QHash>
#include <QVariant>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "tabulonconstants.h"

namespace Tabulon {

namespace {

const QRegularExpression::PatternOptions dotAll = QRegularExpression::DotMatchesEverythingOption;
const QRegularExpression::PatternOptions anyCase =
    QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption;
const QRegularExpression::PatternOptions lazy =
    QRegularExpression::DotMatchesEverythingOption | QRegularExpression::InvertedGreedinessOption;

QString withName(const QString &pattern, const QString &name)
{
    return pattern.arg(name, 0, QLatin1Char(' '));
}

} // namespace

ReportError::ReportError(const QString &message) : std::runtime_error(message.toUtf8().toStdString())
{
}

IExternalPainter::~IExternalPainter() = default;
IPainterProxy::~IPainterProxy() = default;

QVector<QString> captureGroups(const QRegularExpressionMatch &match)
{
    QVector<QString> groups;
    for (const QString &text : match.capturedTexts()) {
        if (!text.isEmpty())
            groups.append(text);
    }
    return groups;
}

QString escapeScriptString(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    escaped.replace(QLatin1Char('\''), QLatin1String("\\'"));
    escaped.replace(QLatin1Char('`'), QLatin1String("\\`"));
    escaped.replace(QLatin1String("${"), QLatin1String("\\${"));
    escaped.replace(QChar(0), QLatin1String("\\u0000"));
    escaped.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    escaped.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    escaped.replace(QChar(0x2028), QLatin1String("\\u2028"));
    escaped.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return escaped;
}

QString escapeHtmlAngleBrackets(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    escaped.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return escaped;
}

Q_LOGGING_CATEGORY(libraryTrace, "tabulon", QtInfoMsg)

QString numberText(double value)
{
    if (!std::isfinite(value) || value == 0)
        return QString::number(value);
    // The fewest significant digits, at most 15, that give the value back but for the noise that
    // sums of binary fractions leave in their last places.
    // The search writes into a buffer on the stack: both conversions are correctly rounded, as
    // QString's are, so every candidate reads back as the same number; only the one found is
    // written as a QString.
    int digits = 1;
    for (; digits < 15; ++digits) {
        char buffer[32];
        const std::to_chars_result written =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
        double back = 0;
        std::from_chars(buffer, written.ptr, back);
        if (std::fabs(back - value) <= 1e-12 * std::fabs(value))
            break;
    }
    const QString shortest = QString::number(value, 'g', digits);
    if (!shortest.contains(QLatin1Char('e')))
        return shortest;
    // Written out in full, less the zeros that end the fraction.
    const int exponent = int(std::floor(std::log10(std::fabs(value))));
    QString fixed = QString::number(value, 'f', std::max(0, digits - 1 - exponent));
    if (fixed.contains(QLatin1Char('.'))) {
        while (fixed.endsWith(QLatin1Char('0')))
            fixed.chop(1);
        if (fixed.endsWith(QLatin1Char('.')))
            fixed.chop(1);
    }
    return fixed;
}

QString valueText(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return numberText(value.toDouble());
    default:
        return value.toString();
    }
}

QString splitClassName(const QString &className)
{
    const int at = className.lastIndexOf(QLatin1String("::"));
    return at < 0 ? className : className.mid(at + 2);
}

bool isDarkColor(const QColor &color)
{
    const double luminance =
        (0.299 * color.red() + 0.587 * color.green() + 0.114 * color.blue()) / 255.0;
    return 1.0 - luminance >= 0.5;
}

bool holdsBracedText(const QString &text)
{
    const int open = text.indexOf(QLatin1Char('{'));
    return open >= 0 && text.lastIndexOf(QLatin1Char('}')) > open;
}

bool mayHoldReference(const QString &text, char kind)
{
    if (!holdsBracedText(text))
        return false;
    const QChar upper = QChar(QLatin1Char(kind)).toUpper();
    const QChar lower = QChar(QLatin1Char(kind)).toLower();
    const QChar *characters = text.constData();
    for (int i = 0, last = text.size() - 1; i < last; ++i) {
        if (characters[i] == QLatin1Char('$') && (characters[i + 1] == upper || characters[i + 1] == lower))
            return true;
    }
    return false;
}

// Each pattern is compiled once: copies of a QRegularExpression share its compiled form, and a
// render expands every text of every row.
QRegularExpression fieldReferenceRegex()
{
    static const QRegularExpression regex(QString::fromLatin1(fieldReferencePattern), anyCase);
    return regex;
}

QRegularExpression variableReferenceRegex()
{
    static const QRegularExpression regex(QString::fromLatin1(variableReferencePattern), anyCase);
    return regex;
}

QRegularExpression scriptReferenceRegex()
{
    static const QRegularExpression regex(QString::fromLatin1(scriptReferencePattern), anyCase);
    return regex;
}

namespace {

// The expression of a pattern with a name put in, compiled once per name and thread.
QRegularExpression namedRegex(const char *pattern, const QString &name,
                              QRegularExpression::PatternOptions options)
{
    // Keyed by the whole pattern text: each pattern always comes with the same options.
    thread_local QHash<QString, QRegularExpression> compiled;
    const QString text = withName(QString::fromLatin1(pattern), name);
    auto found = compiled.constFind(text);
    if (found == compiled.constEnd())
        found = compiled.insert(text, QRegularExpression(text, options));
    return *found;
}

} // namespace

QRegularExpression namedVariableRegex(const QString &name)
{
    return namedRegex(namedVariablePattern, name, dotAll);
}

QRegularExpression groupFunctionNameRegex(const QString &functionName)
{
    return namedRegex(groupFunctionNamePattern, functionName, lazy);
}

QRegularExpression groupFunctionCallRegex(const QString &functionName)
{
    return namedRegex(groupFunctionPattern, functionName, lazy);
}

int snapToStep(double value, int step)
{
    const int whole = int(value);
    return step > 0 ? whole - whole % step : whole;
}

int numberOf(const QVariant &value)
{
    if (value.userType() >= QMetaType::User && QMetaType::sizeOf(value.userType()) == sizeof(int))
        return *static_cast<const int *>(value.constData());
    return value.toInt();
}

} // namespace Tabulon
