// The library's built-in script functions as report scripts call them: time, number and currency
// formats (the format letter reaching numberFormat as text), row counters, variables and fields,
// group functions, fonts and colours, combo boxes and the free space of a page.
#include "databands.h"
#include "datasourcemanager.h"
#include "pageitemdesignintf.h"
#include "scriptenginemanager.h"
#include "scriptfixtures.h"
#include "scriptfunctionsmanager.h"

#include <QApplication>
#include <QComboBox>
#include <QJSEngine>
#include <QtTest>

using namespace Tabulon;

namespace {

// Evaluates the script in the one engine shared by the whole program, so globals and settings from
// earlier tests are still there. A thrown exception comes back from evaluate() as a value, so its
// text lands in the caller's comparison; a caller that drops the result has to check the script's
// effect some other way.
QString run(const QString &script)
{
    const QJSValue result = ScriptEngineManager::instance().jsEngine()->evaluate(script);
    return result.toString();
}

} // namespace

// QtTest runs the slots in the order they are declared, all against the same ScriptEngineManager
// singleton. The three tests that need rows or variables each install their own DataSourceManager
// before running anything that reads it.
class TestScriptFunctions : public QObject
{
    Q_OBJECT

private slots:
    void formats_data();
    void formats();
    void rowCounterAndVariables();
    void groupFunctions();
    void fontsAndColours();
    void comboBoxes();
    void pageFreeSpace();
};

void TestScriptFunctions::formats_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("result");
    // 3725 is 1 * 3600 + 2 * 60 + 5, and each part is padded to two digits.
    QTest::newRow("seconds as time") << "sectotimeFormat(3725)" << "01:02:05";
    // The hour is still worked out as 1, but the seconds are not reduced when the format has no
    // minutes, so the full 3725 appears.
    QTest::newRow("no minutes keeps the seconds") << "sectotimeFormat(3725, 'hh:ss')" << "01:3725";
    // Without hours the minutes carry everything: 3725 / 60 is 62 with 5 left over.
    QTest::newRow("minutes and seconds") << "sectotimeFormat(3725, 'mm:ss')" << "62:05";
    QTest::newRow("single letters") << "sectotimeFormat(59, 'h:m:s')" << "0:0:59";
    QTest::newRow("number defaults") << "numberFormat(1234.5)" << "1234.50";
    QTest::newRow("number in a locale") << "numberFormat(1234.5, 'f', 2, 'de_DE')" << "1.234,50";
    // For 'e' the precision counts digits after the point, so 1.2345 is cut to 1.23.
    QTest::newRow("exponent letter") << "numberFormat(1234.5, 'e', 2)" << "1.23e+03";
    // For 'g' the precision counts significant digits. The exponent 3 is not below the precision
    // 3, which selects the exponent form.
    QTest::newRow("general letter") << "numberFormat(1234.5, 'g', 3)" << "1.23e+03";
    QTest::newRow("empty letter is fixed") << "numberFormat(2, '', 1)" << "2.0";
    QTest::newRow("currency of a locale") << "currencyFormat(5, 'en_US')" << "$5.00";
    QTest::newRow("US form, own symbol") << "currencyUSBasedFormat(5, 'EUR')" << "EUR5.00";
    // JavaScript counts months from zero, so month 2 is March.
    QTest::newRow("date") << "dateFormat(new Date(2024, 2, 5))" << "05.03.2024";
    QTest::newRow("date and time") << "dateTimeFormat(new Date(2024, 2, 5, 10, 7), 'yyyy-MM-dd hh:mm')"
                                   << "2024-03-05 10:07";
}

void TestScriptFunctions::formats()
{
    QFETCH(QString, script);
    QFETCH(QString, result);
    QCOMPARE(run(script), result);
}

void TestScriptFunctions::rowCounterAndVariables()
{
    DataSourceManager manager;
    RowsSource ds({QStringLiteral("name"), QStringLiteral("id")},
                  {{QStringLiteral("first"), 1}, {QStringLiteral("second"), 2}});
    ds.attach(manager, QStringLiteral("ds"));
    // The counter is stored under line_databand1 while the script asks for DataBand1, so the
    // lookup must not depend on the letter case of the band name.
    manager.addVariable(QStringLiteral("line_databand1"), 4, ReportVariable);
    ScriptEngineManager::instance().setDataManager(&manager);
    QCOMPARE(run(QStringLiteral("line('DataBand1')")), QStringLiteral("4"));
    // An unknown band gives a message as the result, which a report would print in place of the
    // number.
    QCOMPARE(run(QStringLiteral("line('Other')")), QStringLiteral("Variable line for band Other not found"));
    run(QStringLiteral("setVariable('made', 12)"));
    QCOMPARE(manager.variableType(QStringLiteral("made")), ReportVariable);
    // The value keeps its number type on the way through the manager: 12 + 1 gives 13, where text
    // would give 121.
    QCOMPARE(run(QStringLiteral("getVariable('made') + 1")), QStringLiteral("13"));
    // Setting an existing variable replaces its value, and the type may change from number to
    // text.
    run(QStringLiteral("setVariable('made', 'changed')"));
    QCOMPARE(manager.variable(QStringLiteral("made")).toString(), QStringLiteral("changed"));
    QCOMPARE(run(QStringLiteral("getField('ds.name')")), QStringLiteral("first"));
    // Row indexes start at 0, so 1 is the second row; getField above reads the current row, which
    // is still the first.
    QCOMPARE(run(QStringLiteral("getFieldByRowIndex('ds.name', 1)")), QStringLiteral("second"));
    // Looks for the row whose id equals 2 and returns the name from that row.
    QCOMPARE(run(QStringLiteral("getFieldByKeyField('ds', 'name', 'id', 2)")), QStringLiteral("second"));
    QCOMPARE(run(QStringLiteral("getColumnCount('ds')")), QStringLiteral("2"));
    QCOMPARE(run(QStringLiteral("getHeaderColumnNameByIndex('ds', 1)")), QStringLiteral("id"));
    // DatasourceFunctions walks the rows.
    QCOMPARE(run(QStringLiteral("DatasourceFunctions.first('ds'); DatasourceFunctions.next('ds'); "
                                "getField('ds.name')")),
             QStringLiteral("second"));
    QCOMPARE(run(QStringLiteral("DatasourceFunctions.rowCount('ds')")), QStringLiteral("2"));
    // For an unknown source first() is false and isEOF() is true, so a script loop that runs until
    // the end stops at once. The manager's error list records the name.
    QCOMPARE(run(QStringLiteral("DatasourceFunctions.first('nothing')")), QStringLiteral("false"));
    QCOMPARE(run(QStringLiteral("DatasourceFunctions.isEOF('nothing')")), QStringLiteral("true"));
    QVERIFY(manager.errorsList().contains(QStringLiteral("Datasource \"nothing\" not found!")));
}

void TestScriptFunctions::groupFunctions()
{
    DataSourceManager manager;
    RowsSource vals({QStringLiteral("v")}, {{2}, {3}});
    vals.attach(manager, QStringLiteral("vals"));
    ScriptEngineManager::instance().setDataManager(&manager);
    // Scripts pass this key to the group function instead of the expression itself, so the
    // expression has to be registered before the script text is built.
    const QString key = manager.addGroupFunctionExpression(QStringLiteral("$D{vals.v}"));
    // Ties SUM to the expression, to the footer band that shows it and to the data band that feeds
    // it. The script must name the same footer.
    GroupFunction *sum = manager.addGroupFunction(QStringLiteral("SUM"), QStringLiteral("$D{vals.v}"),
                                                  QStringLiteral("footer"), QStringLiteral("data"));
    IDataSource *source = manager.dataSource(QStringLiteral("vals"));
    source->first();
    DataBand first, second;
    // Called by hand in place of a render run. The value is taken from the row the source stands
    // on, so next() has to come between the two calls: 2, then 3, gives 5.
    sum->slotBandRendered(&first);
    source->next();
    sum->slotBandRendered(&second);
    // The key goes into the script without quotes, so it must be readable as a JavaScript value by
    // itself.
    QCOMPARE(run(QStringLiteral("SUM(%1, 'footer')").arg(key)), QStringLiteral("5"));
    QCOMPARE(run(QStringLiteral("SUM('notanumber', 'footer')")),
             QStringLiteral("Function SUM not found or have wrong arguments"));
}

void TestScriptFunctions::fontsAndColours()
{
    ScriptFunctionsManager *functions = ScriptEngineManager::instance().functionsManager();
    const QFont bold = functions->font(QStringLiteral("Arial"), 10, true, false);
    QVERIFY(bold.bold());
    QVERIFY(!bold.italic());
    QCOMPARE(bold.pointSize(), 10);
    const QFont italic = functions->font(QStringLiteral("Arial"), 10, false, true);
    QVERIFY(italic.italic());
    // 50 is the normal weight on Qt's 0 to 99 scale, so asking for italic must not make the font
    // bold.
    QCOMPARE(italic.weight(), 50);
    // Without a family the rest of the map is ignored and the default font comes back, even though
    // a size was given.
    QCOMPARE(functions->font(QVariantMap{{QStringLiteral("pointSize"), 12}}), QFont());
    const QFont mapped = functions->font(QVariantMap{{QStringLiteral("family"), QStringLiteral("Arial")},
                                                     {QStringLiteral("pointSize"), 12},
                                                     {QStringLiteral("underline"), true}});
    QCOMPARE(mapped.pointSize(), 12);
    QVERIFY(mapped.underline());
    QCOMPARE(functions->color(QStringLiteral("#ff0000")).value<QColor>(), QColor(Qt::red));
}

void TestScriptFunctions::comboBoxes()
{
    QComboBox box;
    QObject notABox;
    QJSEngine *engine = ScriptEngineManager::instance().jsEngine();
    engine->globalObject().setProperty(QStringLiteral("box"), engine->newQObject(&box));
    engine->globalObject().setProperty(QStringLiteral("other"), engine->newQObject(&notABox));
    // Items arrive by four routes: a and b as a list, c singly, d and e through the two wrappers,
    // which makes five. The x meant for the plain QObject is dropped without stopping the script.
    run(QStringLiteral("Tabulon.addItemsToComboBox(box, ['a', 'b']); Tabulon.addItemToComboBox(box, 'c');"
                       "Tabulon.addItemToComboBox(other, 'x');"
                       "Tabulon.createComboBoxWrapper(box).addItem('d');"
                       "Tabulon.createWrapper(box).addItems(['e']);"));
    QCOMPARE(box.count(), 5);
    QCOMPARE(box.itemText(4), QStringLiteral("e"));
    QCOMPARE(run(QStringLiteral("typeof Tabulon.createWrapper(other)")), QStringLiteral("undefined"));
}

void TestScriptFunctions::pageFreeSpace()
{
    DataSourceManager manager;
    RowsSource rows({QStringLiteral("v")}, {{1}, {2}, {3}});
    rows.attach(manager, QStringLiteral("rows"));
    ScriptEngineManager::instance().setDataManager(&manager);
    PageItemDesignIntf::Ptr page = PageItemDesignIntf::createShared(nullptr);
    auto *data = new DataBand(page.get(), page.get());
    data->setDataSourceName(QStringLiteral("rows"));
    data->setHeight(100);
    // A band whose data source does not exist takes no space, so its height of 70 is absent from
    // the expected sum.
    auto *missing = new DataBand(page.get(), page.get());
    missing->setDataSourceName(QStringLiteral("none"));
    missing->setHeight(70);
    auto *header = new DataHeaderBand(page.get(), page.get());
    header->setHeight(50);
    // Only registered bands are known to the page. The casts give the list one element type, which
    // the loop needs to deduce it.
    for (BandDesignIntf *band : {static_cast<BandDesignIntf *>(data), static_cast<BandDesignIntf *>(missing),
                                 static_cast<BandDesignIntf *>(header)})
        page->registerBand(band);
    // The footer is not registered with the others; it reaches the calculation through
    // setPageFooter alone.
    auto *footer = new DataHeaderBand(page.get(), page.get());
    footer->setHeight(30);
    page->setPageFooter(footer);
    ScriptFunctionsManager *functions = ScriptEngineManager::instance().functionsManager();
    // The data band counts once per row: 3 * 100 + 50 for the header + 30 for the footer takes 380
    // off the page height.
    QCOMPARE(functions->getPageFreeSpace(page.get()), int(page->height() - 3 * 100 - 50 - 30));
    // An object that is not a page gives -1.
    QCOMPARE(functions->getPageFreeSpace(data), -1);
}

QTEST_MAIN(TestScriptFunctions)
#include "tst_scriptfunctions.moc"
