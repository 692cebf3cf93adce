// Archive-number generation: the number rule, the dialog's preview, runs into volume and
// one-document-one-item catalogues checked with the sqlite3 shell, refused runs that leave the
// table as it was; and the cataloguing settings dialog.
#include "entrytestsupport.h"

#include "archivenumber.h"
#include "entrydatabuilddialog.h"
#include "entrydatatablewidget.h"
#include "entryrecodesetdialog.h"

#include <QSpinBox>
#include <QTableView>
#include <QToolButton>

// Each test gets a fresh database with two libraries, types a run into the real build dialog
// through the pane's button, and then compares the data table by SQL. The rule for forming and
// splitting numbers is also tested alone, without a pane.
class TestArchiveNumber : public QObject
{
    Q_OBJECT

    std::unique_ptr<EntryHome> m_home;

    QString shell(const QString &sql) const { return m_home->shell(sql); }
    // Volume catalogue of the traditional library and the one-document-one-item catalogue.
    static QString volumeTable() { return QStringLiteral("tb_archive_entry_1700000000_1"); }
    // The clock stands still at 1700000000, which the first library has already taken, so the
    // second has the key 1700000001. Catalogues 1 and 2 belong to the first library, hence 3 here.
    static QString singleTable() { return QStringLiteral("tb_archive_entry_1700000001_3"); }

    // Describes the numbers start to start + total - 1: start 1 with total 3 stands for 1, 2 and
    // 3.
    static stEntryBuildInfo run(const QString &prefix, int start, int fixLen, int total, const QString &suffix = {})
    {
        stEntryBuildInfo info;
        info.prefix = prefix;
        info.suffix = suffix;
        info.startNo = start;
        info.fixLen = fixLen;
        info.total = total;
        return info;
    }

    // Runs the pane's generation button with the inputs typed into the dialog.
    bool generate(EntryDataTableWidget &pane, const char *button, const stEntryBuildInfo &info)
    {
        // Registered before the click, which blocks until the dialog closes. The returned flag
        // tells that the dialog opened and was answered; a refused run also gives true, so callers
        // check the table and the toasts for the outcome.
        auto ran = answerModal<EntryDataBuildDialog>([info](EntryDataBuildDialog *d) {
            setText(d, "edit_prefix", info.prefix);
            setText(d, "edit_suffix", info.suffix);
            child<QSpinBox>(d, "spinBox_startNo")->setValue(info.startNo);
            child<QSpinBox>(d, "spinBox_fixLen")->setValue(info.fixLen);
            child<QSpinBox>(d, "spinBox_total")->setValue(info.total);
            click(d, "btn_confirm");
        });
        click(&pane, button);
        return *ran;
    }
    static int shownRows(EntryDataTableWidget &pane, const char *table)
    {
        // -1 means the view has no model yet, which keeps it apart from a loaded but empty table,
        // 0.
        QAbstractItemModel *model = child<QTableView>(&pane, table)->model();
        return model ? model->rowCount() : -1;
    }

private slots:
    void init()
    {
        // The libraries are created in a fixed order, on which the keys and catalogue numbers in
        // volumeTable and singleTable depend.
        m_home = std::make_unique<EntryHome>();
        QVERIFY(m_home->ready);
        QVERIFY(m_home->makeTwoLibraries());
    }

    // Destroying the home also takes away the fixed clock, so it does not reach into the next
    // test.
    void cleanup() { m_home.reset(); }

    void numberRule_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("fixLen");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("archiveNumber");
        QTest::addColumn<QStringList>("components");
        QTest::newRow("padded") << "J110-001-" << 30 << 4 << "" << "J110-001-0030" << QStringList{"J110", "001", "0030"};
        // The digit count is a minimum width: 123 with width 2 stays 123 and is not cut.
        QTest::newRow("longer than its digits") << "A-" << 123 << 2 << "" << "A-123" << QStringList{"A", "123"};
        QTest::newRow("no digits") << "" << 7 << 0 << "" << "7" << QStringList{"7"};
        // Chinese characters do not form a component, so 文书 drops out and two parts remain instead
        // of three. This is the case that later makes a volume run write the number alone.
        QTest::newRow("chinese prefix") << "文书-2024-" << 1 << 4 << "" << "文书-2024-0001" << QStringList{"2024", "0001"};
        // Space and full stop separate components just as the hyphen does, and the suffix gives a
        // component of its own.
        QTest::newRow("suffix and spaces") << "Z 1." << 5 << 3 << "-b" << "Z 1.005-b" << QStringList{"Z", "1", "005", "b"};
    }

    void numberRule()
    {
        QFETCH(QString, prefix);
        QFETCH(int, number);
        QFETCH(int, fixLen);
        QFETCH(QString, suffix);
        QFETCH(QString, archiveNumber);
        QFETCH(QStringList, components);
        const stEntryBuildInfo info = run(prefix, number, fixLen, 1, suffix);
        // The number is passed beside the info, since one info serves a whole run while the number
        // changes from row to row.
        QCOMPARE(ArchiveNumber::archiveNumber(info, number), archiveNumber);
        QCOMPARE(ArchiveNumber::components(archiveNumber), components);
    }

    void dialogFormAndPreview()
    {
        EntryDataBuildDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("添加案卷"));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
        QCOMPARE(child<QPushButton>(&dialog, "btn_confirm")->property("state").toString(), QStringLiteral("ok"));
        auto *range = child<QLineEdit>(&dialog, "lineEdit_range");
        QCOMPARE(range->text(), QString()); // until the first change
        QCOMPARE(child<QSpinBox>(&dialog, "spinBox_total")->value(), 100);
        QCOMPARE(child<QSpinBox>(&dialog, "spinBox_total")->maximum(), 9999999);
        setText(&dialog, "edit_prefix", QStringLiteral("J110-001-"));
        // The untouched inputs are start 1, four digits and total 100, so the last number is 1 +
        // 100 - 1 = 100, padded to 0100.
        QCOMPARE(range->text(), QStringLiteral("J110-001-0001  至  J110-001-0100"));
        child<QSpinBox>(&dialog, "spinBox_total")->setValue(0);
        child<QSpinBox>(&dialog, "spinBox_startNo")->setValue(5);
        // With total 0 the end is 5 + 0 - 1 = 4, so the preview shows an end below its start. A
        // count of zero is not corrected by the dialog.
        QCOMPARE(range->text(), QStringLiteral("J110-001-0005  至  J110-001-0004"));
        const stEntryBuildInfo info = dialog.getBuildInfo();
        QCOMPARE(info.prefix, QStringLiteral("J110-001-"));
        QCOMPARE(info.startNo, 5);
        QCOMPARE(info.fixLen, 4);
        QCOMPARE(info.total, 0);
    }

    void volumeRunFillsComponents()
    {
        EntryDataTableWidget pane;
        pane.loadEntry(1700000000);
        QVERIFY(generate(pane, "btn_aj_build", run(QStringLiteral("J110-001-"), 1, 4, 3)));
        // J110-001-0001 splits into three parts, which fill QZH, MLH and AJH in that order. The 1
        // at the end of each line is the result of IS NULL: the title is left for the cataloguer.
        QCOMPARE(shell(QStringLiteral("SELECT DH, QZH, MLH, AJH, AJTM IS NULL FROM %1 ORDER BY DH").arg(volumeTable())),
                 QStringLiteral("J110-001-0001|J110|001|0001|1\nJ110-001-0002|J110|001|0002|1\n"
                                "J110-001-0003|J110|001|0003|1"));
        QCOMPARE(shownRows(pane, "tb_aj"), 3); // reloaded
    }

    void componentsThatDoNotFitGiveTheNumberOnly()
    {
        EntryDataTableWidget pane;
        pane.loadEntry(1700000000);
        QVERIFY(generate(pane, "btn_aj_build", run(QStringLiteral("文书-2024-"), 1, 4, 2)));
        // The number splits into 2024 and 0001, two parts for three component columns. Rather than
        // fill some of them wrongly, the run leaves them null and writes DH.
        QCOMPARE(shell(QStringLiteral("SELECT DH, QZH IS NULL, AJH IS NULL FROM %1 ORDER BY DH").arg(volumeTable())),
                 QStringLiteral("文书-2024-0001|1|1\n文书-2024-0002|1|1"));
    }

    void countZeroWritesNothing()
    {
        EntryDataTableWidget pane;
        pane.loadEntry(1700000001);
        // The dialog accepts a total of 0 and the run ends quietly, with no row and no toast. The
        // 0 shown rows below, not -1, mean that the view does have a model.
        QVERIFY(generate(pane, "btn_ywyj_build", run(QStringLiteral("X-"), 1, 4, 0)));
        QCOMPARE(shell(QStringLiteral("SELECT count(*) FROM %1").arg(singleTable())), QStringLiteral("0"));
        QCOMPARE(shownRows(pane, "tb_ywyj"), 0);
        QVERIFY(m_home->prompter.toasts().isEmpty());
    }

    void existingNumberRefusesTheRun_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("catalogued");
        // The prefixes pick different ways of writing: J110-001- gives three components, while 文书-
        // leaves just the digits, so the number goes in alone. The last column names a non-key
        // field to fill in, which differs between the two tables.
        QTest::newRow("volume, components") << "btn_aj_build" << volumeTable() << "J110-001-" << "AJTM";
        QTest::newRow("volume, number only") << "btn_aj_build" << volumeTable() << "文书-" << "AJTM";
        QTest::newRow("one document one item") << "btn_ywyj_build" << singleTable() << "Y-2024-" << "ZTM";
    }

    void existingNumberRefusesTheRun()
    {
        QFETCH(QString, button);
        QFETCH(QString, table);
        QFETCH(QString, prefix);
        QFETCH(QString, catalogued);
        EntryDataTableWidget pane;
        const bool volume = button == QLatin1String("btn_aj_build");
        pane.loadEntry(volume ? 1700000000 : 1700000001);
        // The temporary byte array lives until the end of the full expression, so the pointer
        // stays valid for the whole of generate, including the dialog's event loop.
        QVERIFY(generate(pane, button.toLatin1().constData(), run(prefix, 1, 4, 3)));
        const QString second = prefix + QStringLiteral("0002");
        // The first run wrote 0001 to 0003. Marking 0002 and deleting 0001 leaves 0002 and 0003,
        // so the next run can write its first number and collides on its second.
        QCOMPARE(shell(QStringLiteral("UPDATE %1 SET %2 = '已著录' WHERE DH = '%3'; DELETE FROM %1 WHERE DH = '%4'")
                           .arg(table, catalogued, second, prefix + QStringLiteral("0001"))),
                 QString());
        // Taken after the edit, so it is the state that the refused run has to leave behind.
        const QString before = shell(QStringLiteral("SELECT * FROM %1 ORDER BY DH").arg(table));
        // Drops toasts of the first run, so that the last toast checked below comes from the
        // second.
        m_home->prompter.clear();

        // 0001 is written, 0002 exists: the run stops there and 0001 goes again; the catalogued row
        // stays whole.
        QVERIFY(generate(pane, button.toLatin1().constData(), run(prefix, 1, 4, 4)));
        QCOMPARE(shell(QStringLiteral("SELECT * FROM %1 ORDER BY DH").arg(table)), before);
        QVERIFY(before.contains(QStringLiteral("已著录")));
        QCOMPARE(m_home->lastToastColor(), QStringLiteral("#FF0000"));
        QVERIFY2(m_home->lastToast().contains(second), qPrintable(m_home->lastToast()));
        // The table holds two rows now, yet the pane still shows the three of the first run: a
        // refused run does not refresh the view.
        QCOMPARE(shownRows(pane, volume ? "tb_aj" : "tb_ywyj"), 3); // not reloaded since the delete
    }

    void missingComponentColumnFailsTheFirstRow()
    {
        // The data table lost a component column behind the catalogue's back.
        QCOMPARE(shell(QStringLiteral("ALTER TABLE %1 DROP COLUMN MLH").arg(volumeTable())), QString());
        // The column definitions still list MLH, so the run tries to fill it and the insert fails
        // at the first row. The toast therefore names 0001 and the table stays empty.
        EntryDataTableWidget pane;
        pane.loadEntry(1700000000);
        QVERIFY(generate(pane, "btn_aj_build", run(QStringLiteral("J110-001-"), 1, 4, 3)));
        QCOMPARE(shell(QStringLiteral("SELECT count(*) FROM %1").arg(volumeTable())), QStringLiteral("0"));
        QVERIFY(m_home->lastToast().contains(QStringLiteral("J110-001-0001")));
    }

    void cancelledOrWithoutKeyColumnWritesNothing()
    {
        EntryDataTableWidget pane;
        pane.loadEntry(1700000001);
        auto cancelled = answerModal<EntryDataBuildDialog>([](EntryDataBuildDialog *d) { click(d, "btn_cancel"); });
        click(&pane, "btn_ywyj_build");
        QVERIFY(*cancelled);
        // Takes the archive-number property from every column of catalogue 3. The pane was loaded
        // earlier and is not reloaded, so the run below meets the change when it looks for the
        // column.
        QCOMPARE(shell(QStringLiteral("UPDATE t_archive_entry_column SET field_property = 0 WHERE template_id = 3")),
                 QString());
        // Has to exist before the run in order to catch its warning. The dialog still opens and is
        // confirmed, so generate returns true although nothing is written.
        WarningRecorder warnings;
        QVERIFY(generate(pane, "btn_ywyj_build", run(QStringLiteral("X-"), 1, 4, 3)));
        QVERIFY(warnings.warnings.join('\n').contains(QStringLiteral("not found AJDH")));
        QCOMPARE(shell(QStringLiteral("SELECT count(*) FROM %1").arg(singleTable())), QStringLiteral("0"));
    }

    void settingsDialog()
    {
        EntryRecodeSetDialog settings;
        QCOMPARE(settings.windowTitle(), QStringLiteral("著录设置"));
        auto *libraries = child<QComboBox>(&settings, "combox_entry");
        // Three catalogue rows give two items, since the volume and in-volume catalogues of the
        // traditional library share one key.
        QCOMPARE(libraries->count(), 2);
        QCOMPARE(libraries->currentText(), QStringLiteral("传统库"));
        QCOMPARE(libraries->itemData(1).toLongLong(), qint64(1700000001));

        click(&settings, "btn_confirm");
        // Rejected is also the result a QDialog starts with, so this check alone does not tell a
        // refusal; the toast below does.
        QCOMPARE(settings.result(), int(QDialog::Rejected));
        QCOMPARE(m_home->lastToast(), QStringLiteral("路径不能为空"));
        QCOMPARE(m_home->lastToastColor(), QStringLiteral("#FF0000"));

        // A folder that does not exist is accepted: only an empty path is refused.
        m_home->prompter.answerPath(QStringLiteral("/nowhere/原文"));
        // The path answer is queued before this click, because the tool button asks for a
        // directory through the prompter at once. The same dialog is then confirmed again, so a
        // refusal leaves it usable.
        child<QToolButton>(&settings, "toolButton")->click();
        QCOMPARE(m_home->prompter.prompts().last().kind, UiHelper::PromptKind::ExistingDirectory);
        libraries->setCurrentIndex(1);
        click(&settings, "btn_confirm");
        QCOMPARE(settings.result(), int(QDialog::Accepted));
        QCOMPARE(settings.path, QStringLiteral("/nowhere/原文"));
        QCOMPARE(settings.entryId, qint64(1700000001));
    }

    void settingsWithoutLibraries()
    {
        QCOMPARE(shell("DELETE FROM t_archive_entry"), QString());
        EntryRecodeSetDialog settings;
        // With a path filled in, the empty-path refusal is out of the way and the missing library
        // is what stops the confirmation.
        setText(&settings, "edit_path", QStringLiteral("/tmp"));
        click(&settings, "btn_confirm");
        QCOMPARE(settings.result(), int(QDialog::Rejected));
        QCOMPARE(m_home->lastToast(), QStringLiteral("当前不存在条目数据，请先前往系统管理页面创建条目"));
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so its generated moc code has to be included
// here, after the class.
QTEST_MAIN(TestArchiveNumber)
#include "tst_archivenumber.moc"
