/*
 * Supplies property rows whose cell has a button opening a larger editor: a text item's content,
 * and a chart's series and axes. The rows register themselves with the property items factory
 * during static initialization, keyed by property name and class name. A row creates its cell
 * editor, the button opens the object's own window, and that window changes the object directly.
 * Afterwards the cell signals that editing has finished, provided it still exists.
 */
#include "editorpropitems.h"

#include "basedesignintf.h"
#include "chartitem.h"
#include "propertyitemsfactory.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace Tabulon {

namespace {

// The creator's parameters have no place for the axis, so it is fixed at compile time: each
// instantiation is a separate function that can be registered on its own.
template <bool isXAxis>
ObjectPropItem *createAxisPropItem(QObject *object, QList<QObject *> *objects, const QString &name,
                                   const QString &displayName, const QVariant &value,
                                   ObjectPropItem *parent, bool readOnly)
{
    return new AxisPropItem(object, objects, name, displayName, value, parent, readOnly, isXAxis);
}

bool registerChartRow(const char *name, PropertyItemCreator creator, const QString &displayName)
{
    return PropertyItemsFactory::instance().addCreator(
        {QString::fromLatin1(name), QStringLiteral("Tabulon::ChartItem")}, creator, displayName);
}

const bool registeredContent = PropertyItemsFactory::instance().addCreator(
    {QStringLiteral("content"), QStringLiteral("Tabulon::TextItem")},
    createPropItem<ContentPropItem>, QObject::tr("content"));
const bool registeredSeries =
    registerChartRow("series", createPropItem<SeriesPropItem>, QObject::tr("series"));
// The Y axis is registered only if registering the X axis returned true.
const bool registeredAxes =
    registerChartRow("xAxisSettings", createAxisPropItem<true>, QObject::tr("X axis"))
    && registerChartRow("yAxisSettings", createAxisPropItem<false>, QObject::tr("Y axis"));

} // namespace

ContentEditor::ContentEditor(QObject *object, const QString &propertyName, const QString &title,
                             QWidget *parent)
    : ButtonLineEditor(title, parent), m_object(object), m_propertyName(propertyName)
{
}

void ContentEditor::editButtonClicked()
{
    auto *item = qobject_cast<BaseDesignIntf *>(m_object.data());
    // An object that is gone, is no BaseDesignIntf or offers no editor widget ends the click with
    // nothing changed.
    QWidget *itemEditor = item ? item->createEditorWidget() : nullptr;
    if (!itemEditor)
        return;
    const QPointer<ContentEditor> self(this);
    item->showEditorInDialog(itemEditor, title());
    // The cell or the object may be destroyed while the dialog is up, so both are checked before
    // either is touched.
    if (!self || !m_object)
        return;
    // The item's editor wrote the object itself; the cell takes that text, so that its commit
    // writes nothing more.
    setText(m_object->property(m_propertyName.toLatin1()).toString());
    editingByEditorFinished();
}

QWidget *ContentPropItem::createEditor(QWidget *parent) const
{
    return new ContentEditor(object(), name(), editorTitle(), parent);
}

ChartButtonEditor::ChartButtonEditor(ChartItem *chart, QWidget *parent) : QWidget(parent), m_chart(chart)
{
    auto *button = new QPushButton(QStringLiteral("..."), this);
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(1);
    layout->setContentsMargins(1, 0, 1, 1);
    layout->addWidget(button);
    setFocusProxy(button);
    setAutoFillBackground(true);
    connect(button, &QPushButton::clicked, this, &ChartButtonEditor::slotButtonClicked);
}

void ChartButtonEditor::slotButtonClicked()
{
    // The chart's window can outlast this editor; without the guard the signal could be sent from
    // a deleted object. With no chart nothing opens, but the end of editing is still signalled.
    const QPointer<ChartButtonEditor> self(this);
    if (m_chart)
        openEditor();
    if (self)
        emit editingFinished();
}

// Overrides of openEditor may use chart() unchecked, because slotButtonClicked calls them only
// while the chart exists.
void SeriesPropEditor::openEditor()
{
    chart()->openEditorDialog();
}

AxisPropEditor::AxisPropEditor(ChartItem *chart, bool isXAxis, QWidget *parent)
    : ChartButtonEditor(chart, parent), m_isXAxis(isXAxis)
{
}

void AxisPropEditor::openEditor()
{
    chart()->showAxisEditorDialog(m_isXAxis);
}

SeriesPropItem::SeriesPropItem(QObject *object, QList<QObject *> *objects, const QString &name,
                               const QString &displayName, const QVariant &value,
                               ObjectPropItem *parent, bool)
    : ObjectPropItem(object, objects, name, displayName, value, parent, false)
{
}

QWidget *SeriesPropItem::createEditor(QWidget *parent) const
{
    // The cast gives null for an object that is not a chart; the button then opens nothing.
    return new SeriesPropEditor(qobject_cast<ChartItem *>(object()), parent);
}

// The unnamed flag is the caller's read-only state. It is dropped and false is passed to the base,
// so the button stays usable even when the caller asks for a read-only row.
AxisPropItem::AxisPropItem(QObject *object, QList<QObject *> *objects, const QString &name,
                           const QString &displayName, const QVariant &value, ObjectPropItem *parent,
                           bool, bool isXAxis)
    : ObjectPropItem(object, objects, name, displayName, value, parent, false), m_isXAxis(isXAxis)
{
}

QWidget *AxisPropItem::createEditor(QWidget *parent) const
{
    return new AxisPropEditor(qobject_cast<ChartItem *>(object()), m_isXAxis, parent);
}

} // namespace Tabulon
