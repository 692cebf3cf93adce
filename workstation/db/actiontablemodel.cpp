/*
 * Holds the action rows and serves them as a three-column table, with the operation code given out
 * under CommandRole alone. For a drag, mimeData adds the drag position to Qt's own data, and
 * dropMimeData has ModelSupport turn that into a start and a target row. Ticking and moving are
 * wrapped in a model reset, so views reread everything and lose their selection. getCheckedActions
 * copies the ticked rows in their present order.
 */
#include "actiontablemodel.h"

#include "modelsupport.h"

#include <QMimeData>

ActionTableModel::ActionTableModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_headers({QString(), QStringLiteral("function"), QString()})
{
}

void ActionTableModel::setActions(const QList<stActionData> &actions)
{
    m_rows = actions;
}

QList<stActionData> ActionTableModel::getCheckedActions() const
{
    QList<stActionData> checked;
    for (const stActionData &action : m_rows) {
        if (action.checked)
            checked.append(action);
    }
    return checked;
}

void ActionTableModel::toggleChecked(int row)
{
    // A row outside the list, such as the -1 of an invalid index, is ignored without a reset.
    if (row < 0 || row >= m_rows.size())
        return;
    beginResetModel();
    m_rows[row].checked = !m_rows.at(row).checked;
    endResetModel();
}

int ActionTableModel::rowCount(const QModelIndex &parent) const
{
    // Qt asks for the children of a cell by passing a valid parent; a flat table must answer 0.
    return parent.isValid() ? 0 : m_rows.size();
}

int ActionTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant ActionTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const stActionData &action = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == 0)
            return QString();
        if (index.column() == 1)
            return action.actionName;
        return QVariant();
    case Qt::CheckStateRole:
        return index.column() == 0 ? ModelSupport::checkState(action.checked) : QVariant();
    case CommandRole:
        // Column 2 shows no text; ButtonDelegate asks for this role to decide whether to draw its
        // button.
        return index.column() == 2 ? QVariant(action.actionCmd) : QVariant();
    default:
        return QVariant();
    }
}

QVariant ActionTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal)
        return m_headers.value(section);
    return QVariant();
}

Qt::ItemFlags ActionTableModel::flags(const QModelIndex &index) const
{
    return ModelSupport::dragRowFlags(index);
}

QMimeData *ActionTableModel::mimeData(const QModelIndexList &indexes) const
{
    return ModelSupport::withDragPosition(QAbstractTableModel::mimeData(indexes), indexes);
}

// The dragged row takes the place of the row it was dropped on.
bool ActionTableModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row,
                                    int column, const QModelIndex &parent)
{
    // The target comes from parent, the cell the row was dropped on, so the insert position Qt
    // offers is not needed.
    Q_UNUSED(row)
    Q_UNUSED(column)
    int startRow = -1;
    int targetRow = -1;
    if (!ModelSupport::rowMoveDrop(this, data, action, parent, &startRow, &targetRow))
        return false;
    beginResetModel();
    const stActionData moved = m_rows.takeAt(startRow);
    // The target counts in the list after the removal: moving row 0 of A B C D to 2 gives B C A D,
    // with A at the index C had.
    m_rows.insert(targetRow, moved);
    endResetModel();
    // The view follows a move drag by asking for the source rows to be removed; removeRows is not
    // overridden here, and the base version removes nothing, so the moved row stays.
    return true;
}

Qt::DropActions ActionTableModel::supportedDropActions() const
{
    return Qt::MoveAction;
}
