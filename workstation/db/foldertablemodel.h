#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

// The checkable list of the volume folders directly inside one folder, behind the folder-splitting
// dialog: every folder starts checked; the dialog reads the checked names. GUI thread only.
class FolderTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit FolderTableModel(QObject *parent = nullptr);

    void setRootPath(const QString &path);
    QStringList getCheckedFolders() const;
    void checkAll();
    void uncheckAll();
    // row must be a row of the list.
    void toggleChecked(int row);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    struct FolderRow
    {
        QString name;
        bool checked = true;
    };
    void setAllChecked(bool checked);

    QStringList m_headers;
    QList<FolderRow> m_rows;
};
