/*
 * Manages dictionary items: a tree of type names chooses what the table beside it lists.
 * m_typeName holds the chosen type and is what each reload of the table uses, so it outlives
 * rebuilds of the tree. Buttons, menu entries and double clicks find the item's id in the table's
 * hidden first column and hand it to DictMapper or to the item form. After a successful change the
 * table is read again; adding, editing and deleting also rebuild the tree, since they can change
 * the set of types.
 */
#include "dictdialog.h"

#include "cataloguesupport.h"
#include "dictmapper.h"
#include "dictoptdialog.h"
#include "dicttypetreemodel.h"
#include "uihelper.h"

#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

using CatalogueSupport::toastFailure;
using CatalogueSupport::toastSuccess;

DictDialog::DictDialog(QWidget *parent)
    : QDialog(parent)
    , m_items(std::make_unique<QStandardItemModel>(0, 5))
{
    // The order matters: the init methods need the widgets made here, and connectSlotsByName at
    // the end finds the senders by their object names among the dialog's children.
    buildForm();
    CatalogueSupport::setPageFlags(this, parent,
                                   Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                       | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("数据字典管理"));
    initDictTable();
    initTypeTree();
    if (m_typeModel->rowCount() > 0) {
        const QModelIndex first = m_typeModel->index(0, 0);
        tv_dict_type_list->setCurrentIndex(first);
        m_typeName = first.data().toString();
    }
    loadDictList(m_typeName);
    QMetaObject::connectSlotsByName(this);
}

// Left to its parent, the model would be deleted with the child widgets, which happens after
// m_typeNames is gone. Deleting it here also takes it off the tree view's list of children, so it
// is not deleted twice.
DictDialog::~DictDialog()
{
    // The tree's nodes point into the type names: the model goes first.
    delete m_typeModel;
}

void DictDialog::buildForm()
{
    resize(848, 544);
    tv_dict_type_list = new QTreeView;
    tv_dict_type_list->setObjectName(QStringLiteral("tv_dict_type_list"));
    tv_dict_type_list->setMaximumWidth(200);
    tv_dict_list = new QTableView;
    tv_dict_list->setObjectName(QStringLiteral("tv_dict_list"));

    auto *panel = new QFrame;
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setMinimumHeight(40);
    auto *buttons = new QHBoxLayout(panel);
    using CatalogueSupport::addButton;
    addButton(buttons, "btn_add", QStringLiteral("新增"));
    addButton(buttons, "btn_edit", QStringLiteral("修改"));
    addButton(buttons, "btn_del", QStringLiteral("删除"));
    buttons->addWidget(new QLabel(QStringLiteral("|")));
    addButton(buttons, "btn_start", QStringLiteral("启用"));
    addButton(buttons, "btn_stop", QStringLiteral("停用"));
    buttons->addStretch();

    auto *right = new QVBoxLayout;
    right->addWidget(panel);
    right->addWidget(tv_dict_list);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(tv_dict_type_list);
    layout->addLayout(right);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("dictListMenu"));
    // The entries share the buttons' slots, and with them the check for a current row and the
    // confirmation. They are connected by hand because the actions have no object names to match.
    connect(m_menu->addAction(QStringLiteral("修改")), &QAction::triggered, this, &DictDialog::on_btn_edit_clicked);
    connect(m_menu->addAction(QStringLiteral("删除")), &QAction::triggered, this, &DictDialog::on_btn_del_clicked);
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("启用")), &QAction::triggered, this, &DictDialog::on_btn_start_clicked);
    connect(m_menu->addAction(QStringLiteral("停用")), &QAction::triggered, this, &DictDialog::on_btn_stop_clicked);
}

void DictDialog::initDictTable()
{
    tv_dict_list->setModel(m_items.get());
    // Without in-place editing a double click is free to open the item form, and the cells change
    // only through a reload.
    tv_dict_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tv_dict_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    tv_dict_list->setSelectionMode(QAbstractItemView::SingleSelection);
    tv_dict_list->setFocusPolicy(Qt::NoFocus);
    m_items->setHorizontalHeaderLabels(
        {QStringLiteral("ID"), QStringLiteral("字典类别"), QStringLiteral("值"), QStringLiteral("编码"), QStringLiteral("状态")});
    tv_dict_list->setColumnWidth(1, 165);
    tv_dict_list->setColumnWidth(2, 160);
    tv_dict_list->setColumnWidth(3, 160);
    tv_dict_list->horizontalHeader()->setStretchLastSection(true);
    tv_dict_list->setColumnHidden(0, true);
    tv_dict_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tv_dict_list, &QWidget::customContextMenuRequested, this, &DictDialog::do_tv_dict_list_menu_requested);
}

void DictDialog::initTypeTree()
{
    tv_dict_type_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    tv_dict_type_list->setSelectionMode(QAbstractItemView::SingleSelection);
    tv_dict_type_list->setFocusPolicy(Qt::NoFocus);
    tv_dict_type_list->header()->setStretchLastSection(true);

    // The old nodes point into m_typeNames, so the model has to go before the list is replaced. On
    // the first call the pointer is null and the delete does nothing.
    delete m_typeModel;
    m_typeNames = DictMapper::instance()->getTypeNames();
    m_typeModel = new DictTypeTreeModel({QStringLiteral("字典名称")}, tv_dict_type_list);
    TreeItem *root = m_typeModel->rootItem();
    // The loop variable must be a reference: each node keeps the address of the string inside
    // m_typeNames, and a copy would be gone after its turn. For the same reason the list must not
    // be changed until the next rebuild.
    for (QString &name : m_typeNames) {
        auto *node = new TreeItem(root);
        node->kind = 1; // with the dictionary icon
        node->payload = &name;
        root->appendChild(node);
    }
    // A new model leaves the tree without a current row. The table is not affected, as it follows
    // m_typeName. Views keep their signal connections across setModel, so the slots need no
    // reconnecting.
    tv_dict_type_list->setModel(m_typeModel);
    tv_dict_type_list->expandAll();
    tv_dict_type_list->header()->setDefaultAlignment(Qt::AlignCenter);
}

void DictDialog::loadDictList(const QString &typeName)
{
    const QList<stDictInfo> items = DictMapper::instance()->getDictInfoList(typeName);
    if (items.isEmpty()) {
        // Removes only the rows; clear() would take the header labels away as well.
        m_items->removeRows(0, m_items->rowCount());
        return;
    }
    // Grows or trims the table to fit: going from 8 items to 5 drops rows 5 to 7. The remaining
    // cells are replaced by setItem, which deletes the old items and takes ownership of the new
    // ones.
    m_items->setRowCount(items.size());
    for (int row = 0; row < items.size(); ++row) {
        const stDictInfo &item = items.at(row);
        // The order must match the header labels, and idOfRow and nameOfRow read columns 0 and 2
        // back. A new field inserted in front would shift both.
        const QStringList cells{QString::number(item.id), item.typeName, item.name, item.value,
                                item.blockUp == 1 ? QStringLiteral("停用") : QStringLiteral("使用中")};
        for (int column = 0; column < cells.size(); ++column)
            m_items->setItem(row, column, new QStandardItem(cells.at(column)));
    }
    tv_dict_list->setColumnHidden(0, true);
}

int DictDialog::currentRow() const
{
    const QModelIndex current = tv_dict_list->currentIndex();
    return current.isValid() ? current.row() : -1;
}

int DictDialog::idOfRow(int row) const
{
    // The id is stored as text. A row that does not exist reads as 0, which is also the id used
    // for adding, so callers check the row first.
    return m_items->index(row, 0).data().toInt();
}

QString DictDialog::nameOfRow(int row) const
{
    return m_items->index(row, 2).data().toString();
}

void DictDialog::on_tv_dict_type_list_clicked(const QModelIndex &index)
{
    m_typeName = index.sibling(index.row(), 0).data().toString();
    loadDictList(m_typeName);
}

void DictDialog::runItemForm(int id, bool edit)
{
    DictOptDialog form(id, m_typeName, edit, this);
    if (form.exec() != QDialog::Accepted)
        return;
    // The table stays on the type chosen before the form. If an item was moved from type A to type
    // B, A is listed without it, and B is found in the rebuilt tree.
    loadDictList(m_typeName);
    initTypeTree();
}

void DictDialog::on_btn_add_clicked()
{
    runItemForm(0, false);
}

void DictDialog::on_btn_edit_clicked()
{
    const int row = currentRow();
    if (row < 0) {
        toastFailure(QStringLiteral("请选择需要修改的元数据"));
        return;
    }
    runItemForm(idOfRow(row), true);
}

void DictDialog::on_tv_dict_list_doubleClicked(const QModelIndex &index)
{
    if (index.isValid())
        runItemForm(idOfRow(index.row()), true);
}

void DictDialog::on_btn_del_clicked()
{
    const int row = currentRow();
    if (row < 0) {
        toastFailure(QStringLiteral("请选择需要删除的元数据"));
        return;
    }
    if (UiHelper::showQuestionBox(QStringLiteral("提示"), QStringLiteral("确定删除元数据：") + nameOfRow(row))
        != QMessageBox::Ok)
        return;
    // The id is read from the table before loadDictList replaces the rows; after the reload the
    // same row number may belong to another item.
    if (!DictMapper::instance()->deleteDict(idOfRow(row))) {
        toastFailure(QStringLiteral("删除元数据失败"));
        return;
    }
    toastSuccess(QStringLiteral("删除元数据成功"));
    loadDictList(m_typeName);
    initTypeTree();
}

void DictDialog::changeBlockUp(bool disable)
{
    const int row = currentRow();
    if (row < 0) {
        toastFailure(QStringLiteral("请选择需要更改状态的元数据"));
        return;
    }
    const QString word = disable ? QStringLiteral("停用") : QStringLiteral("启用");
    // Both arguments go into one arg() call, so an item name that itself contains "%1" or "%2" is
    // shown as it is and not filled in.
    if (UiHelper::showQuestionBox(QStringLiteral("提示"), QStringLiteral("确定【%1】元数据：%2").arg(word, nameOfRow(row)))
        != QMessageBox::Ok)
        return;
    if (!DictMapper::instance()->setBlockUp(idOfRow(row), disable)) {
        toastFailure(QStringLiteral("元数据状态变更失败"));
        return;
    }
    toastSuccess(QStringLiteral("元数据状态变更成功"));
    // Enabling or disabling leaves the type names alone, so the tree is not rebuilt.
    loadDictList(m_typeName);
}

void DictDialog::on_btn_start_clicked()
{
    changeBlockUp(false);
}

void DictDialog::on_btn_stop_clicked()
{
    changeBlockUp(true);
}

void DictDialog::do_tv_dict_list_menu_requested(const QPoint &pos)
{
    // No menu over the empty area below the rows. The entries act on the table's current row, not
    // on pos.
    if (!tv_dict_list->indexAt(pos).isValid())
        return;
    // Not exec(): the entries run from the event loop, as they would from a click.
    m_menu->popup(QCursor::pos());
}

void DictDialog::keyPressEvent(QKeyEvent *event)
{
    // As a page the dialog takes Escape and stays visible. Other keys, and Escape in a window of
    // its own, get QDialog's usual handling.
    if (!CatalogueSupport::takePageEscape(this, event))
        QDialog::keyPressEvent(event);
}
