// Importing catalogue rows from workbooks made by openpyxl and LibreOffice: the preselection of each field's
// header, the two header rules, the values as stored, duplicates and rows without archive number,
// and damaged workbooks; the data table checked with the sqlite3 shell.
#include "entrytestsupport.h"

#include "entryimportdialog.h"

#include <QLabel>
#include <QScrollArea>
#include <QToolButton>

class TestEntryImport : public QObject
{
    Q_OBJECT

    std::unique_ptr<CatalogueHome> m_home;
    std::unique_ptr<EntryWorkbooks> m_books;
    const QString m_table = QStringLiteral("tb_archive_entry_1657245600_7");

    QString shell(const QString &sql) const { return m_home->shell(sql); }
    QString rows() const
    {
        return shell(QStringLiteral("SELECT DH, quote(TM), quote(ND), quote(ZRZ), quote(YS), quote(RQ) FROM \"%1\" "
                                    "ORDER BY DH").arg(m_table));
    }

    // Catalogue 7 with the fields 档号, 题名, 年度, 责任者, 页数, 日期 and one row already stored.
    void makeCatalogue()
    {
        QCOMPARE(shell(QStringLiteral(
                     "INSERT INTO t_archive_entry (id, entry_id, name, type, link_table_name, status) VALUES "
                     "(7, 1657245600, 'lib', 2, '%1', 0); "
                     "INSERT INTO t_archive_entry_column (template_id, field_name, display_label, field_property, "
                     "\"order\", status) VALUES (7, 'DH', '档号', 2, 1, 0), (7, 'TM', '题名', 0, 2, 0), "
                     "(7, 'ND', '年度', 0, 3, 0), (7, 'ZRZ', '责任者', 0, 4, 0), (7, 'YS', '页数', 3, 5, 0), "
                     "(7, 'RQ', '日期', 0, 6, 0); "
                     "CREATE TABLE \"%1\" (DH TEXT NOT NULL PRIMARY KEY, TM TEXT, ND TEXT, ZRZ TEXT, YS TEXT, RQ TEXT, "
                     "EXTRA TEXT); "
                     "INSERT INTO \"%1\" (DH, TM, YS) VALUES ('A-1', '旧', '9'), ('Z-9', '留', '1')").arg(m_table)),
                 QString());
    }

    void choose(EntryImportDialog &dialog, const char *workbook)
    {
        m_home->prompter.answerPath(m_books->path(workbook));
        child<QToolButton>(&dialog, "btn_import_excel")->click();
    }
    static QComboBox *combo(EntryImportDialog &dialog, const char *field) { return child<QComboBox>(&dialog, field); }
    static QString labelColour(EntryImportDialog &dialog, const QString &label)
    {
        for (QLabel *caption : child<QWidget>(&dialog, "scrollAreaWidgetContents")->findChildren<QLabel *>()) {
            if (caption->text() == label)
                return caption->styleSheet();
        }
        return QStringLiteral("<none>");
    }

private slots:
    void init()
    {
        m_home = std::make_unique<CatalogueHome>();
        QVERIFY(m_home->ready);
        m_books = std::make_unique<EntryWorkbooks>();
        QVERIFY(m_books->made);
        makeCatalogue();
    }

    void cleanup()
    {
        m_books.reset();
        m_home.reset();
    }

    void fieldRowsAndPreselection()
    {
        EntryImportDialog dialog(7);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("导入一文一件条目"));
        QStringList fields;
        for (QComboBox *box : dialog.fieldCombos())
            fields << box->objectName() + QLatin1Char('=') + box->property("field").toString();
        // EXTRA has no column row, so no field row.
        QCOMPARE(fields, QStringList({"DH=档号", "TM=题名", "ND=年度", "ZRZ=责任者", "YS=页数", "RQ=日期"}));

        choose(dialog, "labels.xlsx");
        const UiHelper::PromptRecord &asked = m_home->prompter.prompts().last();
        QCOMPARE(asked.title, QStringLiteral("打开Excel文件"));
        QCOMPARE(asked.text, QStringLiteral("/home"));
        QCOMPARE(asked.options, QStringList({"Excel (*.xlsx)"}));
        QCOMPARE(child<QLineEdit>(&dialog, "edit_excelpath")->text(), m_books->path("labels.xlsx"));
        auto *sheets = child<QComboBox>(&dialog, "combox_sheet");
        QCOMPARE(sheets->count(), 3);
        QCOMPARE(sheets->currentText(), QStringLiteral("目录"));
        QCOMPARE(combo(dialog, "DH")->itemText(0), QString());
        QCOMPARE(combo(dialog, "DH")->count(), 8);

        // Black: the equal header. Red: the first header holding the label's characters in order
        // (者任责 does not hold 责任者 in order), or the empty item.
        const QList<QPair<QString, QString>> expected{{"DH", "档号"},  {"TM", "文件题名"}, {"ND", "年度"},
                                                      {"ZRZ", "第一责任者"}, {"YS", ""},   {"RQ", "日期"}};
        const QStringList colours{"color:black", "color:red", "color:black", "color:red", "color:red", "color:black"};
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(combo(dialog, expected.at(i).first.toLatin1().constData())->currentText(), expected.at(i).second);
            QCOMPARE(labelColour(dialog, dialog.fieldCombos().at(i)->property("field").toString()), colours.at(i));
        }
    }

    void importStoresValuesAsStored()
    {
        EntryImportDialog dialog(7);
        choose(dialog, "labels.xlsx");
        click(&dialog, "btn_confirm");
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // 3 as "3", the date as its serial day number, the later A-2 winning, the blank row dropped,
        // A-1 replaced whole (its 页数 gone), Z-9 untouched.
        QCOMPARE(rows(), QStringLiteral("A-1|'文一'|'3'|'张三'|NULL|'45292'\n"
                                        "A-2|'文二新'|'2021'|NULL|NULL|NULL\n"
                                        "Z-9|'留'|NULL|NULL|'1'|NULL"));
    }

    // A dictionary field is stored as the record panel stores it: a name of the dictionary becomes its
    // code, and a text the dictionary does not know is kept as it is.
    void dictionaryNamesAreStoredAsTheirCodes()
    {
        QCOMPARE(shell(QStringLiteral("UPDATE t_archive_entry_column SET dict_quote = '责任人' WHERE template_id = 7 "
                                      "AND field_name = 'ZRZ'; "
                                      "INSERT INTO t_dict (type_name, name, value, \"order\", status) VALUES "
                                      "('责任人', '张三', 'ZS', 1, 0), ('其他', '文一', 'W1', 1, 0)")),
                 QString());
        EntryImportDialog dialog(7);
        choose(dialog, "labels.xlsx");
        click(&dialog, "btn_confirm");
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Only the dictionary field is mapped: 题名 "文一" stays although another dictionary names it.
        QCOMPARE(shell(QStringLiteral("SELECT DH, TM, quote(ZRZ) FROM \"%1\" ORDER BY DH").arg(m_table)),
                 QStringLiteral("A-1|文一|'ZS'\nA-2|文二新|NULL\nZ-9|留|NULL"));

        QCOMPARE(shell(QStringLiteral("UPDATE t_dict SET name = '王五' WHERE value = 'ZS'")), QString());
        EntryImportDialog again(7);
        choose(again, "labels.xlsx");
        click(&again, "btn_confirm");
        QCOMPARE(shell(QStringLiteral("SELECT quote(ZRZ) FROM \"%1\" WHERE DH = 'A-1'").arg(m_table)),
                 QStringLiteral("'张三'"));
    }

    void sheetChangeUsesRuleB()
    {
        EntryImportDialog dialog(7);
        // Rule A on choosing: the styled empty header cell counts for nothing.
        choose(dialog, "styled.xlsx");
        QCOMPARE(dialog.headers(), QStringList({"档号", "题名"}));
        // Rule B on changing the sheet: it counts as an empty header.
        child<QComboBox>(&dialog, "combox_sheet")->setCurrentText(QStringLiteral("乙"));
        QCOMPARE(dialog.headers(), QStringList({"档号", "", "题名"}));
        QCOMPARE(combo(dialog, "TM")->currentText(), QStringLiteral("题名"));
        click(&dialog, "btn_confirm");
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(shell(QStringLiteral("SELECT DH || TM FROM \"%1\" WHERE DH LIKE '乙%'").arg(m_table)),
                 QStringLiteral("乙-1乙题"));
    }

    void sheetFromColumnCAndHeaderOnlySheets()
    {
        EntryImportDialog dialog(7);
        choose(dialog, "labels.xlsx");
        auto *sheets = child<QComboBox>(&dialog, "combox_sheet");
        sheets->setCurrentText(QStringLiteral("从C列"));
        QCOMPARE(dialog.headers(), QStringList({"档号", "题名", "年度"}));
        QCOMPARE(combo(dialog, "TM")->currentText(), QStringLiteral("题名"));

        // A header-only sheet picked in the combo keeps the headers read before.
        sheets->setCurrentText(QStringLiteral("仅表头"));
        QCOMPARE(m_home->lastToast(), QStringLiteral("页面为空"));
        QCOMPARE(m_home->lastToastColor(), QStringLiteral("#FF0000"));
        QCOMPARE(dialog.headers(), QStringList({"档号", "题名", "年度"}));

        // As the first sheet of a workbook it lists its headers; importing writes nothing and accepts.
        const QString before = rows();
        choose(dialog, "headeronly.xlsx");
        QCOMPARE(dialog.headers(), QStringList({"档号", "题名"}));
        click(&dialog, "btn_confirm");
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(rows(), before);
    }

    void rowWithoutArchiveNumberFailsTheWholeImport()
    {
        const QString before = rows();
        EntryImportDialog dialog(7);
        choose(dialog, "nokey.xlsx");
        click(&dialog, "btn_confirm");
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(m_home->lastToast(), QStringLiteral("失败"));
        QCOMPARE(m_home->lastToastColor(), QStringLiteral("#FF0000"));
        QCOMPARE(rows(), before); // K-1, written before the failing row, is not kept
    }

    void damagedWorkbooksChangeNothing_data()
    {
        QTest::addColumn<QString>("workbook");
        QTest::newRow("truncated") << "truncated.xlsx";
        QTest::newRow("not a zip") << "notzip.xlsx";
        QTest::newRow("over-sized") << "oversized.xlsx";
    }

    void damagedWorkbooksChangeNothing()
    {
        QFETCH(QString, workbook);
        const QString before = rows();
        EntryImportDialog dialog(7);
        choose(dialog, "styled.xlsx");
        const QStringList headers = dialog.headers();
        choose(dialog, workbook.toUtf8().constData());
        const UiHelper::PromptRecord &box = m_home->prompter.prompts().last();
        QCOMPARE(box.kind, UiHelper::PromptKind::Info);
        QCOMPARE(box.title, QStringLiteral("提示"));
        QCOMPARE(box.text, QStringLiteral("Excel文件加载失败"));
        QCOMPARE(child<QComboBox>(&dialog, "combox_sheet")->count(), 0);
        QCOMPARE(dialog.headers(), headers);
        // Importing from it now does nothing and keeps the dialog open.
        click(&dialog, "btn_confirm");
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(rows(), before);
    }

    void libreOfficeWorkbook()
    {
        // Made once by fixtures/make_lo_entries.py: data from column C, a number and a date as
        // LibreOffice stores them.
        EntryImportDialog dialog(7);
        m_home->prompter.answerPath(QStringLiteral(VORN_TEST_SOURCE_DIR "/fixtures/lo_entries.xlsx"));
        child<QToolButton>(&dialog, "btn_import_excel")->click();
        QCOMPARE(child<QComboBox>(&dialog, "combox_sheet")->currentText(), QStringLiteral("卷内目录"));
        QCOMPARE(dialog.headers(), QStringList({"档号", "题名", "年度", "日期"}));
        click(&dialog, "btn_confirm");
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(shell(QStringLiteral("SELECT DH, TM, ND, quote(RQ) FROM \"%1\" WHERE DH LIKE 'L-%' ORDER BY DH").arg(m_table)),
                 QStringLiteral("L-1|甲|3|'45292'\nL-2|乙|2024|NULL"));
    }

    void missingCatalogue()
    {
        EntryImportDialog dialog(99);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("条目导入"));
        QVERIFY(dialog.fieldCombos().isEmpty());
        choose(dialog, "labels.xlsx");
        click(&dialog, "btn_confirm");
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(shell(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(m_table)), QStringLiteral("2"));
    }
};

QTEST_MAIN(TestEntryImport)
#include "tst_entryimport.moc"
