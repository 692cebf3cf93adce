// The rows that name data sources and fields list the names of the page's own report.
#include "banddesignintf.h"
#include "datapropitems.h"
#include "datasourcemanager.h"
#include "groupbands.h"
#include "inspectorfixtures.h"
#include "pagedesignintf.h"
#include "propertyeditors.h"
#include "qobjectpropertymodel.h"
#include "reportengineprivate.h"

#include <QStandardItemModel>
#include <QtTest>

using namespace Tabulon;

namespace {

QStandardItemModel *table(const QStringList &columns, QObject *parent)
{
    // The header labels are the field names the tests look for. The model is a child of the given
    // parent, so it is deleted along with it.
    auto *model = new QStandardItemModel(1, columns.size(), parent);
    model->setHorizontalHeaderLabels(columns);
    return model;
}

ComboBoxEditor *openEditor(BaseDesignPropertyModel &model, const QString &name, QWidget *parent)
{
    // The cast also gives null when the row's editor is not a ComboBoxEditor, so null means either
    // no such row or another kind of editor.
    ObjectPropItem *item = model.rootItem()->findPropertyItem(name);
    return item ? qobject_cast<ComboBoxEditor *>(item->createEditor(parent)) : nullptr;
}

} // namespace

class DataPropItemsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sourceAndFieldRowsListTheReportsNames();
    void aFieldRowWithoutASourceIsEmptyAndEditable();
    void aGroupHeaderTakesTheFieldsOfTheNearestBandWithASource();

private:
    ReportEnginePrivate *m_report = nullptr;
    PageDesignIntf *m_page = nullptr;
};

void DataPropItemsTest::init()
{
    // Each test gets its own report. The tables are its children, so deleting the report in
    // cleanup() takes them along.
    m_report = new ReportEnginePrivate;
    m_page = m_report->appendPage(QStringLiteral("page1"));
    QVERIFY(m_report->dataManager()->addModel(
        QStringLiteral("orders"), table({"id", "customer", "total"}, m_report), false));
    QVERIFY(m_report->dataManager()->addModel(QStringLiteral("clients"), table({"code"}, m_report), false));
}

void DataPropItemsTest::cleanup()
{
    delete m_report;
}

void DataPropItemsTest::sourceAndFieldRowsListTheReportsNames()
{
    BaseDesignIntf *image = m_page->createItemAt("ImageItem", QPointF(100, 100), QSizeF(100, 100));
    QVERIFY(image);
    // The source is set before the rows are opened, because the field row lists the fields of
    // whatever source the object names at that time.
    image->setProperty("datasource", QStringLiteral("orders"));
    BaseDesignPropertyModel model;
    model.setObject(image);
    // Declared after the model so that it is destroyed first: the editors it owns go before the
    // property items that created them.
    QWidget parent;
    ComboBoxEditor *sources = openEditor(model, QStringLiteral("datasource"), &parent);
    QVERIFY(sources);
    QCOMPARE(sources->entries(), m_report->dataManager()->dataSourceNames());
    QVERIFY(sources->entries().contains(QStringLiteral("clients")));
    QVERIFY(sources->entries().contains(QStringLiteral("orders")));
    QVERIFY(sources->comboBox()->isEditable());
    ComboBoxEditor *fields = openEditor(model, QStringLiteral("field"), &parent);
    QCOMPARE(fields->entries(), m_report->dataManager()->fieldNames(QStringLiteral("orders")));

    // The chosen source is written into the object.
    ObjectPropItem *item = model.rootItem()->findPropertyItem(QStringLiteral("datasource"));
    touchIndexes(model);
    sources->setTextValue(QStringLiteral("clients"));
    // setModelData carries the editor's text into the object. The check then reads the image
    // itself, not the model, to prove that the value arrived there.
    item->setModelData(sources, &model, item->modelIndex());
    QCOMPARE(image->property("datasource").toString(), QStringLiteral("clients"));
}

void DataPropItemsTest::aFieldRowWithoutASourceIsEmptyAndEditable()
{
    BaseDesignIntf *text = m_page->createItemAt("TextItem", QPointF(100, 100), QSizeF(100, 50));
    // The item is built by hand instead of being looked up in a model, and the text item has been
    // given no data source.
    FieldPropItem item(text, nullptr, QStringLiteral("field"), QStringLiteral("field"), QString(),
                       nullptr, false);
    QWidget parent;
    auto *editor = qobject_cast<ComboBoxEditor *>(item.createEditor(&parent));
    QVERIFY(editor);
    QVERIFY(editor->entries().isEmpty());
    QVERIFY(editor->comboBox()->isEditable());
}

void DataPropItemsTest::aGroupHeaderTakesTheFieldsOfTheNearestBandWithASource()
{
    auto *data = qobject_cast<BandDesignIntf *>(m_page->createItemByKey("Data"));
    data->setDataSourceName(QStringLiteral("orders"));
    auto *outer = qobject_cast<BandDesignIntf *>(m_page->createItemByKey("GroupHeader"));
    auto *inner = qobject_cast<BandDesignIntf *>(m_page->createItemByKey("GroupHeader"));
    // The chain is inner, outer, data. Only the data band has a source, so the lookup from the
    // inner header has to go past the outer one.
    outer->setParentBand(data);
    inner->setParentBand(outer);
    BaseDesignPropertyModel model;
    model.setObject(inner);
    QWidget parent;
    ComboBoxEditor *fields = openEditor(model, QStringLiteral("groupFieldName"), &parent);
    QVERIFY(fields);
    // The three fields are id, customer and total. Checking the count first keeps the next
    // comparison from passing on two empty lists.
    QCOMPARE(fields->entries().size(), 3);
    QCOMPARE(fields->entries(), m_report->dataManager()->fieldNames(QStringLiteral("orders")));
}

// The editors are widgets, so the test needs the application object that this macro creates.
QTEST_MAIN(DataPropItemsTest)
#include "tst_datapropitems.moc"
