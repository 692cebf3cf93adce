// The data source manager as the template manager, the renderer and the designer use it: adding,
// replacing and removing sources by name, its errors, its variables in two stores, field access,
// the group-function registry, the stored collections of a template and the designer's tree.
#include "callbackdatasource.h"
#include "datasourcemanager.h"
#include "reporthelpers.h"
#include "thrownerror.h"
#include "xmlreader.h"
#include "xmlwriter.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QStandardItemModel>
#include <QtTest>

using namespace Tabulon;

namespace {

// The directory is a string literal defined by the build and joined to "/fixtures/" at compile
// time, so the tests find their workbooks from any working directory.
QString fixture(const QString &name)
{
    return QStringLiteral(VORN_TEST_SOURCE_DIR "/fixtures/") + name;
}

// Without a parent the caller has to own the result, through a unique_ptr or by passing it to
// addModel() with true. Row 0 is Berlin, which is what a field reads before its source has been
// moved.
QStandardItemModel *cityModel(QObject *parent = nullptr)
{
    auto *model = new QStandardItemModel(parent);
    model->setHorizontalHeaderLabels({QStringLiteral("City"), QStringLiteral("Code")});
    model->appendRow({new QStandardItem(QStringLiteral("Berlin")), new QStandardItem(QStringLiteral("B"))});
    model->appendRow({new QStandardItem(QStringLiteral("Paris")), new QStandardItem(QStringLiteral("P"))});
    return model;
}

// Lists the direct children in the model's own order, so comparing the result checks the sorting
// as well as the content.
QStringList childNames(const QAbstractItemModel &model, const QModelIndex &parent)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(parent); ++row)
        names.append(model.index(row, 0, parent).data().toString());
    return names;
}

// Matches the shown text in its exact case and returns the first hit. A name that isn't there
// gives an invalid index, which stands for the root: asking for its children would then list the
// top level instead of failing.
QModelIndex childNamed(const QAbstractItemModel &model, const QModelIndex &parent, const QString &name)
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        if (model.index(row, 0, parent).data().toString() == name)
            return model.index(row, 0, parent);
    }
    return QModelIndex();
}

// The manager written as a template and read back into another one, as saving and loading do.
QString writeManager(DataSourceManager &manager)
{
    XMLWriter writer;
    writer.putItem(&manager);
    return writer.saveToString();
}

bool readManager(const QString &text, DataSourceManager &manager)
{
    StringXMLreader reader(text);
    // first() puts the reader on the stored item and has to come before readItem(). If the text
    // has none, the && leaves the manager untouched.
    return reader.first() && reader.readItem(&manager);
}

} // namespace

// Every slot that needs a manager builds its own, so sources, variables, recorded errors and
// change flags don't carry over from one slot to the next.
class TestDataSourceManager : public QObject
{
    Q_OBJECT

private slots:
    void excelReplacesTheSheetOfTheSameName();
    void duplicateNamesThrowAndChangeNothing_data();
    void duplicateNamesThrowAndChangeNothing();
    void missingWorkbookIsAddedAndReportedOnce();
    void absentNameIsReportedOnce();
    void modelReplacesAnySourceOfItsName();
    void clearKeepsOutsideSources();
    void templateKeepsSourcesAndUserVariables();
    void loadingKeepsTheFirstOfCaseTwins();
    void emptyDescriptorsReadDefaults();
    void descriptorSignals();
    void variablesInTwoStores();
    void variablesHolderRules();
    void fieldAccessByFullName();
    void groupFunctionRegistry();
    void expressionKeys();
    void treeOfAnEmptyManager();
    void treeOfSources();
    void interfacesByName();
    void csvTextsPastTheirBoundsAreRefused_data();
    void csvTextsPastTheirBoundsAreRefused();
};

// A second addExcel() under a name in use would throw, so replacing a sheet takes a removal first.
// The name must be free again afterwards, in the list of sources and among the stored descriptors.
void TestDataSourceManager::excelReplacesTheSheetOfTheSameName()
{
    DataSourceManager manager;
    manager.addExcel(QStringLiteral("data"), fixture("shapes.xlsx"), QString(), true);
    QVERIFY(manager.containsDatasource(QStringLiteral("DATA")));
    manager.removeDatasource(QStringLiteral("data"));
    QVERIFY(!manager.containsDatasource(QStringLiteral("data")));
    // The descriptor has to go with the source, or a template saved now would bring the removed
    // sheet back on loading.
    QCOMPARE(manager.collectionItemCount(QStringLiteral("excels")), 0);
    manager.addExcel(QStringLiteral("data"), fixture("values.xlsx"), QStringLiteral("数据"), true);
    QCOMPARE(manager.dataSourceNames(), QStringList{"data"});
    // The field is in the sheet asked for by name, so finding it shows that the second workbook is
    // read and nothing is left of the first one.
    QCOMPARE(manager.fieldData(QStringLiteral("data.整数")).toString(), QStringLiteral("3"));
    QVERIFY(manager.hasChanges());
    manager.removeDatasource(QStringLiteral("nothing")); // no effect
    QCOMPARE(manager.dataSourceNames(), QStringList{"data"});
}

void TestDataSourceManager::duplicateNamesThrowAndChangeNothing_data()
{
    QTest::addColumn<int>("kind");
    // The numbers pick the branch in the test's switch, where the callback source falls under
    // default. A new kind needs a row here and a case there.
    QTest::newRow("excel") << 0;
    QTest::newRow("csv") << 1;
    QTest::newRow("query") << 2;
    QTest::newRow("callback") << 3;
}

// Adding under a taken name must throw before anything is changed. The name differs just in letter
// case, so the check has to ignore case while the message repeats the name as the caller wrote it.
void TestDataSourceManager::duplicateNamesThrowAndChangeNothing()
{
    QFETCH(int, kind);
    DataSourceManager manager;
    manager.addExcel(QStringLiteral("Data"), fixture("values.xlsx"), QString(), true);
    // Kept to compare afterwards: the same pointer shows that the first source was neither
    // replaced nor built again.
    IDataSourceHolder *holder = manager.dataSourceHolder(QStringLiteral("data"));
    QSignalSpy changed(&manager, &DataSourceManager::datasourcesChanged);
    // thrown() hands back the message of the error raised inside the lambda, so the test can
    // compare it as text.
    const QString error = thrown([&] {
        switch (kind) {
        case 0:
            manager.addExcel(QStringLiteral("dATA"), fixture("shapes.xlsx"), QString(), true);
            break;
        case 1:
            manager.addCSV(QStringLiteral("dATA"), QStringLiteral("a\n1"), QStringLiteral(","), true);
            break;
        case 2:
            manager.addQuery(QStringLiteral("dATA"), QStringLiteral("select 1"), QString());
            break;
        default:
            manager.createCallbackDatasource(QStringLiteral("dATA"));
        }
    });
    QCOMPARE(error, QStringLiteral("Datasource with name \"dATA\" already exists!"));
    QCOMPARE(manager.dataSourceHolder(QStringLiteral("data")), holder);
    QCOMPARE(manager.dataSourceNames(), QStringList{"data"});
    // The collections are what a template stores. A descriptor added before the name check would
    // stay behind here, even though the source itself was refused.
    QCOMPARE(manager.collectionItemCount(QStringLiteral("excels")), 1);
    QCOMPARE(manager.collectionItemCount(QStringLiteral("csvs")), 0);
    QCOMPARE(manager.collectionItemCount(QStringLiteral("queries")), 0);
    QCOMPARE(changed.count(), 0);
}

// Adding a workbook that doesn't exist succeeds, so a template can be opened and repaired on a
// machine without the file. The error comes when the source is asked for its data.
void TestDataSourceManager::missingWorkbookIsAddedAndReportedOnce()
{
    DataSourceManager manager;
    const QString missing = QStringLiteral("/nonexistent/catalogue.xlsx");
    manager.addExcel(QStringLiteral("data"), missing, QString(), true);
    QVERIFY(manager.containsDatasource(QStringLiteral("data")));
    QVERIFY(manager.isExcel(QStringLiteral("DATA")));
    QCOMPARE(manager.excelByName(QStringLiteral("data"))->filePath(), missing);
    QCOMPARE(manager.dataSource(QStringLiteral("data")), nullptr);
    // Asked a second time on purpose: the list below must still hold the error once, or a report
    // that reads the source for each row would fill it.
    QCOMPARE(manager.dataSource(QStringLiteral("data")), nullptr);
    const QString expected = QStringLiteral("data : Excel file \"%1\" not found").arg(missing);
    QCOMPARE(manager.lastError(), expected);
    QCOMPARE(manager.errorsList(), QStringList{expected});
    // An unreadable source has an unknown column count, -1, which differs from a readable one
    // without columns, 0.
    QCOMPARE(manager.dataSourceColumnCount(QStringLiteral("data")), -1);
    QVERIFY(manager.fieldNames(QStringLiteral("data")).isEmpty());
}

// dataSource() records an error for an unknown name, dataSourceHolder() returns null without one.
// Code that just wants to know whether a source is there can use the second.
void TestDataSourceManager::absentNameIsReportedOnce()
{
    DataSourceManager manager;
    QCOMPARE(manager.dataSource(QStringLiteral("Orders")), nullptr);
    QCOMPARE(manager.dataSource(QStringLiteral("Orders")), nullptr);
    QCOMPARE(manager.lastError(), QStringLiteral("Datasource \"Orders\" not found!"));
    QCOMPARE(manager.errorsList(), QStringList{"Datasource \"Orders\" not found!"});
    QCOMPARE(manager.dataSourceHolder(QStringLiteral("Orders")), nullptr);
    QCOMPARE(manager.errorsList().size(), 1); // looking a holder up records nothing
    manager.putError(QStringLiteral("other"));
    manager.putError(QStringLiteral("other"));
    // Clearing the last error must not put an empty entry in the list, nor empty the list: both
    // earlier messages are still there.
    manager.setLastError(QString());
    QCOMPARE(manager.errorsList(), QStringList({"Datasource \"Orders\" not found!", "other"}));
}

// Unlike the other kinds, a model takes over a name already in use instead of throwing, whatever
// kind of source held it and in whatever letter case.
void TestDataSourceManager::modelReplacesAnySourceOfItsName()
{
    DataSourceManager manager;
    manager.addQuery(QStringLiteral("orders"), QStringLiteral("select * from orders"), QString());
    QVERIFY(manager.isQuery(QStringLiteral("orders")));
    std::unique_ptr<QStandardItemModel> model(cityModel());
    QVERIFY(manager.addModel(QStringLiteral("Orders"), model.get(), false));
    QVERIFY(!manager.isQuery(QStringLiteral("orders")));
    // The replaced query's descriptor is dropped as well, so the template no longer stores a query
    // under the model's name.
    QCOMPARE(manager.collectionItemCount(QStringLiteral("queries")), 0);
    QCOMPARE(manager.dataSourceNames(), QStringList{"orders"});
    QCOMPARE(manager.fieldData(QStringLiteral("orders.city")).toString(), QStringLiteral("Berlin"));
    // A second model of that name replaces the first.
    std::unique_ptr<QStandardItemModel> other(cityModel());
    // Changed before the model is added, so the two models differ in their first row and the read
    // below tells which one is used.
    other->item(0, 0)->setText(QStringLiteral("Rome"));
    QVERIFY(manager.addModel(QStringLiteral("ORDERS"), other.get(), false));
    QCOMPARE(manager.fieldData(QStringLiteral("orders.city")).toString(), QStringLiteral("Rome"));
    // An owned model goes with its source.
    QPointer<QStandardItemModel> owned = cityModel();
    QVERIFY(manager.addModel(QStringLiteral("owned"), owned, true));
    manager.removeDatasource(QStringLiteral("owned"));
    QVERIFY(owned.isNull());
}

// Sources that a template can store are told apart from those the program brings in. clear(1)
// drops the CSV, the workbook, the query and the template's variable, and keeps the callback
// source and the outside model; clear(0) drops those two as well.
void TestDataSourceManager::clearKeepsOutsideSources()
{
    DataSourceManager manager;
    std::unique_ptr<QStandardItemModel> model(cityModel());
    manager.addModel(QStringLiteral("outside"), model.get(), false);
    manager.createCallbackDatasource(QStringLiteral("callback"));
    manager.addCSV(QStringLiteral("csv"), QStringLiteral("a\n1"), QStringLiteral(","), true);
    manager.addExcel(QStringLiteral("excel"), fixture("values.xlsx"), QString(), true);
    manager.addQuery(QStringLiteral("query"), QStringLiteral("select 1"), QString());
    manager.addVariable(QStringLiteral("title"), QStringLiteral("t"), UserVariable);
    manager.setReportVariable(QStringLiteral("host"), 5);
    QSignalSpy cleared(&manager, &DataSourceManager::cleared);
    manager.clear(1);
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(manager.dataSourceNames(), QStringList({"callback", "outside"}));
    QCOMPARE(manager.collectionItemCount(QStringLiteral("csvs")), 0);
    QCOMPARE(manager.collectionItemCount(QStringLiteral("excels")), 0);
    QVERIFY(!manager.containsVariable(QStringLiteral("title")));
    QCOMPARE(manager.variable(QStringLiteral("host")).toInt(), 5); // external variables stay
    manager.clear(0);
    QVERIFY(manager.dataSourceNames().isEmpty());
    // The four names left are the system variables. "host" would not be listed here in any case,
    // because variables set from outside are kept in another store.
    QCOMPARE(manager.variableNames().size(), 4);
}

// Saves one source of each stored kind with its variable, loads the text into a manager that
// already has a variable of that name, then into an empty one. The first shows what loading leaves
// alone, the second that everything comes back.
void TestDataSourceManager::templateKeepsSourcesAndUserVariables()
{
    DataSourceManager saved;
    // The text has a CR LF on purpose. An XML reader turns a bare one into a line feed, so the
    // comparison after loading fails if the line end isn't written in a form that survives.
    saved.addCSV(QStringLiteral("Cities"), QStringLiteral("name;code\r\nBerlin;B"), QStringLiteral(";"), true);
    // The header flag is false because true is its default: a flag lost on the way would come back
    // as true and be noticed.
    saved.addExcel(QStringLiteral("data"), fixture("values.xlsx"), QStringLiteral("数据"), false);
    saved.addQuery(QStringLiteral("orders"), QStringLiteral("select * from orders where id = $V{id}"),
                   QStringLiteral("shop"));
    saved.addProxy(QStringLiteral("lines"), QStringLiteral("orders"), QStringLiteral("items"),
                   {{QStringLiteral("id"), QStringLiteral("order_id")}});
    saved.addVariable(QStringLiteral("title"), QStringLiteral("月报"), UserVariable);
    saved.setVariableMandatory(QStringLiteral("title"), true);
    saved.setVariableDataType(QStringLiteral("title"), Enums::String);
    saved.setReportVariable(QStringLiteral("host"), 7);
    const QString text = writeManager(saved);
    QVERIFY2(!text.contains(QStringLiteral("#PAGE")), "system variables are never written");
    QVERIFY2(!text.contains(QStringLiteral("host")), "variables set from outside are never written");

    DataSourceManager loaded;
    // Set before loading with a value of its own, to see which of the two wins.
    loaded.addVariable(QStringLiteral("title"), QStringLiteral("旧"), UserVariable);
    QSignalSpy finished(&loaded, &DataSourceManager::loadCollectionFinished);
    QVERIFY(readManager(text, loaded));
    // The names come back in lower case and sorted, although "Cities" was added with a capital
    // letter and the sources in another order.
    QCOMPARE(loaded.dataSourceNames(), QStringList({"cities", "data", "lines", "orders"}));
    QCOMPARE(loaded.csvByName(QStringLiteral("cities"))->csvText(), QStringLiteral("name;code\r\nBerlin;B"));
    QCOMPARE(loaded.fieldData(QStringLiteral("cities.name")).toString(), QStringLiteral("Berlin"));
    QVERIFY(!loaded.excelByName(QStringLiteral("data"))->firstRowIsHeader());
    QCOMPARE(loaded.excelByName(QStringLiteral("data"))->sheetName(), QStringLiteral("数据"));
    QCOMPARE(loaded.queryText(QStringLiteral("ORDERS")), saved.queryText(QStringLiteral("orders")));
    QCOMPARE(loaded.queryByName(QStringLiteral("orders"))->connectionName(), QStringLiteral("shop"));
    ProxyDesc *proxy = loaded.proxyByName(QStringLiteral("lines"));
    QVERIFY(proxy);
    QCOMPARE(proxy->child(), QStringLiteral("items"));
    QCOMPARE(int(proxy->fieldsMap().size()), 1);
    QCOMPARE(proxy->fieldsMap()[0]->detail(), QStringLiteral("order_id"));
    // A variable that existed keeps its value; nothing is left of the loaded descriptors.
    QCOMPARE(loaded.variable(QStringLiteral("title")).toString(), QStringLiteral("旧"));
    QCOMPARE(loaded.collectionItemCount(QStringLiteral("variables")), 1);
    QVERIFY(finished.count() >= 7);

    DataSourceManager fresh;
    QVERIFY(readManager(text, fresh));
    QCOMPARE(fresh.variable(QStringLiteral("title")).toString(), QStringLiteral("月报"));
    QCOMPARE(fresh.variableType(QStringLiteral("title")), UserVariable);
    QCOMPARE(fresh.variablePass(QStringLiteral("title")), FirstPass);
    QVERIFY(fresh.variableIsMandatory(QStringLiteral("title")));
    QCOMPARE(fresh.variableDataType(QStringLiteral("title")), int(Enums::String));
    // Writing the loaded manager again must give the same text, character for character, so
    // neither a value nor the order of items is lost in a round trip. The empty manager is used
    // because the other one kept its old title.
    QCOMPARE(writeManager(fresh), text);
}

// addQuery() would throw on such a name, but a stored text can still contain one. Loading must not
// fail on it: the first query is kept and the later one left out.
void TestDataSourceManager::loadingKeepsTheFirstOfCaseTwins()
{
    DataSourceManager saved;
    saved.addQuery(QStringLiteral("orders"), QStringLiteral("select 1"), QString());
    saved.addQuery(QStringLiteral("clients"), QStringLiteral("select 2"), QString());
    QString text = writeManager(saved);
    // The second query becomes a twin of the first in another letter case.
    QVERIFY(text.contains(QStringLiteral(">clients<")));
    // The angle brackets limit the change to an element whose whole text is the name.
    text.replace(QStringLiteral(">clients<"), QStringLiteral(">ORDERS<"));
    DataSourceManager loaded;
    QVERIFY(readManager(text, loaded));
    QCOMPARE(loaded.dataSourceNames(), QStringList{"orders"});
    // The twin's descriptor must not stay in the collection either, or the next save would write
    // it out again.
    QCOMPARE(loaded.collectionItemCount(QStringLiteral("queries")), 1);
    QCOMPARE(loaded.queryText(QStringLiteral("orders")), QStringLiteral("select 1"));
    // Loading and dropping the twin don't count as an edit, so a freshly opened template doesn't
    // ask to be saved.
    QVERIFY(!loaded.hasChanges());
}

// Loading creates an empty descriptor first and fills it from the text, so a property the text
// lacks keeps the default checked here. Changing a default changes how such templates are read.
void TestDataSourceManager::emptyDescriptorsReadDefaults()
{
    DataSourceManager manager;
    auto *connection = qobject_cast<ConnectionDesc *>(
        manager.createCollectionItem(QStringLiteral("connections"), QStringLiteral("ConnectionDesc")));
    QVERIFY(connection);
    QVERIFY(connection->keepDBCredentials());
    QVERIFY(!connection->autoconnect());
    // The class name may be empty: the collection's name alone decides which descriptor is made.
    auto *excel = qobject_cast<ExcelDesc *>(manager.createCollectionItem(QStringLiteral("excels"), QString()));
    QVERIFY(excel);
    QVERIFY(excel->firstRowIsHeader());
    // An unknown collection gives null, a count of 0 and no item, so a reader that meets one gets
    // an answer at each of these calls and not a failure.
    QCOMPARE(manager.createCollectionItem(QStringLiteral("pages"), QString()), nullptr);
    QCOMPARE(manager.collectionItemCount(QStringLiteral("pages")), 0);
    QCOMPARE(manager.collectionItemAt(QStringLiteral("pages"), 0), nullptr);
    auto *variable = qobject_cast<VarDesc *>(manager.createCollectionItem(QStringLiteral("variables"), QString()));
    QVERIFY(variable);
    QVERIFY(!variable->value().isValid());
    QCOMPARE(variable->dataType(), 0);
    QVERIFY(!variable->isMandatory());
    // The property order is the stored order.
    const QMetaObject &meta = VarDesc::staticMetaObject;
    QStringList names;
    // Starting at propertyOffset() leaves out what the base classes declare, such as QObject's
    // objectName.
    for (int index = meta.propertyOffset(); index < meta.propertyCount(); ++index)
        names.append(QString::fromLatin1(meta.property(index).name()));
    // Moving a property within the class would reorder what is written to every template, so a
    // failure here means that the stored form has changed.
    QCOMPARE(names, QStringList({"name", "value", "isMandatory", "dataType"}));
}

void TestDataSourceManager::descriptorSignals()
{
    ConnectionDesc connection;
    connection.setName(QStringLiteral("shop"));
    QStringList heard;
    // The listener also notes the descriptor's name at the moment of the signal. It is still the
    // old one, so whoever keeps items by name can find the entry before it is renamed.
    connect(&connection, &ConnectionDesc::nameChanged, this,
            [&](const QString &oldName, const QString &newName) {
                heard << oldName << newName << connection.name();
            });
    connection.setName(QStringLiteral("shop"));
    QVERIFY(heard.isEmpty());
    connection.setName(QStringLiteral("store"));
    QCOMPARE(heard, QStringList({"shop", "store", "shop"})); // still the old name while told
    QCOMPARE(connection.name(), QStringLiteral("store"));
    // Just the exact spelling "defaultConnection" stands for Qt's default connection. With a
    // capital D it is an ordinary name and passes through unchanged.
    QCOMPARE(ConnectionDesc::toSqlConnectionName(QStringLiteral("DefaultConnection")),
             QStringLiteral("DefaultConnection"));
    QCOMPARE(ConnectionDesc::toSqlConnectionName(QStringLiteral("defaultConnection")),
             QString::fromLatin1(QSqlDatabase::defaultConnection));
    QCOMPARE(ConnectionDesc::toDisplayConnectionName(QString::fromLatin1(QSqlDatabase::defaultConnection)),
             QStringLiteral("defaultConnection"));

    QueryDesc query(QStringLiteral("q"), QStringLiteral("select 1"), QString());
    QSignalSpy queryChanged(&query, &QueryDesc::queryTextChanged);
    // Setting the same text again still sends the signal, unlike setting the same name. A listener
    // can thus be made to read the source again, but must not take the signal as proof of a
    // difference.
    query.setQueryText(QStringLiteral("select 1"));
    QCOMPARE(queryChanged.count(), 1);
    CSVDesc csv(QStringLiteral("c"), QStringLiteral("a"), QStringLiteral(","), true);
    QSignalSpy csvChanged(&csv, &CSVDesc::cvsTextChanged);
    csv.setCsvText(QStringLiteral("a"));
    QCOMPARE(csvChanged.count(), 1);
    // The signal carries the descriptor's name, which tells the listener whose text has changed.
    QCOMPARE(csvChanged.first().at(0).toString(), QStringLiteral("c"));

    ProxyDesc proxy;
    QCOMPARE(proxy.createCollectionItem(QStringLiteral("children"), QString()), nullptr);
    // This makes an empty pair at index 0, so the correlation added next is found at index 1.
    QVERIFY(proxy.createCollectionItem(QStringLiteral("fields"), QString()));
    proxy.addFieldsCorrelation(QStringLiteral("id"), QStringLiteral("order_id"));
    // The count ignores the collection's name, since a proxy descriptor has just the one
    // collection. Creating an item does check it, as the null two lines up shows.
    QCOMPARE(proxy.collectionItemCount(QStringLiteral("anything")), 2);
    QCOMPARE(qobject_cast<FieldMapDesc *>(proxy.collectionItemAt(QString(), 1))->master(), QStringLiteral("id"));

    // A CSV descriptor's text change reaches its source.
    DataSourceManager manager;
    manager.addCSV(QStringLiteral("Codes"), QStringLiteral("code\nA"), QStringLiteral(","), true);
    // The change is made on the descriptor, not through the manager, and still has to reach the
    // table behind the source: the first row now reads "Z".
    manager.csvByName(QStringLiteral("codes"))->setCsvText(QStringLiteral("code\nZ"));
    QCOMPARE(manager.fieldData(QStringLiteral("codes.code")).toString(), QStringLiteral("Z"));
}

void TestDataSourceManager::variablesInTwoStores()
{
    DataSourceManager manager;
    QCOMPARE(manager.variableNames(),
             QStringList({"#IS_FIRST_PAGEFOOTER", "#IS_LAST_PAGEFOOTER", "#PAGE", "#PAGE_COUNT"}));
    // The two page-footer flags are missing from the second pass, so code that lists variables for
    // one pass sees fewer than the four.
    QCOMPARE(manager.variableNamesByRenderPass(SecondPass), QStringList({"#PAGE", "#PAGE_COUNT"}));
    QCOMPARE(manager.variable(QStringLiteral("#PAGE")), QVariant(1));
    QVERIFY(manager.variableIsSystem(QStringLiteral("#PAGE")));

    // A value set from outside goes into a store of its own: it shows among the user variables but
    // not in variableNames(), and it doesn't mark the template as changed.
    manager.setReportVariable(QStringLiteral("printed_by"), QStringLiteral("张三"));
    QCOMPARE(manager.variableType(QStringLiteral("printed_by")), ReportVariable);
    QCOMPARE(manager.userVariableNames(), QStringList{"printed_by"});
    QVERIFY(!manager.variableNames().contains(QStringLiteral("printed_by")));
    QVERIFY(!manager.hasChanges());
    // Setting it again replaces the value and does not throw, so a program can set its variables
    // before each run.
    manager.setReportVariable(QStringLiteral("printed_by"), QStringLiteral("李四"));
    QCOMPARE(manager.variable(QStringLiteral("printed_by")).toString(), QStringLiteral("李四"));

    // Known to both stores: the outside value wins, the template's flags answer.
    manager.addVariable(QStringLiteral("year"), 2023, UserVariable);
    manager.setVariableMandatory(QStringLiteral("year"), true);
    manager.setVariableDataType(QStringLiteral("year"), Enums::Int);
    // The same name is no clash here, because this one goes to the outside store while the first
    // is in the template's. Two additions to the same store would throw.
    manager.addVariable(QStringLiteral("year"), 2024, ReportVariable);
    QCOMPARE(manager.variable(QStringLiteral("year")).toInt(), 2024);
    QVERIFY(manager.variableIsMandatory(QStringLiteral("year")));
    QCOMPARE(manager.variableDataType(QStringLiteral("year")), int(Enums::Int));
    QCOMPARE(manager.variableType(QStringLiteral("year")), UserVariable);
    // The changed value must be the one that reading returns, although both stores know the name.
    manager.changeVariable(QStringLiteral("year"), 2025);
    QCOMPARE(manager.variable(QStringLiteral("year")).toInt(), 2025);
    QVERIFY(!manager.variableIsMandatory(QStringLiteral("printed_by")));
    QCOMPARE(manager.variableDataType(QStringLiteral("printed_by")), 0);

    // A system variable can't be deleted: the call does nothing and raises no error.
    manager.deleteVariable(QStringLiteral("#PAGE"));
    QVERIFY(manager.containsVariable(QStringLiteral("#PAGE")));
    manager.setDesignTime(true);
    // The additions above may have set the flag, so it is cleared to make the check below depend
    // on the deletion alone.
    manager.setHasChanges(false);
    QSignalSpy changed(&manager, &DataSourceManager::datasourcesChanged);
    // One call removes the name from both stores, or the outside value would still answer for it.
    // Listeners hear of it once, not once per store.
    manager.deleteVariable(QStringLiteral("year"));
    QVERIFY(!manager.containsVariable(QStringLiteral("year")));
    QVERIFY(manager.hasChanges());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(manager.collectionItemCount(QStringLiteral("variables")), 0);

    manager.addVariable(QStringLiteral("title"), QStringLiteral("t"), UserVariable);
    manager.changeVariable(QStringLiteral("#PAGE"), 9);
    // Clears the user variables of both stores. The system variables stay and keep their values:
    // the page number is still the 9 set above, not back at 1.
    manager.clearUserVariables();
    QCOMPARE(manager.variableNames().size(), 4);
    QVERIFY(manager.userVariableNames().isEmpty());
    QCOMPARE(manager.variable(QStringLiteral("#PAGE")).toInt(), 9);
    QCOMPARE(thrown([&] { manager.addVariable(QStringLiteral("#PAGE"), 1, SystemVariable); }),
             QStringLiteral("variable with name #PAGE already exists!"));
}

// The rules of a single store, without the manager around it. Adding, changing and asking for type
// or pass throw when the name doesn't fit; deleting and the mandatory and data type calls let an
// unknown name pass.
void TestDataSourceManager::variablesHolderRules()
{
    VariablesHolder holder;
    QSignalSpy added(&holder, &VariablesHolder::variableHasBeenAdded);
    QSignalSpy changed(&holder, &VariablesHolder::variableHasBeenChanged);
    QSignalSpy deleted(&holder, &VariablesHolder::variableHasBennDeleted);
    holder.addVariable(QStringLiteral("X"), 1, UserVariable);
    // Variable names differ by letter case, unlike source names, so "X" and "x" are two variables
    // and both are added.
    holder.addVariable(QStringLiteral("x"), 2, UserVariable);
    holder.addVariable(QStringLiteral("y"), 3, UserVariable);
    QCOMPARE(added.count(), 3);
    QCOMPARE(thrown([&] { holder.addVariable(QStringLiteral("x"), 9); }),
             QStringLiteral("variable with name x already exists!"));
    // The refused addition left the value at 2.
    QCOMPARE(holder.variable(QStringLiteral("x")).toInt(), 2);
    QCOMPARE(thrown([&] { holder.changeVariable(QStringLiteral("z"), 1); }),
             QStringLiteral("variable with name z does not exists!"));
    QCOMPARE(thrown([&] { holder.variableType(QStringLiteral("z")); }),
             QStringLiteral("variable with name z does not exists!"));
    QCOMPARE(thrown([&] { holder.variablePass(QStringLiteral("z")); }),
             QStringLiteral("variable with name z does not exists!"));
    // The failed change was not announced: listeners hear just of changes that took place.
    QCOMPARE(changed.count(), 0);
    holder.deleteVariable(QStringLiteral("x"));
    holder.deleteVariable(QStringLiteral("missing"));
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(holder.userVariablesCount(), 2);
    QCOMPARE(holder.userVariableAt(0)->name(), QStringLiteral("X"));
    // Deleting "x" from X, x, y closes the gap and keeps the order of adding, so "y" moves from
    // index 2 to 1. An index taken before a deletion doesn't hold after it.
    QCOMPARE(holder.userVariableAt(1)->name(), QStringLiteral("y"));
    QCOMPARE(holder.variableDataType(QStringLiteral("missing")), int(Enums::Undefined));
    QVERIFY(!holder.variableIsMandatory(QStringLiteral("missing")));
    // Setting the flag on an unknown name must not create the variable by the way.
    holder.setVariableMandatory(QStringLiteral("missing"), true);
    QVERIFY(!holder.containsVariable(QStringLiteral("missing")));
}

void TestDataSourceManager::fieldAccessByFullName()
{
    DataSourceManager manager;
    // One column has the same name as the source itself, which the check without a dot further
    // down needs.
    manager.addCSV(QStringLiteral("cities"), QStringLiteral("name,code,cities\nBerlin,B,x\nParis,P,y"),
                   QStringLiteral(","), true);
    QVERIFY(manager.containsField(QStringLiteral("cities.NAME")));
    QVERIFY(!manager.containsField(QStringLiteral("cities.missing")));
    QVERIFY(!manager.fieldData(QStringLiteral("cities.missing")).isValid());
    // Without "." the whole text names both the source and the field.
    QVERIFY(manager.containsField(QStringLiteral("cities")));
    // The split is at the first dot, so a field name may contain dots but a source name may not.
    QCOMPARE(DataSourceManager::extractFieldName(QStringLiteral("a.b.c")), QStringLiteral("b.c"));
    // This list is sorted, while the index in columnNameByIndex() follows the file: "cities" is
    // first here and has index 2 there. A position in one can't be used in the other.
    QCOMPARE(manager.fieldNames(QStringLiteral("cities")), QStringList({"cities", "code", "name"}));
    QCOMPARE(manager.dataSourceColumnCount(QStringLiteral("cities")), 3);
    QCOMPARE(manager.columnNameByIndex(QStringLiteral("cities"), 2), QStringLiteral("cities"));
    // Three columns have the indexes 0 to 2, so 3 is the first one past the end. The answer is the
    // word "unknown" and not an empty text, and an absent source gets the same.
    QCOMPARE(manager.columnNameByIndex(QStringLiteral("cities"), 3), QStringLiteral("unknown"));
    QCOMPARE(manager.columnNameByIndex(QStringLiteral("towns"), 0), QStringLiteral("unknown"));
    QCOMPARE(manager.dataSourceColumnCount(QStringLiteral("towns")), -1);
    QCOMPARE(manager.fieldDataByRowIndex(QStringLiteral("cities.name"), 1).toString(), QStringLiteral("Paris"));
    QCOMPARE(manager.fieldDataByRowIndexAndRole(QStringLiteral("cities.name"), 1, Qt::EditRole).toString(),
             QStringLiteral("Paris"));
    // Finds the row whose code is "P" and returns the name from it, so the arguments after the
    // source are the wanted field, the key field and the key.
    QCOMPARE(manager.fieldDataByKey(QStringLiteral("cities"), QStringLiteral("name"), QStringLiteral("code"),
                                    QStringLiteral("P"))
                 .toString(),
             QStringLiteral("Paris"));
    QCOMPARE(manager.headerData(QStringLiteral("cities.code"), QString()).toString(), QStringLiteral("code"));
    QVERIFY(!manager.fieldData(QStringLiteral("towns.name")).isValid());
    QCOMPARE(manager.lastError(), QStringLiteral("Datasource \"towns\" not found!"));
    // Rewinding puts every source on its first row.
    IDataSource *cities = manager.dataSource(QStringLiteral("cities"));
    cities->first();
    // The cursor is moved to the second row so that the rewind below has something to undo.
    cities->next();
    QCOMPARE(manager.fieldData(QStringLiteral("cities.name")).toString(), QStringLiteral("Paris"));
    manager.rewindAllDataSources();
    QCOMPARE(manager.fieldData(QStringLiteral("cities.name")).toString(), QStringLiteral("Berlin"));
}

void TestDataSourceManager::groupFunctionRegistry()
{
    DataSourceManager manager;
    QCOMPARE(manager.groupFunctionNames(), QStringList({"AVG", "COUNT", "MAX", "MIN", "SUM"}));
    // A function has to be added under its exact registered name: "sum" is unknown, gives null and
    // leaves nothing in the band.
    QCOMPARE(manager.addGroupFunction(QStringLiteral("sum"), QStringLiteral("$D{a.b}"), QStringLiteral("footer"),
                                      QStringLiteral("data")),
             nullptr);
    QVERIFY(manager.groupFunctionsByBand(QStringLiteral("footer")).isEmpty());
    GroupFunction *sum = manager.addGroupFunction(QStringLiteral("SUM"), QStringLiteral("$D{a.b}"),
                                                  QStringLiteral("footer"), QStringLiteral("data"));
    GroupFunction *count = manager.addGroupFunction(QStringLiteral("COUNT"), QStringLiteral("x"),
                                                    QStringLiteral("footer"), QStringLiteral("data"));
    QVERIFY(sum && count);
    QCOMPARE(sum->name(), QStringLiteral("SUM"));
    QCOMPARE(sum->dataBandName(), QStringLiteral("data"));
    // "COUNT" comes before "SUM" although it was added second, so the list doesn't follow the
    // order of adding.
    QCOMPARE(manager.groupFunctionsByBand(QStringLiteral("footer")), QList<GroupFunction *>({count, sum}));
    // Finding a function is looser than adding one: neither the name nor the expression has to
    // match in letter case. The band has to be the right one, as the next check shows.
    QCOMPARE(manager.groupFunction(QStringLiteral("sum"), QStringLiteral("$d{A.B}"), QStringLiteral("footer")), sum);
    QCOMPARE(manager.groupFunction(QStringLiteral("SUM"), QStringLiteral("$D{a.b}"), QStringLiteral("header")),
             nullptr);
    manager.clearGroupFunction();
    QVERIFY(manager.groupFunctionsByBand(QStringLiteral("footer")).isEmpty());
}

// An expression's key is its position written as text, so a script can carry the short key in
// place of the expression. The same expression gets the same key again and doesn't use up a new
// one.
void TestDataSourceManager::expressionKeys()
{
    DataSourceManager manager;
    QCOMPARE(manager.addGroupFunctionExpression(QStringLiteral("SUM($D{a.b})")), QStringLiteral("0"));
    QCOMPARE(manager.addGroupFunctionExpression(QStringLiteral("COUNT(x)")), QStringLiteral("1"));
    QCOMPARE(manager.addGroupFunctionExpression(QStringLiteral("SUM($D{a.b})")), QStringLiteral("0"));
    QCOMPARE(manager.groupFunctionExpression(QStringLiteral("1")), QStringLiteral("COUNT(x)"));
    // A negative number, a word, the first position past the two stored expressions and an empty
    // key all give an empty text.
    for (const char *key : {"-1", "x", "2", ""})
        QCOMPARE(manager.groupFunctionExpression(QString::fromLatin1(key)), QString());
    manager.clearGroupFunctionsExpressions();
    QCOMPARE(manager.groupFunctionExpression(QStringLiteral("0")), QString());
}

void TestDataSourceManager::treeOfAnEmptyManager()
{
    DataSourceManager manager;
    // The reference allows model functions to be called with their default arguments, as any view
    // would use the tree.
    QAbstractItemModel &model = *manager.datasourcesModel();
    QCOMPARE(childNames(model, QModelIndex()), QStringList({"Datasources", "Variables", "External variables"}));
    const QModelIndex variables = model.index(1, 0);
    QCOMPARE(childNames(model, variables),
             QStringList({"#IS_FIRST_PAGEFOOTER", "#IS_LAST_PAGEFOOTER", "#PAGE", "#PAGE_COUNT"}));
    QVERIFY(!model.parent(variables).isValid());
    QCOMPARE(model.columnCount(), 1);
    // The source folder is there even when it has nothing in it, so the positions of the two
    // variable folders don't shift.
    QCOMPARE(model.rowCount(model.index(0, 0)), 0);
    QVERIFY(!model.index(3, 0).isValid());
}

void TestDataSourceManager::treeOfSources()
{
    DataSourceManager manager;
    auto *connection = qobject_cast<ConnectionDesc *>(
        manager.createCollectionItem(QStringLiteral("connections"), QString()));
    connection->setName(QStringLiteral("Shop"));
    manager.addQuery(QStringLiteral("orders"), QStringLiteral("select 1"), QStringLiteral("Shop"));
    // This name differs from the connection's just by its first letter, to show below that the
    // match depends on case.
    manager.addQuery(QStringLiteral("clients"), QStringLiteral("select 2"), QStringLiteral("shop"));
    manager.addCSV(QStringLiteral("Cities"), QStringLiteral("name,Code,area\nBerlin,B,1"), QStringLiteral(","), true);
    manager.addCSV(QStringLiteral("blank"), QString(), QStringLiteral(","), true);
    manager.addExcel(QStringLiteral("missing"), QStringLiteral("/nonexistent.xlsx"), QString(), true);
    manager.setReportVariable(QStringLiteral("host"), 1);
    DataSourceModel &model = *manager.datasourcesModel();
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // The tree doesn't follow each addition by itself here; this call builds it anew. One reset is
    // expected for all the sources together, since each reset makes a view drop its state.
    manager.updateDatasourceModel();
    QCOMPARE(reset.count(), 1);

    const QModelIndex folder = model.index(0, 0);
    // Capital letters sort before small ones, so the connection "Shop" precedes "blank". The CSV
    // source was added as "Cities" but is shown by its lower-case name.
    QCOMPARE(childNames(model, folder), QStringList({"Shop", "blank", "cities", "clients", "missing"}));
    const QModelIndex shop = childNamed(model, folder, QStringLiteral("Shop"));
    // Its query is listed under the connection and not in the folder as well.
    QCOMPARE(childNames(model, shop), QStringList{"orders"});
    QVERIFY(!model.index(0, 0, shop).data(Qt::DecorationRole).value<QIcon>().isNull());
    // A connection name in another letter case is no match: straight in the folder, no icon.
    const QModelIndex clients = childNamed(model, folder, QStringLiteral("clients"));
    QVERIFY(model.data(clients, Qt::DecorationRole).value<QIcon>().isNull());
    QCOMPARE(model.nodeFromIndex(clients)->type(), DataNode::Query);

    const QModelIndex cities = childNamed(model, folder, QStringLiteral("cities"));
    QCOMPARE(childNames(model, cities), QStringList({"Code", "area", "name"}));
    // By the sorting above the fields are Code, area, name, so row 1 is "area".
    const QModelIndex field = model.index(1, 0, cities);
    QCOMPARE(model.rowCount(field), 0);
    QCOMPARE(model.parent(field), cities);
    // The parent's row must be the source's place in the folder, 2 after "Shop" and "blank". A
    // wrong row here would make a view lose its way when going up from a field.
    QCOMPARE(model.parent(field).row(), 2);
    QCOMPARE(model.nodeFromIndex(field)->type(), DataNode::Field);
    QVERIFY(!model.data(field, Qt::ToolTipRole).isValid());
    // A source without columns and one that can't be read both appear in the tree, just without
    // fields, so the designer can still select them.
    QCOMPARE(model.rowCount(childNamed(model, folder, QStringLiteral("blank"))), 0);
    QCOMPARE(model.rowCount(childNamed(model, folder, QStringLiteral("missing"))), 0);
    // The queries on the unopened connection report theirs too.
    QVERIFY(manager.errorsList().contains(QStringLiteral("missing : Excel file \"/nonexistent.xlsx\" not found")));
    QVERIFY(manager.errorsList().contains(QStringLiteral("orders : Invalid connection! Shop")));
    // The variable set from outside has the third folder to itself.
    QCOMPARE(childNames(model, model.index(2, 0)), QStringList{"host"});
}

// The interfaces are looked up at run time by name, which works just for those the class declares
// to Qt's meta-object system. Inheriting from one is not enough for qobject_cast to find it.
void TestDataSourceManager::interfacesByName()
{
    DataSourceManager manager;
    QVERIFY(manager.qt_metacast("ICollectionContainer"));
    QVERIFY(manager.qt_metacast("IVariablesContainer"));
    QVERIFY(manager.qt_metacast("IDataSourceManager"));
    IDataSourceManager *outside = qobject_cast<IDataSourceManager *>(&manager);
    QVERIFY(outside);
    // The template manager's road through the outside face alone.
    outside->addExcel(QStringLiteral("data"), fixture("values.xlsx"), QString(), true);
    QVERIFY(outside->containsDatasource(QStringLiteral("data")));
    // The name must be freed first, since adding a workbook under a taken name throws.
    outside->removeDatasource(QStringLiteral("data"));
    outside->addExcel(QStringLiteral("data"), fixture("values.xlsx"), QString(), true);
    QCOMPARE(outside->dataSource(QStringLiteral("data"))->columnCount(), 8);
    CallbackDatasource *callback = outside->createCallbackDatasource(QStringLiteral("toc"));
    QVERIFY(callback);
    // A new source marks the tree as out of date, so the designer knows to rebuild it.
    QVERIFY(manager.modelNeedsUpdate());
    // The cast gives both sides the same type to compare, and adjusts the address if the interface
    // isn't the first base of the class.
    QCOMPARE(outside->dataSource(QStringLiteral("toc")), static_cast<IDataSource *>(callback));
}

// A CSV text is read within bounds: its separator is compared at every character, and a text of
// separators alone makes a field of each. Past a bound the source stays empty and invalid, the
// bound named; a text within them reads.
void TestDataSourceManager::csvTextsPastTheirBoundsAreRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("columns");
    // Four million separators stand between 4,000,001 fields, one more than allowed.
    QTest::newRow("4,000,001 fields") << QString(4000000, QLatin1Char(',')) << "," << "more than 4000000 fields" << 0;
    // With an empty separator just the line feeds split the text, and each line counts as one
    // field: the bound holds for the whole text, not for a single row.
    QTest::newRow("4,000,001 lines") << QString(4000000, QLatin1Char('\n')) << "" << "more than 4000000 fields" << 0;
    // One separator fewer gives exactly the allowed number, which must still be read. The text is
    // a single header line, so every field becomes a column.
    QTest::newRow("4,000,000 fields") << QString(3999999, QLatin1Char(',')) << "," << "" << 4000000;
    QTest::newRow("a separator of 17 characters") << "a" << QString(17, QLatin1Char('a')) << "longer than 16 characters" << 0;
    // Sixteen characters are still allowed. The separator doesn't occur in the text "a", so the
    // whole text is one column.
    QTest::newRow("a separator of 16 characters") << "a" << QString(16, QLatin1Char('b')) << "" << 1;
}

void TestDataSourceManager::csvTextsPastTheirBoundsAreRefused()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(QString, error);
    QFETCH(int, columns);
    DataSourceManager manager;
    manager.addCSV(QStringLiteral("rows"), text, separator, true);
    IDataSourceHolder *holder = manager.dataSourceHolder(QStringLiteral("rows"));
    QVERIFY(holder);
    // An empty error in the table means the text must be read, so the same check covers both
    // outcomes.
    QCOMPARE(holder->isInvalid(), !error.isEmpty());
    // Every text contains the empty one, so this line asks nothing of the rows without an error;
    // the check above and the column count decide those. The holder's message is printed on
    // failure.
    QVERIFY2(holder->lastError().contains(error), qPrintable(holder->lastError()));
    // The holder gives out a cursor even when it is invalid, and that cursor reports zero columns.
    QCOMPARE(holder->dataSource()->columnCount(), columns);
}

// A full application object is needed here because the tree's nodes carry icons, which the tree
// test reads.
QTEST_MAIN(TestDataSourceManager)
#include "tst_datasourcemanager.moc"
