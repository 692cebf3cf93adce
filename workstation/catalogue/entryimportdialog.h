#pragma once

#include "entrysheetimport.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QMap>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QScrollArea;

// "条目导入": loads catalogue rows from a sheet of an .xlsx workbook into the data table of one
// catalogue of an entry library. Each field gets a combo of the sheet's headers, preselected by
// its label (black: the equal header; red: a guess or none). 导入 writes every row in one
// transaction, replacing rows of the same archive number; any failure keeps the table as it was.
// A dictionary field is stored as the panel stores it: a name of the dictionary becomes its code.
class EntryImportDialog : public QDialog
{
    Q_OBJECT
public:
    EntryImportDialog(int catalogueRowId, QWidget *parent = nullptr);

    QList<QComboBox *> fieldCombos() const { return m_combos; }
    QStringList headers() const { return m_header.headers; }

public slots:
    void on_btn_import_excel_clicked();
    void readSheetHeaders(const QString &sheetName);
    void on_btn_confirm_clicked();
    void on_btn_cancel_clicked();

private:
    void buildForm();
    void initFieldRows(int catalogueRowId, const QStringList &fields);
    void refreshFieldCombos();

    QString m_targetTable;
    EntrySheetImport::HeaderRow m_header; // of the sheet read last
    QList<QComboBox *> m_combos;          // one per labelled field, in field order
    QMap<QString, QLabel *> m_labels;     // display label -> its label widget
    // Dictionary fields: field name -> (code or name -> the code stored for it).
    QHash<QString, QHash<QString, QString>> m_dictCodes;
    QLineEdit *edit_excelpath = nullptr;
    QComboBox *combox_sheet = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;
};
