// The shared report helpers: the reference expressions, the escaping of values for scripts and
// HTML (checked by a real script engine), class names and the dark-colour test.
#include "reporthelpers.h"

#include "datasourcemanager.h"

#include <QJSEngine>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace Tabulon;

// Small text helpers are run on fixed tables and their results compared with written-out answers,
// or with a second way of getting the same result. The reference expressions are checked together
// with mayHoldReference(), the cheap test that must agree whenever an expression matches. Escaped
// strings are judged by evaluating them in a QJSEngine, and numberText() by
// fewestDigitsTheLongWay(), a slow reference fed with the table and thousands of random samples.
// For functions with a partner ending in _data, Qt Test fills the table first and then runs the
// test once for each row.
class ReportHelpersTest : public QObject
{
    Q_OBJECT

private slots:
    // Loading data writes no trace lines unless the logging rules ask for them.
    void traceIsQuietUnlessAskedFor()
    {
        // The handler below must convert to a plain function pointer, so its lambda cannot capture
        // anything; a static list is reachable without a capture. Being static it outlives the
        // call, hence the clear().
        static QStringList debugLines;
        debugLines.clear();
        // While this handler is installed it takes the place of the usual output: debug messages
        // are collected and other kinds are dropped.
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &, const QString &message) {
                if (type == QtDebugMsg)
                    debugLines << message;
            });
        {
            // The inner block destroys the manager before the list is checked, so lines written
            // during its destruction count as well.
            Tabulon::DataSourceManager manager;
            manager.addCSV(QStringLiteral("rows"), QStringLiteral("a;b\n1;2"), QStringLiteral(";"), true);
        }
        QVERIFY2(debugLines.isEmpty(), qPrintable(debugLines.join(QLatin1Char('\n'))));
        // The same load is repeated with debug output enabled for the "tabulon" category. Without
        // this half, the quiet result above could also mean that there is nothing to trace at all.
        QLoggingCategory::setFilterRules(QStringLiteral("tabulon.debug=true"));
        {
            Tabulon::DataSourceManager manager;
            manager.addCSV(QStringLiteral("rows"), QStringLiteral("a;b\n1;2"), QStringLiteral(";"), true);
        }
        QLoggingCategory::setFilterRules(QString());
        // The earlier handler returns before the last check, because a failing QVERIFY leaves the
        // function at once.
        qInstallMessageHandler(previous);
        QVERIFY(!debugLines.isEmpty());
    }

    void referenceExpressions_data();
    void referenceExpressions();
    void quickCheckLetsEveryReferenceThrough_data();
    void quickCheckLetsEveryReferenceThrough();
    void namedVariableIsCaseSensitive();
    void groupFunctionExpressions();
    void captureGroupsLeaveOutEmptyOnes();
    void escapedValuesComeBackUnchangedFromAScript_data();
    void escapedValuesComeBackUnchangedFromAScript();
    void htmlAndNames();
    void reportErrorCarriesUtf8();
    void numbersTakeTheFewestDigitsThatGiveThemBack_data();
    void numbersTakeTheFewestDigitsThatGiveThemBack();
};

void ReportHelpersTest::referenceExpressions_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("groups"); // groups 1.. as captured

    // The blank after the opening brace is dropped, but the one before the closing brace stays in
    // the captured name.
    QTest::newRow("field with blanks") << "field" << "x $D{ sales.amount } y"
                                       << QStringList{"sales.amount "};
    QTest::newRow("field lower case") << "field" << "$d{x}" << QStringList{"x"};
    QTest::newRow("variable") << "variable" << "$V{total}" << QStringList{"total"};
    // With a modifier the name moves: group 1 is empty, group 2 holds "total" and group 3 holds
    // "2". Without one, as in the row above, the name is in group 1.
    QTest::newRow("variable with modifier") << "variable" << "$V{total, 2}"
                                            << QStringList{"", "total", "2"};
    // The match runs from the first opening to the last closing brace, so two scripts in one text
    // come back as a single match with the text between them inside.
    QTest::newRow("scripts run greedily") << "script" << "$S{a} and $S{b}"
                                          << QStringList{"a} and $S{b"};
    QTest::newRow("script over lines") << "script" << "$S{\n1+1\n}" << QStringList{"\n1+1\n"};
}

void ReportHelpersTest::referenceExpressions()
{
    QFETCH(QString, which);
    QFETCH(QString, text);
    QFETCH(QStringList, groups);
    const QRegularExpression expression = which == "field" ? fieldReferenceRegex()
                                          : which == "variable" ? variableReferenceRegex()
                                                                : scriptReferenceRegex();
    QVERIFY(expression.isValid());
    QVERIFY(mayHoldReference(text, which == "field" ? 'D' : which == "variable" ? 'V' : 'S'));
    const QRegularExpressionMatch match = expression.match(text);
    QVERIFY(match.hasMatch());
    // captured(0) is the whole match, so the expected groups are compared from index 1 on.
    for (int i = 0; i < groups.size(); ++i)
        QCOMPARE(match.captured(i + 1), groups.at(i));
    QCOMPARE(expression.globalMatch(text).hasNext(), true);
    int count = 0;
    // The iterator is advanced in the loop's step, so count is the number of matches. It must be 1
    // even for the text with two scripts, because of the greedy match.
    for (auto it = expression.globalMatch(text); it.hasNext(); it.next())
        ++count;
    QCOMPARE(count, 1);
}

// The quick check before an expression search says no only where the expression finds nothing.
void ReportHelpersTest::quickCheckLetsEveryReferenceThrough_data()
{
    // The rows near the edge hold some parts of a reference but not all: a blank between dollar
    // and letter, openings without a closing brace, and a dollar as the last character with
    // nothing behind it to look at. The last row nests a field and a variable in a script, and all
    // three kinds must be reported.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("field");
    QTest::addColumn<bool>("variable");
    QTest::addColumn<bool>("script");

    QTest::newRow("plain") << "档案目录" << false << false << false;
    QTest::newRow("braces only") << "{a}" << false << false << false;
    QTest::newRow("field") << "$D{data.档号}" << true << false << false;
    QTest::newRow("lower case") << "x $d{a} $v{b} $s{c}" << true << true << true;
    QTest::newRow("blank after the dollar") << "$ D{a}" << false << false << false;
    QTest::newRow("no closing brace") << "$D{a $V{b" << false << false << false;
    QTest::newRow("dollar last") << "{}$" << false << false << false;
    QTest::newRow("all three") << "$S{$D{a} + $V{b}}" << true << true << true;
}

void ReportHelpersTest::quickCheckLetsEveryReferenceThrough()
{
    QFETCH(QString, text);
    QFETCH(bool, field);
    QFETCH(bool, variable);
    QFETCH(bool, script);
    QCOMPARE(mayHoldReference(text, 'D'), field);
    QCOMPARE(mayHoldReference(text, 'V'), variable);
    QCOMPARE(mayHoldReference(text, 'S'), script);
    const QList<QPair<char, QRegularExpression>> expressions = {
        {'D', fieldReferenceRegex()}, {'V', variableReferenceRegex()}, {'S', scriptReferenceRegex()}};
    // This is checked in one direction only: a match requires a yes from the quick check. A yes
    // without a match costs a needless search, while a no for a text that matches would lose a
    // reference.
    for (const auto &expression : expressions) {
        if (expression.second.match(text).hasMatch())
            QVERIFY2(mayHoldReference(text, expression.first), text.toUtf8());
    }
}

void ReportHelpersTest::namedVariableIsCaseSensitive()
{
    QVERIFY(namedVariableRegex(QStringLiteral("total")).match(QStringLiteral("$V{total}")).hasMatch());
    QVERIFY(!namedVariableRegex(QStringLiteral("total")).match(QStringLiteral("$V{TOTAL}")).hasMatch());
    // Blanks around the name are accepted and left out of group 2, while the modifier in group 3
    // keeps the blank before the brace.
    const auto match = namedVariableRegex(QStringLiteral("total")).match(QStringLiteral("$V{ total , x }"));
    QCOMPARE(match.captured(2), QStringLiteral("total"));
    QCOMPARE(match.captured(3), QStringLiteral("x "));
}

void ReportHelpersTest::groupFunctionExpressions()
{
    // For SUM the pattern is 180 characters long: 172 for the parameters, 3 for the name and 5 for
    // the parentheses and the blank matcher. A change to the parameter pattern's length has to be
    // followed in the check below.
    const QRegularExpression call = groupFunctionCallRegex(QStringLiteral("SUM"));
    QVERIFY(call.isValid());
    // "(" + name + "\s*" + the 172-character parameter pattern + ")".
    QCOMPARE(call.pattern().size(), 172 + 3 + 5);
    // Group 1 is the whole call without the text around it, and groups 2 to 4 are its arguments.
    // The band name arrives without its quotes.
    const auto match = call.match(QStringLiteral("x SUM($D{orders.total}, \"DataBand1\", 1) y"));
    QVERIFY(match.hasMatch());
    QCOMPARE(match.captured(1), QStringLiteral("SUM($D{orders.total}, \"DataBand1\", 1)"));
    QCOMPARE(match.captured(2), QStringLiteral("$D{orders.total}"));
    QCOMPARE(match.captured(3), QStringLiteral("DataBand1"));
    QCOMPARE(match.captured(4), QStringLiteral("1"));

    // A blank may stand between the name and its parenthesis. The capture ends at the first
    // closing parenthesis, so it is "a, b" and does not run on into the second call.
    const auto name = groupFunctionNameRegex(QStringLiteral("COUNT")).match(QStringLiteral("COUNT (a, b) + COUNT(c)"));
    QCOMPARE(name.captured(1), QStringLiteral("a, b"));
}

// Group 1 of this match is empty and is skipped, so the name, group 2 of the expression, ends up
// at index 1 of the list behind the whole match. Positions in the list are therefore not group
// numbers.
void ReportHelpersTest::captureGroupsLeaveOutEmptyOnes()
{
    const auto match = variableReferenceRegex().match(QStringLiteral("$V{total, 2}"));
    QCOMPARE(captureGroups(match), (QVector<QString>{"$V{total, 2}", "total", "2"}));
}

// Each value holds something that could end or bend a double-quoted literal: a quote, a backslash
// that would swallow the closing quote, or a line break. Several also carry an assignment to
// hacked, which would run as code if the literal ended early.
void ReportHelpersTest::escapedValuesComeBackUnchangedFromAScript_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << QStringLiteral("档案 A-01");
    QTest::newRow("quote") << QStringLiteral("say \"hi\"");
    QTest::newRow("backslash before a quote") << QStringLiteral("\\\"+(hacked=true)+\\\"");
    QTest::newRow("trailing backslash") << QStringLiteral("C:\\dir\\");
    QTest::newRow("line feed") << QStringLiteral("a\n\"+(hacked=true)+\"");
    QTest::newRow("carriage return") << QStringLiteral("a\rb");
    // U+2028 and U+2029 are line ends in JavaScript, and before ECMAScript 2019 a string literal
    // could not contain them unescaped.
    QTest::newRow("line separators") << QString(QStringLiteral("a") + QChar(0x2028) + "b" + QChar(0x2029) + "c");
    QTest::newRow("closing and code") << QStringLiteral("\");hacked=true;(\"");
}

void ReportHelpersTest::escapedValuesComeBackUnchangedFromAScript()
{
    QFETCH(QString, value);
    const QString original = value;
    const QString escaped = escapeScriptString(value);
    QCOMPARE(value, original); // the input is left alone

    QJSEngine engine;
    // The global exists and is false beforehand, so the last check can tell whether any part of
    // the value ran as code.
    engine.globalObject().setProperty(QStringLiteral("hacked"), false);
    // The quotes are added here, so escapeScriptString() is expected to return just the inside of
    // a double-quoted literal.
    const QJSValue result = engine.evaluate(QStringLiteral("\"") + escaped + QStringLiteral("\""));
    QVERIFY2(!result.isError(), qPrintable(result.toString()));
    QCOMPARE(result.toString(), value);
    QCOMPARE(engine.globalObject().property(QStringLiteral("hacked")).toBool(), false);
}

void ReportHelpersTest::htmlAndNames()
{
    QCOMPARE(escapeHtmlAngleBrackets(QStringLiteral("<b>1 > 0</b>")),
             QStringLiteral("&lt;b&gt;1 &gt; 0&lt;/b&gt;"));
    // Only the part after the last "::" is kept, and a name without one comes back whole.
    QCOMPARE(splitClassName(QStringLiteral("ns::Inner::TextItem")), QStringLiteral("TextItem"));
    QCOMPARE(splitClassName(QStringLiteral("TextItem")), QStringLiteral("TextItem"));
    QVERIFY(isDarkColor(Qt::black));
    // Pure red counts as dark and pure green does not, though the plain mean of their channels is
    // the same, 85. The test can therefore not rest on that mean.
    QVERIFY(isDarkColor(Qt::red));
    QVERIFY(!isDarkColor(Qt::white));
    QVERIFY(!isDarkColor(Qt::green));
}

// The catch clause takes std::runtime_error, so callers that know only the standard type still
// receive the error. The bytes of what() must be read as UTF-8 to get the Chinese text back.
void ReportHelpersTest::reportErrorCarriesUtf8()
{
    try {
        throw ReportError(QStringLiteral("数据源重名"));
    } catch (const std::runtime_error &error) {
        QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("数据源重名"));
    }
}

namespace {

// The rule written out the long way, as QString converts: the fewest significant digits (at most
// 15) whose text reads back within 1e-12 of the value, and a text in exponent form written out
// in full without the zeros that end its fraction.
QString fewestDigitsTheLongWay(double value)
{
    // These values leave first, since log10 of zero is not finite and a NaN would never meet the
    // tolerance in the loop.
    if (!std::isfinite(value) || value == 0)
        return QString::number(value);
    int digits = 1;
    QString shortest;
    // For 0.1 + 0.2 the first try, "0.3", is off by about 5e-17 while 3e-13 is allowed, so the
    // loop stops with one digit.
    for (; digits <= 15; ++digits) {
        shortest = QString::number(value, 'g', digits);
        if (std::fabs(shortest.toDouble() - value) <= 1e-12 * std::fabs(value))
            break;
    }
    // If no try comes close enough the loop ends with digits at 16; the text in shortest was made
    // with 15.
    digits = std::min(digits, 15);
    if (!shortest.contains(QLatin1Char('e')))
        return shortest;
    const int exponent = int(std::floor(std::log10(std::fabs(value))));
    // The decimals continue to the last significant digit. For 0.000012 there are 2 digits and the
    // exponent is -5, so 2 - 1 + 5 = 6 decimals give "0.000012". For 50000, found as "5e+04", the
    // count would be -4 and is raised to 0.
    QString fixed = QString::number(value, 'f', std::max(0, digits - 1 - exponent));
    // Zeros are cut only behind a decimal point; otherwise "50000" would shrink to "5".
    if (fixed.contains(QLatin1Char('.'))) {
        while (fixed.endsWith(QLatin1Char('0')))
            fixed.chop(1);
        if (fixed.endsWith(QLatin1Char('.')))
            fixed.chop(1);
    }
    return fixed;
}

} // namespace

void ReportHelpersTest::numbersTakeTheFewestDigitsThatGiveThemBack_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text"); // empty: only as the long way writes it
    QTest::newRow("price") << 1234.56 << QStringLiteral("1234.56");
    QTest::newRow("sum with binary noise") << (0.1 + 0.2) << QStringLiteral("0.3");
    QTest::newRow("negative") << -37.5 << QStringLiteral("-37.5");
    QTest::newRow("whole") << 50000.0 << QStringLiteral("50000");
    QTest::newRow("large, written out") << 1.5e17 << QStringLiteral("150000000000000000");
    QTest::newRow("small, written out") << 0.000012 << QStringLiteral("0.000012");
    // Twelve digits fall short by about 3.33e-13, right at the edge of the allowed 1e-12 of the
    // value. This row therefore notices a small change in how the tolerance is worked out.
    QTest::newRow("a third") << (1.0 / 3.0) << QStringLiteral("0.333333333333");
    QTest::newRow("zero") << 0.0 << QStringLiteral("0");
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << QString();
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << QString();
    QTest::newRow("largest") << std::numeric_limits<double>::max() << QString();
    QTest::newRow("least normal") << std::numeric_limits<double>::min() << QString();
    // For this value the tolerance itself rounds to zero, so only a text that reads back exactly
    // is accepted.
    QTest::newRow("least denormal") << std::numeric_limits<double>::denorm_min() << QString();
    // With eleven digits the error would be 5e-11, well over the allowed 1e-12, so a twelfth digit
    // is needed whichever way the half is rounded.
    QTest::newRow("half way at eleven digits") << 1.00000000005 << QString();
    QTest::newRow("half way at twelve digits") << 1.000000000005 << QString();
    QTest::newRow("money sum") << 9250418.17 << QStringLiteral("9250418.17");
}

void ReportHelpersTest::numbersTakeTheFewestDigitsThatGiveThemBack()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    if (!text.isEmpty())
        QCOMPARE(numberText(value), text);
    QCOMPARE(numberText(value), fewestDigitsTheLongWay(value));
    // Cents, sums of cents, thirds, powers and noisy values over the whole range of magnitudes.
    QRandomGenerator random(quint32(qHash(QString::number(value, 'g', 17))));
    for (int i = 0; i < 4000; ++i) {
        const double mantissa = random.generateDouble() * 2 - 1;
        // The exponent runs from -40 to 39, because the upper bound is left out. The mantissa lies
        // between -1 and 1, so both signs occur.
        const int exponent = random.bounded(-40, 40);
        double sample = mantissa * std::pow(10.0, exponent);
        switch (i % 4) {
        case 1:
            // Samples smaller than half a cent become zero here, so the branch for zero is reached
            // by random values too.
            sample = std::round(sample * 100) / 100;
            break;
        case 2:
            // Both amounts are whole cents, up to 99999.99 and 9.99. Their sum can carry binary
            // noise that must not show up in the text.
            sample = double(random.bounded(1, 10000000)) / 100 + double(random.bounded(1, 1000)) / 100;
            break;
        case 3:
            // This takes the neighbouring double one step nearer to zero, the smallest change the
            // value can have.
            sample = std::nextafter(sample, 0.0);
            break;
        default:
            break;
        }
        QCOMPARE(numberText(sample), fewestDigitsTheLongWay(sample));
    }
}

// No window or font is used here, so a core application without GUI support is enough to run these
// tests.
QTEST_GUILESS_MAIN(ReportHelpersTest)
#include "tst_reporthelpers.moc"
