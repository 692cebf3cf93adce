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

const bool registeredString = PropertyItemsFactory::instance().addCreator(
    {QStringLiteral("QString"), QString()}, createPropItem<StringPropItem>, QObject::tr("QString"));
const bool registeredInt = PropertyItemsFactory::instance().addCreator(
    {QStringLiteral("int"), QString()}, createPropItem<IntPropItem>, QObject::tr("int"));
const bool registeredQReal = PropertyItemsFactory::instance().addCreator(
    {QStringLiteral("qreal"), QString()}, createPropItem<QRealPropItem>, QObject::tr("qreal"));
const bool registeredDouble = PropertyItemsFactory::instance().addCreator(
    {QStringLiteral("double"), QString()}, createPropItem<QRealPropItem>, QObject::tr("qreal"));
const bool registeredBool = PropertyItemsFactory::instance().addCreator(
    {QStringLiteral("bool"), QString()}, createPropItem<BoolPropItem>, QObject::tr("bool"));
const bool registeredEnum = PropertyItemsFactory::instance().addCreator(
    {QStringLiteral("enum"), QString()}, createPropItem<EnumPropItem>, QObject::tr("enum"));
const bool registeredFlags = PropertyItemsFactory::instance().addCreator(
    {QStringLiteral("flags"), QString()}, createPropItem<FlagsPropItem>, QObject::tr("flags"));

QMetaEnum enumeratorOf(QObject *object, const QString &name)
{
    if (!object)
        return QMetaEnum();
    const QMetaObject *meta = object->metaObject();
    const int index = meta->indexOfProperty(name.toLatin1());
    return index < 0 ? QMetaEnum() : meta->property(index).enumerator();
}

} // namespace

int flagsValue(const QVariant &value)
{
    bool ok = false;
    const int converted = value.toInt(&ok);
    if (ok || !value.isValid() || value.userType() < QMetaType::User)
        return converted;
    return *static_cast<const int *>(value.constData());
}

bool paintCheckIndicator(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index, bool checked, bool readOnly)
{
    if (index.column() != 1)
        return false;
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    QStyleOptionButton indicator;
    indicator.state = readOnly ? (option.state & ~QStyle::State_Enabled) : QStyle::State_Enabled;
    indicator.state |= checked ? QStyle::State_On : QStyle::State_Off;
    const int width = style->pixelMetric(QStyle::PM_IndicatorWidth);
    const int height = style->pixelMetric(QStyle::PM_IndicatorHeight);
    indicator.rect = QRect(0, 0, width, height);
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    {
        QPainter pixmapPainter(&pixmap);
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &indicator, &pixmapPainter);
    }
    const int d = (option.rect.height() - width) / 2;
    painter->drawPixmap(option.rect.x() + d, option.rect.y() + d, pixmap);
    return true;
}

QString StringPropItem::displayValue() const
{
    return value().toString().simplified();
}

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

void IntPropItem::setEditorData(QWidget *editor, const QModelIndex &) const
{
    qobject_cast<SpinBoxEditor *>(editor)->setValue(value().toInt());
}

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
    for (int i = 0; i < m_enum.keyCount(); ++i)
        m_translation.insert(QCoreApplication::translate("Tabulon::EnumPropItem", m_enum.key(i)),
                             QString::fromLatin1(m_enum.key(i)));
}

QString EnumPropItem::nameByValue(int value) const
{
    const char *key = m_enum.valueToKey(value);
    if (!key)
        return QString();
    return translateProperty() ? QCoreApplication::translate("Tabulon::EnumPropItem", key)
                               : QString::fromLatin1(key);
}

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
    for (int i = 0; i < m_enum.keyCount(); ++i)
        entries.append(QCoreApplication::translate("Tabulon::EnumPropItem", m_enum.key(i)));
    editor->addItems(entries);
    connect(editor, &ComboBoxEditor::currentIndexChanged, this, &EnumPropItem::slotEnumChanged);
    return editor;
}

void EnumPropItem::setEditorData(QWidget *editor, const QModelIndex &) const
{
    qobject_cast<ComboBoxEditor *>(editor)->setTextValue(nameByValue(value().toInt()));
}

void EnumPropItem::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index)
{
    setValueToObject(name(), valueByName(qobject_cast<ComboBoxEditor *>(editor)->text()));
    model->setData(index, object()->property(name().toLatin1()));
}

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

FlagsPropItem::FlagsPropItem(QObject *object, QList<QObject *> *objects, const QString &name,
                             const QString &displayName, const QVariant &value,
                             ObjectPropItem *parent, bool readOnly)
    : ObjectPropItem(object, objects, name, displayName, value, parent, readOnly),
      m_enum(enumeratorOf(object, name))
{
    const int flags = flagsValue(value);
    for (int i = 0; i < m_enum.keyCount(); ++i) {
        const int bits = m_enum.value(i);
        if (bits == 0)
            continue;
        appendItem(new FlagPropItem(
            object, objects, QString::fromLatin1(m_enum.key(i)),
            QCoreApplication::translate("Tabulon::FlagsPropItem", m_enum.key(i)),
            (flags & bits) == bits, this, bits));
    }
}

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

void FlagsPropItem::setValue(const QVariant &value)
{
    ObjectPropItem::setValue(value);
    const int flags = flagsValue(value);
    for (ObjectPropItem *child : children()) {
        auto *flag = static_cast<FlagPropItem *>(child);
        flag->setValue((flags & flag->bits()) == flag->bits());
    }
}

FlagPropItem::FlagPropItem(QObject *object, QList<QObject *> *objects, const QString &name,
                           const QString &displayName, const QVariant &value,
                           ObjectPropItem *parent, int bits)
    : BoolPropItem(object, objects, name, displayName, value, parent, false), m_bits(bits)
{
}

void FlagPropItem::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index)
{
    const bool checked = qobject_cast<CheckBoxEditor *>(editor)->isChecked();
    model->setData(index, checked);
    // Each selected object keeps its own other bits: only this key's bits change.
    const QString flagsName = parent()->name();
    const QByteArray key = flagsName.toLatin1();
    for (QObject *target : editedObjects(flagsName)) {
        const int flags = flagsValue(target->property(key));
        target->setProperty(key, checked ? (flags | m_bits) : (flags & ~m_bits));
    }
    if (object())
        parent()->setValue(object()->property(key));
}

} // namespace Tabulon
