#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

// One row of the file list.
struct stFileModelInfo
{
    QString fileName;
    QString folderPath;
    QString sizeText;
    bool checked = false;
};

// Stands in for the file list model until the database library's own lands: always empty.
class FileTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit FileTableModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}
    int rowCount(const QModelIndex & = QModelIndex()) const override { return 0; }
    int columnCount(const QModelIndex & = QModelIndex()) const override { return 0; }
    QVariant data(const QModelIndex &, int) const override { return {}; }
    QStringList getCheckedFilePaths() const { return {}; }
    QList<stFileModelInfo> getCheckedFiles() const { return {}; }

signals:
    void sigFileCheckStateChanged(QString file, bool checked);
    void currentDirPathChanged(QString dirPath, int filesort = 0);

public slots:
    void setChecked(int, bool) {}
    void setChecked(QString, bool) {}
};
