#pragma once

#include "numberingcontrols.h"

#include <QAbstractListModel>
#include <QDialog>

class QCheckBox;
class QPushButton;
class QSpinBox;
class QTableView;

// The rows of a numbered folder series, one per code from start to end: prefix + code + suffix.
// The names are made when shown, so a series of 100,000 codes is rebuilt in no time.
class FolderSeriesModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    void setSeries(const NumberedNames::Series &series, qint64 end);
    QString folderName(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    NumberedNames::Series m_series;
    int m_rows = 0;
};

// Creates a numbered series of empty folders (one per archive volume or item) under a root, from
// a prefix, a code range, a code length with optional zero fill and a suffix.
class FolderCreatorDlg : public QDialog
{
    Q_OBJECT

public:
    FolderCreatorDlg(QString rootPath, QWidget *parent = nullptr);

    void updatePreview();

    FolderSeriesModel *previewModel() const { return m_preview; }

private slots:
    void on_btn_confirm_clicked();
    void on_btn_cancel_clicked();

private:
    void buildForm();

    QString rootPath;
    FileToolForms::NumberingControls m_numbering;
    QSpinBox *spinBox_code_end;
    QTableView *tableView;
    QCheckBox *checkbox_isrootpath;
    QPushButton *btn_confirm;
    QPushButton *btn_cancel;
    FolderSeriesModel *m_preview;
};
