/*
 * Presents the designable properties of a QObject as a two-column item model, names on the left
 * and values on the right, backed by a tree of ObjectPropItem under a hidden root. setObject() or
 * setObjects() chooses the object, updateProperties() rebuilds the tree, and createPropItem() asks
 * the PropertyItemsFactory for a row that suits the property. Edits go through setData(), which
 * validates, writes and announces them; changes made elsewhere come back through
 * slotPropertyChanged(). Model indexes hold raw item pointers, so the tree is replaced only inside
 * a model reset.
 */
#include "qobjectpropertymodel.h"

#include "basedesignintf.h"
#include "objectpropitem.h"
#include "propertyitemsfactory.h"
#include "reporthelpers.h"
#include "tabulondialogs.h"
#include "validatorintf.h"

#include <QCoreApplication>
#include <QDebug>
#include <QIcon>

namespace Tabulon {

QObjectPropertyModel::QObjectPropertyModel(QObject *parent) : QAbstractItemModel(parent) {}

QObjectPropertyModel::~QObjectPropertyModel()
{
    // The model owns the root item; deleting null is harmless when no object was shown.
    delete m_root;
}

// An invalid index stands for the hidden root, in line with Qt's convention for the top level, so
// the result is null while there is no tree. A valid index carries its item in internalPointer(),
// put there by index() and parent().
ObjectPropItem *QObjectPropertyModel::itemAt(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<ObjectPropItem *>(index.internalPointer()) : m_root;
}

void QObjectPropertyModel::itemDataChanged(const QModelIndex &index)
{
    if (index.isValid())
        emit dataChanged(index, index);
}

QModelIndex QObjectPropertyModel::index(int row, int column, const QModelIndex &parent) const
{
    // Column 0 is the name and column 1 the value; other columns do not exist.
    if (!m_root || row < 0 || column < 0 || column > 1)
        return QModelIndex();
    ObjectPropItem *parentItem = itemAt(parent);
    // The code relies on child() giving null for a row that does not exist, which then becomes an
    // invalid index.
    ObjectPropItem *child = parentItem ? parentItem->child(row) : nullptr;
    if (!child)
        return QModelIndex();
    const QModelIndex result = createIndex(row, column, child);
    // The item keeps the index of its value cell, not of its name cell. The comparison avoids
    // setting it again on each request from a view. Only the item changes, which is why this can
    // happen in a const method.
    if (column == 1 && child->modelIndex() != result)
        child->setModelIndex(result);
    return result;
}

QModelIndex QObjectPropertyModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return QModelIndex();
    ObjectPropItem *parentItem = itemAt(child)->parent();
    // Top-level rows hang below m_root, which has no index of its own, so their parent is the
    // invalid index.
    if (!parentItem || parentItem == m_root)
        return QModelIndex();
    // Qt expects parent indexes in column 0, whichever column the child index has.
    return createIndex(parentItem->row(), 0, parentItem);
}

int QObjectPropertyModel::rowCount(const QModelIndex &parent) const
{
    // Only cells in column 0 have children. The invalid index that stands for the top level has
    // column -1 and passes this test.
    if (!m_root || parent.column() > 0)
        return 0;
    return itemAt(parent)->childCount();
}

QVariant QObjectPropertyModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    ObjectPropItem *item = itemAt(index);
    switch (role) {
    case Qt::DisplayRole:
        // The item learns the flag at each read of the text, so setTranslateProperties() need not
        // walk through the tree.
        item->setTranslateProperty(m_translateProperties);
        return index.column() == 0 ? item->displayName() : item->displayValue();
    case Qt::DecorationRole:
        return index.column() == 1 ? item->valueIcon() : QIcon();
    case Qt::UserRole:
        // Hands out the item itself to code that needs more than its text. The pointer must not be
        // kept beyond the next model reset, which deletes the tree.
        return QVariant::fromValue(item);
    default:
        return QVariant();
    }
}

// Writes a value through the item, provided the validator, if one is set, accepts it. The result
// is true for a valid index in the edit role even when the value was equal to the old one or was
// refused, so it does not tell the caller that something was written.
bool QObjectPropertyModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // While this flag is set, slotPropertyChanged() and refreshProperty() return at once. A change
    // signal that the object sends during setValue() therefore does not refresh the item in the
    // middle of its own write.
    m_locked = true;
    ObjectPropItem *item = itemAt(index);
    if (item->value() != value) {
        QString message;
        // The validator sees the value as text, together with the property name and the shown
        // object, and supplies the message for the user. On refusal the item keeps its value and
        // no signal is emitted.
        if (m_validator && !m_validator->validate(item->name(), value.toString(), m_object, message)) {
            Dialogs::information(nullptr, tr("Warning"), message);
        } else {
            // Taken before the write, because the signal below reports both values. The new value
            // is read back from the item rather than copied from the argument.
            const QVariant oldValue = item->value();
            item->setValue(value);
            emit dataChanged(index, index);
            emit objectPropetyChanged(item->name(), oldValue, item->value());
        }
    }
    m_locked = false;
    return true;
}

QVariant QObjectPropertyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    return section == 0 ? tr("Property Name") : tr("Property value");
}

Qt::ItemFlags QObjectPropertyModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Names cannot be edited; a value can, unless its item is read-only.
    if (index.column() == 1 && !itemAt(index)->isReadOnly())
        result |= Qt::ItemIsEditable;
    return result;
}

// Shows a single object. The list of further objects is emptied even if the object stays the same,
// so going from several selected objects back to the shown one ends the joint selection without
// rebuilding the rows.
void QObjectPropertyModel::setObject(QObject *object)
{
    m_objects.clear();
    if (m_object == object)
        return;
    m_object = object;
    updateProperties();
}

// Shows one object of a selection and keeps the others in m_objects. The caller's list is changed:
// the shown object is taken out of it. With nothing shown yet, a list of A, B and C gives rows for
// A and leaves B and C in m_objects; a later call with C and A finds A already shown, keeps its
// rows and leaves only C. A null or empty list clears m_objects but keeps the shown object.
void QObjectPropertyModel::setObjects(QList<QObject *> *objects)
{
    m_objects.clear();
    if (!objects || objects->isEmpty())
        return;
    if (!objects->contains(m_object.data())) {
        m_object = objects->takeFirst();
        // The rows are built while m_objects is still empty. Their creators receive the address of
        // that member and not a copy, so it is the same list that is filled below.
        updateProperties();
    } else {
        objects->removeAll(m_object.data());
    }
    for (QObject *other : qAsConst(*objects)) {
        m_objects.append(other);
        // The list holds plain pointers, so an object must be dropped from it when it dies. The
        // unique connection keeps an object that is selected repeatedly from calling the slot more
        // than once.
        connect(other, &QObject::destroyed, this, &QObjectPropertyModel::slotObjectDestroyed,
                Qt::UniqueConnection);
    }
}

void QObjectPropertyModel::setGroupByClass(bool value)
{
    if (m_groupByClass == value)
        return;
    // Grouping changes the shape of the tree, so the rows have to be built anew.
    m_groupByClass = value;
    updateProperties();
}

void QObjectPropertyModel::setTranslateProperties(bool value)
{
    if (m_translateProperties == value)
        return;
    m_translateProperties = value;
    // Only texts change here and the items stay, so the top-level rows are announced as changed
    // instead of resetting the model, which would make the views lose their expanded rows and
    // selection.
    if (m_root)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 1));
}

// Lets outside code bring one row up to date by property name. It does nothing during setData() or
// when no row has that name.
void QObjectPropertyModel::refreshProperty(const QString &propertyName)
{
    if (m_locked || !m_root)
        return;
    if (ObjectPropItem *item = m_root->findPropertyItem(propertyName))
        item->refreshValue();
}

// Throws the tree away and builds it again from m_object; without an object the model ends up
// empty. The old root is deleted only after beginResetModel(), which warns the views that their
// indexes, and the item pointers in them, are about to become invalid.
void QObjectPropertyModel::updateProperties()
{
    beginResetModel();
    delete m_root;
    m_root = nullptr;
    if (m_object) {
        connect(m_object, &QObject::destroyed, this, &QObjectPropertyModel::slotObjectDestroyed,
                Qt::UniqueConnection);
        // The root is not shown itself: itemAt() returns it for the invalid index, and its
        // children are the top-level rows.
        m_root = new ObjectPropItem(nullptr, nullptr, QStringLiteral("root"),
                                    QStringLiteral("root"), nullptr);
        m_root->setModel(this);
        for (QObject *other : qAsConst(m_objects))
            connect(other, &QObject::destroyed, this, &QObjectPropertyModel::slotObjectDestroyed,
                    Qt::UniqueConnection);
        addObjectProperties(m_object->metaObject(), m_object, &m_objects, 0);
    }
    endResetModel();
}

// Adds the properties that one class declares itself, then calls itself for the base class, so the
// walk goes from the object's own class up to QObject. propertyCount() includes inherited
// properties and propertyOffset() says where the class's own begin: an offset of 5 and a count of
// 8 mean that indexes 5, 6 and 7 belong to this class. When both are equal the class declares
// nothing and gets no group.
void QObjectPropertyModel::addObjectProperties(const QMetaObject *meta, QObject *object,
                                               QList<QObject *> *objects, int colorIndex)
{
    if (meta->propertyOffset() < meta->propertyCount()) {
        // Without grouping the rows go directly below the root; with it they go below a new item
        // named after the class.
        ObjectPropItem *target = m_root;
        if (m_groupByClass) {
            const QString className = QString::fromLatin1(meta->className());
            target = new ObjectPropItem(nullptr, nullptr, className, className, m_root, true);
            m_root->appendItem(target);
        }
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            // Properties declared as not designable are left out of the inspector altogether.
            if (property.isDesignable())
                target->appendItem(createPropItem(property, object, objects, target));
        }
        if (m_groupByClass) {
            target->setColorIndex(colorIndex);
            target->sortItem();
            // Only a class that got a group uses up a colour index. If a class and its grandparent
            // declare properties but the class between them does not, the two groups get 0 and 1.
            ++colorIndex;
        }
    }
    if (meta->superClass())
        addObjectProperties(meta->superClass(), object, objects, colorIndex);
    // Reached after the recursion has returned, so the last sort, made by the outermost call,
    // covers the rows of all classes.
    m_root->sortItem();
}

namespace {

// The names the inspector shows for the properties of the report's objects, looked up under
// this context by createPropItem; listed here so that the translation file holds them all.
[[maybe_unused]] const char *const propertyDisplayNames[] = {
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "adaptFontToSize"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "alignment"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "allowHTML"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "allowHTMLInFields"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "alternateBackgroundColor"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "angle"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "autoHeight"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "autoSize"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "autoWidth"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "autoconnect"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "backgroundBrushStyle"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "backgroundColor"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "backgroundMode"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "backgroundOpacity"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "bandIndex"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "barcodeType"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "barcodeWidth"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "baseItemPadding"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "borderColor"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "borderLineSize"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "borderStyle"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "borderType"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "borderWidth"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "borders"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "bottomMargin"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "calculateAxisScale"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "center"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "chartTitle"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "chartType"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "child"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "children"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "color"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "columnsCount"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "columnsFillDirection"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "condition"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "connectionName"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "connections"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "content"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "cornerRadius"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "csvText"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "csvs"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "dataType"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "databaseName"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "datasource"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "description"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "detail"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "dialogs"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "drawLegendBorder"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "drawPoints"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "driver"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "dropPrinterMargins"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "endlessHeight"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "excels"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "extendedHeight"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "field"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "fields"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "filePath"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "fillInSecondPass"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "fillPage"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "firstRowIsHeader"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "followTo"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "font"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "fontColor"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "fontLetterSpacing"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "foregroundColor"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "foregroundOpacity"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "format"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "fullPage"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "geometry"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "geometryLocked"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "gridChartLines"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "gridStep"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "groupFieldName"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "hideEmptyItems"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "hideIfEmpty"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "hideText"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "horizontalAxisOnTop"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "host"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "image"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "initScript"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "inputMode"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "isExtendedInDesignMode"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "isMandatory"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "isMaximumAutomatic"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "isMinimumAutomatic"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "isStepAutomatic"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "isVisible"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "itemAlign"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "itemLocation"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "keepAspectRatio"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "keepBottomSpace"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "keepDBCredentials"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "keepFooterTogether"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "keepGroupTogether"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "keepSubdetailTogether"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "keepTopSpace"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "labelsColumn"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "labelsField"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "layoutSpacing"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "layoutType"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "leftMargin"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "legendAlign"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "legendStyle"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "lineSpacing"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "lineWidth"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "manualMaximum"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "manualMinimum"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "manualStep"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "margin"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "master"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "maxScalePercent"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "mixWithPriorPage"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "name"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "notPrintIfEmpty"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "objectName"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "oldPrintMode"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "opacity"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "pageIsTOC"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "pageOrientation"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "pageSize"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "pages"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "parentBand"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "parentName"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "password"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "penStyle"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "port"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "preferredType"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "printAlways"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "printBeforePageHeader"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "printBehavior"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "printIfEmpty"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "printOnFirstPage"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "printOnLastPage"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "printable"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "printerName"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "queries"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "queryName"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "queryText"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "removeGap"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "repeatOnEachRow"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "replaceCRwithBR"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "reprintOnEachPage"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "resetPageNumber"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "resourcePath"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "reverseDirection"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "rightMargin"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "scale"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "securityLevel"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "separator"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "series"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "seriesLineWidth"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "setPageSizeToPrinter"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "shadow"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "shape"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "shapeBrush"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "shapeBrushColor"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "shapeColor"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "sheetName"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "shiftItems"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "showLegend"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "sliceLastRow"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "splittable"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "startFromNewPage"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "startNewPage"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "stretchToMaxHeight"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "subproxies"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "subqueries"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "suppressFieldAndVarError"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "testValue"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "textIndent"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "textLayoutDirection"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "titleAlign"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "titleFont"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "topMargin"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "translation"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "trimValue"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "underlineLineSize"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "underlines"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "units"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "useAlternateBackgroundColor"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "useExternalPainter"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "userName"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "vWhitespace"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "value"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "valueType"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "valuesColumn"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "variable"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "variables"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "watermark"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "whitespace"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "xAxisColumn"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "xAxisField"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "zOrder"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "option3"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "pdf417CodeWords"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "xAxisSettings"),
    QT_TRANSLATE_NOOP("Tabulon::QObjectPropertyModel", "yAxisSettings"),
};

// Searches from the specific to the general: first the property name with its declaring class,
// then the kind for flags and enums, then the type name. For a QString property named content in a
// class Sample, the keys tried are content with Sample, then QString with an empty class name. The
// result is null when nothing is registered, and the trace log says which lookup failed.
PropertyItemCreator findPropertyCreator(const QMetaProperty &property, const QMetaObject *declaring)
{
    const PropertyItemsFactory &factory = PropertyItemsFactory::instance();
    const QString name = QString::fromLatin1(property.name());
    if (PropertyItemCreator creator =
            factory.findCreator({name, QString::fromLatin1(declaring->className())}))
        return creator;
    // Flags are tested first because isEnumType() is true for flag properties as well; in the
    // other order they would get the enum editor.
    if (property.isFlagType()) {
        PropertyItemCreator creator = factory.findCreator({QStringLiteral("flags"), QString()});
        if (!creator)
            qCDebug(libraryTrace) << "flags prop editor not found";
        // A flag property does not fall back to its type name: without a creator for flags the
        // search ends here with null. Enums below behave the same way.
        return creator;
    }
    if (property.isEnumType()) {
        PropertyItemCreator creator = factory.findCreator({QStringLiteral("enum"), QString()});
        if (!creator)
            qCDebug(libraryTrace) << "enum prop editor not found";
        return creator;
    }
    const QString typeName = QString::fromLatin1(property.typeName());
    PropertyItemCreator creator = factory.findCreator({typeName, QString()});
    if (!creator)
        qCDebug(libraryTrace).noquote() << QStringLiteral("Editor for propperty name = \"") + name
                                  + QStringLiteral("\" & property type =\"") + typeName
                                  + QStringLiteral("\" not found!");
    return creator;
}

// Finds the class that declares a property, which the factory key needs even when the object is of
// a derived class. Property indexes run through the whole hierarchy, starting with QObject. With
// offsets 8, 5 and 0 from derived to base, index 6 stops at the class with offset 5, while index 0
// climbs to the last one.
const QMetaObject *declaringClass(const QMetaObject *meta, int propertyIndex)
{
    while (meta->superClass() && propertyIndex < meta->propertyOffset())
        meta = meta->superClass();
    return meta;
}

} // namespace

// Builds the row of one property, with its current value read from the object. The new item is
// returned to the caller, which appends it to the parent.
ObjectPropItem *QObjectPropertyModel::createPropItem(const QMetaProperty &property, QObject *object,
                                                     QList<QObject *> *objects, ObjectPropItem *parent)
{
    const QString name = QString::fromLatin1(property.name());
    // translate() returns the source text when it finds no translation, so a property without one
    // is shown under its own name.
    const QString displayName =
        QCoreApplication::translate("Tabulon::QObjectPropertyModel", property.name());
    const QVariant value = object->property(property.name());
    const QMetaObject *declaring = declaringClass(object->metaObject(), property.propertyIndex());
    if (PropertyItemCreator creator = findPropertyCreator(property, declaring)) {
        // addObjectProperties() has already left out what is not designable, so for its rows this
        // depends on whether the property can be written.
        const bool readOnly = !(property.isWritable() && property.isDesignable());
        return creator(object, objects, name, displayName, value, parent, readOnly);
    }
    // A property without a creator still shows its value, in a plain read-only row that is given
    // no object to write to.
    return new ObjectPropItem(nullptr, nullptr, name, displayName, value, parent, true);
}

// Reacts to the end of the shown object or of one in m_objects. The argument is already being
// destroyed, so it may be compared and removed by address but must not be used as the object it
// was.
void QObjectPropertyModel::slotObjectDestroyed(QObject *object)
{
    m_objects.removeAll(object);
    // A QPointer is cleared before destroyed() is emitted, so comparing addresses alone would miss
    // the shown object; a null m_object therefore leads to the reset too. If another object is
    // still shown, its rows stay.
    if (object != m_object.data() && m_object)
        return;
    m_object = nullptr;
    // The rows describe an object that is gone, so the tree is removed at once and the model left
    // empty until another object is set.
    beginResetModel();
    delete m_root;
    m_root = nullptr;
    endResetModel();
}

// Follows changes made outside the inspector. The values sent with the signal are not used; the
// row is asked to refresh itself. During setData() the call is ignored, because that method
// announces its own change.
void QObjectPropertyModel::slotPropertyChanged(const QString &name, const QVariant &, const QVariant &)
{
    if (!m_object || m_locked || !m_root)
        return;
    if (ObjectPropItem *item = m_root->findPropertyItem(name))
        item->refreshValue();
}

// A new object name arrives with its own signal and is passed to the objectName row directly,
// rather than through a refresh.
void QObjectPropertyModel::slotPropertyObjectNameChanged(const QString &, const QString &newName)
{
    if (!m_root)
        return;
    if (ObjectPropItem *item = m_root->findPropertyItem(QStringLiteral("objectName")))
        item->setValue(newName);
}

// Connects the change signal of a design object before the base class shows it, so that its rows
// follow later changes. Objects of other types, and null, go to the base class without this
// connection.
void BaseDesignPropertyModel::setObject(QObject *object)
{
    if (auto *item = qobject_cast<BaseDesignIntf *>(object))
        connect(item, &BaseDesignIntf::propertyChanged, this,
                &BaseDesignPropertyModel::slotPropertyChanged, Qt::UniqueConnection);
    QObjectPropertyModel::setObject(object);
}

} // namespace Tabulon
