#include "modelsupport.h"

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

void addDragPosition(QMimeData *data, const QModelIndexList &indexes)
{
    if (!data || indexes.isEmpty())
        return;
    data->setData(QStringLiteral("row"), QByteArray::number(indexes.first().row()));
    data->setData(QStringLiteral("col"), QByteArray::number(indexes.first().column()));
}

Qt::ItemFlags dragRowFlags(const QModelIndex &index)
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled
                           | Qt::ItemIsDropEnabled;
    if (index.column() == 0)
        result |= Qt::ItemIsUserCheckable;
    return result;
}

int draggedRow(const QMimeData *data, int rowCount)
{
    if (!data || !data->hasFormat(QStringLiteral("row")))
        return -1;
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    const QString text = QString::fromLatin1(data->data(QStringLiteral("row")));
    if (!digits.match(text).hasMatch())
        return -1;
    const int row = text.toInt();
    return row < rowCount ? row : -1;
}

} // namespace ModelSupport
