// The quality-check mode of the main window: the project chosen on entering, the panel of field
// editors for the entry row of the current folder, the row commands, the page-count check and the
// export of the rows.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "cataloguesupport.h"
#include "entryimportdlg.h"
#include "qcentries.h"
#include "qcentrypreviewdlg.h"
#include "qcmanagedlg.h"
#include "qcshowsetdlg.h"
#include "settingshelper.h"
#include "uihelper.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollArea>
#include <QSpacerItem>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

namespace {

// The row's key stays in qcEntryValues with the other columns but gets no editor, so it cannot be
// changed in the panel.
const QString entryIdKey = QStringLiteral("entryId");

// Text set by the program reaches neither the edited values nor the tooltip handlers.
void setEditorText(QWidget *editor, const QString &text)
{
    // setPlainText emits textChanged, so without the blocker clearing the editors would put empty
    // texts into qcEntryValues and a missing row would no longer look empty. Line edits are
    // connected through textEdited, which setText does not emit.
    const QSignalBlocker blocker(editor);
    if (auto *multi = qobject_cast<QTextEdit *>(editor)) {
        multi->setTabChangesFocus(true);
        multi->setPlainText(text);
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->setText(text);
    }
    editor->setToolTip(text);
}

} // namespace

// ---------------------------------------------------------------- Entering and leaving

void MainWindow::on_btn_mode_qc_clicked()
{
    qDebug() << "qc mode checked:" << ui->btn_mode_qc->isChecked();
    // The button has already toggled when the click arrives, so unchecked means that the operator
    // is leaving the mode.
    if (!ui->btn_mode_qc->isChecked()) {
        leaveQcMode();
        return;
    }
    QcManageDlg manager;
    if (manager.exec() != QDialog::Accepted) {
        leaveQcMode();
        return;
    }
    qDebug() << "qc project chosen:" << (manager.choice() == 1);
    // Any other accepted choice keeps the project, path and columns that are already set.
    if (manager.choice() == 1) {
        qcProject = manager.chosenProject();
        qcProjectPath = qcProject.path;
        qcColumns = projectQcModel->getTableColumns(qcProject.entryTable);
    }
    initQcEntryEditView();
    if (ui->widget_right->indexOf(ui->tab_entry) < 0)
        ui->widget_right->addTab(ui->tab_entry, QStringLiteral("质检"));
    ui->widget_right->setCurrentWidget(ui->tab_entry);
    on_btn_qc_check_clicked();
    // Each entry gets its own number, which the timer carries along. If the mode is entered as
    // number 1 and again as number 2 within the second, the first timer finds 2 and does nothing.
    const int entering = ++qcModeEntries;
    QTimer::singleShot(1000, this, [this, entering] { restoreQcFolder(entering); });
    // The fields stay locked until showQcEntryData finds a row for the current folder.
    ui->scrollArea_entry->setEnabled(false);
}

void MainWindow::leaveQcMode()
{
    const int tab = ui->widget_right->indexOf(ui->tab_entry);
    // Removing a tab does not delete its page, so the next entry can add the same one again.
    if (tab >= 0)
        ui->widget_right->removeTab(tab);
    // setChecked does not emit clicked, so this does not run the mode button's handler again.
    ui->btn_mode_qc->setChecked(false);
    ui->widget_right->setCurrentWidget(ui->tab_sanner);
}

void MainWindow::restoreQcFolder(int entering)
{
    // Only for the entry that scheduled it: the mode may have been left, or entered again with
    // another project, within the second.
    if (entering != qcModeEntries || !ui->btn_mode_qc->isChecked())
        return;
    const QVariant project = SettingsHelper::getSettingsValue(SettingsKey::qcRecentProject);
    // The remembered folder belongs to the remembered project, so it is ignored when another one
    // is open.
    if (!project.isValid() || project.toString() != qcProject.name)
        return;
    const QVariant folder = SettingsHelper::getSettingsValue(SettingsKey::qcRecentFolder);
    if (folder.isValid())
        ui->tv_folder->setCurrentIndex(folderModel->index(folder.toString()));
}

// ---------------------------------------------------------------- The panel

bool MainWindow::initQcEntryEditView()
{
    // Rebuilds the panel from qcColumns and qcProjectPath, so both must be set before the call.
    // The multi-line fields are read again each time, which is how a change in the settings dialog
    // takes effect.
    qcMultiLineFields = QcShowSetDlg::storedFields();
    ui->tv_folder->setRootIndex(folderModel->index(qcProjectPath));
    clearLayout(ui->gridLayout_entry);
    // Has to be emptied together with the layout; otherwise showQcEntryData could still reach
    // editors of the former panel.
    qcEditors.clear();

    QWidget *contents = ui->scrollArea_entry->widget();
    for (int i = 0; i < qcColumns.size(); ++i) {
        const QString &column = qcColumns.at(i);
        if (column == entryIdKey)
            continue;
        // The column index is also the grid row, so a label and its editor stay side by side and
        // the skipped key merely leaves its row number unused.
        ui->gridLayout_entry->addWidget(new QLabel(column, contents), i, 0);
        QWidget *editor = nullptr;
        if (qcMultiLineFields.contains(column)) {
            auto *multi = new QTextEdit(contents);
            multi->setProperty("edit_type", QStringLiteral("QTextEdit"));
            multi->setFixedHeight(80);
            // Mouse events of a text edit arrive at its viewport, so the filter is installed
            // there, and a separate mark tells the viewport from the editor itself.
            multi->viewport()->setProperty("edit_type", QStringLiteral("QTextEditV"));
            multi->viewport()->installEventFilter(this);
            connect(multi, &QTextEdit::textChanged, this, &MainWindow::onQcTextEditChanged);
            editor = multi;
        } else {
            auto *line = new QLineEdit(contents);
            line->setProperty("edit_type", QStringLiteral("QLineEdit"));
            line->installEventFilter(this);
            connect(line, &QLineEdit::textEdited, this, &MainWindow::onQcLineEditChanged);
            editor = line;
        }
        // The change handlers use the object name as the key into qcEntryValues, so it must be
        // exactly the column name.
        editor->setObjectName(column);
        ui->gridLayout_entry->addWidget(editor, i, 1);
        qcEditors.insert(column, editor);
    }
    if (!qcColumns.isEmpty() && qcColumns.last() != entryIdKey)
        ui->gridLayout_entry->addItem(new QSpacerItem(0, 80, QSizePolicy::Fixed, QSizePolicy::Expanding),
                                      qcColumns.size(), 0);

    ui->btn_qc_msg->setToolTip(qcCheckMessages.join(QStringLiteral("\r\n")));
    // This method runs on every rebuild; without the unique connection each run would add one more
    // message window per click.
    connect(ui->btn_qc_msg, &QToolButton::clicked, this, &MainWindow::showQcMessages, Qt::UniqueConnection);
    return true;
}

void MainWindow::onQcTextEditChanged()
{
    auto *editor = qobject_cast<QTextEdit *>(sender());
    if (!editor) {
        qWarning() << "edit is null";
        return;
    }
    // Changes only the row held in memory; the table is written by the save paths.
    qcEntryValues.insert(editor->objectName(), editor->toPlainText());
}

void MainWindow::onQcLineEditChanged()
{
    auto *editor = qobject_cast<QLineEdit *>(sender());
    if (!editor) {
        qWarning() << "edit is null";
        return;
    }
    qcEntryValues.insert(editor->objectName(), editor->text());
}

QString MainWindow::qcCodeNo() const
{
    // The last part of the folder path is the archive number: "scans/A-001" gives "A-001". An
    // empty path gives an empty text, which adding a row rejects.
    return QFileInfo(currentFolderPath).fileName();
}

// Loads the stored row for the current folder into qcEntryValues and the editors. This replaces
// the values held in memory, so edits that are to be kept must be saved before the call.
void MainWindow::showQcEntryData()
{
    if (!ui->btn_mode_qc->isChecked())
        return;
    // restoreQcFolder reads this pair on a later entry. It is stored even when the folder has no
    // row.
    SettingsHelper::setSettingsValue(SettingsKey::qcRecentProject, qcProject.name);
    SettingsHelper::setSettingsValue(SettingsKey::qcRecentFolder, currentFolderPath);
    qcEntryValues = projectQcModel->getQcEntryByCodeNo(qcProject, qcCodeNo());
    const bool found = !qcEntryValues.isEmpty();
    // The folder name is an archive number: catalogue content stays out of the log.
    qDebug() << "MainWindow::showQcEntryData" << (found ? "已加载" : "未找到");
    if (!found) {
        // Clears what the previous folder left behind, so its texts are not taken for this one's.
        for (QWidget *editor : qAsConst(qcEditors))
            setEditorText(editor, QString());
        ui->scrollArea_entry->setEnabled(false);
        return;
    }
    ui->scrollArea_entry->setEnabled(true);
    for (auto it = qcEntryValues.cbegin(); it != qcEntryValues.cend(); ++it) {
        if (it.key() == entryIdKey)
            continue;
        // Values whose column has no editor are passed over.
        if (QWidget *editor = qcEditors.value(it.key()))
            setEditorText(editor, it.value().toString());
    }
}

// ---------------------------------------------------------------- Row commands

void MainWindow::saveQcEntry(QString codeNo)
{
    // Three cases follow: values held for this archive number are written, values held for another
    // one are refused, and with no values at all the stored row is loaded first.
    if (!ui->btn_mode_qc->isChecked() || codeNo.isEmpty())
        return;
    if (qcEntryValues.value(qcProject.fieldDh).toString() != codeNo) {
        // Edits under another archive number would be written back over by the stored row:
        // they are kept out of the table and the operator is told.
        if (!qcEntryValues.isEmpty()) {
            qWarning() << "saveQcEntry: 档号已修改，编辑未保存";
            CatalogueSupport::toastFailure(QStringLiteral("保存失败"));
            return;
        }
        qcEntryValues = projectQcModel->getQcEntryByCodeNo(qcProject, codeNo);
    }
    if (qcEntryValues.isEmpty()) {
        qWarning() << "saveQcEntry: 未找到条目";
        return;
    }
    if (!projectQcModel->updateQcEntry(qcProject, qcEntryValues))
        CatalogueSupport::toastFailure(QStringLiteral("保存失败"));
}

void MainWindow::on_btn_qc_save_clicked()
{
    bool saved = false;
    if (ui->checkBox_qc_autosave->isChecked()) {
        // Writes just the row held in memory, while the other branch hands the whole table over.
        saved = projectQcModel->updateQcEntry(qcProject, qcEntryValues);
    } else {
        QList<QVariantMap> rows = projectQcModel->getQcEntries(qcProject.entryTable);
        // Puts the rows in key order before they are handed over for the update.
        QcEntries::sortByEntryId(rows);
        saved = projectQcModel->updateProject(qcProject, qcColumns, rows);
    }
    if (saved)
        CatalogueSupport::toastSuccess(QStringLiteral("保存完成"));
    else
        CatalogueSupport::toastFailure(QStringLiteral("保存失败"));
}

void MainWindow::on_btn_qc_add_clicked()
{
    if (!ui->btn_mode_qc->isChecked())
        return;
    const QString codeNo = qcCodeNo();
    if (codeNo.isEmpty()) {
        CatalogueSupport::toastFailure(QStringLiteral("档号不能为空"));
        return;
    }
    // Rows are looked up by archive number, so a second row with the same number could not be told
    // apart from the first.
    if (!projectQcModel->getQcEntryByCodeNo(qcProject, codeNo).isEmpty()) {
        CatalogueSupport::toastFailure(QStringLiteral("该档号已存在，请勿重复新增"));
        return;
    }
    // The new row holds only its archive number and key; the other columns are left for the
    // operator to fill in.
    const QVariantMap row{{qcProject.fieldDh, codeNo}, {entryIdKey, projectQcModel->getMaxEntryId(qcProject)}};
    if (!projectQcModel->insertQcEntry(qcProject, row)) {
        CatalogueSupport::toastFailure(QStringLiteral("新增失败"));
        return;
    }
    qcEntryValues = projectQcModel->getQcEntryByCodeNo(qcProject, codeNo);
    showQcEntryData();
    CatalogueSupport::toastSuccess(QStringLiteral("新增完成"));
}

void MainWindow::on_btn_qc_delete_clicked()
{
    if (!ui->btn_mode_qc->isChecked())
        return;
    const QString codeNo = qcCodeNo();
    // Checked before the question, so the operator is not asked to confirm deleting a row that
    // does not exist.
    if (projectQcModel->getQcEntryByCodeNo(qcProject, codeNo).isEmpty()) {
        CatalogueSupport::toastFailure(QStringLiteral("当前文件夹无对应条目，无法删除"));
        return;
    }
    if (UiHelper::showQuestionBox(QStringLiteral("确认删除"), QStringLiteral("确认删除档号【%1】的条目？").arg(codeNo))
        != QMessageBox::Ok)
        return;
    if (!projectQcModel->deleteQcEntry(qcProject, codeNo)) {
        CatalogueSupport::toastFailure(QStringLiteral("删除失败"));
        return;
    }
    qcEntryValues.clear();
    // With the row gone the lookup finds nothing, which empties the editors and locks the panel.
    showQcEntryData();
    CatalogueSupport::toastSuccess(QStringLiteral("删除完成"));
}

// ---------------------------------------------------------------- Dialogs of the tab

void MainWindow::on_btn_qc_import_clicked()
{
    EntryImportDlg dialog(2, qcProject);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The rebuild replaced the entry table: the mode follows the new one.
    qcProject = dialog.project();
    qcProjectPath = qcProject.path;
    // The order matters: the columns come from the new table, the panel is built from the columns,
    // and only then can the row be shown in the new editors.
    qcColumns = projectQcModel->getTableColumns(qcProject.entryTable);
    initQcEntryEditView();
    showQcEntryData();
}

void MainWindow::on_btn_qc_preview_clicked()
{
    if (!ui->btn_mode_qc->isChecked()) {
        CatalogueSupport::toastFailure(QStringLiteral("请先进入质检模式"));
        return;
    }
    QcEntryPreviewDlg dialog(qcProject, qcColumns, this);
    dialog.exec();
    // The row is loaded again however the dialog was closed, so the panel shows what the table
    // holds now.
    showQcEntryData();
}

void MainWindow::on_btn_qc_show_set_clicked()
{
    QcShowSetDlg dialog;
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Saving comes before the rebuild, which replaces the current editors.
    on_btn_qc_save_clicked();
    initQcEntryEditView();
}

// ---------------------------------------------------------------- Page-count check and export

void MainWindow::on_btn_qc_check_clicked()
{
    // Works on the stored rows, so edits not yet saved do not count. The messages are kept for the
    // tooltip and for showQcMessages.
    qcCheckMessages = QcEntries::checkPageCounts(qcProject, projectQcModel->getQcEntries(qcProject.entryTable));
    ui->btn_qc_msg->show();
    // No messages means that the check found nothing to report.
    if (qcCheckMessages.isEmpty()) {
        ui->btn_qc_msg->setIcon(QIcon(QStringLiteral(":/images/tooltip_info.png")));
        ui->btn_qc_msg->setToolTip(QStringLiteral("正常"));
        CatalogueSupport::toastSuccess(QStringLiteral("页数核对正常"));
        return;
    }
    const QString joined = qcCheckMessages.join(QLatin1Char('\n'));
    ui->btn_qc_msg->setIcon(QIcon(QStringLiteral(":/images/tooltip_warn.png")));
    ui->btn_qc_msg->setToolTip(joined);
    UiHelper::showInfoBox(QStringLiteral("页数核对"), joined);
}

void MainWindow::showQcMessages()
{
    if (qcCheckMessages.isEmpty())
        return;
    // Without a parent this is a window of its own that stays open beside the main window;
    // WA_DeleteOnClose frees it when it is closed.
    auto *window = new QTextEdit;
    window->setContextMenuPolicy(Qt::NoContextMenu);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setPlainText(qcCheckMessages.join(QStringLiteral("\r\n")));
    window->show();
}

void MainWindow::on_btn_qc_export_clicked()
{
    QString path = UiHelper::getSaveFileName(nullptr, QStringLiteral("保存文件"), QDir::homePath(),
                                             QStringLiteral("(*.xlsx)"));
    const QFileInfo chosen(path);
    // A cancelled dialog gives an empty path and ends here.
    if (chosen.fileName().isEmpty())
        return;
    // "list" becomes "list.xlsx", while "list.v2" already counts as having a suffix and is left as
    // it is.
    if (chosen.suffix().isEmpty())
        path += QStringLiteral(".xlsx");
    qDebug() << "MainWindow::on_btn_qc_export_clicked" << path;
    // The rows are read from the table at this moment, so edits still held in memory are not
    // exported.
    if (QcEntries::exportEntries(path, qcColumns, projectQcModel->getQcEntries(qcProject.entryTable)))
        CatalogueSupport::toastSuccess(QStringLiteral("导出完成：") + path);
    else
        CatalogueSupport::toastFailure(QStringLiteral("导出失败"));
}
