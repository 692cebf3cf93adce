/*
 * Feeds a table view with image check results, holding only pointers to the records and reading
 * them anew at each data() call. Header texts and item flags are taken from ModelSupport. Changes
 * to the row list sit between the matching begin and end calls, which keeps attached views in step
 * with it.
 */
#include "imageqcmodel.h"

#include "modelsupport.h"

ImageQcModel::ImageQcModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_headers({QStringLiteral("图像格式"), QStringLiteral("分辨率"), QStringLiteral("图像类型"),
                 QStringLiteral("文件大小"), QStringLiteral("图像幅面"), QStringLiteral("倾斜度"),
                 QStringLiteral("检测结果"), QStringLiteral("文件路径")})
{
}

void ImageQcModel::appendResult(stImageQcInfo *info)
{
    // The size before the append is the index of the new row: with 3 rows present, row 3 is
    // announced and then added.
    const int row = m_rows.size();
    beginInsertRows(QModelIndex(), row, row);
    m_rows.append(info);
    endInsertRows();
}

void ImageQcModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void ImageQcModel::setQcResults(const QList<stImageQcInfo *> &results)
{
    beginResetModel();
    m_rows = results;
    endResetModel();
}

int ImageQcModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int ImageQcModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant ImageQcModel::data(const QModelIndex &index, int role) const
{
    // Covers an index kept from before clear() and a null record, which shows as an empty row.
    if (!index.isValid() || index.row() >= m_rows.size() || !m_rows.at(index.row()))
        return QVariant();
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return QVariant();
    const stImageQcInfo &info = *m_rows.at(index.row());
    // The case numbers follow the order of m_headers, so a change to one needs the same change in
    // the other.
    switch (index.column()) {
    case 0: return info.format;
    case 1: return info.dpi;
    case 2: return info.colourMode;
    case 3: return info.fileSize;
    case 4: return info.paperSize;
    case 5: return info.skew;
    case 6: return info.result;
    case 7: return info.filePath;
    default: return QVariant();
    }
}

QVariant ImageQcModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return ModelSupport::numberedHeader(m_headers, section, orientation, role);
}

Qt::ItemFlags ImageQcModel::flags(const QModelIndex &index) const
{
    return ModelSupport::dragRowFlags(index);
}
