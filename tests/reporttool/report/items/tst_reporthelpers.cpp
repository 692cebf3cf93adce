// The shared report helpers: the reference expressions, the escaping of values for scripts and
// HTML (checked by a real script engine), class names and the dark-colour test.
#include "reporthelpers.h"

#include "datasourcemanager.h"

#include <QJSEngine>
#include <QtTest>

using namespace Tabulon;

class ReportHelpersTest : public QObject
{
    Q_OBJECT

private slots:
    // Loading data writes no trace lines unless the logging rules ask for them.
    void traceIsQuietUnlessAskedFor()
    {
        static QStringList debugLines;
        debugLines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &, const QString &message) {
                if (type == QtDebugMsg)
                    debugLines << message;
            });
        {
            Tabulon::DataSourceManager manager;
            manager.addCSV(QStringLiteral("rows"), QStringLiteral("a;b\n1;2"), QStringLiteral(";"), true);
        }
        QVERIFY2(debugLines.isEmpty(), qPrintable(debugLines.join(QLatin1Char('\n'))));
        QLoggingCategory::setFilterRules(QStringLiteral("tabulon.debug=true"));
        {
            Tabulon::DataSourceManager manager;
            manager.addCSV(QStringLiteral("rows"), QStringLiteral("a;b\n1;2"), QStringLiteral(";"), true);
        }
        QLoggingCategory::setFilterRules(QString());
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
};

void ReportHelpersTest::referenceExpressions_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("groups"); // groups 1.. as captured

    QTest::newRow("field with blanks") << "field" << "x $D{ sales.amount } y"
                                       << QStringList{"sales.amount "};
    QTest::newRow("field lower case") << "field" << "$d{x}" << QStringList{"x"};
    QTest::newRow("variable") << "variable" << "$V{total}" << QStringList{"total"};
    QTest::newRow("variable with modifier") << "variable" << "$V{total, 2}"
                                            << QStringList{"", "total", "2"};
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
    for (int i = 0; i < groups.size(); ++i)
        QCOMPARE(match.captured(i + 1), groups.at(i));
    QCOMPARE(expression.globalMatch(text).hasNext(), true);
    int count = 0;
    for (auto it = expression.globalMatch(text); it.hasNext(); it.next())
        ++count;
    QCOMPARE(count, 1);
}

// The quick check before an expression search says no only where the expression finds nothing.
void ReportHelpersTest::quickCheckLetsEveryReferenceThrough_data()
{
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
    for (const auto &expression : expressions) {
        if (expression.second.match(text).hasMatch())
            QVERIFY2(mayHoldReference(text, expression.first), text.toUtf8());
    }
}

void ReportHelpersTest::namedVariableIsCaseSensitive()
{
    QVERIFY(namedVariableRegex(QStringLiteral("total")).match(QStringLiteral("$V{total}")).hasMatch());
    QVERIFY(!namedVariableRegex(QStringLiteral("total")).match(QStringLiteral("$V{TOTAL}")).hasMatch());
    const auto match = namedVariableRegex(QStringLiteral("total")).match(QStringLiteral("$V{ total , x }"));
    QCOMPARE(match.captured(2), QStringLiteral("total"));
    QCOMPARE(match.captured(3), QStringLiteral("x "));
}

void ReportHelpersTest::groupFunctionExpressions()
{
    const QRegularExpression call = groupFunctionCallRegex(QStringLiteral("SUM"));
    QVERIFY(call.isValid());
    // "(" + name + "\s*" + the 172-character parameter pattern + ")".
    QCOMPARE(call.pattern().size(), 172 + 3 + 5);
    const auto match = call.match(QStringLiteral("x SUM($D{orders.total}, \"DataBand1\", 1) y"));
    QVERIFY(match.hasMatch());
    QCOMPARE(match.captured(1), QStringLiteral("SUM($D{orders.total}, \"DataBand1\", 1)"));
    QCOMPARE(match.captured(2), QStringLiteral("$D{orders.total}"));
    QCOMPARE(match.captured(3), QStringLiteral("DataBand1"));
    QCOMPARE(match.captured(4), QStringLiteral("1"));

    const auto name = groupFunctionNameRegex(QStringLiteral("COUNT")).match(QStringLiteral("COUNT (a, b) + COUNT(c)"));
    QCOMPARE(name.captured(1), QStringLiteral("a, b"));
}

void ReportHelpersTest::captureGroupsLeaveOutEmptyOnes()
{
    const auto match = variableReferenceRegex().match(QStringLiteral("$V{total, 2}"));
    QCOMPARE(captureGroups(match), (QVector<QString>{"$V{total, 2}", "total", "2"}));
}

void ReportHelpersTest::escapedValuesComeBackUnchangedFromAScript_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << QStringLiteral("档案 A-01");
    QTest::newRow("quote") << QStringLiteral("say \"hi\"");
    QTest::newRow("backslash before a quote") << QStringLiteral("\\\"+(hacked=true)+\\\"");
    QTest::newRow("trailing backslash") << QStringLiteral("C:\\dir\\");
    QTest::newRow("line feed") << QStringLiteral("a\n\"+(hacked=true)+\"");
    QTest::newRow("carriage return") << QStringLiteral("a\rb");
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
    engine.globalObject().setProperty(QStringLiteral("hacked"), false);
    const QJSValue result = engine.evaluate(QStringLiteral("\"") + escaped + QStringLiteral("\""));
    QVERIFY2(!result.isError(), qPrintable(result.toString()));
    QCOMPARE(result.toString(), value);
    QCOMPARE(engine.globalObject().property(QStringLiteral("hacked")).toBool(), false);
}

void ReportHelpersTest::htmlAndNames()
{
    QCOMPARE(escapeHtmlAngleBrackets(QStringLiteral("<b>1 > 0</b>")),
             QStringLiteral("&lt;b&gt;1 &gt; 0&lt;/b&gt;"));
    QCOMPARE(splitClassName(QStringLiteral("ns::Inner::TextItem")), QStringLiteral("TextItem"));
    QCOMPARE(splitClassName(QStringLiteral("TextItem")), QStringLiteral("TextItem"));
    QVERIFY(isDarkColor(Qt::black));
    QVERIFY(isDarkColor(Qt::red));
    QVERIFY(!isDarkColor(Qt::white));
    QVERIFY(!isDarkColor(Qt::green));
}

void ReportHelpersTest::reportErrorCarriesUtf8()
{
    try {
        throw ReportError(QStringLiteral("数据源重名"));
    } catch (const std::runtime_error &error) {
        QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("数据源重名"));
    }
}

QTEST_GUILESS_MAIN(ReportHelpersTest)
#include "tst_reporthelpers.moc"
