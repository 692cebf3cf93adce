/*
 * Supplies the property inspector's items for strings, integers, reals, booleans, enumerations and
 * flags. Static initialisers register a creator for each type name with the shared factory, so the
 * items become available without a call from elsewhere. An item creates an editor, fills it from
 * its value, and on commit passes the result both to the model and to the edited object.
 * Enumeration and flags items take their keys from the object's Qt meta-information rather than
 * from tables here. A flags item also owns one checkbox child per non-zero key, and changes run
 * both ways between the parent's combined value and the children.
 */
#include "basicpropitems.h"

#include "propertyeditors.h"
#include "propertyitemsfactory.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionButton>

#include <limits>

namespace Tabulon {

namespace {

// The enumeration keys the inspector shows as values, looked up under these contexts by the
// enumeration and flags items; listed here so that the translation file holds them. Symbology
// and paper names stay as they are.
[[maybe_unused]] const char *const enumDisplayNames[] = {
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "All"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "LinearGradientPattern"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "RadialGradientPattern"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "ConicalGradientPattern"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "TexturePattern"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "DiagCrossPattern"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "AllDirections"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "AllLines"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Angle0"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Angle180"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Angle270"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Angle315"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Angle45"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Angle90"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "BDiagPattern"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Band"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Bar"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Base64"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Binary"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "BottomLine"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "CenterItemAlign"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "CrossPattern"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Custom"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "DashDot"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "DashDotDot"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Dashed"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Data"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "DataFooter"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "DataHeader"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "DateTime"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Default"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Dense1Pattern"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Dense2Pattern"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Dense3Pattern"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Dense4Pattern"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Dense5Pattern"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Dense6Pattern"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Dense7Pattern"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "DesignedItemAlign"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Dot"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Double"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Doubled"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Ellipse"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "FDiagPattern"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Fixed"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "GridLines"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "GroupFooter"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "GroupHeader"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Hex"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "HorPattern"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Horizontal"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "HorizontalBar"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "HorizontalLine"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Inches"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Landscape"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Layout"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "LeftItemAlign"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "LeftLine"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "LeftRight"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "LegendAlignBottomCenter"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "LegendAlignBottomLeft"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "LegendAlignBottomRight"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "LegendAlignRightBottom"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "LegendAlignRightCenter"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "LegendAlignRightTop"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "LegendLines"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "LegendPoints"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Line"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Lines"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "MaxStringLength"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "MaxWordLength"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Millimeters"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "NoBrush"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "NoLine"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "NoStyle"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "None"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "NoneAutoWidth"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "OpaqueMode"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Page"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "PageFooter"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "PageHeader"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "ParentWidthItemAlign"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Pie"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Portrait"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Rectangle"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "ReportFooter"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "ReportHeader"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "RightItemAlign"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "RightLine"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Scale"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Solid"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "SolidPattern"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Split"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "SubDetailBand"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "SubDetailFooter"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "SubDetailHeader"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Table"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "TearOffBand"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "TitleAlignCenter"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "TitleAlignLeft"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "TitleAlignRight"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "TopBotom"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "TopLine"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "TransparentMode"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "VerPattern"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "Vertical"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "VerticalBar"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "VerticalLine"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "VerticalUniform"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "XAxis"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "YAxis"),
};
// Two contexts are mixed here on purpose: single-choice keys are looked up under EnumPropItem,
// combinable ones under FlagsPropItem. Qt finds a translation by context and text together, so a
// key such as TopLine, shown by both kinds of item, needs an entry under each.
[[maybe_unused]] const char *const flagDisplayNames[] = {
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "NoPen"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "SolidLine"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "DashLine"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "DotLine"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "DashDotLine"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "DashDotDotLine"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "CustomDashLine"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "LeftToRight"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "RightToLeft"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "LayoutDirectionAuto"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "BARCODE_DEFAULT"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "BARCODE_BIND"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "BARCODE_BOX"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "DATA_INPUT_MODE"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "UNICODE_INPUT_MODE"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "GS1_INPUT_MODE"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "KANJI_INPUT_MODE"),
    QT_TRANSLATE_NOOP("Tabulon::EnumPropItem", "SJIS_INPUT_MODE"),
    QT_TRANSLATE_NOOP("Tabulon::FlagsPropItem", "NoLine"),
    QT_TRANSLATE_NOOP("Tabulon::FlagsPropItem", "TopLine"),
    QT_TRANSLATE_NOOP("Tabulon::FlagsPropItem", "BottomLine"),
    QT_TRANSLATE_NOOP("Tabulon::FlagsPropItem", "LeftLine"),
    QT_TRANSLATE_NOOP("Tabulon::FlagsPropItem", "RightLine"),
    QT_TRANSLATE_NOOP("Tabulon::FlagsPropItem", "AllLines"),
    QT_TRANSLATE_NOOP("Tabulon::FlagsPropItem", "HorizontalLine"),
    QT_TRANSLATE_NOOP("Tabulon::FlagsPropItem", "VerticalLine"),
};

// The bool exists so that addCreator runs during static initialisation, and its value is not read
// here. The factory is reached through instance() because the order of static initialisation
// across source files is not fixed. The first string is the type name that selects the creator.
const bool registeredString = PropertyItemsFactory::instance().addCreator(
    {QStringLiteral("QString"), QString()}, createPropItem<StringPropItem>, QObject::tr("QString"));
const bool registeredInt = PropertyItemsFactory::instance().addCreator(
    {QStringLiteral("int"), QString()}, createPropItem<IntPropItem>, QObject::tr("int"));
const bool registeredQReal = PropertyItemsFactory::instance().addCreator(
    {QStringLiteral("qreal"), QString()}, createPropItem<QRealPropItem>, QObject::tr("qreal"));
// Registers the same item class and label as qreal, so a property reported under either type name
// gets the same editor.
const bool registeredDouble = PropertyItemsFactory::instance().addCreator(
    {QStringLiteral("double"), QString()}, createPropItem<QRealPropItem>, QObject::tr("qreal"));
const bool registeredBool = PropertyItemsFactory::instance().addCreator(
    {QStringLiteral("bool"), QString()}, createPropItem<BoolPropItem>, QObject::tr("bool"));
const bool registeredEnum = PropertyItemsFactory::instance().addCreator(
    {QStringLiteral("enum"), QString()}, createPropItem<EnumPropItem>, QObject::tr("enum"));
const bool registeredFlags = PropertyItemsFactory::instance().addCreator(
    {QStringLiteral("flags"), QString()}, createPropItem<FlagsPropItem>, QObject::tr("flags"));

// Finds the enumeration behind a property through the object's meta-object. A null object, an
// unknown property name or a property that is not an enumeration gives an invalid QMetaEnum. That
// has no keys, so the loops over keyCount() in the items below simply do nothing.
QMetaEnum enumeratorOf(QObject *object, const QString &name)
{
    if (!object)
        return QMetaEnum();
    const QMetaObject *meta = object->metaObject();
    const int index = meta->indexOfProperty(name.toLatin1());
    return index < 0 ? QMetaEnum() : meta->property(index).enumerator();
}

} // namespace

// Reads an enumeration or flags value as an int, whichever way the variant stores it. Ordinary
// conversion comes first: 5 and the string "5" both give 5. An invalid variant, or a built-in type
// that does not convert, such as the string "abc", gives 0.
int flagsValue(const QVariant &value)
{
    bool ok = false;
    const int converted = value.toInt(&ok);
    if (ok || !value.isValid() || value.userType() < QMetaType::User)
        return converted;
    // Reached only by a valid custom type with no conversion to int. The stored bytes are read
    // directly, so such a type must hold its value as an int, as Qt's int-based flags do.
    return *static_cast<const int *>(value.constData());
}

// Draws a checkbox at the left of the value cell and returns true if it did the painting. For a
// column other than 1 it draws nothing and returns false, which leaves the cell to the caller.
bool paintCheckIndicator(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index, bool checked, bool readOnly)
{
    if (index.column() != 1)
        return false;
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    QStyleOptionButton indicator;
    // A read-only item keeps the view's state flags but loses the enabled one, so the style draws
    // it greyed. An editable item starts from the enabled flag alone, so selection or focus of the
    // row does not alter the indicator.
    indicator.state = readOnly ? (option.state & ~QStyle::State_Enabled) : QStyle::State_Enabled;
    indicator.state |= checked ? QStyle::State_On : QStyle::State_Off;
    const int width = style->pixelMetric(QStyle::PM_IndicatorWidth);
    const int height = style->pixelMetric(QStyle::PM_IndicatorHeight);
    indicator.rect = QRect(0, 0, width, height);
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the pixmap is drawn below; a pixmap should not
        // be used as a source while a painter is still active on it.
        QPainter pixmapPainter(&pixmap);
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &indicator, &pixmapPainter);
    }
    // The gap that centres the box vertically is reused as the left margin, so the box sits evenly
    // in its corner. A row 24 high with a 16 wide indicator gives 4, and the pixmap goes 4 right
    // of and 4 below the cell's origin.
    const int d = (option.rect.height() - width) / 2;
    painter->drawPixmap(option.rect.x() + d, option.rect.y() + d, pixmap);
    return true;
}

// Collapses line breaks and runs of spaces so that the text fits on one row: "a", a line break and
// "  b" show as "a b". The stored value is untouched, and setEditorData loads it in full.
QString StringPropItem::displayValue() const
{
    return value().toString().simplified();
}

// Joins object name and property label with a dot, for example "title.Content". Without an object
// the part before the dot is empty.
QString StringPropItem::editorTitle() const
{
    return (object() ? object()->objectName() : QString()) + QLatin1Char('.') + displayName();
}

QWidget *StringPropItem::createEditor(QWidget *parent) const
{
    return new ButtonLineEditor(editorTitle(), parent);
}

void StringPropItem::setEditorData(QWidget *editor, const QModelIndex &) const
{
    qobject_cast<ButtonLineEditor *>(editor)->setText(value().toString());
}

// The model is updated first because value() is read back afterwards for the object. Unlike the
// numeric items, this one writes straight to its own object and skips the write when there is
// none.
void StringPropItem::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index)
{
    model->setData(index, qobject_cast<ButtonLineEditor *>(editor)->text());
    if (object())
        object()->setProperty(name().toLatin1(), value());
}

QWidget *IntPropItem::createEditor(QWidget *parent) const
{
    return new SpinBoxEditor(parent);
}

// A value that does not convert to an integer is loaded as 0.
void IntPropItem::setEditorData(QWidget *editor, const QModelIndex &) const
{
    qobject_cast<SpinBoxEditor *>(editor)->setValue(value().toInt());
}

// The order matters: setData must store the number in this item before value() is read for
// setValueToObject. Swapped, the object would receive the value from before the edit. The real and
// boolean items follow the same sequence.
void IntPropItem::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index)
{
    model->setData(index, qobject_cast<SpinBoxEditor *>(editor)->value());
    setValueToObject(name(), value());
}

QWidget *QRealPropItem::createEditor(QWidget *parent) const
{
    auto *editor = new QDoubleSpinBox(parent);
    editor->setRange(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
    return editor;
}

void QRealPropItem::setEditorData(QWidget *editor, const QModelIndex &) const
{
    qobject_cast<QDoubleSpinBox *>(editor)->setValue(value().toDouble());
}

void QRealPropItem::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index)
{
    model->setData(index, qobject_cast<QDoubleSpinBox *>(editor)->value());
    setValueToObject(name(), value());
}

QWidget *BoolPropItem::createEditor(QWidget *parent) const
{
    return new CheckBoxEditor(parent);
}

void BoolPropItem::setEditorData(QWidget *editor, const QModelIndex &) const
{
    qobject_cast<CheckBoxEditor *>(editor)->setChecked(value().toBool());
}

void BoolPropItem::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index)
{
    model->setData(index, qobject_cast<CheckBoxEditor *>(editor)->isChecked());
    setValueToObject(name(), value());
}

// Passes the painter's result on, so a false return still tells the caller that the cell has not
// been drawn.
bool BoolPropItem::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    return paintCheckIndicator(painter, option, index, value().toBool(), isReadOnly());
}

EnumPropItem::EnumPropItem(QObject *object, QList<QObject *> *objects, const QString &name,
                           const QString &displayName, const QVariant &value,
                           ObjectPropItem *parent, bool readOnly)
    : ObjectPropItem(object, objects, name, displayName, value, parent, readOnly),
      m_enum(enumeratorOf(object, name))
{
    // Builds the way back from shown text to raw key, which valueByName needs because the editor
    // works with translated text. Translations within one enumeration must differ, since a later
    // key with the same text would replace the earlier one.
    for (int i = 0; i < m_enum.keyCount(); ++i)
        m_translation.insert(QCoreApplication::translate("Tabulon::EnumPropItem", m_enum.key(i)),
                             QString::fromLatin1(m_enum.key(i)));
}

// Gives the key for a value, translated only if translateProperty() says so. A value that matches
// no key gives an empty string.
QString EnumPropItem::nameByValue(int value) const
{
    const char *key = m_enum.valueToKey(value);
    if (!key)
        return QString();
    return translateProperty() ? QCoreApplication::translate("Tabulon::EnumPropItem", key)
                               : QString::fromLatin1(key);
}

// Accepts translated text as well as a raw key: text missing from the map is used as the key
// itself. Text that names no key gives -1, so an enumeration with a real -1 member could not be
// told apart from a failure.
int EnumPropItem::valueByName(const QString &text) const
{
    const QString raw = m_translation.value(text, text);
    bool ok = false;
    const int result = m_enum.keyToValue(raw.toLatin1(), &ok);
    return ok ? result : -1;
}

QWidget *EnumPropItem::createEditor(QWidget *parent) const
{
    auto *editor = new ComboBoxEditor(parent, false);
    editor->setEditable(false);
    QStringList entries;
    // Entries follow the order of the enumeration's keys and use the same translation context as
    // m_translation, so a chosen entry can be mapped back to its key.
    for (int i = 0; i < m_enum.keyCount(); ++i)
        entries.append(QCoreApplication::translate("Tabulon::EnumPropItem", m_enum.key(i)));
    editor->addItems(entries);
    // A choice takes effect at once through slotEnumChanged, without waiting for the view to
    // commit the editor through setModelData.
    connect(editor, &ComboBoxEditor::currentIndexChanged, this, &EnumPropItem::slotEnumChanged);
    return editor;
}

void EnumPropItem::setEditorData(QWidget *editor, const QModelIndex &) const
{
    qobject_cast<ComboBoxEditor *>(editor)->setTextValue(nameByValue(value().toInt()));
}

// Here the object is written before the model, the reverse of the numeric items. The model then
// receives what the property reads back, so if the setter adjusts or refuses the choice, the
// inspector shows the value actually in force.
void EnumPropItem::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index)
{
    setValueToObject(name(), valueByName(qobject_cast<ComboBoxEditor *>(editor)->text()));
    model->setData(index, object()->property(name().toLatin1()));
}

// Applies a choice from the open combo box. Text that already names the object's current value
// returns early, so no change is announced for it. Otherwise the item's own value and the object
// are both updated between beginChangeValue and endChangeValue, and the two calls must stay paired
// around the writes.
void EnumPropItem::slotEnumChanged(const QString &text)
{
    if (!object() || nameByValue(flagsValue(object()->property(name().toLatin1()))) == text)
        return;
    beginChangeValue();
    const int chosen = valueByName(text);
    setValue(chosen);
    setValueToObject(name(), chosen);
    endChangeValue();
}

// Creates one checkbox child for each non-zero key, ticked when all of that key's bits are set.
// With flags 5, a key of 1 starts ticked and a key of 2 does not; a key of 3 does not either,
// because only one of its two bits is present.
FlagsPropItem::FlagsPropItem(QObject *object, QList<QObject *> *objects, const QString &name,
                             const QString &displayName, const QVariant &value,
                             ObjectPropItem *parent, bool readOnly)
    : ObjectPropItem(object, objects, name, displayName, value, parent, readOnly),
      m_enum(enumeratorOf(object, name))
{
    const int flags = flagsValue(value);
    for (int i = 0; i < m_enum.keyCount(); ++i) {
        const int bits = m_enum.value(i);
        // A zero key has no bits to set or clear, and the test below would hold for it whatever
        // the flags are, so it gets no checkbox.
        if (bits == 0)
            continue;
        appendItem(new FlagPropItem(
            object, objects, QString::fromLatin1(m_enum.key(i)),
            QCoreApplication::translate("Tabulon::FlagsPropItem", m_enum.key(i)),
            (flags & bits) == bits, this, bits));
    }
}

// Lists the keys fully contained in the value, joined by " | ". Keys that combine others appear
// beside them: with keys 1, 2 and 3, a value of 3 lists all three. A zero key is listed only when
// no flag is set at all.
QString FlagsPropItem::displayValue() const
{
    const int flags = flagsValue(value());
    QStringList shown;
    for (int i = 0; i < m_enum.keyCount(); ++i) {
        const int bits = m_enum.value(i);
        if ((bits != 0 && (flags & bits) == bits) || (bits == 0 && flags == 0))
            shown.append(translateProperty()
                             ? QCoreApplication::translate("Tabulon::FlagsPropItem", m_enum.key(i))
                             : QString::fromLatin1(m_enum.key(i)));
    }
    return shown.join(QStringLiteral(" | "));
}

// Stores the combined value, then recomputes each child's tick from it, so the checkboxes follow
// when the value is changed from outside or by one of the children.
void FlagsPropItem::setValue(const QVariant &value)
{
    ObjectPropItem::setValue(value);
    const int flags = flagsValue(value);
    for (ObjectPropItem *child : children()) {
        // The unchecked cast relies on the constructor having added only FlagPropItem children;
        // another kind of child would break it.
        auto *flag = static_cast<FlagPropItem *>(child);
        flag->setValue((flags & flag->bits()) == flag->bits());
    }
}

// The name given here is the enumeration key, not a property of the object, so writes must go
// through the parent's name. The bits may be a mask of several flags, not just one.
FlagPropItem::FlagPropItem(QObject *object, QList<QObject *> *objects, const QString &name,
                           const QString &displayName, const QVariant &value,
                           ObjectPropItem *parent, int bits)
    : BoolPropItem(object, objects, name, displayName, value, parent, false), m_bits(bits)
{
}

// Turns one checkbox into a change of the parent's flags property, applied separately to each
// edited object. The property name comes from the parent, because this item's own name is only a
// key.
void FlagPropItem::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index)
{
    const bool checked = qobject_cast<CheckBoxEditor *>(editor)->isChecked();
    model->setData(index, checked);
    // Each selected object keeps its own other bits: only this key's bits change.
    const QString flagsName = parent()->name();
    const QByteArray key = flagsName.toLatin1();
    for (QObject *target : editedObjects(flagsName)) {
        // Starts from the target's own flags. For bits 2, ticking turns 5 into 7 and clearing
        // turns 7 into 5. Clearing a combined key removes all of its bits, so 7 with bits 3
        // becomes 4.
        const int flags = flagsValue(target->property(key));
        target->setProperty(key, checked ? (flags | m_bits) : (flags & ~m_bits));
    }
    // Re-reads the property after the writes and hands it to the parent, which refreshes its other
    // children too. This matters for overlapping keys: ticking a key of 3 must also tick the keys
    // 1 and 2. With no object there is nothing to read, so the parent stays as it was.
    if (object())
        parent()->setValue(object()->property(key));
}

} // namespace Tabulon
