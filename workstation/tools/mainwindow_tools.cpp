// The main window's split panel ("分件"): one folder of the folder tree is split in place by an
// Excel list, its files moved into one subfolder per row (FolderSplit does the work).
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "backgroundtask.h"
#include "filetablemodel.h"
#include "foldersplit.h"
#include "splitentries.h"
#include "splittooldlg.h"
#include "uihelper.h"
#include "utils.h"
#include "xlsxdocument.h"
#include "xlsxworksheet.h"

#include <QComboBox>
#include <QDebug>
#include <QFileInfo>
#include <QLineEdit>
#include <QSpinBox>

namespace {

// At most this many files are named in the box that reports files not moved.
constexpr int listedFiles = 20;

void showRedToast(const QString &text)
{
    Utils::showToast(text, QStringLiteral("#FF0000"), QStringLiteral("#FFFFFF"));
}

// What the completion box says when the job did not run cleanly.
QString problemText(const FolderSplit::Report &report)
{
    QStringList lines{QStringLiteral("分件未全部完成，已移动%1个文件").arg(report.moved)};
    if (!report.endReason.isEmpty()) {
        lines << (report.endRow > 0 ? QStringLiteral("分件在第%1行结束：%2").arg(report.endRow).arg(report.endReason)
                                    : QStringLiteral("分件未开始：%1").arg(report.endReason));
    }
    if (!report.notMoved.isEmpty()) {
        lines << QStringLiteral("%1个文件未能移动：").arg(report.notMoved.size());
        lines << report.notMoved.mid(0, listedFiles);
        if (report.notMoved.size() > listedFiles)
            lines << QStringLiteral("……");
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

void MainWindow::on_btn_fj_import_excel_clicked()
{
    const std::unique_ptr<Xlsx::Document> book =
        chooseEntryListWorkbook(this, ui->edit_fj_excelpath, ui->combox_fj_sheet, splitSheetConnection);
    if (!book)
        return;
    if (!book->isLoaded()) {
        showRedToast(QStringLiteral("Excel文件加载失败"));
        return;
    }
    ui->combox_fj_sheet->addItems(book->sheetNames());
    if (ui->combox_fj_sheet->count() > 0) {
        ui->combox_fj_sheet->setCurrentIndex(0);
        updateSplitSheetRanges(ui->combox_fj_sheet->currentText());
    }
    splitSheetConnection =
        connect(ui->combox_fj_sheet, &QComboBox::currentTextChanged, this, &MainWindow::updateSplitSheetRanges);
}

void MainWindow::updateSplitSheetRanges(const QString &sheetName)
{
    const SplitEntries::OpenSheet open = SplitEntries::openSheet(ui->edit_fj_excelpath->text(), sheetName);
    const Xlsx::Worksheet *sheet = open.sheet;
    if (!sheet)
        return;
    // An empty sheet has no used range; the boxes keep 1, their least value.
    const Xlsx::CellRange range = sheet->dimension();
    for (QSpinBox *column : {ui->spinBox_fj_archiveNo, ui->spinBox_fj_pageCount, ui->spinBox_fj_pageNo})
        column->setMaximum(qMax(1, range.lastColumn));
    ui->spinBox_fj_startRow->setMaximum(qMax(1, range.lastRow));
}

void MainWindow::on_btn_fj_pagecount_clicked()
{
    startFolderSplit(FolderSplit::Mode::PageCount);
}

void MainWindow::on_btn_fj_pageno_clicked()
{
    startFolderSplit(FolderSplit::Mode::PageNumbers);
}

void MainWindow::startFolderSplit(FolderSplit::Mode mode)
{
    if (currentFolderPath.isEmpty()) {
        showRedToast(QStringLiteral("请先在目录树选择图像文件的存放目录"));
        return;
    }
    if (!QFileInfo(currentFolderPath).isDir()) {
        showRedToast(QStringLiteral("图像文件的存放目录不存在或解析失败"));
        return;
    }
    FolderSplit::Params params;
    params.workbookPath = ui->edit_fj_excelpath->text();
    params.sheetName = ui->combox_fj_sheet->currentText();
    params.archiveColumn = ui->spinBox_fj_archiveNo->value();
    params.pageNoColumn = ui->spinBox_fj_pageNo->value();
    params.pageCountColumn = ui->spinBox_fj_pageCount->value();
    params.startRow = ui->spinBox_fj_startRow->value();
    params.rename = ui->checkBox_fj_rename->isChecked();
    params.mode = mode;
    params.folder = currentFolderPath;
    params.files = fileTableModel->getAllFilePaths();

    FolderSplit::Report report;
    runTaskWithWaitingDlg([this, &params, &report] { splitFolderJob(params, report); }, QString());
    // A job that went wrong is reported also when the operator pressed "取消"; only the plain
    // completion box is left out then.
    if (!report.clean())
        UiHelper::showInfoBox(QStringLiteral("提示"), problemText(report));
    else if (!taskCancelled)
        UiHelper::showInfoBox(QStringLiteral("提示"), QStringLiteral("分件完成"));
}

void MainWindow::splitFolderJob(const FolderSplit::Params &params, FolderSplit::Report &report)
{
    QFutureWatcher<void> *const watcher = taskWatcher;
    report = FolderSplit::run(params, [watcher](const QString &text) {
        if (watcher)
            emit watcher->progressTextChanged(text);
    });
}
