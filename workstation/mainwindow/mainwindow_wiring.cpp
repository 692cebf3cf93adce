// Handlers the main window's panels connect to: the batch action table and the controls that
// need checked files.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "actiontablemodel.h"
#include "filetablemodel.h"
#include "imagetoolbar.h"

#include <QAction>
#include <QDebug>
#include <QGraphicsRectItem>
#include <QGraphicsTextItem>
#include <QMenu>
#include <QToolButton>

namespace {

const int regionClearCode = 203;
const int batchPageNumberCode = 43;

} // namespace

// The margin rectangle stays up while the operator asked for it on the top bar.
bool MainWindow::marginPreviewWanted() const
{
    return imageToolbar && imageToolbar->marginButton->isChecked();
}

void MainWindow::onBatchActionClicked(QModelIndex index)
{
    if (!index.isValid()) {
        qWarning() << "void index";
        return;
    }
    if (index.column() == 0) {
        actionTableModel->toggleChecked(index.row());
        return;
    }
    const int code = index.sibling(index.row(), 2).data(ActionTableModel::CommandRole).toInt();
    if (code == regionClearCode) {
        if (marginRect && !marginPreviewWanted())
            marginRect->show();
    } else if (code == batchPageNumberCode) {
        if (pageNoTextItem)
            pageNoTextItem->show();
    } else {
        if (pageNoTextItem)
            pageNoTextItem->hide();
        if (marginRect && !marginPreviewWanted())
            marginRect->hide();
    }
}

// btn_file_del, the entry "勾选文件" of btn_file_rename's menu and btn_batch_process_checked act
// on the checked files only.
void MainWindow::setCheckedFilesControlsEnabled(bool enabled)
{
    ui->btn_file_del->setEnabled(enabled);
    ui->btn_batch_process_checked->setEnabled(enabled);
    if (QMenu *menu = ui->btn_file_rename->menu()) {
        for (QAction *entry : menu->actions()) {
            if (entry->text() == QStringLiteral("勾选文件"))
                entry->setEnabled(enabled);
        }
    }
}

void MainWindow::updateCheckedFilesControls()
{
    setCheckedFilesControlsEnabled(fileTableModel && !fileTableModel->getCheckedFiles().isEmpty());
}

// Commands that need something to act on are enabled only while it is there: the checked-file
// controls while a row is checked; undo and redo while the page on screen has an edit to take back
// or bring again; the page steps while a page is shown ("下一页" also while a next folder waits).
void MainWindow::updateControlStates()
{
    updateCheckedFilesControls();
    if (!imageToolbar)
        return;
    const bool pageShown = !currentImage.isNull();
    imageToolbar->undoButton->setEnabled(
        pageShown && (!undoStacks.value(currentFilePath).isEmpty() || batchBackup.contains(currentFilePath)));
    imageToolbar->redoButton->setEnabled(pageShown && !redoStacks.value(currentFilePath).isEmpty());
    for (QToolButton *step : {imageToolbar->firstPageButton, imageToolbar->previousPageButton,
                              imageToolbar->lastPageButton})
        step->setEnabled(pageShown);
    const QModelIndex folder = ui->tv_folder->currentIndex();
    const bool nextFolder = folder.isValid() && folder.sibling(folder.row() + 1, 0).isValid();
    imageToolbar->nextPageButton->setEnabled(pageShown || nextFolder);
}

void MainWindow::checkAllFiles()
{
    fileTableModel->checkAll();
    updateCheckedFilesControls();
}

void MainWindow::uncheckAllFiles()
{
    fileTableModel->uncheckAll();
    setCheckedFilesControlsEnabled(false);
}
