/*
 * Shows the properties of the inspected objects as a filtered tree and lets the user edit them in
 * place. Rows travel from the property model through the filter to the tree view, and each index
 * hands out its ObjectPropItem under Qt::UserRole. The view draws row backgrounds and decides when
 * a press or key starts an edit; the delegate draws the cells and passes all editor work to the
 * item. The delegate remembers the item being edited between creating the editor and writing its
 * data, so createEditor has to come first. The outer widget builds this chain and forwards its
 * calls to the model.
 */
#include "objectinspectorwidget.h"

#include "objectpropitem.h"
#include "qobjectpropertymodel.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace Tabulon {

namespace {

// Asks through data() and not internalPointer(), so it works on indexes of the filter proxy as
// well as on those of the source model. An invalid index, or a role value of another type, gives
// null.
ObjectPropItem *itemOf(const QModelIndex &index)
{
    return index.isValid() ? index.data(Qt::UserRole).value<ObjectPropItem *>() : nullptr;
}

// The style returns the colour as an int holding an RGB value, hence the cast. Without a widget in
// the option the application's style answers.
QColor gridLineColor(const QStyleOptionViewItem &option)
{
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    return QColor(static_cast<QRgb>(style->styleHint(QStyle::SH_Table_GridLineColor, &option)));
}

} // namespace

// Two kinds of row are drawn: a row with a value gets a background, its content and the grid line
// between the columns, while a group row gets an expand mark and a bold title across the whole
// width.
void PropertyDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    ObjectPropItem *item = itemOf(index);
    if (!item) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    if (item->hasValue()) {
        const bool alternate = cell.features & QStyleOptionViewItem::Alternate;
        const QColor background = cell.palette.color(alternate ? QPalette::AlternateBase : QPalette::Base);
        // Weighs the channels by how bright they look, so the text contrasts with the background
        // role. The view's default alternate colour (229, 255, 214) gives about 48.7 + 182.4 +
        // 15.5 = 246.5, well above 128, so the text is black.
        const double luminance = 0.2126 * background.red() + 0.7152 * background.green()
            + 0.0722 * background.blue();
        cell.palette.setColor(QPalette::Text, luminance < 128 ? Qt::white : Qt::black);
        // Leaves the bottom pixel row free for the horizontal line that drawRow() draws there: a
        // cell 20 pixels high is painted 19 high.
        cell.rect.setHeight(cell.rect.height() - 1);
        // The background goes first, without text and icon, so that an item with its own paint()
        // draws on a finished cell. When that returns false, the standard cell with its text
        // follows.
        QStyleOptionViewItem backgroundOnly = cell;
        backgroundOnly.text.clear();
        backgroundOnly.icon = QIcon();
        style->drawControl(QStyle::CE_ItemViewItem, &backgroundOnly, painter, option.widget);
        if (!item->paint(painter, cell, index)) {
            // The background pass already carried the focus state; dropping it here avoids a
            // second focus frame over the text.
            cell.state &= ~QStyle::State_HasFocus;
            style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, option.widget);
        }
        if (index.column() == 0) {
            painter->save();
            painter->setPen(gridLineColor(option));
            painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
            painter->restore();
        }
        return;
    }
    if (index.column() != 0)
        return;
    // The cast needs the option's widget to be a QTreeView, so this delegate cannot serve a list
    // or table view. The 20 applies only when the option has no widget.
    const int indentation = option.widget ? static_cast<const QTreeView *>(option.widget)->indentation() : 20;
    QStyleOption branch;
    branch.rect = QRect(option.rect.x(), option.rect.y(), indentation, option.rect.height());
    branch.palette = option.palette;
    // State_Children makes the style draw an expand mark at all; State_Open, which the tree view
    // sets for expanded rows, turns it to the open form.
    branch.state = QStyle::State_Children;
    if (option.state & QStyle::State_Open)
        branch.state |= QStyle::State_Open;
    painter->save();
    painter->setPen(option.palette.color(QPalette::HighlightedText));
    painter->setBackground(option.palette.brush(QPalette::Highlight));
    style->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, painter, option.widget);
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(option.palette.color(QPalette::BrightText));
    const QRect textRect = option.rect.adjusted(indentation, 0, 0, 0);
    // Keeps only the part after the last "::", so "Tabulon::PageItem" is shown as "PageItem". A
    // name without "::" stays whole.
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                      item->name().section(QLatin1String("::"), -1));
    painter->restore();
}

QSize PropertyDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // As wide as the text wants (the column's own width would keep a cut name cut), and tall
    // enough for an editor.
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    // With a font 16 pixels high and a button margin of 6, a row is at least 16 + 6 + 4 = 26
    // pixels high, even if its text needs less.
    const int editorHeight = option.fontMetrics.height() + style->pixelMetric(QStyle::PM_ButtonMargin) + 4;
    return QSize(base.width(), std::max(base.height(), editorHeight));
}

// Records the row's item before asking it for an editor, since the other editor methods go to that
// recorded item and not to the one behind their index. A null result, from a missing item or from
// an item without an editor, means that no edit starts.
QWidget *PropertyDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    m_editingItem = itemOf(index);
    if (!m_editingItem)
        return nullptr;
    // The same item can be edited many times; UniqueConnection keeps a single connection for it.
    connect(m_editingItem, &QObject::destroyed, this, &PropertyDelegate::slotItemDeleted,
            Qt::UniqueConnection);
    QWidget *editor = m_editingItem->createEditor(parent);
    if (!editor)
        return nullptr;
    // Set only once an editor exists. An earlier setting would stay true for rows without an
    // editor, as only the editor's destruction clears it.
    m_isEditing = true;
    // One pixel less than the row keeps the grid line visible; the limit also holds when the
    // geometry is set to the full row later.
    editor->setMaximumHeight(option.rect.height() - 1);
    editor->setGeometry(option.rect);
    // The editor is known here only as a QWidget, so the signal is looked up by name at run time.
    // Editors such as QLineEdit and the spin boxes have it; for others no such connection is made.
    if (editor->metaObject()->indexOfSignal("editingFinished()") != -1)
        connect(editor, SIGNAL(editingFinished()), this, SLOT(commitAndCloseEditor()));
    connect(editor, &QObject::destroyed, this, &PropertyDelegate::slotEditorDeleted);
    return editor;
}

// Does nothing if the item was deleted while its editor was open, because slotItemDeleted() has
// then cleared the pointer. The two methods below rely on the same check.
void PropertyDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (m_editingItem)
        m_editingItem->setEditorData(editor, index);
}

void PropertyDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (m_editingItem)
        m_editingItem->setModelData(editor, model, index);
}

void PropertyDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const
{
    if (m_editingItem)
        m_editingItem->updateEditorGeometry(editor, option, index);
}

// Finds the editor through sender(), so it works only as a slot called by the editor's signal; a
// direct call returns early. The data is committed before closing, while the editor still holds
// it.
void PropertyDelegate::commitAndCloseEditor()
{
    auto *editor = qobject_cast<QWidget *>(sender());
    if (!editor)
        return;
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// Tied to the destruction of the widget and not to closeEditor, so isEditing() stays true until
// the editor is really gone.
void PropertyDelegate::slotEditorDeleted()
{
    m_isEditing = false;
}

// By the time destroyed() is emitted only the QObject part is left, so the pointer is compared and
// not used.
void PropertyDelegate::slotItemDeleted(QObject *item)
{
    if (item == m_editingItem)
        m_editingItem = nullptr;
}

ObjectInspectorTreeView::ObjectInspectorTreeView(QWidget *parent)
    : QTreeView(parent),
      m_colors{QColor(255, 230, 191), QColor(255, 255, 191), QColor(191, 255, 191),
               QColor(199, 255, 255), QColor(234, 191, 255), QColor(255, 191, 239)},
      m_delegate(new PropertyDelegate(this))
{
    setItemDelegate(m_delegate);
    setRootIsDecorated(false);
    // These triggers cover what mousePressEvent() does not start itself, such as an edit of a row
    // that has children.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                    | QAbstractItemView::EditKeyPressed);
    // The alternate colour for rows without a group colour; drawRow() replaces it for the others.
    QPalette colours = palette();
    colours.setColor(QPalette::All, QPalette::AlternateBase, QColor(229, 255, 214));
    setPalette(colours);
}

ObjectPropItem *ObjectInspectorTreeView::itemAt(const QModelIndex &index) const
{
    return itemOf(index);
}

// QTreeView::reset() forgets which rows are spanned, so the spans are set again after it. Only
// top-level rows are visited, and those without a value get their first column stretched over the
// row.
void ObjectInspectorTreeView::reset()
{
    QTreeView::reset();
    if (!model())
        return;
    // Property names are never cut: their column is as wide as the longest of them.
    if (header()->count() > 0)
        header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    for (int r = 0; r < model()->rowCount(); ++r) {
        ObjectPropItem *item = itemAt(model()->index(r, 0));
        if (item && !item->hasValue())
            setFirstColumnSpanned(r, QModelIndex(), true);
    }
}

// Writes the open editor's data without closing it. It looks for the editor at the current index,
// which is why mousePressEvent() makes a cell current before editing it.
void ObjectInspectorTreeView::commitCurrentEdit()
{
    if (state() == QAbstractItemView::EditingState)
        commitData(indexWidget(currentIndex()));
}

// Colours the row before the base class draws the cells over it, then adds the line below. Group
// rows are dark; property rows with a colour index take their group's colour.
void ObjectInspectorTreeView::drawRow(QPainter *painter, const QStyleOptionViewItem &options,
                                      const QModelIndex &index) const
{
    ObjectPropItem *item = itemAt(index);
    QStyleOptionViewItem row = options;
    if (item && !item->hasValue()) {
        painter->fillRect(options.rect, options.palette.color(QPalette::Dark));
        row.palette.setColor(QPalette::AlternateBase, options.palette.color(QPalette::Dark));
    } else if (item && item->colorIndex() != -1) {
        const QColor colour = groupColor(item->colorIndex());
        // Rows painted with the AlternateBase role get a shade 15 percent lighter than their
        // neighbours, so the striping survives inside a coloured group.
        row.palette.setColor(QPalette::AlternateBase, colour.lighter(115));
        if (!(row.features & QStyleOptionViewItem::Alternate))
            painter->fillRect(options.rect, colour);
    }
    QTreeView::drawRow(painter, row, index);
    painter->save();
    painter->setPen(gridLineColor(options));
    painter->drawLine(options.rect.bottomLeft(), options.rect.bottomRight());
    painter->restore();
}

void ObjectInspectorTreeView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    if (event->button() == Qt::LeftButton && index.isValid()) {
        ObjectPropItem *item = itemAt(index);
        // Only the strip where the delegate draws the expand mark reacts, and only on group rows.
        // Expansion belongs to column 0, so the sibling there is used whichever column was hit.
        if (item && event->pos().x() < indentation() && !item->hasValue())
            setExpanded(index.sibling(index.row(), 0), !isExpanded(index.sibling(index.row(), 0)));
        // A single press on an editable value without sub-rows opens its editor at once and skips
        // the base handling. In other cases the press goes on to the base class.
        if (item && index.column() == 1 && !item->hasChildren()) {
            setCurrentIndex(index);
            const Qt::ItemFlags flags = model()->flags(index);
            if ((flags & Qt::ItemIsEditable) && (flags & Qt::ItemIsEnabled)) {
                edit(index);
                return;
            }
        }
    }
    QTreeView::mousePressEvent(event);
}

void ObjectInspectorTreeView::keyPressEvent(QKeyEvent *event)
{
    // Return edits the value column of the current row, whichever column is current. The event is
    // accepted even when nothing opens, so it does not travel on to the parent widgets.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!m_delegate->isEditing()) {
            const QModelIndex current = currentIndex();
            if (current.isValid())
                edit(current.sibling(current.row(), 1));
        }
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

// A property is found by the name shown (translated) and by its own name as the templates and the
// scripts write it.
bool PropertyFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // Sub-rows always pass, but the proxy asks about them only under an accepted parent. A match
    // in a sub-row alone therefore does not bring up its group.
    if (sourceParent.isValid())
        return true;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    if (index.data(Qt::DisplayRole).toString().contains(filterRegularExpression()))
        return true;
    const auto *item = index.data(Qt::UserRole).value<ObjectPropItem *>();
    return item && item->name().contains(filterRegularExpression());
}

ObjectInspectorWidget::ObjectInspectorWidget(QWidget *parent)
    : QWidget(parent), m_view(new ObjectInspectorTreeView(this)), m_filter(new PropertyFilterModel(this)),
      m_model(new BaseDesignPropertyModel(this)), m_filterEdit(new QLineEdit(this))
{
    m_filter->setSourceModel(m_model);
    m_filter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_view->setModel(m_filter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    auto *row = new QHBoxLayout;
    row->setSpacing(2);
    m_filterEdit->setPlaceholderText(tr("Filter"));
    auto *clear = new QToolButton(this);
    clear->setToolTip(tr("Clear"));
    clear->setIcon(QIcon(QStringLiteral(":/items/clear.png")));
    auto *settings = new QToolButton(this);
    settings->setToolTip(tr("Settings"));
    settings->setIcon(QIcon(QStringLiteral(":/items/images/settings.png")));
    settings->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(settings);
    m_translateAction = menu->addAction(QIcon(QStringLiteral(":/items/images/translate.png")), tr("Translate properties"));
    m_translateAction->setCheckable(true);
    // Set before the toggled signal is connected below, so showing the model's present state does
    // not run the slot.
    m_translateAction->setChecked(m_model->translateProperties());
    settings->setMenu(menu);
    row->addWidget(m_filterEdit);
    row->addWidget(clear);
    row->addWidget(settings);
    layout->addLayout(row);
    layout->addWidget(m_view);

    connect(clear, &QToolButton::clicked, m_filterEdit, &QLineEdit::clear);
    connect(m_filterEdit, &QLineEdit::textChanged, this, &ObjectInspectorWidget::slotFilterTextChanged);
    connect(m_translateAction, &QAction::toggled, this, &ObjectInspectorWidget::slotTranslatePropertiesChecked);
}

void ObjectInspectorWidget::setObject(QObject *object)
{
    m_model->setObject(object);
}

void ObjectInspectorWidget::setObjects(QList<QObject *> *objects)
{
    m_model->setObjects(objects);
}

void ObjectInspectorWidget::clearObjects()
{
    // The model gets the address of a local list, which ends with this call.
    QList<QObject *> none;
    m_model->setObjects(&none);
}

QObject *ObjectInspectorWidget::object() const
{
    return m_model->object();
}

const QList<QObject *> &ObjectInspectorWidget::objects() const
{
    return m_model->objects();
}

void ObjectInspectorWidget::refreshProperty(const QString &propertyName)
{
    m_model->refreshProperty(propertyName);
}

void ObjectInspectorWidget::setValidator(ValidatorIntf *validator)
{
    m_model->setValidator(validator);
}

ValidatorIntf *ObjectInspectorWidget::validator() const
{
    return m_model->validator();
}

void ObjectInspectorWidget::setGroupByClass(bool value)
{
    m_model->setGroupByClass(value);
}

bool ObjectInspectorWidget::groupByClass() const
{
    return m_model->groupByClass();
}

bool ObjectInspectorWidget::translateProperties() const
{
    return m_model->translateProperties();
}

void ObjectInspectorWidget::slotFilterTextChanged(const QString &filter)
{
    // The text is taken as a regular expression: "width|height" finds both names, and an empty
    // text matches every row.
    m_filter->setFilterRegularExpression(QRegularExpression(filter, QRegularExpression::CaseInsensitiveOption));
}

void ObjectInspectorWidget::slotTranslatePropertiesChecked(bool value)
{
    m_model->setTranslateProperties(value);
    // Brings the menu entry in line when the slot is called directly. setChecked() emits toggled
    // only on a real change, so the slot and the action do not call each other endlessly.
    m_translateAction->setChecked(value);
    m_view->viewport()->update();
}

} // namespace Tabulon
