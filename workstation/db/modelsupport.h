#pragma once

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

// Adds "row" and "col" (decimal text of the first index) to data made by the base model.
void addDragPosition(QMimeData *data, const QModelIndexList &indexes);

// The dragged row named by "row", or -1 when it is missing, not a plain decimal number or not a
// row below rowCount: a drop from elsewhere must never choose which row is moved.
int draggedRow(const QMimeData *data, int rowCount);

// A valid index: selectable, enabled, drag- and drop-enabled, and user-checkable in column 0;
// the root: no flags, so nothing is dropped between or below the rows.
Qt::ItemFlags dragRowFlags(const QModelIndex &index);

// Checked (2) or unchecked (0) as the check-state role gives it.
inline QVariant checkState(bool checked)
{
    return checked ? Qt::Checked : Qt::Unchecked;
}

} // namespace ModelSupport
