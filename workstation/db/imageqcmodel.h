#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

// One image quality-check result, as the image check tool fills it: eight texts.
struct stImageQcInfo
{
    QString filePath;   // full path of the image
    QString colourMode; // "黑白", "灰度" or "彩色"
    QString format;     // extension in upper case
    QString dpi;        // horizontal resolution, whole number
    QString paperSize;  // A4 .. A0 or "超A0"
    QString fileSize;   // "%1 KB"
    QString skew;       // angle with two decimals; empty when not measured
    QString result;     // "正常", "图像损坏" or "不符合项：..."
};

// The result table of the image quality check. It shows records its owner (the check tool) keeps
// and frees: the records must outlive their rows here. GUI thread only.
class ImageQcModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit ImageQcModel(QObject *parent = nullptr);

    void appendResult(stImageQcInfo *info);
    void clear();
    void setQcResults(const QList<stImageQcInfo *> &results);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QStringList m_headers;
    QList<stImageQcInfo *> m_rows;
};
