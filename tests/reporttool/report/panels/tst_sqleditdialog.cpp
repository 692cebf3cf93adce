// The data-source dialog over a report's real manager: a SQLite file and workbooks written by
// openpyxl in the test's folder, what Ok hands over for each page and option, the checks that keep
// the dialog open, the preview run for real, and the window geometry kept in the "SQLEditor"
// settings of a test configuration folder.
#include "datadescriptors.h"
#include "datasourcemanager.h"
#include "sqleditdialog.h"
#include "panelfixtures.h"
#include "testprompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

using namespace Tabulon;
using vorn::PromptKind;
using vorn::TestPrompter;

namespace {

using PanelFixtures::child;

// Creates a real workbook with one sheet per name, each holding a header row. A Python that does
// not start, runs past the 60 seconds, crashes or exits with an error gives false, which stops the
// whole run in initTestCase().
bool writeWorkbook(const QString &path, const QStringList &sheets)
{
    // With "-c" the first free argument is sys.argv[1], the target path, and the sheet names
    // follow from 2 on. The sheet a new workbook starts with is removed, so the book holds exactly
    // the names passed in.
    const QString script = QStringLiteral(
        "import sys, openpyxl\n"
        "book = openpyxl.Workbook()\n"
        "book.remove(book.active)\n"
        "for name in sys.argv[2:]:\n"
        "    book.create_sheet(name).append(['id', 'name'])\n"
        "book.save(sys.argv[1])\n");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script, path} + sheets);
    return python.waitForFinished(60000) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
}

} // namespace

class TestSqlEditDialog : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // The manager and the settings are built anew in init() and released in cleanup(), so no row
    // sees sources added by another. The dialogs get raw pointers to both; as locals of the test
    // functions they are gone before cleanup() runs.
    std::unique_ptr<DataSourceManager> m_manager;
    std::unique_ptr<QSettings> m_settings;

    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }

    // Sets a dialog up in a fixed order: settings, then the sources with the name to edit, then
    // the default connection, and at last show(). Showing it matters, as the tests ask isVisible()
    // of the dialog and its children. An empty name means that no existing source is being edited.
    std::unique_ptr<SQLEditDialog> open(SQLEditDialog::SQLDialogMode mode, const QString &name = QString())
    {
        auto dialog = std::make_unique<SQLEditDialog>(nullptr, m_manager.get(), mode);
        dialog->setSettings(m_settings.get());
        dialog->setDataSources(m_manager.get(), name);
        dialog->setDefaultConnection(QStringLiteral("main"));
        dialog->show();
        return dialog;
    }
    // Pages are addressed by the object name of their widget, not by index, since the sub-detail
    // box changes which tabs are present.
    static void showPage(SQLEditDialog &dialog, const char *page)
    {
        child<QTabWidget>(&dialog, "tabWidget")->setCurrentWidget(child<QWidget>(&dialog, page));
    }
    static void pressOk(SQLEditDialog &dialog) { child<QPushButton>(&dialog, "pushButton")->click(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Has to happen before init() creates the first QSettings, so that the native store lands
        // in the temporary folder. The application name set next becomes the settings file's name,
        // which geometry() looks for.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
        QCoreApplication::setApplicationName(QStringLiteral("tst_sqleditdialog"));
        {
            // The inner block ends the life of the query and the database handle before
            // removeDatabase(). Qt warns that a connection is still in use when handles to it are
            // left.
            QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
            database.setDatabaseName(path("orders.db"));
            QVERIFY(database.open());
            QSqlQuery query(database);
            QVERIFY(query.exec(QStringLiteral("CREATE TABLE orders(id INTEGER, buyer TEXT)")));
            // Three rows, the count that preview() expects from the table model.
            QVERIFY(query.exec(QStringLiteral("INSERT INTO orders VALUES (1, 'Anna'), (2, 'Chen'), (3, 'Li')")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
        // The order of the sheets matters: a newly browsed book is expected to select the first
        // one, "Alpha", while the stored source of init() uses "Beta".
        QVERIFY(writeWorkbook(path("book.xlsx"), {"Alpha", "Beta"}));
        // Plain text under a workbook's file extension. Its name gets past the file filter, but no
        // sheets can be read from it.
        QFile bogus(path("notabook.xlsx"));
        QVERIFY(bogus.open(QIODevice::WriteOnly));
        bogus.write("id;name\n1;Anna\n");
    }
    void init()
    {
        m_settings = std::make_unique<QSettings>(QStringLiteral("Tabulon"), QCoreApplication::applicationName());
        m_manager = std::make_unique<DataSourceManager>();
        // The connection is filled in before the manager gets it and opened before the query
        // refers to it by the name "main". The preview needs it open, as it runs its SQL on the
        // real database.
        auto *connection = new ConnectionDesc;
        connection->setName(QStringLiteral("main"));
        connection->setDriver(QStringLiteral("QSQLITE"));
        connection->setDatabaseName(path("orders.db"));
        m_manager->addConnection(connection);
        QVERIFY(m_manager->connectConnection(connection));
        m_manager->addQuery(QStringLiteral("Orders"), QStringLiteral("SELECT * FROM orders"), QStringLiteral("main"));
        // The sheet "Beta" and the header flag false both differ from what a freshly browsed
        // workbook gives in accept(), "Alpha" and true. editExcel() can therefore tell stored
        // values from defaults.
        m_manager->addExcel(QStringLiteral("sheet"), path("book.xlsx"), QStringLiteral("Beta"), false);
    }
    void cleanup()
    {
        m_manager.reset();
        m_settings.reset();
    }

    // What Ok hands over, decided by the page current when it is pressed.
    void accept_data()
    {
        QTest::addColumn<int>("mode");       // SQLDialogMode
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("subdetail"); // "", "subquery" or "proxy"
        QTest::addColumn<QString>("excel");     // workbook file name; empty: none
        QTest::addColumn<int>("resultMode");    // -1: refused
        QTest::addColumn<QString>("error");
        // The enum values travel as int because the result is compared as int too, and the column
        // needs -1 for a refused input.
        const int add = SQLEditDialog::AddMode, edit = SQLEditDialog::EditMode;
        QTest::newRow("query") << add << "sqlTab" << "q" << "SELECT 1" << "" << "" << int(QueryMode) << "";
        QTest::newRow("CSV page wins over a filled SQL page")
            << add << "csvTab" << "q" << "SELECT 1" << "" << "" << int(CSVMode) << "";
        QTest::newRow("sub-query") << add << "sqlTab" << "q" << "SELECT 1" << "subquery" << "" << int(SubQueryMode) << "";
        // A proxy passes with empty SQL, while the next two rows show that a sub-query and a plain
        // query with the same empty text are refused.
        QTest::newRow("proxy needs no SQL") << add << "sqlTab" << "q" << "" << "proxy" << "" << int(ProxyMode) << "";
        QTest::newRow("sub-query needs SQL") << add << "sqlTab" << "q" << "" << "subquery" << "" << -1 << "SQL is empty!";
        QTest::newRow("query needs SQL") << add << "sqlTab" << "q" << "" << "" << "" << -1 << "SQL is empty!";
        QTest::newRow("no name") << add << "sqlTab" << "" << "SELECT 1" << "" << "" << -1 << "Datasource Name is empty!";
        // "orders" clashes with the existing "Orders", so the name check ignores case. The message
        // quotes the name as typed, not as stored.
        QTest::newRow("name taken in another case")
            << add << "sqlTab" << "orders" << "SELECT 1" << "" << "" << -1
            << "Datasource with name: \"orders\" already exists!";
        // The same name is accepted when editing, because it is the source's own.
        QTest::newRow("taken name when editing") << edit << "sqlTab" << "Orders" << "SELECT 1" << "" << ""
                                                 << int(QueryMode) << "";
        QTest::newRow("excel") << add << "excelTab" << "x" << "" << "" << "book.xlsx" << int(ExcelMode) << "";
        QTest::newRow("excel without file") << add << "excelTab" << "x" << "" << "" << "" << -1
                                            << "Excel file path is empty!";
        // Browsing to a file that is no workbook fills in the path but no sheet, so Ok gets past
        // the path check and stops at the sheet check.
        QTest::newRow("excel without sheet") << add << "excelTab" << "x" << "" << "" << "notabook.xlsx" << -1
                                             << "Excel sheet is not selected!";
    }
    void accept()
    {
        QFETCH(int, mode);
        QFETCH(QString, page);
        QFETCH(QString, name);
        QFETCH(QString, sql);
        QFETCH(QString, subdetail);
        QFETCH(QString, excel);
        QFETCH(int, resultMode);
        QFETCH(QString, error);
        // Stands in for the message and file dialogs and records each prompt. The path answer has
        // to be queued before Browse is clicked, since the prompt is answered during that click.
        TestPrompter prompter;
        if (!excel.isEmpty())
            prompter.answerPath(m_dir.filePath(excel));
        auto dialog = open(SQLEditDialog::SQLDialogMode(mode), mode == SQLEditDialog::EditMode ? name : QString());
        QSignalSpy finished(dialog.get(), &SQLEditDialog::signalSqlEditingFinished);
        // The SQL and CSV fields are filled for each row, whichever page it tests. The result mode
        // can then come only from the current page and the sub-detail choice, not from which
        // fields hold text.
        child<QLineEdit>(dialog.get(), "leDatasourceName")->setText(name);
        child<QTextEdit>(dialog.get(), "sqlText")->setPlainText(sql);
        child<QPlainTextEdit>(dialog.get(), "csvText")->setPlainText(QStringLiteral("a;b"));
        if (!subdetail.isEmpty()) {
            // Ticking the box alone leads to a sub-query; a proxy needs the extra click on its
            // radio button.
            child<QCheckBox>(dialog.get(), "cbSubdetail")->click();
            child<QLineEdit>(dialog.get(), "leMaster")->setText(QStringLiteral("Orders"));
            if (subdetail == QLatin1String("proxy"))
                child<QRadioButton>(dialog.get(), "rbProxy")->click();
        }
        if (!excel.isEmpty()) {
            showPage(*dialog, "excelTab");
            child<QPushButton>(dialog.get(), "pbBrowseExcel")->click();
        }
        // Browsing needed the Excel page in front, so the page under test is selected last, right
        // before Ok reads which one is current.
        showPage(*dialog, qPrintable(page));
        pressOk(*dialog);

        // A refusal sends no signal, leaves the dialog open with the typed name, and explains
        // itself in a prompt. The last prompt is examined because the row with the bogus workbook
        // has already caused earlier ones while browsing.
        if (resultMode < 0) {
            QVERIFY(finished.isEmpty());
            QVERIFY(dialog->isVisible());
            QCOMPARE(prompter.prompts().last().kind, PromptKind::Info);
            QCOMPARE(prompter.prompts().last().title, QStringLiteral("Error"));
            QCOMPARE(prompter.prompts().last().text, error);
            QCOMPARE(child<QLineEdit>(dialog.get(), "leDatasourceName")->text(), name);
            return;
        }
        QCOMPARE(finished.size(), 1);
        // The spy keeps signal arguments as QVariant, so the result structure is unpacked from the
        // first argument of the first emission.
        const auto result = finished.first().first().value<SQLEditResult>();
        QCOMPARE(result.resultMode, resultMode);
        QCOMPARE(result.datasourceName, name);
        QCOMPARE(result.connectionName, QStringLiteral("main"));
        QCOMPARE(result.dialogMode, mode);
        // The previous name is filled in only when editing; for an added source it stays empty.
        QCOMPARE(result.oldDatasourceName, mode == SQLEditDialog::EditMode ? name : QString());
        if (resultMode == SubQueryMode || resultMode == ProxyMode)
            QCOMPARE(result.masterDatasource, QStringLiteral("Orders"));
        if (resultMode == ExcelMode) {
            QCOMPARE(result.excelFilePath, m_dir.filePath(excel));
            // Neither value was set by the test: the first sheet is selected and the header box is
            // ticked by default.
            QCOMPARE(result.excelSheetName, QStringLiteral("Alpha"));
            QVERIFY(result.firstRowIsHeader);
        }
        QVERIFY(!dialog->isVisible());
    }

    // The workbook dialog offers the readable format only; a file that is no workbook is said so.
    void browseExcel_data()
    {
        QTest::addColumn<QString>("file"); // empty: cancelled
        QTest::addColumn<QStringList>("sheets");
        QTest::addColumn<bool>("complains");
        QTest::newRow("workbook") << "book.xlsx" << QStringList({"Alpha", "Beta"}) << false;
        QTest::newRow("no workbook") << "notabook.xlsx" << QStringList() << true;
        QTest::newRow("cancelled") << QString() << QStringList({"Alpha", "Beta"}) << false;
    }
    void browseExcel()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, sheets);
        QFETCH(bool, complains);
        TestPrompter prompter;
        if (!file.isEmpty())
            prompter.answerPath(m_dir.filePath(file));
        // The dialog opens on the stored Excel source, so the sheet list and path are filled
        // before Browse is clicked. That gives the cancelled row something to preserve and the row
        // with no workbook something to clear.
        auto dialog = open(SQLEditDialog::EditMode, QStringLiteral("sheet"));
        child<QPushButton>(dialog.get(), "pbBrowseExcel")->click();
        QCOMPARE(prompter.prompts().first().kind, PromptKind::OpenFileName);
        QCOMPARE(prompter.prompts().first().title, QStringLiteral("Select Excel File"));
        QCOMPARE(prompter.prompts().first().options, QStringList({"Excel Files (*.xlsx)"}));
        // The file prompt makes one; a file that cannot be read adds an error message as the
        // second.
        QCOMPARE(prompter.prompts().size(), complains ? 2 : 1);
        if (complains)
            QCOMPARE(prompter.prompts().last().title, QStringLiteral("Error"));
        auto *combo = child<QComboBox>(dialog.get(), "cbExcelSheet");
        QStringList listed;
        for (int i = 0; i < combo->count(); ++i)
            listed << combo->itemText(i);
        QCOMPARE(listed, sheets);
        // The chosen path is shown even when the file turned out to be no workbook. After a cancel
        // the path of the stored source remains.
        QCOMPARE(child<QLineEdit>(dialog.get(), "leExcelFilePath")->text(),
                 file.isEmpty() ? path("book.xlsx") : m_dir.filePath(file));
    }

    // An Excel source is shown on its page with its sheet and header flag, and Ok keeps them.
    void editExcel()
    {
        auto dialog = open(SQLEditDialog::EditMode, QStringLiteral("sheet"));
        QSignalSpy finished(dialog.get(), &SQLEditDialog::signalSqlEditingFinished);
        QCOMPARE(child<QTabWidget>(dialog.get(), "tabWidget")->currentWidget(), child<QWidget>(dialog.get(), "excelTab"));
        QCOMPARE(child<QComboBox>(dialog.get(), "cbExcelSheet")->currentText(), QStringLiteral("Beta"));
        QVERIFY(!child<QCheckBox>(dialog.get(), "cbExcelFirstRowIsHeader")->isChecked());
        // Nothing was touched before Ok, so the values in the result can only be those loaded from
        // the stored source.
        pressOk(*dialog);
        QCOMPARE(finished.size(), 1);
        const auto result = finished.first().first().value<SQLEditResult>();
        QCOMPARE(result.resultMode, int(ExcelMode));
        QCOMPARE(result.excelSheetName, QStringLiteral("Beta"));
        QVERIFY(!result.firstRowIsHeader);
    }

    // Checking the sub-detail box hides the CSV page each time; the SQL and Excel pages stay.
    void subdetailPages()
    {
        auto dialog = open(SQLEditDialog::AddMode);
        auto *tabs = child<QTabWidget>(dialog.get(), "tabWidget");
        auto *box = child<QCheckBox>(dialog.get(), "cbSubdetail");
        // count() includes tabs that are merely set invisible, so the CSV page has to be taken out
        // of the tab widget to vanish from this list.
        const auto pages = [&] {
            QStringList names;
            for (int i = 0; i < tabs->count(); ++i)
                names << tabs->widget(i)->objectName();
            return names;
        };
        // The second round repeats the switch on a dialog that has already removed and restored
        // the page once. After unticking, the number of pages and the presence of the CSV page are
        // checked, but not its position.
        for (int round = 0; round < 2; ++round) {
            box->click();
            QCOMPARE(pages(), QStringList({"sqlTab", "excelTab"}));
            QVERIFY(child<QLineEdit>(dialog.get(), "leMaster")->isEnabled());
            box->click();
            QCOMPARE(pages().size(), 3);
            QVERIFY(pages().contains(QStringLiteral("csvTab")));
        }
    }

    void preview_data()
    {
        QTest::addColumn<QString>("connection"); // empty: none chosen
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("rows");           // -1: refused
        QTest::addColumn<QString>("error");
        QTest::newRow("rows") << "main" << "SELECT * FROM orders" << 3 << "";
        // The wording comes from the database driver, so the error column stays empty. The prompt
        // is then compared with the manager's last error and has to mention the missing table.
        QTest::newRow("bad SQL") << "main" << "SELECT * FROM nowhere" << -1 << "";
        QTest::newRow("no connection") << "" << "SELECT 1" << -1 << "Connection is not specified";
    }
    void preview()
    {
        QFETCH(QString, connection);
        QFETCH(QString, sql);
        QFETCH(int, rows);
        QFETCH(QString, error);
        TestPrompter prompter;
        auto dialog = open(SQLEditDialog::AddMode);
        auto *combo = child<QComboBox>(dialog.get(), "cbbConnection");
        // findText() gives -1 for a text that is not in the list, and setCurrentIndex(-1) leaves
        // the combo box without a choice.
        combo->setCurrentIndex(combo->findText(connection));
        child<QTextEdit>(dialog.get(), "sqlText")->setPlainText(sql);
        auto *button = child<QPushButton>(dialog.get(), "pbPreview");
        QTest::mouseClick(button, Qt::LeftButton);
        if (rows < 0) {
            QCOMPARE(prompter.prompts().size(), 1);
            QCOMPARE(prompter.prompts().first().title, QStringLiteral("Attention"));
            QCOMPARE(prompter.prompts().first().text, error.isEmpty() ? m_manager->lastError() : error);
            if (error.isEmpty())
                QVERIFY2(prompter.prompts().first().text.contains(QStringLiteral("nowhere")),
                         qPrintable(prompter.prompts().first().text));
            QVERIFY(!prompter.prompts().first().text.isEmpty());
            // A failed preview must not open the preview area, and the SQL has to stay in the
            // editor so that it can be corrected.
            QVERIFY(!child<QWidget>(dialog.get(), "gbDataPreview")->isVisible());
            QCOMPARE(child<QTextEdit>(dialog.get(), "sqlText")->toPlainText(), sql);
            return;
        }
        QVERIFY(prompter.prompts().isEmpty());
        QCOMPARE(child<QTableView>(dialog.get(), "tvPreview")->model()->rowCount(), rows);
        // The button's text follows the preview area: "Refresh" while it is open and "Preview"
        // again once it is hidden.
        QCOMPARE(button->text(), QStringLiteral("Refresh"));
        QTest::mouseClick(child<QPushButton>(dialog.get(), "pbHidePreview"), Qt::LeftButton);
        QVERIFY(!child<QWidget>(dialog.get(), "gbDataPreview")->isVisible());
        QCOMPARE(button->text(), QStringLiteral("Preview"));
    }

    // While adding, a taken name is marked as it is typed; editing marks nothing.
    void takenNameHint_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("hint");
        // The existing source is called "Orders", so this row also shows that the hint ignores
        // case, like the check made on Ok.
        QTest::newRow("taken") << int(SQLEditDialog::AddMode) << "ORDERS" << true;
        QTest::newRow("free") << int(SQLEditDialog::AddMode) << "fresh" << false;
        QTest::newRow("editing") << int(SQLEditDialog::EditMode) << "Orders" << false;
    }
    void takenNameHint()
    {
        QFETCH(int, mode);
        QFETCH(QString, name);
        QFETCH(bool, hint);
        auto dialog = open(SQLEditDialog::SQLDialogMode(mode));
        auto *edit = child<QLineEdit>(dialog.get(), "leDatasourceName");
        edit->setText(name);
        auto *info = child<QLabel>(dialog.get(), "lblInfo");
        QCOMPARE(info->isVisible(), hint);
        if (hint) {
            QCOMPARE(info->text(), QStringLiteral("Datasource with name ORDERS already exist"));
            QCOMPARE(edit->palette().color(QPalette::Text), QColor(Qt::red));
        }
        // Typing on to a free name has to take the hint away again; in the rows that showed none
        // this must not bring one up.
        edit->setText(QStringLiteral("fresh"));
        QVERIFY(!info->isVisible());
    }

    // The window comes back where it was left, from the native settings store.
    void geometry()
    {
        {
            // The inner block closes and destroys the first dialog, so its geometry has to be in
            // the settings before they are synced and the second dialog is opened.
            auto dialog = open(SQLEditDialog::AddMode);
            dialog->setGeometry(40, 50, 500, 640);
            dialog->close();
        }
        m_settings->sync();
        // The file's place follows from the organisation and application names below the folder
        // set in initTestCase(). Finding it there shows that the test wrote to its own folder.
        QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("config/Tabulon/tst_sqleditdialog.conf"))));
        QSettings reread(QStringLiteral("Tabulon"), QCoreApplication::applicationName());
        QVERIFY(reread.value(QStringLiteral("SQLEditor/Geometry")).isValid());
        auto dialog = open(SQLEditDialog::AddMode);
        // The size is compared, but not the position of 40, 50 that was set along with it.
        QCOMPARE(dialog->size(), QSize(500, 640));
    }
};

QTEST_MAIN(TestSqlEditDialog)
#include "tst_sqleditdialog.moc"
