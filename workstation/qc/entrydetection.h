#pragma once

#include "sheetcheck.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QModelIndex>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <memory>

class CheckBoxDelegate;
class ComboBoxDelegate;
class LinkFieldDelegate;
class QComboBox;
class QLineEdit;
class QStandardItemModel;
class QTabWidget;
class QTableView;

namespace Xlsx {
class Document;
class Worksheet;
}

// The entry check window: opens a catalogue workbook, shows a sheet for correction in place,
// checks it against field and link rules kept as named schemes, lists the failures with red
// marks in the sheet and exports them. The check itself is SheetCheck.
class EntryDetection : public QWidget
{
    Q_OBJECT

public:
    explicit EntryDetection(QWidget *parent = nullptr);
    ~EntryDetection() override;

    void loadSheet(const QString &name);
    void addCheckMessage(const QString &field, int row, int column, const QString &message,
                         const QString &note);
    void resetFieldRules();

    // Puts every cell of the sheet's used range into the model at (row - 1, column - 1).
    static void fillSheetModel(const Xlsx::Worksheet &sheet, QStandardItemModel &model);

    // The rules as the tables hold them.
    QList<SheetFieldRule> fieldRules() const;
    QList<SheetLinkRule> linkRules() const;

public slots:
    void excelModelDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                               const QVector<int> &roles);

private slots:
    void on_btn_openFile_clicked();
    void on_btn_saveFile_clicked();
    void on_btn_startDetection_clicked();
    void on_tableView_message_doubleClicked(const QModelIndex &index);
    void on_btn_exportResult_clicked();
    void on_btn_addRule_clicked();
    void on_btn_delRule_clicked();
    void on_btn_addLink_clicked();
    void on_btn_delLink_clicked();
    void on_comboBox_scheme_currentTextChanged(const QString &name);
    void on_btn_saveScheme_clicked();

private:
    void buildForm();
    QWidget *buildRuleArea();
    void setUpRuleTables();
    // Logs the sheet's used range; refuses, with "页面为空", one without rows below its header.
    bool acceptSheet(const Xlsx::Worksheet &sheet);
    void showSheet(const Xlsx::Worksheet &sheet);
    void setWriteBack(bool on);
    void clearMarks();
    bool chooseSchemeName(const QJsonObject &schemes, QString &name);
    void appendFieldRuleRow(const QJsonArray &values);
    void appendLinkRuleRow(const QJsonArray &values);
    QJsonObject currentScheme() const;

    std::unique_ptr<Xlsx::Document> m_workbook;
    // The sheet the view shows, which edits are written into; null when none is shown.
    Xlsx::Worksheet *m_shownSheet = nullptr;
    QStandardItemModel *m_excelModel = nullptr;
    QStringList m_headers;
    QHash<QString, int> m_headerMap;
    QStandardItemModel *m_resultModel = nullptr;
    QStandardItemModel *m_fieldRuleModel = nullptr;
    QStandardItemModel *m_linkRuleModel = nullptr;
    QList<QModelIndex> m_marked;

    QLineEdit *m_fileName = nullptr;
    QComboBox *m_sheetChooser = nullptr;
    QComboBox *m_schemeChooser = nullptr;
    QTableView *m_excelView = nullptr;
    QTableView *m_fieldRuleView = nullptr;
    QTableView *m_linkRuleView = nullptr;
    QTableView *m_resultView = nullptr;
    QTabWidget *m_tabs = nullptr;
    ComboBoxDelegate *m_fieldChooser = nullptr;
    ComboBoxDelegate *m_linkTargetChooser = nullptr;
    LinkFieldDelegate *m_linkDelegate = nullptr;
};
