#include "reporthelpers.h"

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

QRegularExpression fieldReferenceRegex()
{
    return QRegularExpression(QString::fromLatin1(fieldReferencePattern), anyCase);
}

QRegularExpression variableReferenceRegex()
{
    return QRegularExpression(QString::fromLatin1(variableReferencePattern), anyCase);
}

QRegularExpression scriptReferenceRegex()
{
    return QRegularExpression(QString::fromLatin1(scriptReferencePattern), anyCase);
}

QRegularExpression namedVariableRegex(const QString &name)
{
    return QRegularExpression(withName(QString::fromLatin1(namedVariablePattern), name), dotAll);
}

QRegularExpression groupFunctionNameRegex(const QString &functionName)
{
    return QRegularExpression(withName(QString::fromLatin1(groupFunctionNamePattern), functionName),
                              lazy);
}

QRegularExpression groupFunctionCallRegex(const QString &functionName)
{
    return QRegularExpression(withName(QString::fromLatin1(groupFunctionPattern), functionName),
                              lazy);
}

int snapToStep(double value, int step)
{
    const int whole = int(value);
    return step > 0 ? whole - whole % step : whole;
}

} // namespace Tabulon
