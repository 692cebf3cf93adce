/*
 * Callers create the dialog with a manager and a mode, pass in a source name, default connection
 * and settings as needed, and then show it. Those calls belong before the show, because
 * showEvent() uses what they set. The answer arrives through signalSqlEditingFinished(), which
 * accept() emits only after check() has passed the record. The widgets themselves stay hidden
 * behind Form.
 */
#pragma once
// The dialog that creates or changes one named data source of a report: an SQL query, a sub-query,
// a master-detail proxy, a CSV text or a sheet of a workbook. It only reads the manager; on Ok it
// hands everything over as one record, which the data browser applies.

#include "editorsettings.h"

#include <QDialog>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>

#include <memory>

class QAbstractItemModel;
class QCheckBox;
class QComboBox;
class QCompleter;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSettings;
class QTableView;
class QTableWidget;
class QTabWidget;
class QTextEdit;
class QToolButton;
class QWidget;

namespace Tabulon {

class DataSourceManager;

// Kind of source described by an SQLEditResult, where it travels as an int. result() derives it
// from the front tab, the subdetail box and the radio buttons.
enum ResultMode { QueryMode = 0, SubQueryMode = 1, ProxyMode = 2, CSVMode = 3, ExcelMode = 4 };

// Everything the dialog knows on Ok. Fields of the other kinds are filled too, so read resultMode
// first to know which ones apply.
struct SQLEditResult
{
    QString connectionName;
    QString datasourceName;
    // Name the source was loaded under, empty if none was loaded; it differs from datasourceName
    // after a rename.
    QString oldDatasourceName;
    QString sql;
    QString csvText;
    bool subdetail = false;
    int resultMode = QueryMode;
    QString masterDatasource;
    QString childDatasource;
    int dialogMode = 0; // SQLEditDialog::SQLDialogMode
    // Master field first, detail field second, in the order of the table rows.
    QList<QPair<QString, QString>> fieldMap;
    QString separator;
    bool firstRowIsHeader = false;
    QString excelFilePath;
    QString excelSheetName;
};

class SQLEditDialog : public QDialog
{
    Q_OBJECT
public:
    enum SQLDialogMode { AddMode = 0, EditMode = 1 };
    SQLEditDialog(QWidget *parent, DataSourceManager *manager, SQLDialogMode mode);
    ~SQLEditDialog() override;
    void setDataSources(DataSourceManager *manager, const QString &datasourceName = QString());
    void setDefaultConnection(const QString &defaultConnection);
    void setSettings(QSettings *settings, bool owned = false);
    QSettings *settings();

signals:
    void signalSqlEditingFinished(const Tabulon::SQLEditResult &result);

public slots:
    void accept() override;
    void slotDataSourceNameEditing();
    void on_cbSubdetail_clicked(bool checked);
    void on_rbProxy_clicked(bool checked);
    void on_rbSubQuery_clicked(bool checked);
    void on_pbAddField_clicked();
    void on_pbDelField_clicked();
    void initQueryMode();
    void initSubQueryMode();
    void initProxyMode();
    void initCSVMode();
    void initExcelMode();
    void slotBrowseExcelFile();
    void slotExcelSheetChanged(int index);
    void slotPreviewData();
    void slotHidePreview();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Form;
    void buildForm();
    void fillConnections();
    void loadDataSource(const QString &name);
    void loadSheets(const QString &path, const QString &sheet);
    void showSubdetailModes(bool proxy);
    void ensureTab(QWidget *page, const QString &title);
    SQLEditResult result() const;
    void check(const SQLEditResult &result) const;
    void hidePreview();
    void saveGeometry();

    std::unique_ptr<Form> m_form;
    DataSourceManager *m_datasources = nullptr;
    SQLDialogMode m_dialogMode = AddMode;
    QString m_oldDatasourceName;
    QCompleter *m_masterCompleter = nullptr;
    QString m_defaultConnection;
    EditorSettings m_settings{nullptr};
    // Keeps the model shown in the preview table alive.
    std::shared_ptr<QAbstractItemModel> m_previewModel;
};

} // namespace Tabulon

// Specialises a template of Qt's global namespace, so it has to stand outside Tabulon and after
// the complete struct.
Q_DECLARE_METATYPE(Tabulon::SQLEditResult)
