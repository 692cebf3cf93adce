/*
 * Supplies table models with header values, item flags and the data side of dragging rows. A drag
 * passes through in two halves: withDragPosition() writes the position of the first index into the
 * mime data as decimal text, and rowMoveDrop() gets the row back through draggedRow() and checks
 * it against the model. No function here moves a row; that is left to the caller.
 */
#include "modelsupport.h"

#include <QDebug>
#include <QMimeData>
#include <QRegularExpression>

namespace ModelSupport {

QVariant numberedHeader(const QStringList &texts, int section, Qt::Orientation orientation,
                        int role)
{
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    return texts.value(section);
}

QMimeData *withDragPosition(QMimeData *baseData, const QModelIndexList &indexes)
{
    // Null drag data comes back as null, and an empty selection leaves the data without the two
    // entries.
    if (baseData && !indexes.isEmpty()) {
        baseData->setData(QStringLiteral("row"), QByteArray::number(indexes.first().row()));
        baseData->setData(QStringLiteral("col"), QByteArray::number(indexes.first().column()));
    }
    return baseData;
}

Qt::ItemFlags dragRowFlags(const QModelIndex &index)
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled
                           | Qt::ItemIsDropEnabled;
    // Views draw the check box only when the model's data() also answers the check-state role.
    if (index.column() == 0)
        result |= Qt::ItemIsUserCheckable;
    return result;
}

namespace {

int draggedRow(const QMimeData *data, int rowCount)
{
    if (!data->hasFormat(QStringLiteral("row")))
        return -1;
    // Nine digits give 999999999 at most, so toInt() below cannot overflow; a sign or an empty
    // text does not match.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    const QString text = QString::fromLatin1(data->data(QStringLiteral("row")));
    if (!digits.match(text).hasMatch())
        return -1;
    const int row = text.toInt();
    // A dragged row 7 in a model of 5 rows gives -1.
    return row < rowCount ? row : -1;
}

} // namespace

bool rowMoveDrop(const QAbstractItemModel *model, const QMimeData *data, Qt::DropAction action,
                 const QModelIndex &parent, int *startRow, int *targetRow)
{
    if (!data || action != Qt::MoveAction || !parent.isValid() || parent.model() != model)
        return false;
    const int rows = model->rowCount();
    const int start = draggedRow(data, rows);
    if (start < 0 || parent.row() >= rows)
        return false;
    *startRow = start;
    *targetRow = parent.row();
    qDebug() << "startRow is :" << start << ", targetRow is :" << parent.row();
    return true;
}

} // namespace ModelSupport
