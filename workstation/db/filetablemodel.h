#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

// One row of the file list: a file of the current folder. Copied freely, also into worker threads.
struct stFileModelInfo
{
    QString fileName; // name with extension, without folder
    QString dirPath;  // the folder as listed: forward slashes, no trailing slash
    QString sizeText; // whole KiB followed by "kb"
    bool checked = false;

    QString filePath() const { return dirPath + QLatin1Char('/') + fileName; }
};

// The checkable list of the files of one kind in the folder the operator works in. Batch commands
// read its rows; dragging one row onto another renames the files on disk so that their names follow
// the new order. GUI thread only: workers get copies of the rows.
class FileTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit FileTableModel(QObject *parent = nullptr);

    // "*." and each format Qt's image reader can read: the image kind of the list.
    static QStringList imageFilters();

    // Kind 0 images, 1 PDF, 2 OFD, any other all three.
    void loadDirFiles(const QString &dirPath, int fileKind);

    QList<stFileModelInfo> getAllFiles() const;
    QStringList getAllFilePaths() const;
    QList<stFileModelInfo> getCheckedFiles() const;
    QStringList getCheckedFilePaths() const;
    // An empty record for a row outside the list.
    stFileModelInfo getFileModelInfo(int row) const;
    int getMaxFileTailNo() const;
    void updateFileModelInfo(int row, const stFileModelInfo &info);
    void removeFile(int row);
    bool removeCheckedFiles();
    void checkAll();
    void uncheckAll();
    void toggleChecked(int row);
    void setCheckedRows(const QVector<int> &rows, bool checked);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void sigFileCheckStateChanged(QString file, bool checked);
    void currentDirPathChanged(QString dirPath, int filesort = 0);

public slots:
    void setChecked(int rowIndex, bool isChecked);
    void setChecked(QString file, bool isChecked);

private:
    static QStringList filtersOfKind(int fileKind);
    bool isRow(int row) const { return row >= 0 && row < m_rows.size(); }
    void updateCheckState(int row, bool checked);
    void notifyCheckState(int row);
    void appendFileModelInfo(const stFileModelInfo &info);
    void rebuildPathIndex();
    bool deleteRowFile(int row);
    bool moveFile(int startRow, int targetRow);
    QString temporaryPathFor(const stFileModelInfo &info) const;

    QStringList m_headers;
    QList<stFileModelInfo> m_rows;
    QMap<QString, int> m_pathIndex;
    int m_fileKind = 0;
};
