/*
 * Shows the columns of one owner in a table view and edits them through TemplateColumnMapper.
 * showColumns has to come first: it sets the owner and creates the model, and until then the other
 * operations do nothing or report that no row is chosen. Each edit takes the current row, finds
 * the column's id in the model, writes to the database, and then reloads the model and picks a row
 * again. The mapper's table name is static, so it is set anew before each use of the mapper here.
 */
#include "columnlisteditor.h"

#include "cataloguesupport.h"
#include "templatecolumnoptdialog.h"
#include "templatecolumntablemodel.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using CatalogueSupport::toastFailure;

ColumnListEditor::ColumnListEditor(int kind, QTableView *view, QWidget *dialog)
    : QObject(dialog)
    , m_kind(kind)
    , m_view(view)
    , m_dialog(dialog)
{
}

QStringList ColumnListEditor::headers()
{
    return {QStringLiteral("ID"),       QStringLiteral("字段标识"),     QStringLiteral("显示名称"),
            QStringLiteral("数据长度"), QStringLiteral("补齐长度"),     QStringLiteral("显示模式"),
            QStringLiteral("多行显示"), QStringLiteral("关联字典"),     QStringLiteral("默认值"),
            QStringLiteral("档号组成字段"), QStringLiteral("案卷档号字段"), QStringLiteral("档号字段"),
            QStringLiteral("页数字段"), QStringLiteral("页号字段"),     QStringLiteral("是否创建索引")};
}

QWidget *ColumnListEditor::buildColumnPane()
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("frame_field"));
    auto *caption = new QLabel(QStringLiteral("著录字段"));
    caption->setObjectName(QStringLiteral("label_2"));
    caption->setMinimumWidth(70);
    QFont font = caption->font();
    font.setPointSize(10);
    font.setBold(true);
    caption->setFont(font);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(caption);
    CatalogueSupport::addButton(buttons, "btn_col_add", QStringLiteral("新增"));
    CatalogueSupport::addButton(buttons, "btn_col_edit", QStringLiteral("修改"));
    CatalogueSupport::addButton(buttons, "btn_col_del", QStringLiteral("删除"));
    CatalogueSupport::addButton(buttons, "btn_col_up", QStringLiteral("上移"))
        ->setIcon(QIcon(QStringLiteral(":/assets/icons/btn_up.png")));
    CatalogueSupport::addButton(buttons, "btn_col_down", QStringLiteral("下移"))
        ->setIcon(QIcon(QStringLiteral(":/assets/icons/btn_down.png")));
    buttons->addStretch();

    auto *table = new QTableView;
    table->setObjectName(QStringLiteral("tb_columns_list"));
    table->verticalHeader()->setProperty("showSortIndicator", false);

    // The button row had no parent until now; nesting it in this layout makes frame the parent of
    // its widgets. The frame itself is returned without a parent, so the caller has to place it in
    // a widget or layout.
    auto *layout = new QVBoxLayout(frame);
    layout->addLayout(buttons);
    layout->addWidget(table);
    return frame;
}

void ColumnListEditor::selectTable() const
{
    // Set for each call rather than once in the constructor, because an editor of the other kind,
    // or a dialog opened in between, may have changed the shared name.
    TemplateColumnMapper::tableName = TemplateColumnOptDialog::columnTable(m_kind);
}

void ColumnListEditor::showColumns(int ownerId, bool inVolume)
{
    // The null receiver and slot drop every connection of this signal, whoever made it. Without
    // this, an owner that connects after each call would pile up connections and one double click
    // would run several times.
    disconnect(m_view, &QAbstractItemView::doubleClicked, nullptr, nullptr);
    delete m_model;
    m_ownerId = ownerId;
    m_model = new TemplateColumnTableModel(headers(), m_dialog);
    selectTable();
    m_model->setColumns(TemplateColumnMapper::instance()->getColumnInfoList(ownerId));
    m_view->setModel(m_model);

    m_view->verticalHeader()->setVisible(true);
    m_view->verticalHeader()->setFixedWidth(35);
    m_view->horizontalHeader()->setMinimumSectionSize(80);
    m_view->horizontalHeader()->setHighlightSections(false);
    // Has to follow setModel: the header ignores requests for sections it does not have yet.
    for (int section : {0, 3, 14})
        m_view->setColumnHidden(section, true);
    m_view->setColumnHidden(10, !inVolume);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setFocusPolicy(Qt::NoFocus);
}

void ColumnListEditor::reloadColumns()
{
    if (!m_model)
        return;
    selectTable();
    m_model->setColumns(TemplateColumnMapper::instance()->getColumnInfoList(m_ownerId));
}

int ColumnListEditor::currentRow() const
{
    const QModelIndex current = m_view->currentIndex();
    // Yields -1 for no current cell, no model or a row without a column record, so callers that
    // passed the check may use m_model and columnAt(row) directly.
    return current.isValid() && m_model && m_model->columnAt(current.row()) ? current.row() : -1;
}

void ColumnListEditor::selectRow(int row)
{
    // A row outside the list is ignored. Column 1 is used because section 0, the ID, is hidden.
    if (m_model && m_model->columnAt(row))
        m_view->setCurrentIndex(m_model->index(row, 1));
}

void ColumnListEditor::addColumn()
{
    if (!m_model)
        return;
    TemplateColumnOptDialog editor(m_kind, 0, m_ownerId, 0, m_dialog);
    // The table is refreshed on the signal, while the dialog may still be open, and not on the
    // result of exec().
    connect(&editor, &TemplateColumnOptDialog::sigOptFinished, this, [this] {
        qDebug() << "slotSigOptFinished";
        reloadColumns();
    });
    editor.exec();
    selectRow(m_model->rowCount() - 1);
}

void ColumnListEditor::editColumn()
{
    const int row = currentRow();
    if (row < 0) {
        toastFailure(QStringLiteral("请先选中所要修改的字段"));
        return;
    }
    TemplateColumnOptDialog editor(m_kind, 1, m_ownerId, m_model->columnAt(row)->id, m_dialog);
    if (editor.exec() != QDialog::Accepted)
        return;
    reloadColumns();
    selectRow(row);
}

void ColumnListEditor::deleteColumn()
{
    const int row = currentRow();
    if (row < 0) {
        toastFailure(QStringLiteral("请先选中所要删除的字段"));
        return;
    }
    selectTable();
    if (!TemplateColumnMapper::instance()->deleteColumn(m_model->columnAt(row)->id)) {
        toastFailure(QStringLiteral("删除字段失败"));
        return;
    }
    reloadColumns();
    // The same row number now holds the next column: with rows 0 to 4, deleting row 2 selects the
    // former row 3. After deleting row 4 nothing is there and selectRow does nothing.
    selectRow(row);
}

void ColumnListEditor::moveColumn(bool up)
{
    const int row = currentRow();
    if (row < 0) {
        toastFailure(QStringLiteral("请先选中所要移动的字段"));
        return;
    }
    // Moving row 0 up gives -1, and moving the last row down gives the row count. Both rely on
    // columnAt returning null outside the list, which ends the move.
    const int neighbour = up ? row - 1 : row + 1;
    if (!m_model->columnAt(neighbour))
        return;
    selectTable();
    if (TemplateColumnMapper::instance()->swapOrder(m_model->columnAt(row)->id, m_model->columnAt(neighbour)->id))
        reloadColumns();
    selectRow(neighbour);
}

void ColumnListEditor::toggleOrEdit(const QModelIndex &index)
{
    if (!index.isValid() || !m_model || !m_model->columnAt(index.row()))
        return;
    // A copy, so the model keeps showing the stored values until the save has succeeded and the
    // list is read again.
    stTemplateColumnInfo column = *m_model->columnAt(index.row());
    const int section = index.column();
    if (section == 6) {
        column.multiLine = column.multiLine == 1 ? 0 : 1;
    } else if (section == 9) {
        column.fieldCode = column.fieldCode == 1 ? 0 : 1;
    } else if (section >= 10 && section <= 13) {
        // Sections 10 to 13 map to properties 1 to 4, and a column holds one at a time.
        // Double-clicking section 12 gives 3: a column with property 1 changes to 3, one that
        // already has 3 goes back to 0.
        const int property = section - 9;
        column.fieldProperty = column.fieldProperty == property ? 0 : property;
    } else {
        // editColumn works on the view's current row, not on index; a double click has already
        // made the two the same.
        editColumn();
        return;
    }
    // The property leaves its other column in the same transaction as this column's save.
    selectTable();
    if (!TemplateColumnMapper::instance()->saveColumn(column))
        return;
    reloadColumns();
    selectRow(index.row());
}
