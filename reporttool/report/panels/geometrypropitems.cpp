/*
 * Shows rectangles in the property editor as a summary row with x, y, width and height below it.
 * RectPropItem shows plain whole numbers, while the rows of RectUnitPropItem convert between scene
 * units and the object's display unit and can be edited. An edit goes from the spin box through
 * the model into the row and then into the object's rectangle property; changes of the object come
 * back through its signals and update both the part and the summary. Values held in the rows are
 * scene units, and only text and editors use the display unit.
 */
#include "geometrypropitems.h"

#include "banddesignintf.h"
#include "basicpropitems.h"
#include "pageitemdesignintf.h"
#include "propertyitemsfactory.h"
#include "qobjectpropertymodel.h"

#include <QCoreApplication>
#include <QDoubleSpinBox>

namespace Tabulon {

namespace {

// The three constants here are initialised for the side effect: addCreator runs during static
// initialisation, so no other code has to register these rows.
const bool registeredRect = PropertyItemsFactory::instance().addCreator(
    {QStringLiteral("QRect"), QString()}, createPropItem<RectPropItem>, QObject::tr("QRect"));
const bool registeredRectF = PropertyItemsFactory::instance().addCreator(
    {QStringLiteral("QRectF"), QString()}, createPropItem<RectPropItem>, QObject::tr("QRectF"));
const bool registeredGeometry = PropertyItemsFactory::instance().addCreator(
    {QStringLiteral("geometry"), QStringLiteral("Tabulon::BaseDesignIntf")},
    createPropItem<RectUnitPropItem>, QObject::tr("geometry"));

// These untranslated names are also the row names that changedRect and findChild compare, so they
// must stay as they are. Their order is the one rectField, parts and readOnly use.
const char *const rectFields[] = {
    QT_TRANSLATE_NOOP("Tabulon::RectPropItem", "x"),
    QT_TRANSLATE_NOOP("Tabulon::RectPropItem", "y"),
    QT_TRANSLATE_NOOP("Tabulon::RectPropItem", "width"),
    QT_TRANSLATE_NOOP("Tabulon::RectPropItem", "height"),
};

qreal rectField(const QRectF &rect, int field)
{
    switch (field) {
    case 0: return rect.x();
    case 1: return rect.y();
    case 2: return rect.width();
    default: return rect.height();
    }
}

// Scene lengths are tenths of a millimetre; the object's unit (10 or 254 scene units) says how
// they are shown.
qreal displayFactor(QObject *object)
{
    auto *item = qobject_cast<BaseDesignIntf *>(object);
    if (!item)
        return 0;
    switch (item->unitType()) {
    case BaseDesignIntf::Millimeters:
    case BaseDesignIntf::Inches:
        return item->unitsPerDisplayUnit();
    }
    return 0;
}

qreal toDisplayUnit(QObject *object, qreal length)
{
    const qreal factor = displayFactor(object);
    // An object without a known unit has factor 0, and the check keeps the division from running
    // on it. 2100 scene units show as 210.00 with factor 10 and as 8.27 with factor 254.
    return factor == 0 ? 0 : length / factor;
}

qreal toSceneUnit(QObject *object, qreal length)
{
    return length * displayFactor(object);
}

QString unitText(QObject *object)
{
    auto *item = qobject_cast<BaseDesignIntf *>(object);
    if (!item)
        return QString();
    switch (item->unitType()) {
    case BaseDesignIntf::Millimeters: return QObject::tr("mm");
    case BaseDesignIntf::Inches: return QObject::tr("''");
    }
    return QString();
}

QString fixed(qreal value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

// Works on a copy and returns it. Moving an edge keeps the size, while setting a size keeps the
// top-left corner: x = 30 turns (10, 20) 100x50 into (30, 20) 100x50. An unknown field name
// returns the rectangle unchanged.
QRectF changedRect(QRectF rect, const QString &field, qreal value)
{
    if (field == QLatin1String("x"))
        rect.moveLeft(value);
    else if (field == QLatin1String("y"))
        rect.moveTop(value);
    else if (field == QLatin1String("width"))
        rect.setWidth(value);
    else if (field == QLatin1String("height"))
        rect.setHeight(value);
    return rect;
}

RectPropItem::RectPropItem(QObject *object, QList<QObject *> *objects, const QString &name,
                           const QString &displayName, const QVariant &value,
                           ObjectPropItem *parent, bool readOnly)
    : ObjectPropItem(object, objects, name, displayName, value, parent, readOnly)
{
    // The parts are whole numbers taken once at construction, and their rows are read-only.
    const QRect rect = value.toRect();
    const int parts[] = {rect.x(), rect.y(), rect.width(), rect.height()};
    for (int i = 0; i < 4; ++i)
        appendItem(new ObjectPropItem(object, objects, QString::fromLatin1(rectFields[i]),
                                      QCoreApplication::translate("Tabulon::RectPropItem", rectFields[i]),
                                      parts[i], this, true));
}

QString RectPropItem::displayValue() const
{
    const int type = value().userType();
    if (type != QMetaType::QRect && type != QMetaType::QRectF)
        return ObjectPropItem::displayValue();
    // Going through QRectF serves both types; fractions are rounded for the text only, and the
    // stored value keeps them.
    const QRect rect = value().toRectF().toRect();
    return QStringLiteral("[%1,%2] %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// The caller's read-only flag is ignored: the summary row is read-only in any case, and each part
// has its own flag.
RectUnitPropItem::RectUnitPropItem(QObject *object, QList<QObject *> *objects, const QString &name,
                                   const QString &displayName, const QVariant &value,
                                   ObjectPropItem *parent, bool)
    : ObjectPropItem(object, objects, name, displayName, QVariant(value.toRectF()), parent, true)
{
    const QRectF rect = value.toRectF();
    const bool band = qobject_cast<BandDesignIntf *>(object);
    const bool page = qobject_cast<PageItemDesignIntf *>(object);
    // In the order x, y, width, height: a band can change only its height, a page its width and
    // height, and any other object all four.
    const bool readOnly[4] = {band || page, band || page, band, false};
    for (int i = 0; i < 4; ++i)
        appendItem(new RectUnitValuePropItem(
            object, page ? nullptr : objects, QString::fromLatin1(rectFields[i]),
            QCoreApplication::translate("Tabulon::RectPropItem", rectFields[i]),
            rectField(rect, i), this, readOnly[i]));
    // The row is the receiver, so these connections end when either side is destroyed. Both
    // position signals use one slot, which compares old and new values itself.
    if (auto *item = qobject_cast<BaseDesignIntf *>(object)) {
        connect(item, &BaseDesignIntf::geometryChanged, this, &RectUnitPropItem::itemGeometryChanged);
        connect(item, &BaseDesignIntf::posChanged, this, &RectUnitPropItem::itemPosChanged);
        connect(item, &BaseDesignIntf::posChanging, this, &RectUnitPropItem::itemPosChanged);
    }
}

QString RectUnitPropItem::displayValue() const
{
    const QRectF rect = value().toRectF();
    return QStringLiteral("[%1,%2] %3x%4 %5")
        .arg(fixed(toDisplayUnit(object(), rect.x())), fixed(toDisplayUnit(object(), rect.y())),
             fixed(toDisplayUnit(object(), rect.width())), fixed(toDisplayUnit(object(), rect.height())),
             unitText(object()));
}

void RectUnitPropItem::setSubRow(const QString &name, qreal value)
{
    ObjectPropItem *part = name.isEmpty() ? nullptr : findChild(name);
    if (!part)
        return;
    part->setValue(value);
    // Starts from the summary's stored rectangle, so several parts changed in a row add up instead
    // of undoing each other. The values are stored even without a model; only the notifications
    // need one.
    setValue(changedRect(this->value().toRectF(), name, value));
    if (auto *model = qobject_cast<QObjectPropertyModel *>(this->model())) {
        model->itemDataChanged(modelIndex());
        model->itemDataChanged(part->modelIndex());
    }
}

void RectUnitPropItem::itemGeometryChanged(QObject *, QRectF newGeometry, QRectF oldGeometry)
{
    for (int i = 0; i < 4; ++i)
        if (!qFuzzyCompare(rectField(newGeometry, i) + 1, rectField(oldGeometry, i) + 1))
            setSubRow(QString::fromLatin1(rectFields[i]), rectField(newGeometry, i));
}

void RectUnitPropItem::itemPosChanged(QObject *, QPointF newPos, QPointF oldPos)
{
    if (!qFuzzyCompare(newPos.x() + 1, oldPos.x() + 1))
        setSubRow(QStringLiteral("x"), newPos.x());
    if (!qFuzzyCompare(newPos.y() + 1, oldPos.y() + 1))
        setSubRow(QStringLiteral("y"), newPos.y());
}

QString RectUnitValuePropItem::displayValue() const
{
    return QStringLiteral("%1 %2").arg(fixed(toDisplayUnit(object(), value().toReal())), unitText(object()));
}

QWidget *RectUnitValuePropItem::createEditor(QWidget *parent) const
{
    auto *editor = new QDoubleSpinBox(parent);
    editor->setMaximum(100000);
    editor->setSuffix(QLatin1Char(' ') + unitText(object()));
    return editor;
}

void RectUnitValuePropItem::setEditorData(QWidget *editor, const QModelIndex &) const
{
    qobject_cast<QDoubleSpinBox *>(editor)->setValue(toDisplayUnit(object(), value().toReal()));
}

void RectUnitValuePropItem::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index)
{
    // The model comes first because value() is read back below to build the rectangle. The spin
    // box holds display units, so 12.34 mm is handed over as 123.4.
    model->setData(index, toSceneUnit(object(), qobject_cast<QDoubleSpinBox *>(editor)->value()));
    if (!object() || !parent())
        return;
    // The parent row's name is the property to write. The current rectangle is read from the
    // object, so the other three parts keep the object's own values.
    const QByteArray key = parent()->name().toLatin1();
    const QRectF rect = changedRect(object()->property(key).toRectF(), name(), value().toReal());
    // The object receives whole scene units: a width of 123.4 is written as 123, so millimetres
    // keep one decimal place.
    object()->setProperty(key, rect.toRect());
}

} // namespace Tabulon
