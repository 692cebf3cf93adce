/*
 * Sets up a small traditional library directly in the database and drives a real main window into
 * cataloguing mode over a temporary folder tree. makeLibrary writes the catalogue rows, their
 * column definitions and the data tables; enter then answers the settings dialog with that library
 * and the root, and open loads one page folder under the root. The library has to exist before
 * enter, since enter looks its key up in the dialog's list. Results are read back through the
 * window's editors or by SQL on the database file.
 */
#pragma once

#include "../mainwindow/mainwindowfixture.h"
#include "cataloguetestsupport.h"

#include "entryrecodesetdialog.h"
#include "mainwindow.h"
#include "sqlitetool.h"
#include "ui_mainwindow.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

// A traditional library (key 1700000000): volume catalogue 11 and in-volume catalogue 12 with
// their data tables, and a root folder of page folders; the window, the operator and the shell.
struct CataloguingDesk
{
    // Members are built in this order and destroyed in reverse, so the program folder and the
    // prompter exist before the window is made and outlast it.
    ProgramFolder home;
    UiHelper::TestPrompter prompter;
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>();
    QTemporaryDir root;

    // The same number is written into both table names below, so a change here has to be made
    // there too.
    static constexpr qint64 libraryKey = 1700000000;
    const QString volumeTable = QStringLiteral("tb_archive_entry_1700000000_11");
    const QString itemTable = QStringLiteral("tb_archive_entry_1700000000_12");

    QString dbPath() const { return home.path() + QStringLiteral("/vorn_single.db"); }
    QString shell(const QString &sql) const { return sqliteShell(dbPath(), sql); }
    Ui::MainWindow *ui() const { return window->ui.get(); }

    // (template, field, label, show mode, multi-line, field code, property, dictionary, order)
    static void column(int owner, const char *field, const char *label, int show, int multi, int code, int property,
                       const char *dict, int order)
    {
        // "order" is quoted because it is an SQL keyword. Fill size and status are fixed at 0 for
        // each column written here.
        SqliteTool::exec(QStringLiteral("INSERT INTO t_archive_entry_column (template_id, field_name, display_label, "
                                        "show_mode, multi_line, field_code, field_property, dict_quote, \"order\", "
                                        "fill_size, status) VALUES (%1, '%2', '%3', %4, %5, %6, %7, '%8', %9, 0, 0)")
                             .arg(owner).arg(QString::fromUtf8(field), QString::fromUtf8(label)).arg(show).arg(multi)
                             .arg(code).arg(property).arg(QString::fromUtf8(dict)).arg(order));
    }

    void makeLibrary() const
    {
        SqliteTool::exec(QStringLiteral("INSERT INTO t_archive_entry (id, entry_id, name, type, link_table_name, status) "
                                        "VALUES (11, %1, '传统库', 0, '%2', 0), (12, %1, '传统库', 1, '%3', 0)")
                             .arg(libraryKey).arg(volumeTable, itemTable));
        // The show modes differ on purpose of coverage: 1 is read-write, BZ has 0 and is hidden,
        // LRR has 2 and is read-only. Property 2 marks DH as the archive number and 3 marks YS as
        // the page count.
        column(11, "DH", "档号", 1, 0, 0, 2, "", 1);
        column(11, "QZH", "全宗号", 1, 0, 1, 0, "", 2);
        column(11, "ND", "年度", 1, 0, 1, 0, "", 3);
        column(11, "BGQX", "保管期限", 1, 1, 0, 0, "保管期限", 4);
        column(11, "YS", "页数", 1, 0, 0, 3, "", 5);
        column(11, "BZ", "备注", 0, 0, 0, 0, "", 6);
        column(11, "LRR", "录入人", 2, 0, 0, 0, "", 7);
        column(11, "FZ", "附注", 1, 1, 0, 0, "", 8);
        column(12, "DH", "档号", 1, 0, 0, 2, "", 1);
        column(12, "AJDH", "案卷档号", 1, 0, 0, 1, "", 2);
        column(12, "TM", "题名", 1, 0, 0, 0, "", 3);
        SqliteTool::exec(QStringLiteral("CREATE TABLE \"%1\" (DH TEXT NOT NULL PRIMARY KEY, QZH TEXT, ND TEXT, BGQX TEXT, "
                                        "YS TEXT, BZ TEXT, LRR TEXT, FZ TEXT)").arg(volumeTable));
        SqliteTool::exec(QStringLiteral("CREATE TABLE \"%1\" (DH TEXT NOT NULL PRIMARY KEY, AJDH TEXT, TM TEXT)").arg(itemTable));
        SqliteTool::exec(QStringLiteral("INSERT INTO \"%1\" VALUES ('A1-2024-0001', 'A1', '2024', 'C', '3', '隐', '王', '附')")
                             .arg(volumeTable));
        // 003 goes in before 001, and the last row belongs to a volume that has no row in the
        // volume table, so sorting and filtering by volume both show in the result.
        SqliteTool::exec(QStringLiteral("INSERT INTO \"%1\" VALUES ('A1-2024-0001-003', 'A1-2024-0001', '三'), "
                                        "('A1-2024-0001-001', 'A1-2024-0001', '一'), ('A1-2024-0002-001', 'A1-2024-0002', '别')")
                             .arg(itemTable));
    }

    QString folder(const QString &name) const
    {
        QDir(root.path()).mkpath(name);
        return root.path() + QLatin1Char('/') + name;
    }

    // Clicks 著录 and answers the settings dialog with the root and the library (or cancels it).
    bool enter(bool accept = true)
    {
        // The answer is registered before the click, because the click runs the dialog's own event
        // loop. On cancel the lambda leaves the dialog open and answerModal rejects it; the result
        // is still true, as it tells that the dialog came, not that it was accepted.
        auto answered = answerModal<EntryRecodeSetDialog>([this, accept](EntryRecodeSetDialog *dialog) {
            if (!accept)
                return;
            setText(dialog, "edit_path", root.path());
            auto *entries = child<QComboBox>(dialog, "combox_entry");
            entries->setCurrentIndex(entries->findData(libraryKey));
            click(dialog, "btn_confirm");
        });
        ui()->btn_mode_recode->click();
        return *answered;
    }

    void open(const QString &name)
    {
        const QString path = folder(name);
        window->currentFolderPath = path;
        window->loadFolder(path);
    }

    QWidget *editor(int entry, const char *field) const
    {
        // value() returns a default for a missing key, so an unknown entry or field gives a null
        // pointer and adds nothing to the cache.
        return window->archiveCache.editors.value(entry).value(QString::fromUtf8(field));
    }
};
