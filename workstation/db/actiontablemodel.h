#pragma once

#include "stactiondata.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

// The batch-processing list of the main window: one image action per row with its check box, its
// name and (column 2) its operation code for the settings button. The operator ticks actions and
// orders them by dragging; the batch run takes the ticked ones in table order. GUI thread only.
class ActionTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The operation code of a row, in column 2.
    static const int CommandRole = Qt::UserRole + 1;

    explicit ActionTableModel(QObject *parent = nullptr);

    // Replaces the rows without notifying views: called before the model is shown.
    void setActions(const QList<stActionData> &actions);
    QList<stActionData> getCheckedActions() const;
    void toggleChecked(int row);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    Qt::DropActions supportedDropActions() const override;

private:
    QStringList m_headers;
    QList<stActionData> m_rows;
};
