/*
 * Runs a tabbed editor for one data source, with pages for SQL, CSV and Excel input. The
 * constructor builds the widgets and hides those a plain query does not need; loadDataSource()
 * fills the fields from the manager and switches to the matching mode, and showEvent() fills the
 * connection list. No variable holds the current mode: it is the combination of front tab,
 * subdetail box and radio buttons, which the init functions set and result() reads back. On Ok the
 * record from result() has to pass check() before it is emitted. The preview runs the typed SQL
 * through the manager and leaves that record alone.
 */
#include "sqleditdialog.h"

#include "datadescriptors.h"
#include "namedwidget.h"
#include "datasourcemanager.h"
#include "reporthelpers.h"
#include "tabulondialogs.h"
#include "xlsxdocument.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDebug>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSqlDatabase>
#include <QStringListModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace Tabulon {

// Plain pointers into the dialog's widget tree. The Qt parents own the widgets, so destroying a
// Form deletes none of them, and a page stays reachable here after its tab has been removed. The
// pointers start as null and may not be used before buildForm() has run.
struct SQLEditDialog::Form
{
    QLineEdit *leDatasourceName, *leMaster, *leChild, *leSeparator, *leExcelFilePath;
    QLabel *lblInfo, *lbMaster;
    QTabWidget *tabWidget;
    QWidget *sqlTab, *csvTab, *excelTab, *pnlChildDatasource;
    QComboBox *cbbConnection, *cbExcelSheet;
    QCheckBox *cbSubdetail, *cbUseFirstRowAsHeader, *cbExcelFirstRowIsHeader;
    QRadioButton *rbSubQuery, *rbProxy;
    QGroupBox *gbSQL, *gbFieldsMap, *gbDataPreview;
    QTextEdit *sqlText;
    QPlainTextEdit *csvText;
    QPushButton *pbPreview, *pbHidePreview, *pbBrowseExcel, *pushButton, *pushButton_2;
    QTableWidget *fieldsMap;
    QToolButton *pbAddField, *pbDelField;
    QTableView *tvPreview;
};

using Panels::named;

// The manager is first needed when the name is edited in AddMode or when the dialog is shown, so
// it must be set by then, either here or through setDataSources().
SQLEditDialog::SQLEditDialog(QWidget *parent, DataSourceManager *manager, SQLDialogMode mode)
    : QDialog(parent), m_form(std::make_unique<Form>()), m_datasources(manager), m_dialogMode(mode)
{
    qRegisterMetaType<SQLEditResult>("SQLEditResult");
    m_masterCompleter = new QCompleter(this);
    buildForm();
    Form &f = *m_form;
    f.leMaster->setCompleter(m_masterCompleter);
    f.leChild->setCompleter(m_masterCompleter);
    // The dialog starts as a plain query: everything that belongs to sub-queries, proxies or an
    // open preview stays out of sight until a mode or the preview shows it.
    for (QWidget *w : std::initializer_list<QWidget *>{f.gbFieldsMap, f.gbDataPreview, f.pbHidePreview, f.rbProxy,
                                                       f.rbSubQuery, f.leMaster, f.lbMaster, f.pnlChildDatasource})
        w->hide();
    // Preselects the sub-query kind. The first tick of the subdetail box lands in
    // on_cbSubdetail_clicked(), which looks at the radio buttons and therefore calls
    // initSubQueryMode().
    f.rbSubQuery->setChecked(true);
    f.fieldsMap->setColumnCount(2);
    f.fieldsMap->setHorizontalHeaderLabels({QStringLiteral("master"), QStringLiteral("detail")});
    f.fieldsMap->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    connect(f.pbPreview, &QPushButton::pressed, this, &SQLEditDialog::slotPreviewData);
    connect(f.pbHidePreview, &QPushButton::pressed, this, &SQLEditDialog::slotHidePreview);
    connect(f.pbBrowseExcel, &QPushButton::clicked, this, &SQLEditDialog::slotBrowseExcelFile);
    connect(f.cbExcelSheet, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SQLEditDialog::slotExcelSheetChanged);
    // The hint on a taken name is worth having while typing.
    connect(f.leDatasourceName, &QLineEdit::textChanged, this, &SQLEditDialog::slotDataSourceNameEditing);
    // Connects slots by their names, for example on_pbAddField_clicked() to the clicked signal of
    // the child called pbAddField. Only children that already exist are searched, so this has to
    // follow buildForm(), and an object name changed there without its slot loses the connection.
    QMetaObject::connectSlotsByName(this);
}

// Defined here because unique_ptr needs the complete Form to delete it, and the header only
// declares that type.
SQLEditDialog::~SQLEditDialog() = default;

// Creates the widget tree and keeps in m_form the widgets other methods use. The values set on the
// way are the defaults of a new source: a semicolon as separator, the CSV header box clear and the
// Excel header box ticked.
void SQLEditDialog::buildForm()
{
    Form &f = *m_form;
    setWindowTitle(tr("Datasource"));
    setWindowIcon(QIcon(QStringLiteral(":/databrowser/images/database_disconnected")));
    resize(422, 624);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    layout->addLayout(top);
    top->addWidget(named<QLabel>(this, "lblDatasourceName", tr("Datasource Name")));
    f.leDatasourceName = named<QLineEdit>(this, "leDatasourceName");
    top->addWidget(f.leDatasourceName);
    f.lblInfo = named<QLabel>(this, "lblInfo");
    // A label does not paint its own background by default, so without this the yellow set in the
    // palette below would not show.
    f.lblInfo->setAutoFillBackground(true);
    QPalette info = f.lblInfo->palette();
    info.setColor(QPalette::Window, QColor(255, 255, 127));
    info.setColor(QPalette::WindowText, Qt::black);
    f.lblInfo->setPalette(info);
    f.lblInfo->hide();
    layout->addWidget(f.lblInfo);

    f.tabWidget = named<QTabWidget>(this, "tabWidget");
    layout->addWidget(f.tabWidget);

    f.sqlTab = named<QWidget>(f.tabWidget, "sqlTab");
    auto *sql = new QVBoxLayout(f.sqlTab);
    auto *connectionRow = new QHBoxLayout;
    sql->addLayout(connectionRow);
    connectionRow->addWidget(new QLabel(tr("Connection"), f.sqlTab));
    f.cbbConnection = named<QComboBox>(f.sqlTab, "cbbConnection");
    f.cbbConnection->setFocusPolicy(Qt::NoFocus);
    connectionRow->addWidget(f.cbbConnection);
    f.cbSubdetail = named<QCheckBox>(f.sqlTab, "cbSubdetail", tr("Subdetail"));
    sql->addWidget(f.cbSubdetail);
    auto *masterRow = new QHBoxLayout;
    sql->addLayout(masterRow);
    f.lbMaster = named<QLabel>(f.sqlTab, "lbMaster", tr("Master datasource"));
    f.leMaster = named<QLineEdit>(f.sqlTab, "leMaster");
    f.leMaster->setEnabled(false);
    masterRow->addWidget(f.lbMaster);
    masterRow->addWidget(f.leMaster);
    f.rbSubQuery = named<QRadioButton>(f.sqlTab, "rbSubQuery", tr("Subquery mode"));
    f.rbProxy = named<QRadioButton>(f.sqlTab, "rbProxy", tr("Filter mode"));
    // These two and the master field start disabled; on_cbSubdetail_clicked() enables all three
    // when the box is ticked.
    f.rbSubQuery->setEnabled(false);
    f.rbProxy->setEnabled(false);
    sql->addWidget(f.rbSubQuery);
    sql->addWidget(f.rbProxy);
    f.gbSQL = named<QGroupBox>(f.sqlTab, "gbSQL");
    f.gbSQL->setTitle(tr("SQL"));
    auto *sqlBox = new QVBoxLayout(f.gbSQL);
    f.sqlText = named<QTextEdit>(f.gbSQL, "sqlText");
    // Pasted text loses its formatting here, which suits a field that is read back with
    // toPlainText().
    f.sqlText->setAcceptRichText(false);
    sqlBox->addWidget(f.sqlText);
    auto *previewRow = new QHBoxLayout;
    sqlBox->addLayout(previewRow);
    f.pbPreview = named<QPushButton>(f.gbSQL, "pbPreview", tr("Preview"));
    f.pbHidePreview = named<QPushButton>(f.gbSQL, "pbHidePreview", tr("Hide Preview"));
    previewRow->addWidget(f.pbPreview);
    previewRow->addWidget(f.pbHidePreview);
    sql->addWidget(f.gbSQL);
    f.pnlChildDatasource = named<QWidget>(f.sqlTab, "pnlChildDatasource");
    auto *childRow = new QHBoxLayout(f.pnlChildDatasource);
    childRow->addWidget(new QLabel(tr("Child datasource"), f.pnlChildDatasource));
    f.leChild = named<QLineEdit>(f.pnlChildDatasource, "leChild");
    childRow->addWidget(f.leChild);
    sql->addWidget(f.pnlChildDatasource);
    f.gbFieldsMap = named<QGroupBox>(f.sqlTab, "gbFieldsMap");
    f.gbFieldsMap->setTitle(tr("Fields map"));
    auto *mapBox = new QHBoxLayout(f.gbFieldsMap);
    f.fieldsMap = named<QTableWidget>(f.gbFieldsMap, "fieldsMap");
    mapBox->addWidget(f.fieldsMap);
    auto *mapButtons = new QVBoxLayout;
    mapBox->addLayout(mapButtons);
    f.pbAddField = named<QToolButton>(f.gbFieldsMap, "pbAddField", QStringLiteral("..."));
    f.pbAddField->setIcon(QIcon(QStringLiteral(":/databrowser/images/add.png")));
    f.pbDelField = named<QToolButton>(f.gbFieldsMap, "pbDelField", QStringLiteral("..."));
    f.pbDelField->setIcon(QIcon(QStringLiteral(":/databrowser/images/remove.png")));
    mapButtons->addWidget(f.pbAddField);
    mapButtons->addWidget(f.pbDelField);
    sql->addWidget(f.gbFieldsMap);
    f.gbDataPreview = named<QGroupBox>(f.sqlTab, "gbDataPreview");
    f.gbDataPreview->setTitle(tr("Data preview"));
    auto *previewBox = new QVBoxLayout(f.gbDataPreview);
    f.tvPreview = named<QTableView>(f.gbDataPreview, "tvPreview");
    previewBox->addWidget(f.tvPreview);
    sql->addWidget(f.gbDataPreview);
    f.tabWidget->addTab(f.sqlTab, tr("SQL"));

    f.csvTab = named<QWidget>(f.tabWidget, "csvTab");
    auto *csv = new QGridLayout(f.csvTab);
    csv->addWidget(new QLabel(tr("Separator"), f.csvTab), 0, 0);
    f.leSeparator = named<QLineEdit>(f.csvTab, "leSeparator", QStringLiteral(";"));
    f.leSeparator->setMaximumWidth(30);
    csv->addWidget(f.leSeparator, 0, 1);
    f.cbUseFirstRowAsHeader = named<QCheckBox>(f.csvTab, "cbUseFirstRowAsHeader", tr("Use first row as header"));
    csv->addWidget(f.cbUseFirstRowAsHeader, 0, 2);
    f.csvText = named<QPlainTextEdit>(f.csvTab, "csvText");
    csv->addWidget(f.csvText, 1, 0, 1, 3);
    f.tabWidget->addTab(f.csvTab, tr("CSV"));

    f.excelTab = named<QWidget>(f.tabWidget, "excelTab");
    auto *excel = new QGridLayout(f.excelTab);
    excel->addWidget(new QLabel(tr("File Path"), f.excelTab), 0, 0);
    f.leExcelFilePath = named<QLineEdit>(f.excelTab, "leExcelFilePath");
    excel->addWidget(f.leExcelFilePath, 0, 1);
    f.pbBrowseExcel = named<QPushButton>(f.excelTab, "pbBrowseExcel", tr("Browse"));
    excel->addWidget(f.pbBrowseExcel, 0, 2);
    excel->addWidget(new QLabel(tr("Sheet"), f.excelTab), 1, 0);
    f.cbExcelSheet = named<QComboBox>(f.excelTab, "cbExcelSheet");
    excel->addWidget(f.cbExcelSheet, 1, 1, 1, 2);
    f.cbExcelFirstRowIsHeader = named<QCheckBox>(f.excelTab, "cbExcelFirstRowIsHeader", tr("Use first row as header"));
    f.cbExcelFirstRowIsHeader->setChecked(true);
    excel->addWidget(f.cbExcelFirstRowIsHeader, 2, 0, 1, 3);
    excel->setRowStretch(3, 1);
    f.tabWidget->addTab(f.excelTab, tr("Excel"));
    f.tabWidget->setCurrentIndex(0);

    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    buttons->addStretch();
    f.pushButton_2 = named<QPushButton>(this, "pushButton_2", tr("Cancel"));
    f.pushButton = named<QPushButton>(this, "pushButton", tr("Ok"));
    // Push buttons in a dialog are auto-default unless told otherwise. Turning that off keeps the
    // Return key in a text field from choosing Cancel or Ok.
    f.pushButton_2->setAutoDefault(false);
    f.pushButton->setAutoDefault(false);
    buttons->addWidget(f.pushButton_2);
    buttons->addWidget(f.pushButton);
    connect(f.pushButton_2, &QPushButton::clicked, this, &SQLEditDialog::reject);
    connect(f.pushButton, &QPushButton::clicked, this, &SQLEditDialog::accept);
}

// Switches to the given manager before loading, because loadDataSource() reads from it. An empty
// name loads nothing and leaves the fields as they are, which suits a new source. Call it before
// the dialog is shown, since showEvent() picks the connection of the loaded source.
void SQLEditDialog::setDataSources(DataSourceManager *manager, const QString &datasourceName)
{
    m_datasources = manager;
    if (!datasourceName.isEmpty())
        loadDataSource(datasourceName);
}

// Kept in display form because fillConnections() compares it with the texts of the combo box.
void SQLEditDialog::setDefaultConnection(const QString &defaultConnection)
{
    m_defaultConnection = ConnectionDesc::toDisplayConnectionName(defaultConnection);
}

void SQLEditDialog::setSettings(QSettings *settings, bool owned)
{
    m_settings.set(settings, owned);
}

QSettings *SQLEditDialog::settings()
{
    return m_settings.get();
}

// The connection list is built at show time, so the default connection, the loaded source and the
// settings have to be in place before the dialog is shown.
void SQLEditDialog::showEvent(QShowEvent *event)
{
    m_form->lblInfo->hide();
    fillConnections();
    m_settings.restoreGeometry(QStringLiteral("SQLEditor"), this);
    QDialog::showEvent(event);
}

void SQLEditDialog::closeEvent(QCloseEvent *event)
{
    saveGeometry();
    QDialog::closeEvent(event);
}

// Ok and Cancel end the dialog by hiding it, so the geometry is stored here as well as on a close.
void SQLEditDialog::hideEvent(QHideEvent *event)
{
    saveGeometry();
    QDialog::hideEvent(event);
}

// Hides the QWidget function of the same name, which returns a byte array. The key has to equal
// the one showEvent() restores from.
void SQLEditDialog::saveGeometry()
{
    m_settings.saveGeometry(QStringLiteral("SQLEditor"), this);
}

// Lists the connections Qt has registered first and then those known only to the manager, under a
// different icon. Names are compared as displayed.
void SQLEditDialog::fillConnections()
{
    QComboBox *combo = m_form->cbbConnection;
    for (const QString &name : QSqlDatabase::connectionNames())
        combo->addItem(QIcon(QStringLiteral(":/databrowser/images/plug-connect.png")),
                       ConnectionDesc::toDisplayConnectionName(name));
    for (const QString &name : m_datasources->connectionNames()) {
        const QString shown = name == QLatin1String(QSqlDatabase::defaultConnection)
                                  ? ConnectionDesc::tr("defaultConnection") : name;
        // A connection known to both sides is already in the list from the first loop and is not
        // added again.
        if (combo->findText(shown, Qt::MatchExactly) < 0)
            combo->addItem(QIcon(QStringLiteral(":/databrowser/images/plug-disconnect.png")), shown);
    }
    // Two choices in rising priority: the default connection, then the connection of the loaded
    // source. findText() gives -1 for an unknown name, and setCurrentIndex(-1) clears the
    // selection, so a source whose connection is not listed shows none even if the default was
    // found.
    combo->setCurrentIndex(combo->findText(m_defaultConnection, Qt::MatchExactly | Qt::MatchCaseSensitive));
    if (!m_oldDatasourceName.isEmpty())
        combo->setCurrentIndex(combo->findText(
            ConnectionDesc::toDisplayConnectionName(m_datasources->connectionName(m_oldDatasourceName)),
            Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// Fills the form from an existing source and keeps its name, which result() returns as the old
// name even after the name field was edited. The kinds are tested one after the other and the
// first match decides the mode; a name that matches none gets only its name and query text.
void SQLEditDialog::loadDataSource(const QString &name)
{
    Form &f = *m_form;
    // Has to come before the mode is chosen, because initProxyMode() disables the box again.
    f.cbSubdetail->setEnabled(true);
    m_oldDatasourceName = name;
    f.leDatasourceName->setText(name);
    f.sqlText->setPlainText(m_datasources->queryText(name));
    if (m_datasources->isQuery(name)) {
        initQueryMode();
    } else if (m_datasources->isSubQuery(name)) {
        initSubQueryMode();
        f.leMaster->setText(m_datasources->subQueryByName(name)->master());
    } else if (m_datasources->isProxy(name)) {
        initProxyMode();
        ProxyDesc *proxy = m_datasources->proxyByName(name);
        f.leChild->setText(proxy->child());
        f.leMaster->setText(proxy->master());
        for (const auto &pair : proxy->fieldsMap()) {
            // Each pair goes into a new last row: with two rows present, row is 2, the count
            // becomes 3 and the cells of row 2 are filled. The row must exist before setItem() can
            // place anything in it.
            const int row = f.fieldsMap->rowCount();
            f.fieldsMap->setRowCount(row + 1);
            f.fieldsMap->setItem(row, 0, new QTableWidgetItem(pair->master()));
            f.fieldsMap->setItem(row, 1, new QTableWidgetItem(pair->detail()));
        }
    } else if (m_datasources->isCSV(name)) {
        CSVDesc *csv = m_datasources->csvByName(name);
        f.csvText->setPlainText(csv->csvText());
        f.leSeparator->setText(csv->separator());
        f.cbUseFirstRowAsHeader->setChecked(csv->firstRowIsHeader());
        f.tabWidget->setCurrentWidget(f.csvTab);
    } else if (m_datasources->isExcel(name)) {
        // The Excel page is brought to the front even when no description is returned; its fields
        // then keep their previous values.
        if (ExcelDesc *excel = m_datasources->excelByName(name)) {
            f.leExcelFilePath->setText(excel->filePath());
            f.cbExcelFirstRowIsHeader->setChecked(excel->firstRowIsHeader());
            loadSheets(excel->filePath(), excel->sheetName());
        }
        initExcelMode();
    }
}

// Reopens the workbook to list its sheets. If it yields none, the box stays empty and check()
// refuses the source on Ok.
void SQLEditDialog::loadSheets(const QString &path, const QString &sheet)
{
    m_form->cbExcelSheet->clear();
    Xlsx::Document workbook(path);
    m_form->cbExcelSheet->addItems(workbook.sheetNames());
    // The box is not editable, so setCurrentText() selects only a text that is in the list. A
    // stored sheet the workbook does not contain leaves the first entry selected.
    if (!sheet.isEmpty())
        m_form->cbExcelSheet->setCurrentText(sheet);
}

// Puts a page back only if its tab is absent, so repeated calls do no harm. A returning page goes
// to the end: after CSV was removed and restored the order is SQL, Excel, CSV.
void SQLEditDialog::ensureTab(QWidget *page, const QString &title)
{
    if (m_form->tabWidget->indexOf(page) < 0)
        m_form->tabWidget->addTab(page, title);
}

// Common part of the sub-query and filter modes. A filter joins two existing sources through a
// fields map, so it shows the map and the child field in place of the SQL box. The radio button
// and the box are set from code, which emits no clicked signal and so does not lead back into the
// on_ slots.
void SQLEditDialog::showSubdetailModes(bool proxy)
{
    Form &f = *m_form;
    f.gbSQL->setVisible(!proxy);
    f.gbFieldsMap->setVisible(proxy);
    f.pnlChildDatasource->setVisible(proxy);
    (proxy ? f.rbProxy : f.rbSubQuery)->setChecked(true);
    f.cbSubdetail->setChecked(true);
    for (QWidget *w : std::initializer_list<QWidget *>{f.rbSubQuery, f.rbProxy, f.lbMaster, f.leMaster})
        w->show();
    f.leMaster->setEnabled(true);
    // The tab is already gone when the user moves from one subdetail kind to the other, hence the
    // test for -1. removeTab() does not delete the page, so ensureTab() can bring it back with its
    // text.
    const int csv = f.tabWidget->indexOf(f.csvTab);
    if (csv >= 0)
        f.tabWidget->removeTab(csv);
}

// Undoes showSubdetailModes(): the SQL box returns, the master, child and map widgets disappear
// and the CSV tab is restored. Which radio button is checked does not change, so the next tick of
// the subdetail box returns to the same kind.
void SQLEditDialog::initQueryMode()
{
    Form &f = *m_form;
    f.gbSQL->show();
    for (QWidget *w : std::initializer_list<QWidget *>{f.gbFieldsMap, f.pnlChildDatasource, f.rbSubQuery,
                                                       f.rbProxy, f.leMaster, f.lbMaster})
        w->hide();
    f.cbSubdetail->setChecked(false);
    ensureTab(f.csvTab, tr("CSV"));
}

void SQLEditDialog::initSubQueryMode()
{
    showSubdetailModes(false);
}

// Filter mode also locks the subdetail box in its ticked state.
void SQLEditDialog::initProxyMode()
{
    showSubdetailModes(true);
    m_form->cbSubdetail->setEnabled(false);
}

void SQLEditDialog::initCSVMode()
{
    m_form->tabWidget->setCurrentWidget(m_form->csvTab);
}

void SQLEditDialog::initExcelMode()
{
    ensureTab(m_form->excelTab, tr("Excel"));
    m_form->tabWidget->setCurrentWidget(m_form->excelTab);
}

// Reacts to the user's click only. Ticking the box opens the kind whose radio button is checked;
// clearing it returns to a plain query.
void SQLEditDialog::on_cbSubdetail_clicked(bool checked)
{
    Form &f = *m_form;
    // The names are read anew at each tick, so the completer offers the sources the manager has at
    // that moment. The master and child fields share this completer.
    if (checked)
        m_masterCompleter->setModel(new QStringListModel(m_datasources->dataSourceNames(), m_datasources));
    f.leMaster->setEnabled(checked);
    f.rbProxy->setEnabled(checked);
    f.rbSubQuery->setEnabled(checked);
    if (!checked)
        initQueryMode();
    else if (f.rbProxy->isChecked())
        initProxyMode();
    else if (f.rbSubQuery->isChecked())
        initSubQueryMode();
}

void SQLEditDialog::on_rbProxy_clicked(bool checked)
{
    if (checked)
        initProxyMode();
}

void SQLEditDialog::on_rbSubQuery_clicked(bool checked)
{
    if (checked)
        initSubQueryMode();
}

// Adds a row without items; result() reads cells that were never filled in as empty strings.
void SQLEditDialog::on_pbAddField_clicked()
{
    m_form->fieldsMap->setRowCount(m_form->fieldsMap->rowCount() + 1);
}

// With no current cell the row is -1, and removeRow() ignores it.
void SQLEditDialog::on_pbDelField_clicked()
{
    m_form->fieldsMap->removeRow(m_form->fieldsMap->currentRow());
}

void SQLEditDialog::slotBrowseExcelFile()
{
    // Only the workbook format the reader understands is offered.
    const QString path = Dialogs::getOpenFileName(this, tr("Select Excel File"), QString(),
                                                  tr("Excel Files (*.xlsx)"));
    // An empty path means the file dialog was cancelled; the earlier path and sheet list stay.
    if (path.isEmpty())
        return;
    m_form->leExcelFilePath->setText(path);
    m_form->cbExcelSheet->clear();
    Xlsx::Document workbook(path);
    const QStringList sheets = workbook.sheetNames();
    qCDebug(libraryTrace) << "Available sheets:" << sheets;
    m_form->cbExcelSheet->addItems(sheets);
    if (!sheets.isEmpty())
        m_form->cbExcelSheet->setCurrentIndex(0);
    // Reported last, so the chosen path already stands in the field and the user can see which
    // file failed.
    if (!workbook.isLoaded())
        Dialogs::critical(this, tr("Error"), tr("Cannot read workbook: ") + workbook.errorString());
}

void SQLEditDialog::slotExcelSheetChanged(int) {}

// Runs the typed SQL on the selected connection and shows the rows below it. Nothing has to be
// saved first: the query, connection and master name come straight from the fields.
void SQLEditDialog::slotPreviewData()
{
    Form &f = *m_form;
    if (f.cbbConnection->currentText().isEmpty()) {
        Dialogs::critical(this, tr("Attention"), tr("Connection is not specified"));
        return;
    }
    m_previewModel = m_datasources->runPreviewQuery(ConnectionDesc::toSqlConnectionName(f.cbbConnection->currentText()),
                                                    f.sqlText->toPlainText(), f.leMaster->text());
    // The view holds only a bare pointer to its model, so m_previewModel has to keep the model
    // alive for as long as it is displayed. A new preview replaces and releases the former one.
    if (m_previewModel) {
        f.tvPreview->setModel(m_previewModel.get());
        f.gbDataPreview->show();
        f.pbPreview->setText(tr("Refresh"));
        f.pbHidePreview->show();
        return;
    }
    // The assignment above has already dropped the former model, so a preview still open from an
    // earlier run is closed before the error is shown.
    if (f.gbDataPreview->isVisible())
        hidePreview();
    Dialogs::critical(this, tr("Attention"), m_datasources->lastError());
}

void SQLEditDialog::slotHidePreview()
{
    hidePreview();
}

// Puts the buttons back to their first state; the model itself stays in m_previewModel until the
// next preview.
void SQLEditDialog::hidePreview()
{
    m_form->gbDataPreview->hide();
    m_form->pbPreview->setText(tr("Preview"));
    m_form->pbHidePreview->hide();
}

// Collects the fields of all pages into one record, whatever the mode, and leaves it to resultMode
// to say which of them count. Hides the QDialog function of the same name, which returns the
// dialog code.
SQLEditResult SQLEditDialog::result() const
{
    const Form &f = *m_form;
    SQLEditResult result;
    result.connectionName = ConnectionDesc::toSqlConnectionName(f.cbbConnection->currentText());
    result.datasourceName = f.leDatasourceName->text();
    result.oldDatasourceName = m_oldDatasourceName;
    result.sql = f.sqlText->toPlainText();
    result.csvText = f.csvText->toPlainText();
    result.subdetail = f.cbSubdetail->isChecked();
    result.masterDatasource = f.leMaster->text();
    result.childDatasource = f.leChild->text();
    result.dialogMode = m_dialogMode;
    for (int row = 0; row < f.fieldsMap->rowCount(); ++row) {
        // A cell nobody has filled has no item. A row with only "id" typed in the first column
        // gives the pair "id" and an empty string.
        const auto cell = [&](int column) {
            const QTableWidgetItem *item = f.fieldsMap->item(row, column);
            return item ? item->text() : QString();
        };
        result.fieldMap.append({cell(0), cell(1)});
    }
    result.separator = f.leSeparator->text();
    // Pages are compared by pointer because tab indexes shift when the CSV tab is removed and
    // added again.
    const QWidget *page = f.tabWidget->currentWidget();
    result.firstRowIsHeader = page == f.excelTab ? f.cbExcelFirstRowIsHeader->isChecked()
                                                 : f.cbUseFirstRowAsHeader->isChecked();
    result.excelFilePath = f.leExcelFilePath->text();
    result.excelSheetName = f.cbExcelSheet->currentText();
    // The front tab decides before the subdetail box does. With the box ticked and the Excel page
    // in front the mode is ExcelMode; with the SQL page in front the radio buttons choose between
    // SubQueryMode and ProxyMode.
    if (page == f.excelTab)
        result.resultMode = ExcelMode;
    else if (page == f.csvTab)
        result.resultMode = CSVMode;
    else if (f.cbSubdetail->isChecked())
        result.resultMode = f.rbSubQuery->isChecked() ? SubQueryMode : ProxyMode;
    else
        result.resultMode = QueryMode;
    return result;
}

// Throws a ReportError with a translated message at the first rule broken, so the user sees one
// problem at a time.
void SQLEditDialog::check(const SQLEditResult &result) const
{
    if (result.datasourceName.isEmpty())
        throw ReportError(tr("Datasource Name is empty!"));
    if (result.resultMode == ExcelMode && result.excelFilePath.isEmpty())
        throw ReportError(tr("Excel file path is empty!"));
    // A sheet that cannot be named would leave the source reading whichever sheet was current.
    if (result.resultMode == ExcelMode && result.excelSheetName.isEmpty())
        throw ReportError(tr("Excel sheet is not selected!"));
    // CSV and Excel sources carry no SQL, and in filter mode the SQL box is hidden, so an empty
    // text is accepted there.
    if (result.resultMode != ExcelMode && result.resultMode != CSVMode && result.sql.isEmpty()
        && !m_form->rbProxy->isChecked())
        throw ReportError(tr("SQL is empty!"));
    // Applies to new sources only: one being edited is normally already known to the manager under
    // its own name.
    if (m_dialogMode == AddMode && m_datasources->containsDatasource(result.datasourceName))
        throw ReportError(tr("Datasource with name: \"%1\" already exists!").arg(result.datasourceName));
}

// Reads the form once, so the record that was checked is the one handed over. A failed check
// returns before QDialog::accept(), which keeps the dialog open with its input intact.
void SQLEditDialog::accept()
{
    const SQLEditResult edited = result();
    qCDebug(libraryTrace) << "Excel settings - filePath:" << edited.excelFilePath << "sheetName:" << edited.excelSheetName
             << "firstRowIsHeader:" << edited.firstRowIsHeader;
    try {
        check(edited);
    } catch (const ReportError &error) {
        Dialogs::critical(this, tr("Error"), QString::fromUtf8(error.what()));
        return;
    }
    // Emitted before the dialog is accepted, so directly connected receivers have finished by the
    // time it closes.
    emit signalSqlEditingFinished(edited);
    QDialog::accept();
}

// Gives an early hint and blocks nothing; the refusal itself comes from check(). Edited sources
// are left out, as their own name would count as taken.
void SQLEditDialog::slotDataSourceNameEditing()
{
    if (m_dialogMode != AddMode)
        return;
    QLineEdit *name = m_form->leDatasourceName;
    QPalette palette = name->palette();
    const bool taken = m_datasources->containsDatasource(name->text());
    // Red marks a taken name. The normal colour comes from the application palette, because the
    // field's own palette may still hold the red of the previous keystroke.
    palette.setColor(QPalette::All, QPalette::Text, taken ? QColor(Qt::red) : QApplication::palette().color(QPalette::Text));
    name->setPalette(palette);
    m_form->lblInfo->setText(tr("Datasource with name %1 already exist").arg(name->text()));
    m_form->lblInfo->setVisible(taken);
}

} // namespace Tabulon
