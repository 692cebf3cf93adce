#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QVariantMap>

// A general editable table whose rows are maps from a column key to a value; column i shows the
// value under header key i, titled by the key's label. The quality-check views use it.
class CommonTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit CommonTableModel(QObject *parent = nullptr);

    // No change notification: called before setTableData.
    void setHeaders(const QStringList &keys, const QMap<QString, QString> &labels);
    // With no header keys yet, the first row's keys (ascending) become the columns; an empty list
    // leaves no columns.
    void setTableData(const QList<QVariantMap> &rows);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<QVariantMap> m_rows;
    QStringList m_keys;
    QMap<QString, QString> m_labels;
};
