/*
 * Supplies property rows whose value is picked instead of typed: a colour, an item's location and
 * a text alignment. Constants initialised at load time register the row classes with
 * PropertyItemsFactory. A row creates its editor, loads it in setEditorData and stores the result
 * in setModelData, though a location is already written to the object when the pick is made.
 * Alignment is split into two child rows that edit different bits of one property. The colour
 * square is drawn by one function for both the cells and the indicator widget.
 */
#include "choicepropitems.h"

#include "basicpropitems.h"
#include "basedesignintf.h"
#include "propertyeditors.h"
#include "propertyitemsfactory.h"
#include "reporthelpers.h"
#include "tabulondialogs.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

namespace Tabulon {

namespace {

// These constants exist for their initialisers, which run the registrations at load; their values
// are not read here. Location and alignment are registered with a class name beside the property
// name.
const bool registeredColor = PropertyItemsFactory::instance().addCreator(
    {QStringLiteral("QColor"), QString()}, createPropItem<ColorPropItem>, QObject::tr("QColor"));
const bool registeredLocation = PropertyItemsFactory::instance().addCreator(
    {QStringLiteral("itemLocation"), QStringLiteral("Tabulon::ItemDesignIntf")},
    createPropItem<ItemLocationPropItem>, QObject::tr("itemLocation"));
const bool registeredAlignment = PropertyItemsFactory::instance().addCreator(
    {QStringLiteral("alignment"), QStringLiteral("Tabulon::TextItem")},
    createPropItem<AlignmentPropItem>, QObject::tr("alignment"));

// Takes the size from the widget's style, or from the application style when there is no widget,
// as a paint option may carry none.
int indicatorWidth(const QWidget *widget)
{
    return (widget ? widget->style() : QApplication::style())->pixelMetric(QStyle::PM_IndicatorWidth);
}

} // namespace

void paintColorSwatch(QPainter *painter, const QRect &rect, int side, const QColor &color)
{
    // Half the spare height serves as both the top and the left margin: in a rectangle 20 high, a
    // side of 13 gives (20 - 13) / 2 = 3, so the square starts 3 pixels in and 3 down.
    const int d = (rect.height() - side) / 2;
    // A view lends the same painter to other cells, so pen and brush have to be put back.
    painter->save();
    painter->setPen(isDarkColor(color) ? QColor(Qt::transparent) : QColor(Qt::darkGray));
    painter->setBrush(color);
    painter->drawRect(QRect(rect.x() + d, rect.y() + d, side, side));
    painter->restore();
}

ColorIndicator::ColorIndicator(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StaticContents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    // Keyboard focus passes over the square; in ColorEditor it belongs to the button.
    setFocusPolicy(Qt::NoFocus);
}

void ColorIndicator::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ColorIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintColorSwatch(&painter, rect(), indicatorWidth(this), m_color);
}

ColorEditor::ColorEditor(QWidget *parent)
    : QWidget(parent), m_indicator(new ColorIndicator(this)), m_button(new QToolButton(this))
{
    m_button->setText(QStringLiteral("..."));
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The filter lets the editor notice when its button loses focus.
    m_button->installEventFilter(this);
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_indicator);
    layout->addWidget(m_button);
    // Focus given to the editor goes on to the button, so the keyboard can open the dialog and the
    // filter sees focus leave.
    setFocusProxy(m_button);
    // Fills the background so that the cell's own painting does not show through the editor.
    setAutoFillBackground(true);
    connect(m_button, &QToolButton::clicked, this, &ColorEditor::slotClicked);
}

// Emits nothing, so loading a colour into the editor does not count as finishing the edit.
void ColorEditor::setColor(const QColor &color)
{
    m_color = color;
    m_indicator->setColor(color);
}

void ColorEditor::slotClicked()
{
    // Set before the dialog opens, because the dialog takes focus from the button and the filter
    // would otherwise end the edit at that moment. Nothing resets it, so after the first click
    // only this slot ends the edit.
    m_buttonPressed = true;
    const QColor chosen = Dialogs::getColour(m_color, this);
    // Without a valid choice the old colour stays, yet the edit still finishes below.
    if (chosen.isValid())
        setColor(chosen);
    if (parentWidget())
        parentWidget()->setFocus(Qt::OtherFocusReason);
    emit editingFinished();
}

bool ColorEditor::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the button by keyboard, for example with Tab, ends the edit; losing focus to a mouse
    // click does not. The event type is tested before the cast, which is valid only for focus
    // events.
    if (watched == m_button && event->type() == QEvent::FocusOut && !m_buttonPressed
        && static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason) {
        if (parentWidget())
            parentWidget()->setFocus(Qt::OtherFocusReason);
        emit editingFinished();
    }
    return QWidget::eventFilter(watched, event);
}

QWidget *ColorPropItem::createEditor(QWidget *parent) const
{
    return new ColorEditor(parent);
}

// The cast result is used unchecked, so the editor must be one made by createEditor().
void ColorPropItem::setEditorData(QWidget *editor, const QModelIndex &) const
{
    qobject_cast<ColorEditor *>(editor)->setColor(value().value<QColor>());
}

void ColorPropItem::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index)
{
    // The model takes the colour first, since the next line passes on the row's value() and not
    // the editor's colour.
    model->setData(index, qobject_cast<ColorEditor *>(editor)->color());
    setValueToObject(name(), value());
}

bool ColorPropItem::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Column 1 holds the value; for other columns false reports that nothing was painted.
    if (index.column() != 1)
        return false;
    paintColorSwatch(painter, option.rect, indicatorWidth(option.widget), value().value<QColor>());
    return true;
}

ItemLocationPropItem::ItemLocationPropItem(QObject *object, QList<QObject *> *objects,
                                           const QString &name, const QString &displayName,
                                           const QVariant &value, ObjectPropItem *parent, bool readOnly)
    : ObjectPropItem(object, objects, name, displayName, value, parent, readOnly)
{
    // The keys are translated labels and the numbers are what the property stores. QMap sorts by
    // key, so the combo box lists them in label order and not by number.
    m_locations.insert(tr("Band"), 0);
    m_locations.insert(tr("Page"), 1);
}

QWidget *ItemLocationPropItem::createEditor(QWidget *parent) const
{
    auto *editor = new ComboBoxEditor(parent, false);
    connect(editor, &ComboBoxEditor::currentIndexChanged, this,
            &ItemLocationPropItem::slotLocationChanged);
    // The list is filled only for a BaseDesignIntf object; for others the combo box stays empty.
    if (qobject_cast<BaseDesignIntf *>(object()))
        editor->addItems(m_locations.keys());
    return editor;
}

void ItemLocationPropItem::setEditorData(QWidget *editor, const QModelIndex &) const
{
    qobject_cast<ComboBoxEditor *>(editor)->setTextValue(m_locations.key(value().toInt()));
}

void ItemLocationPropItem::slotLocationChanged(const QString &text)
{
    if (!object())
        return;
    const QByteArray key = name().toLatin1();
    // Writes only if the label differs from the present location, so picking the same entry again
    // does not touch the object. A text missing from the map would count as 0, Band.
    if (m_locations.key(flagsValue(object()->property(key))) != text)
        object()->setProperty(key, m_locations.value(text, 0));
}

// Ignores the editor because the pick has already changed the object; the row is brought up to
// date from the object's property instead.
void ItemLocationPropItem::setModelData(QWidget *, QAbstractItemModel *model, const QModelIndex &index)
{
    if (!object())
        return;
    model->setData(index, flagsValue(object()->property(name().toLatin1())));
    setValueToObject(name(), value());
}

AlignmentItemEditor::AlignmentItemEditor(QObject *object, QList<QObject *> *objects,
                                         const QString &name, const QString &displayName,
                                         const QVariant &value, ObjectPropItem *parent,
                                         bool readOnly, const QMap<QString, int> &flags)
    : ObjectPropItem(object, objects, name, displayName, value, parent, readOnly), m_flags(flags)
{
    // Calls the base version because this class's own setValue() drops a 0, while here the
    // starting value has to be stored even when the axis has no flag.
    ObjectPropItem::setValue(firstFlagIn(flagsValue(value)));
}

// Reduces a full alignment to this axis: AlignRight | AlignVCenter gives AlignRight in the
// horizontal row and AlignVCenter in the vertical one. If several flags of the axis are set, the
// one whose label sorts first wins; 0 means none.
int AlignmentItemEditor::firstFlagIn(int alignment) const
{
    for (auto it = m_flags.cbegin(); it != m_flags.cend(); ++it)
        if (alignment & it.value())
            return it.value();
    return 0;
}

void AlignmentItemEditor::setValue(const QVariant &value)
{
    const int flag = firstFlagIn(flagsValue(value));
    // A value without a flag of this axis leaves the row as it was.
    if (flag != 0)
        ObjectPropItem::setValue(flag);
}

QWidget *AlignmentItemEditor::createEditor(QWidget *parent) const
{
    auto *editor = new ComboBoxEditor(parent, false);
    editor->addItems(m_flags.keys());
    return editor;
}

void AlignmentItemEditor::setEditorData(QWidget *editor, const QModelIndex &) const
{
    qobject_cast<ComboBoxEditor *>(editor)->setTextValue(m_flags.key(value().toInt()));
}

void AlignmentItemEditor::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index)
{
    const int chosen = m_flags.value(qobject_cast<ComboBoxEditor *>(editor)->text(), 0);
    // Collects all flags of this axis into a mask. For the horizontal row it is 1 | 2 | 4 | 8 =
    // 0x0F; an object at 0x82 (right, vertically centred) that is set to Left (1) becomes (0x82 &
    // ~0x0F) | 1 = 0x81, still vertically centred.
    int axis = 0;
    for (int flag : qAsConst(m_flags))
        axis |= flag;
    // Each selected object keeps its own other axis: only this axis's flags change.
    const QByteArray key = name().toLatin1();
    for (QObject *target : editedObjects(name())) {
        const int own = flagsValue(target->property(key));
        // Wrapped as Qt::Alignment so that the property receives the flags type and not a plain
        // int.
        target->setProperty(key, QVariant::fromValue(Qt::Alignment((own & ~axis) | chosen)));
    }
    // Read back after the write, so the parent row gets the whole alignment and hands it to both
    // children; the model then gets just this row's flag.
    if (object())
        parent()->setValue(object()->property(key));
    model->setData(index, chosen);
}

AlignmentPropItem::AlignmentPropItem(QObject *object, QList<QObject *> *objects, const QString &name,
                                     const QString &displayName, const QVariant &value,
                                     ObjectPropItem *parent, bool readOnly)
    : ObjectPropItem(object, objects, name, displayName, value, parent, readOnly)
{
    // The maps must be complete before the child rows are made, as each child takes its own copy.
    m_horizontal.insert(tr("Left"), Qt::AlignLeft);
    m_horizontal.insert(tr("Right"), Qt::AlignRight);
    m_horizontal.insert(tr("Center"), Qt::AlignHCenter);
    m_horizontal.insert(tr("Justify"), Qt::AlignJustify);
    m_vertical.insert(tr("Top"), Qt::AlignTop);
    m_vertical.insert(tr("Center"), Qt::AlignVCenter);
    m_vertical.insert(tr("Botom"), Qt::AlignBottom);
    // Both children carry the same object and property name, and differ only in the flags they may
    // change.
    appendItem(new AlignmentItemEditor(object, objects, name, tr("horizontal"), value, this, false,
                                       m_horizontal));
    appendItem(new AlignmentItemEditor(object, objects, name, tr("vertical"), value, this, false,
                                       m_vertical));
}

// AlignLeft | AlignTop reads "Left | Top". An axis without a flag leaves its side of the separator
// empty.
QString AlignmentPropItem::displayValue() const
{
    const int alignment = flagsValue(value());
    const auto namesIn = [alignment](const QMap<QString, int> &flags) {
        QStringList names;
        for (auto it = flags.cbegin(); it != flags.cend(); ++it)
            if (alignment & it.value())
                names.append(it.key());
        return names.join(QStringLiteral(" | "));
    };
    return namesIn(m_horizontal) + QStringLiteral(" | ") + namesIn(m_vertical);
}

void AlignmentPropItem::setValue(const QVariant &value)
{
    // Each child picks its own axis out of the full value, while this row keeps all of it.
    for (ObjectPropItem *child : children())
        child->setValue(value);
    ObjectPropItem::setValue(value);
}

} // namespace Tabulon
