/*
 * Gives report items their property rows for choosing a data source or a field by name. Static
 * initializers register a creator for each pair of property name and class name, and the rows made
 * that way share one editable combo box. Its entries come from the data manager reached through
 * the edited object's page and report, while the reading and writing of the chosen text is common
 * to the rows.
 */
#include "datapropitems.h"

#include "banddesignintf.h"
#include "basicpropitems.h"
#include "datasourcemanager.h"
#include "groupbands.h"
#include "pagedesignintf.h"
#include "propertyeditors.h"
#include "propertyitemsfactory.h"
#include "reportengineprivate.h"

namespace Tabulon {

namespace {

bool registerDatasource(const char *className)
{
    return PropertyItemsFactory::instance().addCreator(
        {QStringLiteral("datasource"), QString::fromLatin1(className)},
        createPropItem<DatasourcePropItem>, QObject::tr("datasource"));
}

bool registerField(const char *className)
{
    return PropertyItemsFactory::instance().addCreator(
        {QStringLiteral("field"), QString::fromLatin1(className)}, createPropItem<FieldPropItem>,
        QObject::tr("field"));
}

// These constants exist for the side effect of their initializers, which run at static
// initialization. The && chain stops at the first registration that returns false, leaving the
// later classes unregistered.
const bool registeredDatasources = registerDatasource("Tabulon::BarcodeItem")
    && registerDatasource("Tabulon::ChartItem") && registerDatasource("Tabulon::DataBandDesignIntf")
    && registerDatasource("Tabulon::ImageItem") && registerDatasource("Tabulon::SVGItem");
const bool registeredFields = registerField("Tabulon::BarcodeItem")
    && registerField("Tabulon::ImageItem") && registerField("Tabulon::SVGItem");
const bool registeredGroupField = PropertyItemsFactory::instance().addCreator(
    {QStringLiteral("groupFieldName"), QStringLiteral("Tabulon::GroupBandHeader")},
    createPropItem<GroupFieldPropItem>, QObject::tr("field"));

// The data manager of the report the object's page belongs to; none off a report.
DataSourceManager *dataManagerOf(QObject *object)
{
    // Any missing link, from a null object to a page without a report, ends in null, so callers
    // must check the result.
    auto *item = qobject_cast<BaseDesignIntf *>(object);
    PageDesignIntf *page = item ? item->page() : nullptr;
    ReportEnginePrivate *report = page ? page->reportEngine() : nullptr;
    return report ? report->dataManager() : nullptr;
}

} // namespace

ComboBoxEditor *DataNamePropItem::createListEditor(QWidget *parent, bool clearable,
                                                   const QStringList &entries) const
{
    auto *editor = new ComboBoxEditor(parent, clearable);
    // Editable, so a name can be typed even when the list is empty or lacks it.
    editor->setEditable(true);
    editor->addItems(entries);
    return editor;
}

QStringList DataNamePropItem::fieldNamesOf(const QString &datasource) const
{
    DataSourceManager *manager = dataManagerOf(object());
    return manager && !datasource.isEmpty() ? manager->fieldNames(datasource) : QStringList();
}

void DataNamePropItem::setEditorData(QWidget *editor, const QModelIndex &) const
{
    qobject_cast<ComboBoxEditor *>(editor)->setTextValue(value().toString());
}

void DataNamePropItem::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index)
{
    model->setData(index, qobject_cast<ComboBoxEditor *>(editor)->text());
    // The object receives value() as it stands after setData, not the editor's text, so the model
    // has to be written first.
    if (object())
        object()->setProperty(name().toLatin1(), value());
}

QWidget *DatasourcePropItem::createEditor(QWidget *parent) const
{
    DataSourceManager *manager = dataManagerOf(object());
    return createListEditor(parent, true, manager ? manager->dataSourceNames() : QStringList());
}

QWidget *FieldPropItem::createEditor(QWidget *parent) const
{
    QStringList fields;
    // indexOfProperty sees only properties declared in the class, not dynamic ones; without a
    // declared one the list stays empty.
    if (object() && object()->metaObject()->indexOfProperty("datasource") != -1)
        fields = fieldNamesOf(object()->property("datasource").toString());
    return createListEditor(parent, false, fields);
}

QWidget *GroupFieldPropItem::createEditor(QWidget *parent) const
{
    QStringList fields;
    if (auto *group = qobject_cast<GroupBandHeader *>(object())) {
        // The search starts at the parent, so the nearest enclosing band with a source wins: if
        // the parent names none and the grandparent names "orders", the fields of "orders" are
        // listed.
        for (BandDesignIntf *band = group->parentBand(); band; band = band->parentBand()) {
            if (!band->datasourceName().isEmpty()) {
                fields = fieldNamesOf(band->datasourceName());
                break;
            }
        }
    }
    return createListEditor(parent, true, fields);
}

} // namespace Tabulon
