#pragma once

#include "templatecolumnmapper.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include <utility>

// The read-only table of one owner's columns (a template's or a catalogue's), with the column
// attributes shown as readable marks. The model owns its rows; the dialogs change columns in the
// database and hand the model the rows read again.
class TemplateColumnTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TemplateColumnTableModel(const QStringList &headers, QObject *parent = nullptr);

    // Replaces the rows inside a model reset; the model keeps copies of the records.
    void setColumns(QList<stTemplateColumnInfo> columns);
    // Removes every row inside a model reset.
    void clearColumns();
    // The record shown in the row, or none when row is out of range. A change made through it is
    // what the model shows from then on. Valid until the rows are replaced.
    stTemplateColumnInfo *columnAt(int row);
    const stTemplateColumnInfo *columnAt(int row) const;
    QList<stTemplateColumnInfo> columns() const { return m_rows; }

    // The same store under the names the template dialog's models use.
    void setModelData(QList<stTemplateColumnInfo> rows) { setColumns(std::move(rows)); }
    void clear() { clearColumns(); }
    QList<stTemplateColumnInfo> modelData() const { return columns(); }
    const stTemplateColumnInfo *rowAt(int row) const { return columnAt(row); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QStringList m_headers;
    QList<stTemplateColumnInfo> m_rows;
};
