#pragma once

#include <QAbstractItemModel>
#include <QModelIndexList>
#include <QStringList>
#include <QVariant>

class QMimeData;

// Rules the workstation's table models share: the row-numbered header, the two extra drag
// formats "row" and "col", and the strict reading of a dragged row back from a drop.
namespace ModelSupport {

// Display role: horizontal the section's text, vertical section + 1; text alignment: left and
// vertically centred in both orientations; otherwise no value.
QVariant numberedHeader(const QStringList &texts, int section, Qt::Orientation orientation,
                        int role);

// The base model's drag data with "row" and "col" added.
QMimeData *withDragPosition(QMimeData *baseData, const QModelIndexList &indexes);

// A row-on-row move drop of model: move action, dropped onto one of its rows, and a "row" entry
// that is a plain decimal number naming one of its rows (a drop from elsewhere must never choose
// which row is moved). Gives the dragged and the target row and logs them; false for any other drop.
bool rowMoveDrop(const QAbstractItemModel *model, const QMimeData *data, Qt::DropAction action,
                 const QModelIndex &parent, int *startRow, int *targetRow);

// A valid index: selectable, enabled, drag- and drop-enabled, and user-checkable in column 0;
// the root: no flags, so nothing is dropped between or below the rows.
Qt::ItemFlags dragRowFlags(const QModelIndex &index);

// Checked (2) or unchecked (0) as the check-state role gives it.
inline QVariant checkState(bool checked)
{
    return checked ? Qt::Checked : Qt::Unchecked;
}

} // namespace ModelSupport
