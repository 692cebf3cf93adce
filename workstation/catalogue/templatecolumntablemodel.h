#pragma once

#include "templatecolumnmapper.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

// The read-only table of one owner's columns (a template's or a catalogue's), with the column
// attributes shown as readable marks. The model owns its rows; the dialogs change columns in the
// database and hand the model the rows read again.
class TemplateColumnTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TemplateColumnTableModel(const QStringList &headers, QObject *parent = nullptr);

    // Replaces the rows inside a model reset.
    void setModelData(QList<stTemplateColumnInfo> rows);
    void clear();
    QList<stTemplateColumnInfo> modelData() const { return m_rows; }
    // The row's record, or none when row is out of range. Valid until the rows are replaced.
    const stTemplateColumnInfo *rowAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QStringList m_headers;
    QList<stTemplateColumnInfo> m_rows;
};
