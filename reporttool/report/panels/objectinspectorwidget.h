/*
 * Declares the object inspector panel: a tree view with its delegate and row filter, and the
 * widget that puts them together. The widget offers the model's and the view's settings in one
 * place, so callers need not know which part holds them. View and delegate share the editing
 * state: the view asks the delegate whether an editor is open before it starts another.
 */
#pragma once

#include <QList>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QWidget>

class QAction;
class QLineEdit;

namespace Tabulon {

class BaseDesignPropertyModel;
class ObjectPropItem;
class ValidatorIntf;

// Paints the cells and opens the in-cell editors through the rows' property items.
class PropertyDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit PropertyDelegate(QObject *parent = nullptr) : QStyledItemDelegate(parent) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    bool isEditing() const { return m_isEditing; }
    ObjectPropItem *editingItem() const { return m_editingItem; }

public slots:
    // Connected by its text name in createEditor(), so it must stay a slot with this exact name;
    // the compiler would not notice a change.
    void commitAndCloseEditor();
    void slotEditorDeleted();
    void slotItemDeleted(QObject *item);

private:
    // Mutable because Qt declares createEditor() const, and that is where both fields are set. The
    // item stays recorded after the editor closes, until the next edit or its own deletion.
    mutable ObjectPropItem *m_editingItem = nullptr;
    mutable bool m_isEditing = false;
};

// Adds group colours, grid lines and quick editing to the plain tree view. Rows without an
// ObjectPropItem keep the standard behaviour.
class ObjectInspectorTreeView : public QTreeView
{
    Q_OBJECT

public:
    explicit ObjectInspectorTreeView(QWidget *parent = nullptr);
    void reset() override;
    virtual void commitCurrentEdit();
    PropertyDelegate *propertyDelegate() const { return m_delegate; }
    // Wraps round the six colours, so index 7 gives the colour of index 1. The index must not be
    // negative; drawRow() sorts out -1, the mark for no colour, beforehand.
    QColor groupColor(int colorIndex) const { return m_colors.at(colorIndex % m_colors.size()); }

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &options, const QModelIndex &index) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    ObjectPropItem *itemAt(const QModelIndex &index) const;

    QList<QColor> m_colors;
    PropertyDelegate *m_delegate;
};

// Keeps the top-level rows whose shown name matches the filter, with all their sub-rows.
class PropertyFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    // Hiding BaseDesignPropertyModel rows happens here alone; the source model keeps them.
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
};

// The complete panel, with the filter line and settings menu above the tree. Its view, filter,
// model and line edit are created as its children and live as long as it does.
class ObjectInspectorWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ObjectInspectorWidget(QWidget *parent = nullptr);
    void setObject(QObject *object);
    void setObjects(QList<QObject *> *objects);
    // Passes the address of its own copy, which is gone once the call returns.
    void setObjects(QList<QObject *> objects) { setObjects(&objects); }
    void clearObjects();
    QObject *object() const;
    const QList<QObject *> &objects() const;
    void commitCurrentEdit() { m_view->commitCurrentEdit(); }
    void refreshProperty(const QString &propertyName);
    void setValidator(ValidatorIntf *validator);
    ValidatorIntf *validator() const;
    void setGroupByClass(bool value);
    bool groupByClass() const;
    bool translateProperties() const;
    void setAlternatingRowColors(bool value) { m_view->setAlternatingRowColors(value); }
    void setRootIsDecorated(bool value) { m_view->setRootIsDecorated(value); }
    void setColumnWidth(int column, int width) { m_view->setColumnWidth(column, width); }
    int columnWidth(int column) const { return m_view->columnWidth(column); }
    void expandToDepth(int depth) { m_view->expandToDepth(depth); }
    // Indexes from this view belong to the filter model; map them with mapToSource() before using
    // them on propertyModel().
    ObjectInspectorTreeView *view() const { return m_view; }
    PropertyFilterModel *filterModel() const { return m_filter; }
    BaseDesignPropertyModel *propertyModel() const { return m_model; }
    QLineEdit *filterEdit() const { return m_filterEdit; }

public slots:
    void slotFilterTextChanged(const QString &filter);
    void slotTranslatePropertiesChecked(bool value);

private:
    ObjectInspectorTreeView *m_view;
    PropertyFilterModel *m_filter;
    BaseDesignPropertyModel *m_model;
    // Created in the constructor's body along with the settings menu, unlike the other members.
    QAction *m_translateAction;
    QLineEdit *m_filterEdit;
};

} // namespace Tabulon
