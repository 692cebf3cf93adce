// The one script engine of the process: how $D{}, $V{} and $S{} references expand (quoting and
// escaping per mode, unknown names, blanks, nesting, failing and unclosed blocks), that hostile
// data values come back exactly without running, that self-naming values stop, and the table of
// functions with its registration rules and the designer's tree.
#include "datasourcemanager.h"
#include "reporthelpers.h"
#include "reportsettings.h"
#include "scriptenginecontext.h"
#include "scriptenginemanager.h"
#include "scriptfixtures.h"
#include "tabulonconstants.h"
#include "../processthreads.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJSEngine>
#include <QProcess>
#include <QtTest>

#include <cstdio>

using namespace Tabulon;

namespace {

// Points the one engine manager of the process at the test's own DataSourceManager and returns it.
// The binding is not undone here: the returned reference outlives the local manager, and
// bindingAManager checks that a destroyed manager is forgotten.
ScriptEngineManager &bound(DataSourceManager &manager)
{
    ScriptEngineManager &scripts = ScriptEngineManager::instance();
    scripts.setDataManager(&manager);
    return scripts;
}

// The global "pwned" a hostile value would set.
bool pwned()
{
    // An assignment without var, such as pwned=1, creates a property on the engine's global
    // object, and a missing property reads as undefined. The engine is shared by all tests in the
    // process, so once a value has run, later checks fail too: look for the cause in the first
    // failing row.
    return !ScriptEngineManager::instance().jsEngine()->globalObject().property(QStringLiteral("pwned")).isUndefined();
}

} // namespace

// QtTest runs the private slots in the order they are declared and feeds a test from the slot of
// the same name ending in _data. The tests share one engine manager, so functions registered,
// globals set and a changed time limit carry over from one test to the next unless the test puts
// them back.
class TestScriptEngineManager : public QObject
{
    Q_OBJECT

private slots:
    void fieldValuesPerMode_data();
    void fieldValuesPerMode();
    void unknownFieldsAndVariables();
    void blanksAndLetterCase();
    void oneTextOverManyRows();
    void scriptBlocks_data();
    void scriptBlocks();
    void hostileValuesComeBackExactly_data();
    void hostileValuesComeBackExactly();
    void valuesAreNeverExpandedAgain_data();
    void valuesAreNeverExpandedAgain();
    void endlessScriptsAreStopped();
    void shortScriptsSeldomWakeTheWatch();
    void scriptExpressions();
    void functionTable();
    void registrationRules();
    void bindingAManager();
    void designerTree();
    void goesWithTheApplication();
};

// Each row gives a raw value, an escape mode and the exact text put in place of the reference. In
// script mode numbers and booleans go in bare, while the other values become a complete string
// literal, quotes included.
void TestScriptEngineManager::fieldValuesPerMode_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expanded");
    QTest::newRow("number unquoted") << QVariant(12.5) << int(ScriptEscape) << "12.5";
    QTest::newRow("boolean unquoted") << QVariant(true) << int(ScriptEscape) << "true";
    // The three characters a"b become the literal "a\"b", with its own outer quotes, so a script
    // can use the reference as an expression without adding quotes.
    QTest::newRow("text quoted") << QVariant(QStringLiteral("a\"b")) << int(ScriptEscape) << "\"a\\\"b\"";
    QTest::newRow("date quoted") << QVariant(QDate(2024, 3, 5)) << int(ScriptEscape) << "\"2024-03-05\"";
    QTest::newRow("bytes quoted, never code") << QVariant(QByteArray("1;pwned=1")) << int(ScriptEscape)
                                              << "\"1;pwned=1\"";
    // A null value still has to leave a valid operand in the script, hence an empty literal and
    // not empty text: a comparison such as $D{x} == 1 would otherwise lose its left side and fail
    // to parse.
    QTest::newRow("null as empty string") << QVariant() << int(ScriptEscape) << "\"\"";
    QTest::newRow("plain") << QVariant(QStringLiteral("a<b\"")) << int(NoEscape) << "a<b\"";
    QTest::newRow("html") << QVariant(QStringLiteral("a<b>")) << int(HtmlEscape) << "a&lt;b&gt;";
}

void TestScriptEngineManager::fieldValuesPerMode()
{
    QFETCH(QVariant, value);
    QFETCH(int, mode);
    QFETCH(QString, expanded);
    DataSourceManager manager;
    // The outer braces are the list of rows and the inner ones a single row, so this source has
    // one column and one record holding the value under test.
    RowsSource orders({QStringLiteral("amount")}, {{value}});
    orders.attach(manager, QStringLiteral("orders"));
    QVariant last;
    QCOMPARE(bound(manager).substituteFieldReferences(QStringLiteral("$D{orders.amount}"), mode, last, nullptr),
             expanded);
    // The last value handed back is the raw one, not its expansion: for the null row the text is a
    // pair of quotes, yet the variant must still be null.
    QCOMPARE(last.isNull(), value.isNull());
}

void TestScriptEngineManager::unknownFieldsAndVariables()
{
    DataSourceManager manager;
    ReportSettings settings;
    manager.setReportSettings(&settings);
    manager.addVariable(QStringLiteral("b"), QStringLiteral("B"));
    QObject item;
    item.setObjectName(QStringLiteral("text1"));
    // Starts out valid on purpose, so that the later check for an invalid variant proves the
    // failed lookup has reset it.
    QVariant last = 1;
    ScriptEngineManager &scripts = bound(manager);

    const QString message = QStringLiteral("Field missing.x not found in text1!");
    QCOMPARE(scripts.substituteFieldReferences(QStringLiteral("Total: $D{missing.x} $D{missing.x}"), NoEscape,
                                               last, &item),
             QStringLiteral("Total: ") + message + QLatin1Char(' ') + message);
    QVERIFY(!last.isValid());
    // The text shows the message at both places where the reference stood, but the error list
    // holds it once.
    QCOMPARE(manager.errorsList().count(message), 1);
    QCOMPARE(scripts.substituteVariableReferences(QStringLiteral("$V{a}$V{b}"), NoEscape, last),
             QStringLiteral("Variable a not found") + QStringLiteral("B"));
    QVERIFY(manager.errorsList().contains(QStringLiteral("Variable a not found")));
    // Two parts with a comma leave the name empty.
    QCOMPARE(scripts.substituteVariableReferences(QStringLiteral("$V{a, b}"), NoEscape, last),
             QStringLiteral("Variable  not found"));

    // With errors suppressed an unknown name expands to nothing, while a known one beside it keeps
    // its value: $V{a}$V{b} gives just B.
    settings.suppressFieldAndVarError = true;
    QCOMPARE(scripts.substituteFieldReferences(QStringLiteral("Total: $D{missing.x}"), NoEscape, last, &item),
             QStringLiteral("Total: "));
    QCOMPARE(scripts.substituteVariableReferences(QStringLiteral("$V{a}$V{b}"), NoEscape, last), QStringLiteral("B"));
    QCOMPARE(manager.errorsList().count(message), 1);
}

void TestScriptEngineManager::blanksAndLetterCase()
{
    DataSourceManager manager;
    RowsSource ds({QStringLiteral("f")}, {{QStringLiteral("F")}});
    ds.attach(manager, QStringLiteral("ds"));
    manager.addVariable(QStringLiteral("a"), QStringLiteral("A"));
    QObject item;
    item.setObjectName(QStringLiteral("t"));
    QVariant last;
    ScriptEngineManager &scripts = bound(manager);
    // A blank before the name is dropped, but one after it counts as part of the name. So "$D{
    // ds.f }" looks up "ds.f " with its trailing blank, finds nothing, and the message shows two
    // blanks in a row. Variables follow the same rule below.
    QCOMPARE(scripts.substituteFieldReferences(QStringLiteral("$D{ ds.f}"), NoEscape, last, &item), QStringLiteral("F"));
    QCOMPARE(scripts.substituteFieldReferences(QStringLiteral("$D{ ds.f }"), NoEscape, last, &item),
             QStringLiteral("Field ds.f  not found in t!"));
    // The letter of a field or variable reference may be in either case, unlike that of a script
    // block, where a lower-case s leaves the text untouched.
    QCOMPARE(scripts.substituteFieldReferences(QStringLiteral("$d{ds.f}"), NoEscape, last, &item), QStringLiteral("F"));
    QCOMPARE(scripts.substituteVariableReferences(QStringLiteral("$V{ a}"), NoEscape, last), QStringLiteral("A"));
    QCOMPARE(scripts.substituteVariableReferences(QStringLiteral("$V{ a }"), NoEscape, last),
             QStringLiteral("Variable a  not found"));
    QCOMPARE(scripts.substituteVariableReferences(QStringLiteral("$v{a}"), NoEscape, last), QStringLiteral("A"));
}

void TestScriptEngineManager::scriptBlocks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expanded");
    QTest::newRow("one block") << "x=$S{1+1}." << "x=2.";
    QTest::newRow("lower-case s is not a block") << "$s{1+1}" << "$s{1+1}";
    // The inner block is evaluated first and its result becomes part of the outer script: $S{2}
    // gives 2, the outer block then reads 1+ 2 and gives 3.
    QTest::newRow("nested block first") << "$S{1+ $S{2}}" << "3";
    QTest::newRow("blanks in the lead") << "$S {2*3}" << "6";
    // The end of a block is found by counting braces. The function body opens and closes one pair
    // of its own, so the block runs on to the last brace and the call returns 4.
    QTest::newRow("braces balanced") << "$S{(function(){return 4})()}" << "4";
    // Two braces open and one closes, so the count never returns to zero. The text is then no
    // block at all and stays as written.
    QTest::newRow("closing brace missing") << "$S{{1}" << "$S{{1}";
    QTest::newRow("two blocks") << "$S{1}-$S{2}" << "1-2";
    // A field put into a script brings its own double quotes, even inside apostrophes. The script
    // is therefore '"F"', a string of three characters, and the quotes appear in the result.
    QTest::newRow("field text brings its quotes") << "$S{ '$D{ds.f}' }" << "\"F\"";
    QTest::newRow("variable inside") << "$S{$V{n} * 2}" << "14";
}

void TestScriptEngineManager::scriptBlocks()
{
    QFETCH(QString, text);
    QFETCH(QString, expanded);
    DataSourceManager manager;
    RowsSource ds({QStringLiteral("f")}, {{QStringLiteral("F")}});
    ds.attach(manager, QStringLiteral("ds"));
    // Stored as a number, so it enters the script without quotes and $V{n} * 2 is read as 7 * 2.
    manager.addVariable(QStringLiteral("n"), 7);
    QVariant last;
    QCOMPARE(bound(manager).evaluateScriptReferences(text, last, nullptr), expanded);
}

void TestScriptEngineManager::hostileValuesComeBackExactly_data()
{
    QTest::addColumn<QString>("value");
    // The value is a\";pwned=1;// with one backslash. Escaping the quote alone would give a\\",
    // where the two backslashes form a pair and the quote ends the literal, leaving the rest to
    // run as code. The backslash has to be escaped as well.
    QTest::newRow("quote and code") << QStringLiteral("a\\\";pwned=1;//");
    QTest::newRow("backslash before a quote") << QStringLiteral("\\\"+(pwned=1)+\"");
    QTest::newRow("apostrophe") << QStringLiteral("';pwned=1;'");
    QTest::newRow("template literal") << QStringLiteral("`${pwned=1}`");
    // A raw carriage return may not stand inside a quoted JavaScript literal, so it must reach the
    // script as an escape and still come back as the same character.
    QTest::newRow("carriage return") << QStringLiteral("a\rpwned=1");
    // U+2028 counts as a line terminator in JavaScript, and before ECMAScript 2019 it could not
    // stand unescaped in a string literal.
    QTest::newRow("line separator") << QStringLiteral("a") + QChar(0x2028) + QStringLiteral("pwned=1");
    QTest::newRow("script reference") << QStringLiteral("$S{pwned=1}");
}

void TestScriptEngineManager::hostileValuesComeBackExactly()
{
    QFETCH(QString, value);
    DataSourceManager manager;
    RowsSource ds({QStringLiteral("f")}, {{value}});
    ds.attach(manager, QStringLiteral("ds"));
    manager.addVariable(QStringLiteral("v"), value);
    ScriptEngineManager &scripts = bound(manager);
    QVariant last;
    // The field is used as a bare expression because it supplies its own quotes. The closing s
    // makes the string the completion value of the script, which is the text that replaces the
    // block.
    QCOMPARE(scripts.evaluateScriptReferences(QStringLiteral("$S{ var s = $D{ds.f}; s }"), last, nullptr), value);
    QCOMPARE(last.toString(), value);
    // Here the script writes the quotes itself around the variable, first double ones, then
    // apostrophes. Both forms must yield the same value, so the escaping has to hold for either
    // kind of quote.
    QCOMPARE(scripts.evaluateScriptReferences(QStringLiteral("$S{ \"$V{v}\" }"), last, nullptr), value);
    QCOMPARE(scripts.evaluateScriptReferences(QStringLiteral("$S{ '$V{v}' }"), last, nullptr), value);
    QCOMPARE(scripts.evaluateScriptExpression(QStringLiteral("$S{$D{ds.f}}")).toString(), value);
    // Checked after all the expansions: a value could come back intact and still have run on the
    // way.
    QVERIFY(!pwned());
}

// A template's text comes back for every row: each row gets its own values, a value that names a
// field prints as written, and the same text read as variables finds none.
void TestScriptEngineManager::oneTextOverManyRows()
{
    DataSourceManager manager;
    RowsSource ds({QStringLiteral("f"), QStringLiteral("g")},
                  {{QStringLiteral("a"), 1}, {QStringLiteral("<$D{ds.g}>"), 2}, {QStringLiteral("c"), 3}});
    ds.attach(manager, QStringLiteral("ds"));
    ScriptEngineManager &scripts = bound(manager);
    IDataSource *source = manager.dataSource(QStringLiteral("ds"));
    // The substitution reads the current row of the source, so the loop moves the source itself
    // and passes the same text each time. Without this call the starting row would depend on
    // earlier use.
    source->first();
    const QString text = QStringLiteral("$D{ds.f}-$D{ds.g}-$D{ds.f}");
    QStringList rows;
    QVariant last;
    for (; !source->eof(); source->next())
        rows << scripts.substituteFieldReferences(text, NoEscape, last, nullptr);
    // The second row's f is <$D{ds.g}>. It is printed as written both times, while the template's
    // own $D{ds.g} between them becomes 2.
    QCOMPARE(rows, (QStringList{"a-1-a", "<$D{ds.g}>-2-<$D{ds.g}>", "c-3-c"}));
    // The last value put in, in reading order.
    QCOMPARE(last.toString(), QStringLiteral("c"));
    // The text holds field references alone, so a walk for variables must hand it back unchanged,
    // even though the same text has just been read for fields.
    QCOMPARE(scripts.substituteVariableReferences(text, NoEscape, last), text);
    // One text read for fields, for variables and for both, row after row: each walk finds its
    // own kinds and the row's values.
    manager.addVariable(QStringLiteral("v"), QStringLiteral("V"));
    const QString mixed = QStringLiteral("$D{ds.f}$V{v}$D{ds.g}");
    QStringList walks;
    for (source->first(); !source->eof(); source->next()) {
        // Three results per row, in the order fields, variables, both. The expected list therefore
        // has nine entries in groups of three: the first row gives a$V{v}1, $D{ds.f}V$D{ds.g} and
        // aV1.
        walks << scripts.substituteFieldReferences(mixed, NoEscape, last, nullptr)
              << scripts.substituteVariableReferences(mixed, NoEscape, last)
              << scripts.expandReferences(mixed, FieldReferences | VariableReferences, NoEscape, last, nullptr);
    }
    QCOMPARE(walks, (QStringList{"a$V{v}1", "$D{ds.f}V$D{ds.g}", "aV1", "<$D{ds.g}>$V{v}2", "$D{ds.f}V$D{ds.g}",
                                 "<$D{ds.g}>V2", "c$V{v}3", "$D{ds.f}V$D{ds.g}", "cV3"}));
}

// Values are data: a value naming a variable, a field or a script prints as written, whatever
// kinds the walk expands, and no script in a value runs.
void TestScriptEngineManager::valuesAreNeverExpandedAgain_data()
{
    QTest::addColumn<QString>("value");
    // Variable a holds its own reference, so expanding the value again would never come to an end.
    QTest::newRow("names itself") << QStringLiteral("$V{a}");
    // Each further pass would put two references in place of one, so the text would double its
    // references without end.
    QTest::newRow("grows") << QStringLiteral("x$V{a}$V{a}");
    QTest::newRow("another variable") << QStringLiteral("<$V{n}>");
    QTest::newRow("another field") << QStringLiteral("$D{other.column}");
    QTest::newRow("endless script") << QStringLiteral("$S{while(true){}}");
    QTest::newRow("script") << QStringLiteral("$S{1+1}");
    QTest::newRow("braces") << QStringLiteral("{$S{pwned=1}}");
}

void TestScriptEngineManager::valuesAreNeverExpandedAgain()
{
    QFETCH(QString, value);
    DataSourceManager manager;
    RowsSource ds({QStringLiteral("f")}, {{value}});
    ds.attach(manager, QStringLiteral("ds"));
    // This source really has the column that one of the values names, so a second expansion would
    // show up as OTHER. Variable n with its 7 does the same for the row that names a variable.
    RowsSource other({QStringLiteral("column")}, {{QStringLiteral("OTHER")}});
    other.attach(manager, QStringLiteral("other"));
    manager.addVariable(QStringLiteral("a"), value);
    manager.addVariable(QStringLiteral("n"), 7);
    ScriptEngineManager &scripts = bound(manager);
    QVariant last;
    QCOMPARE(scripts.substituteVariableReferences(QStringLiteral("$V{a}"), NoEscape, last), value);
    QCOMPARE(scripts.substituteFieldReferences(QStringLiteral("$D{ds.f}"), NoEscape, last, nullptr), value);
    // All three kinds in one walk. For the value $V{a} the result is [$V{a}|$V{a}|6]: the two
    // references give way to the value, and 2*3 is still evaluated beside them.
    QCOMPARE(scripts.expandReferences(QStringLiteral("[$D{ds.f}|$V{a}|$S{2*3}]"), AllReferences, NoEscape, last,
                                      nullptr),
             QStringLiteral("[%1|%1|6]").arg(value));
    // A script's result is data too.
    QCOMPARE(scripts.expandReferences(QStringLiteral("$S{'$V{a}'}$S{\"$\" + \"V{n}\"}"), AllReferences, NoEscape,
                                      last, nullptr),
             value + QStringLiteral("$V{n}"));
    // A script over the field or the variable (written inside the script's own quotes) takes the
    // value as written, in a nested block too,
    // and so does a group function's script expression.
    QCOMPARE(scripts.expandReferences(QStringLiteral("$S{\"T3<\" + $D{ds.f} + \">\"}"), AllReferences, NoEscape,
                                      last, nullptr),
             QStringLiteral("T3<%1>").arg(value));
    QCOMPARE(scripts.expandReferences(QStringLiteral("$S{\"<\" + \"$V{a}\" + \">\"}"), AllReferences, NoEscape,
                                      last, nullptr),
             QStringLiteral("<%1>").arg(value));
    // The inner blocks are replaced before the outer script runs, so the value passes through one
    // more evaluation. For the value $S{1+1} the result is 1|$S{1+1}|$S{1+1}, with no 2 in it.
    QCOMPARE(scripts.expandReferences(QStringLiteral("$S{$S{1} + \"|\" + $D{ds.f} + \"|\" + $S{$D{ds.f}}}"),
                                      AllReferences, NoEscape, last, nullptr),
             QStringLiteral("1|%1|%1").arg(value));
    QCOMPARE(scripts.evaluateScriptExpression(QStringLiteral("$S{\"(\" + $D{ds.f} + \")\"}")).toString(),
             QStringLiteral("(%1)").arg(value));
    // Kinds left out stay as written, script blocks whole.
    QCOMPARE(scripts.expandReferences(QStringLiteral("$D{ds.f} $V{n} $S{$D{ds.f}}"), FieldReferences, NoEscape,
                                      last, nullptr),
             value + QStringLiteral(" $V{n} $S{$D{ds.f}}"));
    QVERIFY(!pwned());
}

// A script that runs past the time limit is stopped, the message names its item and the script,
// and the engine works on afterwards; the report's init script likewise.
void TestScriptEngineManager::endlessScriptsAreStopped()
{
    DataSourceManager manager;
    ScriptEngineManager &scripts = bound(manager);
    // The limit belongs to the shared manager, so it is kept here and put back at the end. The
    // next line pins the default of five seconds.
    const std::chrono::milliseconds limit = scripts.scriptTimeLimit();
    QCOMPARE(limit, std::chrono::milliseconds(5000));
    scripts.setScriptTimeLimit(std::chrono::milliseconds(200));
    QObject item;
    item.setObjectName(QStringLiteral("TextItem7"));
    QVariant last;
    QString message;
    // The stop arrives as a ReportError. If nothing were thrown, the message would stay empty and
    // the check below would fail.
    try {
        scripts.expandReferences(QStringLiteral("a $S{while(true){}} b"), AllReferences, NoEscape, last, &item);
    } catch (const ReportError &error) {
        message = QString::fromUtf8(error.what());
    }
    QVERIFY2(message.contains(QStringLiteral("TextItem7")) && message.contains(QStringLiteral("while(true){}")),
             qPrintable(message));
    // A plain script right after the stop shows that the interruption ends with the script it was
    // meant for.
    QCOMPARE(scripts.expandReferences(QStringLiteral("$S{1+1}"), AllReferences, NoEscape, last, &item),
             QStringLiteral("2"));

    ScriptEngineContext context;
    // An init script belongs to no item, so its message must say "init script" in place of an item
    // name, along with part of the source.
    context.setInitScript(QStringLiteral("var n = 0; for (;;) { ++n; }"));
    message.clear();
    try {
        context.runInitScript();
    } catch (const ReportError &error) {
        message = QString::fromUtf8(error.what());
    }
    QVERIFY2(message.contains(QStringLiteral("init script")) && message.contains(QStringLiteral("for (;;)")),
             qPrintable(message));
    // The same context is used again after its failure, which must not keep a sound script from
    // running and returning true.
    context.setInitScript(QStringLiteral("true"));
    QVERIFY(context.runInitScript());
    scripts.setScriptTimeLimit(limit);
}

// Thousands of short scripts, as a report with a script on every row runs them, do not wake the
// thread that watches the time limit for each one; a script that then runs too long is still
// stopped once its time is up.
void TestScriptEngineManager::shortScriptsSeldomWakeTheWatch()
{
    DataSourceManager manager;
    ScriptEngineManager &scripts = bound(manager);
    const std::chrono::milliseconds limit = scripts.scriptTimeLimit();
    scripts.setScriptTimeLimit(std::chrono::milliseconds(300));
    // The QtTest macros return from the function when a check fails, so a guard puts the shared
    // limit back on that way out too.
    const auto restore = qScopeGuard([&scripts, limit] { scripts.setScriptTimeLimit(limit); });
    QObject item;
    item.setObjectName(QStringLiteral("TextItem3"));
    QVariant last;
    // One script runs before the count is taken, so that whatever the first evaluation sets up is
    // not charged to the loop.
    QCOMPARE(scripts.expandReferences(QStringLiteral("$S{1+1}"), AllReferences, NoEscape, last, &item), QStringLiteral("2"));
    const qint64 before = ProcessThreads::waitsOfOtherThreads();
    QElapsedTimer clock;
    clock.start();
    // The loop ends once both bounds are met: at least 5000 scripts and at least one second, which
    // is more than three limits of 300 ms. A fast machine runs more scripts, a slow one takes
    // longer.
    int evaluated = 0;
    // Past a few time limits, so that the watch wakes to deadlines that have moved on.
    while (evaluated < 5000 || clock.elapsed() < 1000) {
        // The number makes each script's text different, and the result is checked each time: for
        // 7 the script is 7*2 and the text 14.
        QCOMPARE(scripts.expandReferences(QStringLiteral("$S{%1*2}").arg(evaluated), AllReferences, NoEscape, last, &item),
                 QString::number(evaluated * 2));
        ++evaluated;
    }
    const qint64 waits = ProcessThreads::waitsOfOtherThreads() - before;
    // One wake for each script would give 5000 or more, so fewer than 50 shows that the watch does
    // not follow the single scripts, with room left for other threads that wait now and then.
    QVERIFY2(waits < 50, qPrintable(QStringLiteral("%1 waits for %2 scripts in %3 ms").arg(waits).arg(evaluated).arg(clock.elapsed())));

    clock.restart();
    QString message;
    try {
        scripts.expandReferences(QStringLiteral("$S{while(true){}}"), AllReferences, NoEscape, last, &item);
    } catch (const ReportError &error) {
        message = QString::fromUtf8(error.what());
    }
    QVERIFY2(message.contains(QStringLiteral("TextItem3")), qPrintable(message));
    // The lower bound is the 300 ms limit less a little for timer rounding: a deadline left over
    // from an earlier script would stop this one too soon. The upper bound shows that the endless
    // script was stopped in reasonable time.
    QVERIFY2(clock.elapsed() >= 290 && clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
}

void TestScriptEngineManager::scriptExpressions()
{
    DataSourceManager manager;
    RowsSource ds({QStringLiteral("f")}, {{5}});
    ds.attach(manager, QStringLiteral("ds"));
    ScriptEngineManager &scripts = bound(manager);
    QCOMPARE(scripts.evaluateScriptExpression(QStringLiteral("$S{$D{ds.f} * 2}")).toInt(), 10);
    // Text without a script block and a script that does not parse both give an invalid variant
    // here, whereas evaluateScriptReferences puts the engine's error text in place of the block.
    QVERIFY(!scripts.evaluateScriptExpression(QStringLiteral("no script")).isValid());
    QVERIFY(!scripts.evaluateScriptExpression(QStringLiteral("$S{1 +}")).isValid());
    // An unknown field is empty there and leaves no message.
    QCOMPARE(scripts.evaluateScriptExpression(QStringLiteral("$S{'[$D{ds.none}]'}")).toString(),
             QStringLiteral("[]"));
    QVERIFY(manager.errorsList().isEmpty());
    // A failing block is replaced by the engine's error text, the rest of the text stays.
    QVariant last;
    const QString failed = scripts.evaluateScriptReferences(QStringLiteral("a $S{nosuchname} b"), last, nullptr);
    QVERIFY2(failed.startsWith(QStringLiteral("a ReferenceError")), qPrintable(failed));
    QVERIFY(failed.endsWith(QStringLiteral(" b")));
    // The parser knows no string literals: the quoted brace ends the block.
    const QString quoted = scripts.evaluateScriptReferences(QStringLiteral("$S{ '}' } rest"), last, nullptr);
    QVERIFY2(quoted.contains(QStringLiteral("Error")) && quoted.endsWith(QStringLiteral("' } rest")), qPrintable(quoted));
    // The item being expanded is THIS.
    QObject item;
    item.setObjectName(QStringLiteral("current"));
    // THIS stands for the item passed to this call, which is why its objectName can be read like
    // any script property.
    QCOMPARE(scripts.evaluateScriptReferences(QStringLiteral("$S{THIS.objectName}"), last, &item),
             QStringLiteral("current"));
}

void TestScriptEngineManager::functionTable()
{
    ScriptEngineManager &scripts = ScriptEngineManager::instance();
    QMap<QString, int> perCategory;
    int builtIns = 0;
    for (const ScriptFunctionRecord &record : scripts.functions()) {
        // Group functions come with a bound data manager and script functions from other
        // registrations, so both are left out: the counts then do not depend on which tests ran
        // before. The four categories add up to the total, 15 + 6 + 3 + 1 = 25.
        if (record.category == QLatin1String("GROUP FUNCTIONS") || record.isScriptFunction)
            continue;
        ++builtIns;
        ++perCategory[record.category];
    }
    QCOMPARE(builtIns, 25);
    QCOMPARE(perCategory.value(QStringLiteral("GENERAL")), 15);
    QCOMPARE(perCategory.value(QStringLiteral("DATE&TIME")), 6);
    QCOMPARE(perCategory.value(QStringLiteral("NUMBER")), 3);
    QCOMPARE(perCategory.value(QStringLiteral("SYSTEM")), 1);
    QCOMPARE(scripts.functions().value(QStringLiteral("numberFormat")).description,
             QStringLiteral("numberFormat(\"Value\",\"Format\",\"Precision\",\"Locale\")"));
    QJSEngine *engine = scripts.jsEngine();
    QVERIFY(engine->globalObject().property(QLatin1String(libraryName)).toQObject());
    // Called with the value alone, so the defaults of the wrapper apply and 2 is shown with two
    // decimals.
    QCOMPARE(engine->evaluate(QStringLiteral("numberFormat(2)")).toString(), QStringLiteral("2.00"));
    // 3725 seconds are 1 * 3600 + 2 * 60 + 5, each part padded to two digits.
    QCOMPARE(engine->evaluate(QStringLiteral("sectotimeFormat(3725)")).toString(), QStringLiteral("01:02:05"));
    QVERIFY(qobject_cast<IScriptEngineManager *>(&scripts));
}

void TestScriptEngineManager::registrationRules()
{
    ScriptEngineManager &scripts = ScriptEngineManager::instance();
    QVERIFY(!scripts.addScriptFunction(QStringLiteral("broken"), QStringLiteral("function ("), QString(), QString()));
    // Kept for the next case: a refused duplicate name returns false but leaves the last error as
    // it was, so callers cannot tell that refusal from the error text.
    const QString syntaxError = scripts.lastFunctionError();
    QVERIFY(syntaxError.contains(QStringLiteral("SyntaxError")));

    ScriptFunctionDescriptor again;
    again.name = QStringLiteral("line");
    again.managerName = QLatin1String(libraryName);
    again.scriptWrapper = QStringLiteral("function line(){ return 0; }");
    QVERIFY(!scripts.registerFunction(again));
    QCOMPARE(scripts.lastFunctionError(), syntaxError);
    // The refused wrapper must not have disturbed the function already registered under that name.
    QCOMPARE(scripts.jsEngine()->evaluate(QStringLiteral("typeof Tabulon.line")).toString(), QStringLiteral("function"));

    // A different object under the library's manager name. The function name is new, so the
    // refusal can come from the manager name alone, and this time it does set an error text.
    QObject other;
    ScriptFunctionDescriptor taken;
    taken.name = QStringLiteral("mine");
    taken.managerName = QLatin1String(libraryName);
    taken.manager = &other;
    taken.scriptWrapper = QStringLiteral("function mine(){ return 1; }");
    QVERIFY(!scripts.registerFunction(taken));
    QCOMPARE(scripts.lastFunctionError(), QStringLiteral("Function manager with name \"Tabulon\" already exists!"));

    // The parentheses make the script an expression whose value is the function, and that value is
    // what the table keeps and the next check calls callable.
    QVERIFY(scripts.addScriptFunction(QStringLiteral("twice"), QStringLiteral("(function twice(x){return 2*x;})"),
                                      QString(), QStringLiteral("twice(x)")));
    QVERIFY(scripts.functions().value(QStringLiteral("twice")).value.isCallable());
    QVERIFY(scripts.functions().value(QStringLiteral("twice")).isScriptFunction);
}

void TestScriptEngineManager::bindingAManager()
{
    ScriptEngineManager &scripts = ScriptEngineManager::instance();
    QObject *firstFunctions = nullptr;
    {
        // Lives in a block of its own, so that its destruction can be observed while the engine
        // manager goes on.
        DataSourceManager manager;
        bound(manager);
        QVERIFY(scripts.functions().contains(QStringLiteral("SUM")));
        QCOMPARE(scripts.functions().value(QStringLiteral("SUM")).description,
                 QStringLiteral("SUM(\"FieldName\",\"BandName\")"));
        QCOMPARE(scripts.functions().value(QStringLiteral("SUM")).category, QStringLiteral("GROUP FUNCTIONS"));
        // Reads the global object afresh on each call, so a replaced functions object would be
        // noticed. Binding the same manager a second time must keep the first one.
        const auto functions = [&] {
            return scripts.jsEngine()->globalObject().property(QLatin1String(datasourceFunctionsObjectName)).toQObject();
        };
        firstFunctions = functions();
        QVERIFY(qobject_cast<DatasourceFunctions *>(firstFunctions));
        bound(manager);
        QCOMPARE(functions(), firstFunctions);
        // The wrapper of a group function asks the library object, which names the missing function.
        QCOMPARE(scripts.jsEngine()->evaluate(QStringLiteral("SUM(\"x\", \"band\")")).toString(),
                 QStringLiteral("Function SUM not found or have wrong arguments"));
    }
    // The manager is forgotten when it goes.
    QVERIFY(!scripts.dataManager());
    DataSourceManager next;
    bound(next);
    QCOMPARE(scripts.dataManager(), &next);
}

void TestScriptEngineManager::designerTree()
{
    ScriptEngineManager &scripts = ScriptEngineManager::instance();
    // Registered with an empty category, which the tree shows under NO CATEGORY. This also makes
    // sure that branch exists when the test runs alone.
    QVERIFY(scripts.addScriptFunction(QStringLiteral("loose"), QStringLiteral("(function(){})"), QString(), QString()));
    ScriptEngineModel *model = scripts.model();
    QStringList categories;
    QModelIndex noCategory;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        categories << index.data().toString();
        // The rows at the top are categories and must have no parent. Views walk the tree through
        // index and parent, so the two have to agree here and, for the functions, on the level
        // below.
        QVERIFY(!model->parent(index).isValid());
        if (index.data().toString() == QLatin1String("NO CATEGORY"))
            noCategory = index;
    }
    for (const char *category : {"GENERAL", "DATE&TIME", "NUMBER", "SYSTEM", "NO CATEGORY"})
        QVERIFY2(categories.contains(QLatin1String(category)), category);
    QVERIFY(noCategory.isValid());
    bool found = false;
    for (int row = 0; row < model->rowCount(noCategory); ++row) {
        const QModelIndex function = model->index(row, 0, noCategory);
        // A function's parent must be the very index its row was asked from: same row, column,
        // internal data and model.
        QCOMPARE(model->parent(function), noCategory);
        found = found || function.data().toString() == QLatin1String("loose");
    }
    QVERIFY(found);
    QCOMPARE(model->columnCount(), 1);
}

// A program that used the engine exits cleanly, the manager going while the application object
// is still being destroyed.
void TestScriptEngineManager::goesWithTheApplication()
{
    // The manager's end can be seen only when the application object goes, which this process
    // needs until the tests are over. So the same program is started again, and the environment
    // variable sends it into runExitChild.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SCRIPT_ENGINE_EXIT_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForFinished(60000));
    // A crash during the shutdown shows as another exit status, even when both lines have already
    // been printed.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    // The order is the point: the manager must be gone before the application's destruction has
    // finished, and each line must appear exactly once.
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), QStringLiteral("manager gone\napplication gone\n"));
}

namespace {

// The inner block ends the application's life before the last line is printed. Its locals go in
// reverse order, the data manager first and the application last, so "manager gone" has to come
// out by the end of the block.
int runExitChild(int argc, char **argv)
{
    {
        QApplication app(argc, argv);
        ScriptEngineManager &scripts = ScriptEngineManager::instance();
        DataSourceManager manager;
        scripts.setDataManager(&manager);
        // Runs a library function, so that the engine has really been used and its shutdown has
        // something to clean up.
        scripts.jsEngine()->evaluate(QStringLiteral("numberFormat(1)"));
        QObject::connect(&scripts, &QObject::destroyed, [] { std::fputs("manager gone\n", stdout); });
    }
    std::fputs("application gone\n", stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Asked before the application object is made: the child makes its own, and a process may hold
    // just one at a time.
    if (qEnvironmentVariableIsSet("SCRIPT_ENGINE_EXIT_CHILD"))
        return runExitChild(argc, argv);
    QApplication app(argc, argv);
    TestScriptEngineManager test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_scriptenginemanager.moc"
