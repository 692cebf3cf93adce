// The folder workspace of the main window: the folder tree and file list with their file
// operations, the current file shown, and the scanning panel that drives the scan server. The
// work itself is in this folder's library; these handlers gather the operator's choices from the
// form and show the results.
#include "mainwindow.h"
#include "ofdview.h"
#include "ui_mainwindow.h"

#include "backgroundtask.h"
#include "documentmerge.h"
#include "filebatchrenamedlg.h"
#include "filenamereplacedlg.h"
#include "filenaming.h"
#include "filesplit.h"
#include "filesplittool.h"
#include "foldercreatordlg.h"
#include "folderoptdlg.h"
#include "imageconversions.h"
#include "imagehelper.h"
#include "imagemagickhelper.h"
#include "imagescene.h"
#include "pagefile.h"
#include "pagereads.h"
#include "imageviewdlg.h"
#include "jsonutil.h"
#include "localclient.h"
#include "magickfiles.h"
#include "programpaths.h"
#include "programstart.h"
#include "renamewalk.h"
#include "renamingchain.h"
#include "scanpreview.h"
#include "scanneroptions.h"
#include "scanserverwatch.h"
#include "settingshelper.h"
#include "staticdata.h"
#include "uihelper.h"
#include "usertempdirs.h"
#include "utils.h"
#include "workspacefiles.h"

#include <QAction>
#include <QDateTime>
#include <QElapsedTimer>
#include <QDebug>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTimer>


#include <malloc.h>

namespace {

const QString red = QStringLiteral("#FF0000");
const QString white = QStringLiteral("#FFFFFF");
const QString invalidCharacters = QStringLiteral("\n \\ / : * ? < > | ");
// Holds the kind of file listed, as the item data of the format box: 0 pictures, 1 PDF, 2 OFD.
// switchDisplayFormat writes it and initFileView reads it at start.
const QString showFormatKey = QStringLiteral("settings/showformat");
// Written by chooseRootFolder; at start a saved folder that no longer exists is passed over.
const QString rootPathKey = QStringLiteral("settings/rootpath");

void toastFailure(const QString &message)
{
    UiHelper::showToast(message, red, white);
}

// The file-list menu's entries, found again by these object names.
QAction *menuAction(QMenu *menu, const char *name)
{
    // Gives null for a name that no action carries, and the callers use the result at once. A name
    // changed in initFileView must therefore change in showFileListMenu and on_tb_file_clicked
    // too.
    return menu->findChild<QAction *>(QString::fromLatin1(name));
}

QAction *addMenuAction(QMenu *menu, const QString &text, const char *name)
{
    QAction *action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

// Collects pointers to the form's widgets, not their values, so the ScannerOptions functions can
// fill, read and set the panel without knowing the form. Each widget must stay in the form even
// where initScanner hides it.
ScannerPanel scannerPanel(Ui::MainWindow *ui)
{
    ScannerPanel p;
    p.device = ui->combox_device;
    p.devType = ui->combox_dev_type;
    p.scanMode = ui->combox_scan_mode;
    p.paperSize = ui->combox_paper_size;
    p.imgColor = ui->combox_img_color;
    p.imgDpi = ui->combox_img_dpi;
    p.paperDir = ui->combox_paper_dir;
    p.fileSuffix = ui->combox_file_suffix;
    p.fileCompression = ui->combox_file_compression;
    p.quality = ui->combox_quality;
    p.brightness = ui->spinbox_brightness;
    p.contrast = ui->spinbox_contrast;
    p.blankPageSensitivity = ui->spinBox_ignoreBlankPageSensitivity;
    p.showUi = ui->checkBox_showUi;
    p.ignoreBlankPage = ui->checkBox_ignoreBlankPage;
    p.overlap = ui->checkBox_overlap;
    p.priorityQuality = ui->checkBox_priority_quality;
    p.edgeRepair = ui->checkBox_edge_repair;
    p.codePrefix = ui->edit_code_prefix;
    p.codeNext = ui->spinbox_code_next;
    p.codeLength = ui->spinbox_code_len;
    p.codeSuffix = ui->edit_code_suffix;
    return p;
}

// The naming rule of scanned files as the panel shows it: prefix, code length, suffix.
stScannerOpt namingRule(Ui::MainWindow *ui)
{
    // Only the three naming fields are filled; the rest keep what the struct starts with, so the
    // result is a rule for names and not a scan request.
    stScannerOpt naming;
    naming.scanner_code_prefix = ui->edit_code_prefix->text();
    naming.scanner_code_suffix = ui->edit_code_suffix->text();
    naming.scanner_code_len = ui->spinbox_code_len->value();
    return naming;
}

// The scanner list and the notices about the server's start are read from this one file, by
// initScanner, reloadScanSources and tellServerNotice.
QString winIdIniPath()
{
    return vorn::executableDir() + QStringLiteral("/pennow_bin/winId.ini");
}

// Tells the operator, each once, what the scan server said of its start in winId.ini when it
// wrote the file at or after since. True when it had.
bool tellServerNotice(QStringList *told, const QDateTime &since)
{
    // An invalid since accepts a notice of any age, as reloadScanSources wants it. A valid one
    // turns away a file written earlier, which is how onScanServerSilent tells the new server's
    // word from the old one's.
    const ScanServerWatch::ServerNotice notice = ScanServerWatch::readServerNotice(winIdIniPath());
    if (!notice.written.isValid() || (since.isValid() && notice.written < since))
        return false;
    for (const QString &text : ScanServerWatch::noticeTexts(notice)) {
        if (told->contains(text))
            continue;
        // Noted before the box opens: should a timer tick come in while the box waits, the same
        // text already counts as told and opens no second box.
        told->append(text);
        UiHelper::showInfoBox(QStringLiteral("提示"), text);
    }
    // The result speaks of the file and not of the boxes: it is true also when each text had been
    // told before, which lets the poll in onScanServerSilent come to an end.
    return true;
}

QString previewFolder()
{
    // The scan server fills the same per-user folder.
    return vorn::userTempDir(QStringLiteral("vorn_img"));
}

QString renameFailureText(const WorkspaceFiles::RenameReport &report)
{
    // The first line names the step that failed. Each file that could not be given its old name
    // back follows on a line of its own, with the name it has now; with none of these the first
    // line stands alone.
    QString text = QStringLiteral("重命名失败：%1 -> %2，文件已恢复原名")
                       .arg(report.failedStep.from, report.failedStep.to);
    for (const WorkspaceFiles::RenameStep &step : report.notRestored)
        text += QStringLiteral("\n未能恢复：%1 仍名为 %2").arg(step.from, step.to);
    return text;
}

} // namespace

// ---------------------------------------------------------------- folder tree and file list

void MainWindow::initFileView()
{
    // The kind is kept as item data, and other handlers read currentData or use findData. Entries
    // can thus be reordered or reworded without changing what the saved setting means.
    QComboBox *formats = ui->comboBox_filter_format;
    formats->clear();
    formats->addItem(QStringLiteral("图片"), 0);
    formats->addItem(QStringLiteral("PDF"), 1);
    formats->addItem(QStringLiteral("OFD"), 2);
    // A setting that is no number reads as 0, so the list starts with pictures.
    displayFormat = SettingsHelper::getSettingsValue(showFormatKey).toInt();
    if (displayFormat < 4) {
        // A saved 3 passes the outer test but has no entry: 3 is not less than the count of 3, so
        // the box gets -1 and shows nothing chosen. A saved 4 or more skips this block and leaves
        // the box on its first entry, where adding it to the empty box had put it.
        formats->setCurrentIndex(displayFormat < formats->count() ? displayFormat : -1);
        ui->stackedWidget->setCurrentWidget(displayFormat == 2 ? ui->page_ofd : ui->page_image);
    }
    // Connected only after the saved kind is in place. Otherwise setting it would run
    // switchDisplayFormat, which can load a folder, before fileTableModel below exists.
    connect(formats, &QComboBox::currentTextChanged, this, &MainWindow::switchDisplayFormat);

    folderModel = new QFileSystemModel(this);
    // The filter lets through folders and drives but no files: the tree shows folders alone, and
    // the files of the chosen one are read by fileTableModel.
    folderModel->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    folderModel->setRootPath(QDir::rootPath());
    ui->tv_folder->setModel(folderModel);
    // Columns 1 to 3 of a QFileSystemModel are size, type and date; only the name stays in view.
    for (int column = 1; column <= 3; ++column)
        ui->tv_folder->hideColumn(column);
    ui->tv_folder->setHeaderHidden(true);
    const QString rootPath = SettingsHelper::getSettingsValue(rootPathKey).toString();
    qDebug() << "init rootpath is " + rootPath;
    if (!rootPath.isEmpty() && QFileInfo(rootPath).isDir())
        ui->tv_folder->setRootIndex(folderModel->index(rootPath));

    fileTableModel = new FileTableModel(this);
    QTableView *table = ui->tb_file;
    table->setModel(fileTableModel);
    table->horizontalHeader()->setDefaultSectionSize(table->width() / 2 - 10);
    table->setColumnWidth(0, 40);
    table->setColumnWidth(1, 180);
    table->setColumnWidth(2, 80);
    table->verticalHeader()->show();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->verticalHeader()->setDefaultSectionSize(18);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setDragEnabled(true);
    table->setDragDropMode(QAbstractItemView::DragDrop);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QWidget::customContextMenuRequested, this, &MainWindow::showFileListMenu);

    // A child of the table with a fixed object name, because showFileListMenu and
    // on_tb_file_clicked look the menu up there instead of keeping a pointer to it.
    auto *menu = new QMenu(table);
    menu->setObjectName(QStringLiteral("fileListMenu"));
    connect(addMenuAction(menu, QStringLiteral("全选"), "checkAll"), &QAction::triggered, this,
            &MainWindow::checkAllFiles);
    connect(addMenuAction(menu, QStringLiteral("取消全选"), "uncheckAll"), &QAction::triggered, this,
            &MainWindow::uncheckAllFiles);
    connect(addMenuAction(menu, QStringLiteral("按序号勾选（如：1,2-5,10）"), "checkByNumbers"),
            &QAction::triggered, this, &MainWindow::checkFilesByNumbers);
    connect(addMenuAction(menu, QStringLiteral("勾选奇数页"), "checkOdd"), &QAction::triggered, this,
            &MainWindow::checkOddPages);
    connect(addMenuAction(menu, QStringLiteral("勾选偶数页"), "checkEven"), &QAction::triggered, this,
            &MainWindow::checkEvenPages);
    menu->addSeparator();
    QAction *toggle = addMenuAction(menu, QStringLiteral("切换勾选"), "toggleChecked");
    toggle->setToolTip(QStringLiteral("切换当前行勾选状态"));
    // Shared by the menu entry and the key below, so both do the same. With no current row, row()
    // is -1 and the range test ends the call.
    auto toggleCurrent = [this] {
        qDebug() << "切换勾选";
        const int row = ui->tb_file->currentIndex().row();
        if (row < 0 || row >= fileTableModel->rowCount())
            return;
        fileTableModel->toggleChecked(row);
        updateCheckedFilesControls();
    };
    connect(toggle, &QAction::triggered, this, toggleCurrent);
    registerShortcutAction(toggle, QStringLiteral("切换勾选"), QStringLiteral("QAction"), -1);
    auto *toggleKey = new QShortcut(QKeySequence(shortcutRecords.value(QStringLiteral("切换勾选")),
                                                 QKeySequence::NativeText),
                                    table);
    // The key acts only while the table itself has the keyboard focus, so pressing it in an input
    // field of the window checks nothing.
    toggleKey->setContext(Qt::WidgetShortcut);
    connect(toggleKey, &QShortcut::activated, this, toggleCurrent);
    connect(addMenuAction(menu, QStringLiteral("删除"), "deleteCurrent"), &QAction::triggered, this,
            &MainWindow::deleteCurrentFile);
    connect(addMenuAction(menu, QStringLiteral("批量删除"), "deleteChecked"), &QAction::triggered, this,
            &MainWindow::deleteCheckedFiles);
    QAction *open = addMenuAction(menu, QStringLiteral("打开文件"), "openFile");
    open->setToolTip(QStringLiteral("从资源管理器打开文件"));
    connect(open, &QAction::triggered, this, [this] {
        if (!currentFilePath.isEmpty())
            vorn::openWithDesktop(currentFilePath,
                                  [] { toastFailure(QStringLiteral("无法打开文件：系统中没有可打开此文件的程序")); });
    });
    connect(addMenuAction(menu, QStringLiteral("插入文件"), "insertFiles"), &QAction::triggered, this,
            &MainWindow::insertFiles);
    // Named so that showFileListMenu can enable or grey the submenu as a whole; its entries need
    // no names of their own.
    QMenu *merge = menu->addMenu(QStringLiteral("合并"));
    merge->setObjectName(QStringLiteral("mergeMenu"));
    connect(merge->addAction(QStringLiteral("合并到pdf")), &QAction::triggered, this, &MainWindow::mergeCheckedToPdf);
    connect(merge->addAction(QStringLiteral("合并到双层pdf")), &QAction::triggered, this,
            &MainWindow::mergeCheckedToDoubleLayerPdf);
    connect(merge->addAction(QStringLiteral("合并到多页tif")), &QAction::triggered, this, &MainWindow::mergeCheckedToTif);
    connect(merge->addAction(QStringLiteral("合并到ofd")), &QAction::triggered, this, &MainWindow::mergeCheckedToOfd);

    // Folder buttons.
    ui->btn_folder_new->setToolTip(QStringLiteral("新建文件夹"));
    connect(ui->btn_folder_new, &QToolButton::clicked, this, &MainWindow::createFolder);
    auto *folderNewMenu = new QMenu(ui->btn_folder_new);
    connect(folderNewMenu->addAction(QIcon(QStringLiteral(":/images/folder_add.png")), QStringLiteral("批量添加文件夹")),
            &QAction::triggered, this, [this] {
                FolderCreatorDlg dialog(currentFolderPath, this);
                dialog.exec();
            });
    ui->btn_folder_new->setMenu(folderNewMenu);
    // A click on the button makes one folder, and only its arrow opens the menu with the batch
    // entry. btn_folder_rename is split in the same way.
    ui->btn_folder_new->setPopupMode(QToolButton::MenuButtonPopup);
    ui->btn_folder_rename->setToolTip(QStringLiteral("文件夹重命名"));
    connect(ui->btn_folder_rename, &QToolButton::clicked, this, &MainWindow::renameCurrentFolder);
    auto *folderRenameMenu = new QMenu(ui->btn_folder_rename);
    connect(folderRenameMenu->addAction(QIcon(QStringLiteral(":/images/folder_batch.png")), QStringLiteral("批量重命名")),
            &QAction::triggered, this, &MainWindow::batchRenameFolders);
    ui->btn_folder_rename->setMenu(folderRenameMenu);
    ui->btn_folder_rename->setPopupMode(QToolButton::MenuButtonPopup);
    ui->btn_folder_del->setToolTip(QStringLiteral("删除文件夹"));
    connect(ui->btn_folder_del, &QToolButton::clicked, this, &MainWindow::deleteCurrentFolder);
    ui->btn_folder_open->setToolTip(QStringLiteral("打开文件夹"));
    connect(ui->btn_folder_open, &QToolButton::clicked, this, [this] {
        if (!currentFolderPath.isEmpty())
            vorn::openWithDesktop(currentFolderPath,
                                  [] { toastFailure(QStringLiteral("无法打开文件夹：系统中没有文件管理器")); });
    });
    ui->btn_rootpath->setToolTip(QStringLiteral("设置默认数据目录"));
    connect(ui->btn_rootpath, &QToolButton::clicked, this, &MainWindow::chooseRootFolder);
    ui->btn_folder_new_auto->setToolTip(QStringLiteral("根据档号自动创建文件夹"));
    connect(ui->btn_folder_new_auto, &QToolButton::clicked, this, &MainWindow::createFoldersByArchiveNo);
    ui->btn_folder_refresh->setToolTip(QStringLiteral("刷新"));
    connect(ui->btn_folder_refresh, &QToolButton::clicked, this, [this] {
        // The tree sends no signal for a row that did not change, so its handler is called by hand
        // with the same row as new and old. Other actions that change files reread the folder in
        // this way too, and so pass through the question about unsaved edits.
        const QModelIndex folder = ui->tv_folder->currentIndex();
        on_tv_folder_row_changed(folder, folder);
    });

    // File buttons.
    ui->btn_file_rename->setToolTip(QStringLiteral("批量重命名"));
    auto *fileRenameMenu = new QMenu(ui->btn_file_rename);
    QAction *all = fileRenameMenu->addAction(QIcon(QStringLiteral(":/images/file_all.png")), QStringLiteral("全部文件"));
    connect(all, &QAction::triggered, this, &MainWindow::batchRenameAllFiles);
    QAction *checked = fileRenameMenu->addAction(QIcon(QStringLiteral(":/images/file_checked.png")), QStringLiteral("勾选文件"));
    connect(checked, &QAction::triggered, this, &MainWindow::batchRenameCheckedFiles);
    ui->btn_file_rename->setMenu(fileRenameMenu);
    // This button has no action of its own: a click opens the menu, where the operator picks all
    // files or the checked ones.
    ui->btn_file_rename->setPopupMode(QToolButton::InstantPopup);
    ui->btn_file_replacename->setToolTip(QStringLiteral("查找替换"));
    ui->btn_file_del->setToolTip(QStringLiteral("批量删除"));
    connect(ui->btn_file_del, &QToolButton::clicked, this, &MainWindow::deleteCheckedFiles);
    connect(ui->btn_file_sort_book, &QToolButton::clicked, this, &MainWindow::bookSortFiles);
    ui->btn_file_split->setToolTip(QStringLiteral("标记分件"));
    connect(ui->btn_file_split, &QToolButton::clicked, this, &MainWindow::openFileSplitTool);
    ui->btn_file_view->setToolTip(QStringLiteral("多视图预览"));
    ui->btn_file_view->setCheckable(true);
    ui->btn_file_view->setChecked(false);
    connect(ui->btn_file_view, &QToolButton::toggled, this, [this](bool thumbnails) {
        // Lets waiting events run first, the button's own repaint among them. Other handlers may
        // therefore run before the pages are switched.
        QCoreApplication::processEvents();
        if (thumbnails) {
            ui->widget_right->hide();
            ui->stackedWidget->setCurrentWidget(ui->page_thumb);
            imageViewDlg->refreshView(currentFolderPath, 0, fileTableModel->getCheckedFilePaths());
        } else {
            ui->widget_right->show();
            // Leaving the thumbnails goes back to the view that fits the chosen kind: the OFD page
            // for 2, the image page for anything else.
            ui->stackedWidget->setCurrentWidget(
                ui->comboBox_filter_format->currentData().toInt() == 2 ? ui->page_ofd : ui->page_image);
        }
    });

    // These connections must come after both setModel calls: a view gets a new selection model
    // with each setModel, and a connection made earlier would stay with the old one.
    connect(ui->tb_file->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &MainWindow::on_tb_file_row_changed);
    connect(ui->tv_folder->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &MainWindow::on_tv_folder_row_changed);
    connect(ui->tv_folder, &QTreeView::clicked, this, &MainWindow::on_tv_floder_clicked);
    auto fitTreeColumn = [this](const QModelIndex &index) { ui->tv_folder->resizeColumnToContents(index.column()); };
    connect(ui->tv_folder, &QTreeView::expanded, this, fitTreeColumn);
    connect(ui->tv_folder, &QTreeView::collapsed, this, fitTreeColumn);
    // Handle 1 lies between the first two panes; a splitter with fewer panes has none and gives
    // null. WA_Hover makes the handle repaint when the mouse enters or leaves it, so that a hover
    // style can show.
    for (QSplitter *splitter : {ui->splitter_left, ui->splitter, ui->splitter_3, ui->splitter_4}) {
        if (QSplitterHandle *handle = splitter->handle(1))
            handle->setAttribute(Qt::WA_Hover);
    }
}

// Rereads the file list from disk and brings into line what hangs on it: the page count, the next
// scan number, the shown file, the undo data and the entry form of the mode that is on. It does
// not set currentFolderPath, so a caller that opens another folder sets that first.
void MainWindow::loadFolder(QString folderPath)
{
    // Whoever reads the folder again asks about the shown page's edits first; should one come
    // here with them still pending, they stay on screen over the list as it was.
    if (!mayLeaveShownPage())
        return;
    // A renaming job killed in this folder (an insert, a book sort, a drag, a run of the rename
    // tool started on it) is finished first, so that the list shows the folder as that job leaves it.
    for (const QString &takenUp : {RenameWalk::finishKilledWalk(folderPath), vorn::finishKilledChain(folderPath)}) {
        // Both finishers have already run here, the walk before the chain, because the list is
        // built in order before the loop begins. An empty text means there is nothing to tell.
        if (!takenUp.isEmpty())
            toastFailure(takenUp);
    }
    fileTableModel->loadDirFiles(folderPath, displayFormat);
    const int rows = fileTableModel->rowCount();
    ui->lb_page_cnt->setText(QString::number(rows));
    // With 12 as the highest tail number in the folder, the next scan is offered number 13.
    ui->spinbox_code_next->setValue(fileTableModel->getMaxFileTailNo() + 1);
    if (rows == 0) {
        // With no row to select, no row change will come to replace the old page, so all of it is
        // cleared here. A matrix or path left behind would still stand for a file of the previous
        // list, and scan insert and replace rely on the empty path to refuse.
        disarmPageTools();
        currentImage = QImage();
        currentMat = cv::Mat();
        currentFilePath.clear();
        pageNavBar->hide();
        clearImageInfo();
        updateImageView(false);
    } else {
        // Making the first row current is what shows its file: the change of row runs
        // on_tb_file_row_changed.
        ui->tb_file->setCurrentIndex(fileTableModel->index(0, 1));
    }
    // The histories and batch copies belong to the list as it was before this read, so they go
    // once the new list stands.
    clearBatchBackup();
    updateControlStates();
    if (ui->btn_mode_recode->isChecked())
        loadFolderEntry();
    if (ui->btn_mode_qc->isChecked())
        showQcEntryData();
}

void MainWindow::on_tv_folder_row_changed(QModelIndex current, QModelIndex previous)
{
    // Opens a folder, whether called by the tree's signal or by hand for a refresh. The order
    // matters: the edits of the shown page are settled first, then the quality check entry of the
    // old folder is saved, and only then does currentFolderPath move and the list get read.
    // loadFolder asks about edits once more, when they are normally settled.
    if (!current.isValid()) {
        qWarning() << "void index";
        return;
    }
    // 取消 keeps the edited page, and the tree on its folder.
    if (!mayLeaveShownPage()) {
        const QModelIndex shown = folderModel->index(currentFolderPath);
        if (shown.isValid() && shown != ui->tv_folder->currentIndex()) {
            // The tree has already moved when the operator cancels, so it is set back. The blocker
            // keeps this step from running the handler again; the view misses the signal as well,
            // hence the repaint by hand.
            const QSignalBlocker quiet(ui->tv_folder->selectionModel());
            ui->tv_folder->selectionModel()->setCurrentIndex(shown, QItemSelectionModel::ClearAndSelect);
            ui->tv_folder->viewport()->update();
        }
        return;
    }
    if (ui->btn_mode_qc->isChecked() && ui->checkBox_qc_autosave->isChecked()) {
        const QString previousPath = previous.isValid() ? folderModel->filePath(previous) : QString();
        qDebug() << "自动保存质检条目：" << previousPath;
        // The entry is saved under the name of the folder being left. On a refresh both rows are
        // the same, so it is saved under the open folder's own name; without a previous row the
        // name is empty.
        saveQcEntry(previous.isValid() ? folderModel->fileName(previous) : QString());
    }
    currentFolderPath = folderModel->filePath(current);
    loadFolder(currentFolderPath);
}

// A click normally changes the current row before this signal arrives, so currentFolderPath
// already names the clicked folder and the handler stops at its second test. What follows is for a
// click that opened nothing.
void MainWindow::on_tv_floder_clicked(QModelIndex index)
{
    if (!index.isValid()) {
        qWarning() << "void index";
        return;
    }
    // A change the operator cancelled keeps the edited page, and its history with it.
    if (folderModel->filePath(index) == currentFolderPath || editsPending)
        return;
    clearBatchBackup();
    ui->tv_folder->resizeColumnToContents(index.column());
}

// Takes over the kind chosen in the box and reads the list again. displayFormat is set before any
// reading, since loadFolder hands it to the model to decide which files are listed.
void MainWindow::switchDisplayFormat()
{
    // 取消 keeps the edited page, and the list in the kind it shows.
    if (!mayLeaveShownPage()) {
        const QSignalBlocker quiet(ui->comboBox_filter_format);
        // displayFormat still holds the old kind here, as it is set only further down, and
        // findData turns it back into a row. The blocker stops this from counting as a new choice.
        ui->comboBox_filter_format->setCurrentIndex(ui->comboBox_filter_format->findData(displayFormat));
        return;
    }
    displayFormat = ui->comboBox_filter_format->currentData().toInt();
    qDebug() << "切换显示页" << displayFormat;
    SettingsHelper::setSettingsValue(showFormatKey, displayFormat);
    if (displayFormat == 2) {
        // The view is brought up before the list is read, because reading it also shows the first
        // file.
        ui->stackedWidget->setCurrentWidget(ui->page_ofd);
        loadFolder(currentFolderPath);
    } else if (displayFormat == 0 || displayFormat == 1) {
        ui->stackedWidget->setCurrentWidget(ui->page_image);
        const QModelIndex folder = ui->tv_folder->currentIndex();
        // With no folder chosen the index is invalid and the handler returns without reading
        // anything.
        on_tv_folder_row_changed(folder, folder);
    } else {
        loadFolder(currentFolderPath);
    }
}

// A cancelled dialog gives an empty path and changes nothing. Otherwise only the tree's root moves
// and is remembered for the next start; the choice opens no folder in the file list here.
void MainWindow::chooseRootFolder()
{
    const QString path = UiHelper::getExistingDirectory(this, QString());
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return;
    ui->tv_folder->setRootIndex(folderModel->index(path));
    SettingsHelper::setSettingsValue(rootPathKey, path);
}

// Renames the open folder through the tree's model and, where that does not work, straight on
// disk. Both ways end in on_tv_folder_row_changed, which gives currentFolderPath the new name and
// rereads the list; until then it still holds the old path.
void MainWindow::renameCurrentFolder()
{
    const QFileInfo folder(currentFolderPath);
    const QString name = UiHelper::getFileNameText(QStringLiteral("文件夹重命名"), QStringLiteral("文件夹名称"),
                                                   folder.fileName(), true);
    if (name.isEmpty())
        return;
    if (!Utils::isValidFileName(name)) {
        toastFailure(QStringLiteral("命名不能为空，且不能包含下列任意字符：") + invalidCharacters);
        return;
    }
    if (currentFolderPath.isEmpty() || !folder.isDir() || folder.isRoot()) {
        toastFailure(QStringLiteral("重命名失败"));
        return;
    }
    // The shown page's path goes with the old name.
    if (!savePendingEdits(true))
        return;
    // The tree's model renames its own row, so the row stays current and keeps standing for the
    // folder under its new name; a rename behind its back would leave a row whose folder is gone,
    // and the tree would move on to the parent when it noticed.
    const QModelIndex current = ui->tv_folder->currentIndex();
    if (current.isValid() && folderModel->filePath(current) == currentFolderPath) {
        // A read-only QFileSystemModel refuses setData. It is opened for this one call and closed
        // again at once, so that names cannot be edited in the tree itself.
        folderModel->setReadOnly(false);
        const bool renamed = folderModel->setData(current, name, Qt::EditRole);
        folderModel->setReadOnly(true);
        if (renamed) {
            // The row stayed the same and the tree sends no signal for it, so the handler is
            // called by hand to pick up the new path.
            on_tv_folder_row_changed(current, current);
            return;
        }
    }
    // The model edits only folders the user may write to; another may still be renamed on disk,
    // and the tree then goes to the folder's new row.
    const QString renamedPath = folder.dir().filePath(name);
    if (!QDir().rename(currentFolderPath, renamedPath)) {
        toastFailure(QStringLiteral("重命名失败"));
        return;
    }
    ui->tv_folder->setCurrentIndex(folderModel->index(renamedPath));
}

// Only an empty folder can go; one that still holds entries stays, and the operator is told so.
void MainWindow::deleteCurrentFolder()
{
    const QModelIndex folder = ui->tv_folder->currentIndex();
    if (!folder.isValid())
        return;
    const QString name = folderModel->fileName(folder);
    const QString text = QStringLiteral("是否确认删除文件夹：%1").arg(name);
    if (UiHelper::showQuestionBox(QStringLiteral("删除目录"), text, QMessageBox::Question) != QMessageBox::Ok)
        return;
    const QDir dir(folderModel->filePath(folder));
    // Hidden and system entries count too: with the default filter of isEmpty, a folder holding
    // nothing but a hidden file would pass as empty.
    if (!dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        UiHelper::showInfoBox(QStringLiteral("提示"), QStringLiteral("文件夹“%1”不是空的，未删除：请先移走其中的文件和文件夹").arg(name));
        return;
    }
    // rmdir removes nothing but an empty folder, so a file that arrives between the check and this
    // call makes it fail instead of being lost.
    if (!folderModel->rmdir(folder))
        toastFailure(QStringLiteral("删除文件夹失败"));
}

// Steps to the next row, and from the last row to the next folder on the same level, whose first
// file loadFolder then shows. With three files and row 2 current, 3 is not less than 3, so the
// folder changes; with no current row the step leads from -1 to row 0. After the last folder of a
// level nothing happens.
void MainWindow::gotoNextFile()
{
    const int row = ui->tb_file->currentIndex().row();
    const int rows = fileTableModel->rowCount();
    if (row + 1 < rows) {
        const QModelIndex next = fileTableModel->index(row + 1, 1);
        ui->tb_file->selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect
                                                                 | QItemSelectionModel::Rows);
        return;
    }
    const QModelIndex folder = ui->tv_folder->currentIndex();
    const QModelIndex sibling = folder.sibling(folder.row() + 1, 0);
    if (!folder.isValid() || !sibling.isValid())
        return;
    qDebug() << "next dir" << folderModel->filePath(sibling);
    ui->tv_folder->selectionModel()->setCurrentIndex(sibling, QItemSelectionModel::ClearAndSelect);
}

void MainWindow::gotoNextFolder()
{
    const QModelIndex folder = ui->tv_folder->currentIndex();
    const QModelIndex parent = folder.parent();
    qDebug() << "下一目录" << folder.row() << folderModel->rowCount(parent);
    if (!folder.isValid())
        return;
    // Past the last folder of a level the search climbs one level, but not out of the tree's root.
    // With folders a/1, a/2 and b below the root, a/2 leads to b; from b, whose parent is the
    // root, there is nowhere to go and the tree stays.
    QModelIndex target = folder.sibling(folder.row() + 1, 0);
    if (!target.isValid() && parent.isValid() && parent != ui->tv_folder->rootIndex())
        target = parent.sibling(parent.row() + 1, 0);
    if (target.isValid())
        ui->tv_folder->setCurrentIndex(target);
}

// Greys the entries by the state of the list at the moment the menu opens. Toggling and inserting
// stay enabled: the first checks the row itself, and the second also works in an empty folder.
void MainWindow::showFileListMenu()
{
    auto *menu = ui->tb_file->findChild<QMenu *>(QStringLiteral("fileListMenu"));
    const int rows = fileTableModel->rowCount();
    const bool anyChecked = !fileTableModel->getCheckedFiles().isEmpty();
    const bool current = rows > 0 && ui->tb_file->currentIndex().isValid();
    for (const char *name : {"checkAll", "checkByNumbers", "checkOdd", "checkEven"})
        menuAction(menu, name)->setEnabled(rows > 0);
    menuAction(menu, "uncheckAll")->setEnabled(anyChecked);
    menuAction(menu, "deleteCurrent")->setEnabled(current);
    menuAction(menu, "openFile")->setEnabled(current);
    menuAction(menu, "deleteChecked")->setEnabled(anyChecked);
    menu->findChild<QMenu *>(QStringLiteral("mergeMenu"))->setEnabled(anyChecked);
    menu->exec(QCursor::pos());
}

// ---------------------------------------------------------------- the current file

void MainWindow::on_tb_file_row_changed(QModelIndex current, QModelIndex)
{
    // Shows the file of the given row, also when called by hand for a row that is not yet current.
    // Called with row 5 while row 2 is current, the next line runs this handler again through the
    // signal; that inner call shows row 5, and this one then stops because 2 differs from 5.
    // Called by the signal, both rows agree and the work is done here.
    const int shownRow = ui->tb_file->currentIndex().row();
    ui->tb_file->setCurrentIndex(current);
    // Moving the list to another row has shown that row's file through this handler already.
    if (!current.isValid() || shownRow != current.row())
        return;
    // 取消 keeps the edited page on screen, and the list on its row.
    if (!mayLeaveShownPage()) {
        keepShownFileRow();
        return;
    }
    const stFileModelInfo info = fileTableModel->getFileModelInfo(current.row());
    // The page tools are put down only when another file comes up; loading the same file again, as
    // after a replacing scan, leaves them as they are.
    if (info.filePath() != currentFilePath)
        disarmPageTools();
    currentFilePath = info.filePath();

    // The parts of the file's name fill the panel, so that pages scanned next follow the same
    // pattern. The next number is not touched here; loadFolder set it from the whole list.
    const WorkspaceFiles::NamingFields naming = WorkspaceFiles::namingFieldsFromFileName(info.fileName);
    ui->edit_code_prefix->setText(naming.prefix);
    ui->edit_code_suffix->setText(naming.suffix);
    ui->spinbox_code_len->setValue(naming.codeLength);

    PageDisplay *display = PageDisplay::of(this);
    const int format = WorkspaceFiles::getFileFormat(currentFilePath);
    display->fileFormat = format;
    // Starts without a multi-page image; the path is given again below only for an image file with
    // more than one page.
    display->showImagePages(QString());
    qDebug() << "getFileFormat" << currentFilePath << format;
    // Only a page read here may be edited: whatever cannot be shown leaves no matrix behind that an
    // image operation could write over the new file.
    currentMat = cv::Mat();

    if (format == WorkspaceFiles::FormatPdf) {
        if (!display->pdf.open(currentFilePath)) {
            toastFailure(QStringLiteral("加载失败"));
            qWarning() << "加载pdf失败" << currentFilePath;
            return;
        }
        const int pages = display->pdf.pageCount();
        if (pages < 1) {
            qWarning() << "pdf为空";
            return;
        }
        qDebug() << currentFilePath << pages;
        currentPageIndex = 0;
        const QImage first = display->pdfPage(0);
        if (first.isNull()) {
            qWarning() << "pdf页面加载失败" << 0;
            return;
        }
        // Set only once the first page has been drawn. The matrix stays empty for a PDF, so an
        // image operation finds nothing to work on.
        currentImage = first;
        pageCount = pages;
    } else if (format == WorkspaceFiles::FormatOfd) {
        // The OFD view (on page_ofd) shows the file with its own page bar; nothing of the image
        // view changes for it.
        ofdView->loadFile(currentFilePath);
        return;
    } else if (format == WorkspaceFiles::FormatImage) {
        // The page reader refuses a header claiming a page far beyond any archive page before
        // anything is decoded, and a page that does not decode whole: such a page is shown as what
        // it is, with no picture and nothing to edit.
        PageFile file(currentFilePath);
        // Logs the reason, tells the operator and blanks the picture; the matrix was emptied
        // above. currentFilePath keeps naming the file, so it can still be opened from the menu or
        // serve as the place for an insert.
        const auto refuse = [&](const QString &why) {
            qWarning() << "curOpendMat is NULL" << currentFilePath << why;
            toastFailure(why);
            currentImage = QImage();
            updateImageView(false);
        };
        if (!file.isOpen()) {
            refuse(file.error());
            return;
        }
        pageCount = file.pageCount();
        currentPageIndex = 0;
        // PageDisplay takes over a file with several pages and gives its first one here. A single
        // page is read directly, because its turn and resolution are worked out on the spot.
        if (pageCount > 1) {
            display->showImagePages(currentFilePath);
            currentMat = display->imagePage(0);
        } else {
            QImage page;
            if (!file.read(0, page)) {
                refuse(file.error());
                return;
            }
            // Shown turned as the file's orientation says (half and quarter turns), at the
            // resolution that keeps its physical size: a quarter turn swaps the two.
            const PageFile::Facts &facts = file.facts(0);
            // A page of 300 by 200 dpi that is turned by a quarter ends with 200 by 300, so its
            // width and height in inches still fit the turned picture.
            QSize dpi(qRound(facts.xDpi), qRound(facts.yDpi));
            // In the EXIF numbering 3 is a half turn, and 6 and 8 are the two quarter turns. A
            // page with any other value is left as it was read.
            if (facts.orientation == 3 || facts.orientation == 6 || facts.orientation == 8)
                page = PageFile::upright(page, facts.orientation);
            if (MagickFiles::orientationTurnsSideways(facts.orientation))
                dpi.transpose();
            // Kept by file path, so a rename has to carry the entry along, as
            // on_tb_file_doubleClicked does.
            dpiByPath.insert(currentFilePath, dpi);
            currentMat = PageReads::toMat(page, PageReads::MatForm::Unchanged);
        }
        // Catches both ways above: a first page that PageDisplay could not give and a picture that
        // did not convert. The 1 in the message is the page number as the operator counts.
        if (currentMat.empty()) {
            refuse(PageFile::unreadablePage(1, currentFilePath, display->imagePageReason()));
            return;
        }
        rememberLoadedFile();
        currentImage = CvMat2QImage(currentMat);
    } else {
        qWarning() << "undefined fileformat" << currentFilePath;
        return;
    }

    if (pageCount > 1) {
        // The first page is already loaded, so setting the box must not count as a page turn. The
        // box counts pages from 1, while currentPageIndex counts from 0.
        const QSignalBlocker quiet(pageSpinBox);
        pageSpinBox->setRange(1, pageCount);
        pageSpinBox->setValue(1);
        pageCountLabel->setText(QStringLiteral("/%1").arg(pageCount));
    }
    pageNavBar->setVisible(pageCount > 1);
    updateImageView(showMode == 1);
}

void MainWindow::on_tb_file_doubleClicked(QModelIndex index)
{
    if (!index.isValid())
        return;
    stFileModelInfo info = fileTableModel->getFileModelInfo(index.row());
    const QString oldPath = info.filePath();
    // Only the part before the last dot is offered for editing, and the extension is put back
    // afterwards. For scan.001.jpg the operator sees scan.001, and the new name ends in .jpg
    // again.
    const QString extension = oldPath.mid(oldPath.lastIndexOf(QLatin1Char('.')) + 1);
    const QString base = info.fileName.left(info.fileName.lastIndexOf(QLatin1Char('.')));
    const QString name = UiHelper::getFileNameText(QStringLiteral("文件重命名"), QStringLiteral("文件名称"), base, true);
    if (name.isEmpty())
        return;
    if (!Utils::isValidFileName(name)) {
        toastFailure(QStringLiteral("命名不能为空，且不能包含下列任意字符：") + invalidCharacters);
        return;
    }
    const QString newName = name + QLatin1Char('.') + extension;
    const QString newPath = info.dirPath + QLatin1Char('/') + newName;
    qDebug() << "rename " << oldPath << newPath;
    // QFile::rename does not write over an existing file: a name already taken makes it fail, and
    // both files stay as they were.
    if (!QFile::rename(oldPath, newPath)) {
        toastFailure(QStringLiteral("重命名失败"));
        return;
    }
    info.fileName = newName;
    // The model's record is replaced within a reset, which drops the selection: the row that was
    // current is made current again quietly, as the file it shows has only changed its name.
    const int currentRow = ui->tb_file->currentIndex().row();
    fileTableModel->updateFileModelInfo(index.row(), info);
    if (currentRow >= 0) {
        const QSignalBlocker quiet(ui->tb_file->selectionModel());
        ui->tb_file->selectionModel()->setCurrentIndex(fileTableModel->index(currentRow, 1),
                                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // The blocked signal did not reach the view either, so the highlighted row is repainted by
        // hand.
        ui->tb_file->viewport()->update();
    }
    // The page keeps its history under its new name.
    if (currentFilePath == oldPath) {
        currentFilePath = newPath;
        if (undoStacks.contains(oldPath))
            undoStacks.insert(newPath, undoStacks.take(oldPath));
        if (redoStacks.contains(oldPath))
            redoStacks.insert(newPath, redoStacks.take(oldPath));
        if (dpiByPath.contains(oldPath))
            dpiByPath.insert(newPath, dpiByPath.take(oldPath));
    }
}

// ---------------------------------------------------------------- checking and file actions

void MainWindow::on_tb_file_clicked(QModelIndex index)
{
    if (!index.isValid()) {
        qWarning() << "void index";
        return;
    }
    // Column 0 holds the check mark; a click in any other column only selects the row.
    if (index.column() != 0)
        return;
    fileTableModel->toggleChecked(index.row());
    ui->tb_file->setCurrentIndex(fileTableModel->index(index.row(), 0));
    updateCheckedFilesControls();
    const bool anyChecked = !fileTableModel->getCheckedFiles().isEmpty();
    if (auto *menu = ui->tb_file->findChild<QMenu *>(QStringLiteral("fileListMenu")))
        menuAction(menu, "deleteChecked")->setEnabled(anyChecked);
}

void MainWindow::checkOddPages()
{
    fileTableModel->setCheckedRows(WorkspaceFiles::alternateRows(fileTableModel->rowCount(), true), true);
    updateCheckedFilesControls();
}

void MainWindow::checkEvenPages()
{
    fileTableModel->setCheckedRows(WorkspaceFiles::alternateRows(fileTableModel->rowCount(), false), true);
    updateCheckedFilesControls();
}

void MainWindow::checkFilesByNumbers()
{
    // The pattern describes numbers and ranges parted by commas, such as 1,2-5,10. It cannot tell
    // whether they lie within the list, so the row count goes to rowsFromNumberText as well.
    const QString text = UiHelper::getLineText(QStringLiteral("序号输入"),
                                               QStringLiteral("(\\d+(-\\d+)?)(,\\d+(-\\d+)?)*"));
    if (text.isEmpty())
        return;
    const QVector<int> rows = WorkspaceFiles::rowsFromNumberText(text, fileTableModel->rowCount());
    if (rows.isEmpty())
        return;
    fileTableModel->setCheckedRows(rows, true);
    updateCheckedFilesControls();
}

void MainWindow::deleteCurrentFile()
{
    int row = ui->tb_file->currentIndex().row();
    const stFileModelInfo info = fileTableModel->getFileModelInfo(row);
    if (UiHelper::showQuestionBox(QStringLiteral("删除文件"), QStringLiteral("是否确认删除选文件：%1").arg(info.fileName))
        != QMessageBox::Ok)
        return;
    fileTableModel->removeFile(row);
    const int rows = fileTableModel->rowCount();
    ui->lb_page_cnt->setText(QString::number(rows));
    ui->spinbox_code_next->setValue(fileTableModel->getMaxFileTailNo() + 1);
    // After the removal the same row number stands for the file that followed. When the last one
    // went, the row steps back: of five files with row 4 deleted, four remain and the row becomes
    // 3.
    if (row >= rows)
        row = rows - 1;
    if (rows == 0) {
        // An empty list brings no row change, so the deleted page is cleared from the view by
        // hand.
        currentImage = QImage();
        currentMat = cv::Mat();
        currentFilePath.clear();
        updateImageView(false);
    } else {
        const QModelIndex index = fileTableModel->index(qMax(row, 0), 0);
        ui->tb_file->setCurrentIndex(index);
        // The row number is often the same as before, in which case the selection may send no
        // signal. The handler is therefore called directly to load the file that now stands there.
        on_tb_file_row_changed(index, index);
    }
    updateCheckedFilesControls();
    imageViewDlg->refreshView(currentFolderPath, 0, fileTableModel->getCheckedFilePaths());
}

void MainWindow::deleteCheckedFiles()
{
    if (UiHelper::showQuestionBox(QStringLiteral("删除文件"), QStringLiteral("是否确认删除已勾选的文件"))
        != QMessageBox::Ok)
        return;
    // The shown page's edits go with it when it is among the pages deleted.
    if (!fileTableModel->getCheckedFilePaths().contains(currentFilePath) && !savePendingEdits(true))
        return;
    const int row = ui->tb_file->currentIndex().row();
    qDebug() << "批量删除文件，当前选择行：" << row;
    if (!fileTableModel->removeCheckedFiles())
        toastFailure(QStringLiteral("部分文件删除失败"));
    // Read from disk whatever the outcome, so files that could not be deleted are listed again.
    fileTableModel->loadDirFiles(currentFolderPath, displayFormat);
    const int rows = fileTableModel->rowCount();
    ui->lb_page_cnt->setText(QString::number(rows));
    ui->spinbox_code_next->setValue(fileTableModel->getMaxFileTailNo() + 1);
    // Goes to the row above the old one: 5 becomes 4, while 0 and the -1 of no current row become
    // 0. When fewer rows are left than that, as with 4 in a list of three, no row is chosen.
    const int newRow = qMax(row - 1, 0);
    qDebug() << "批量删除文件，更新后选择行：" << newRow << rows;
    if (newRow < rows)
        ui->tb_file->setCurrentIndex(fileTableModel->index(newRow, 0));
    updateCheckedFilesControls();
}

void MainWindow::clearBatchBackup()
{
    // The page histories go in any case, before the test below that may keep the batch copies.
    // Each history can hold whole pictures, so clearing them is what frees the memory.
    undoStacks.clear();
    redoStacks.clear();
    // The allocator keeps the freed pictures of a folder for itself; they go back to the system.
    malloc_trim(0);
    // The copies of a run (or of an undo) that never came to its end stay until they are put back
    // or given up.
    if (batchCopies.unfinished() || batchCopies.undoUnfinished())
        return;
    // No run or undo is open any more, so the copies and their record go together, and the button
    // is greyed because nothing is left for it to undo.
    batchCopies.clear();
    batchBackup.clear();
    ui->btn_batch_process_undo->setEnabled(false);
}

// ---------------------------------------------------------------- merging

namespace {

// What sets the four merge commands apart. The texts are UTF-8 literals turned into QString when
// used, and message needs a %1 for the path of the written document.
struct MergeAction
{
    DocumentMerge::Kind kind;
    const char *filter;
    const char *message;
};

} // namespace

// The common body of the merge commands: it asks for the output path, saves the shown page's
// edits, runs the merge as a background task and tells the result. A cancelled file dialog, or
// edits the operator keeps unsaved, ends it before anything is written.
static void mergeChecked(MainWindow *window, const MergeAction &action)
{
    const QStringList paths = window->fileTableModel->getCheckedFilePaths();
    // For the folder /data/0012 and a PDF the dialog proposes 0012.pdf in the user's home folder.
    const QString proposed = QDir::homePath() + QLatin1Char('/') + QFileInfo(window->currentFolderPath).fileName()
        + DocumentMerge::defaultExtension(action.kind);
    const QString chosen = UiHelper::getSaveFileName(window, QStringLiteral("保存文件"), proposed,
                                                     QString::fromUtf8(action.filter));
    if (chosen.isEmpty())
        return;
    // The document is made from the files: the shown page's edits go into its file first.
    if (!window->savePendingEdits(true))
        return;
    const QString output = DocumentMerge::withDefaultExtension(chosen, action.kind);
    bool written = false;
    QString failure;
    // The task works on locals of this function by reference, and written is read right after the
    // call. This holds only as long as the runner does not return before the task has ended.
    window->runTaskWithWaitingDlg([&] { written = DocumentMerge::mergeFiles(action.kind, paths, output, &failure); },
                                  QString());
    // The message is shown here rather than by the runner, so a document that was not written is
    // never announced as done.
    if (taskCancelled)
        return;
    if (written)
        UiHelper::showInfoBox(QStringLiteral("提示"), QString::fromUtf8(action.message).arg(output));
    else
        UiHelper::showInfoBox(QStringLiteral("提示"), QStringLiteral("合并失败，未能写出%1").arg(output)
                                                         + (failure.isEmpty() ? QString() : QLatin1Char('\n') + failure));
}

void MainWindow::mergeCheckedToPdf()
{
    mergeChecked(this, {DocumentMerge::Pdf, "(*.pdf)", "合并pdf已完成，请到%1路径查看"});
}

void MainWindow::mergeCheckedToDoubleLayerPdf()
{
    mergeChecked(this, {DocumentMerge::DoubleLayerPdf, "(*.pdf)", "合并pdf已完成，请到%1路径查看"});
}

void MainWindow::mergeCheckedToTif()
{
    mergeChecked(this, {DocumentMerge::MultiPageTif, "(*.tif)", "合并tif已完成，请到%1路径查看"});
}

void MainWindow::mergeCheckedToOfd()
{
    mergeChecked(this, {DocumentMerge::Ofd, "(*.ofd)", "合并ofd已完成，请到%1路径查看"});
}

// ---------------------------------------------------------------- inserting and renumbering

namespace {

// Edits waiting for a page turn are written while the names still mean the pages that were
// edited: a rename would otherwise let them land on whatever file takes the name.
// False when the operator keeps them: the action is not done.
bool flushPendingEdits(MainWindow *window)
{
    if (!window->savePendingEdits(true))
        return false;
    // The histories are kept by file path. Once files are renamed, a path may mean another page,
    // and an undo would put the old page's picture over it.
    window->undoStacks.clear();
    window->redoStacks.clear();
    return true;
}

} // namespace

// Puts chosen files at the place of the current one. An empty folder has no place to find and
// simply takes copies; otherwise WorkspaceFiles renames files to make room. Folder and position
// are checked before the file dialog, so the operator does not choose in vain, and the edits are
// saved right before the names change.
void MainWindow::insertFiles()
{
    if (!QFileInfo(currentFolderPath).isWritable()) {
        qWarning() << "当前文件夹不可写，请检查" << QFileInfo(currentFolderPath).fileName();
        UiHelper::showInfoBox(QStringLiteral("提示"), QStringLiteral("当前文件夹不可写，请检查"));
        return;
    }
    const QString filter = QStringLiteral("%1;;*.pdf;;*.ofd").arg(FileTableModel::imageFilters().join(QLatin1Char(';')) + QLatin1Char(';'));
    auto askFiles = [&] { return UiHelper::getOpenFileNames(this, QStringLiteral("插入文件"), currentFolderPath, filter); };

    if (fileTableModel->rowCount() == 0) {
        const QStringList chosen = askFiles();
        if (chosen.isEmpty())
            return;
        const QStringList failed = WorkspaceFiles::copyIntoFolder(currentFolderPath, chosen);
        if (!failed.isEmpty())
            toastFailure(QStringLiteral("以下文件未能复制：") + failed.join(QStringLiteral("、")));
        loadFolder(currentFolderPath);
        return;
    }

    const int row = ui->tb_file->currentIndex().row();
    // Looked for before the dialog opens. The file may still go away while the dialog is up, which
    // is why the report below is asked for positionFound once more.
    if (WorkspaceFiles::insertPosition(currentFolderPath, currentFilePath) < 0) {
        qWarning() << "未选择插入位置";
        toastFailure(QStringLiteral("请先选择插入位置"));
        return;
    }
    const QStringList chosen = askFiles();
    if (chosen.isEmpty())
        return;
    // The panel's naming fields were filled from the current file's name when it was shown, so
    // inserted pages follow that name unless the operator has changed the fields.
    const stScannerOpt naming = namingRule(ui.get());
    if (!flushPendingEdits(this))
        return;
    const WorkspaceFiles::InsertReport report =
        WorkspaceFiles::insertFiles(currentFolderPath, currentFilePath, chosen, naming);
    if (!report.shift.takenUp.isEmpty())
        UiHelper::showInfoBox(QStringLiteral("提示"), report.shift.takenUp);
    // Told in the order in which an insert can stop: no position, then a failed renaming, after
    // which nothing was inserted, and last the single files that could not be brought in.
    if (!report.positionFound)
        toastFailure(QStringLiteral("请先选择插入位置"));
    else if (!report.shift.ok)
        UiHelper::showInfoBox(QStringLiteral("提示"), renameFailureText(report.shift) + QStringLiteral("，未插入文件"));
    else if (!report.failedSources.isEmpty())
        UiHelper::showInfoBox(QStringLiteral("提示"),
                              QStringLiteral("以下文件未能插入：\n") + report.failedSources.join(QLatin1Char('\n')));

    const QModelIndex folder = ui->tv_folder->currentIndex();
    on_tv_folder_row_changed(folder, folder);
    // Rereading the folder puts the list on its first row. The row number noted before the insert
    // brings it back to the place where the operator was working.
    const QModelIndex index = fileTableModel->index(row, 0);
    if (index.isValid())
        ui->tb_file->setCurrentIndex(index);
}

void MainWindow::bookSortFiles()
{
    const QString question = QStringLiteral(
        "是否确认执行书籍排序？\n例1：\n总共有8张图像，原始输出顺序为：1、2、3、4、5、6、7、8 \n"
        "点击书籍排序后，图像顺序变更为：1、3、5、7、8、6、4、2 \n例2：\n"
        "总共有5张图像，原始输出顺序为：1、2、3、4、5 \n点击书籍排序后，图像顺序变更为：1、3、5、4、2 ");
    if (UiHelper::showQuestionBox(QStringLiteral("书籍排序"), question) != QMessageBox::Ok)
        return;
    if (!flushPendingEdits(this))
        return;
    // The sort is done by renaming the files on disk, so the edits had to be saved and the
    // histories dropped first.
    const WorkspaceFiles::RenameReport report =
        WorkspaceFiles::bookSortFiles(currentFolderPath, QDateTime::currentSecsSinceEpoch());
    if (!report.takenUp.isEmpty())
        UiHelper::showInfoBox(QStringLiteral("提示"), report.takenUp);
    if (!report.ok)
        UiHelper::showInfoBox(QStringLiteral("提示"), QStringLiteral("书籍排序未完成：") + renameFailureText(report));
    // Read again after a failure too: files that could not be given their old names back are no
    // longer called what the list says.
    const QModelIndex folder = ui->tv_folder->currentIndex();
    on_tv_folder_row_changed(folder, folder);
}

// ---------------------------------------------------------------- batch rename, split and new folders

namespace {

QStringList fileNamesOf(const QList<stFileModelInfo> &rows)
{
    QStringList names;
    for (const stFileModelInfo &row : rows)
        names.append(row.fileName);
    return names;
}

// Runs a renaming dialog of the file list; an accepted one has renamed files, so the folder is
// read again.
void runRenameDialog(MainWindow *window, QDialog *dialog)
{
    // Takes over the dialog and frees it by deleteLater whichever way it ends. Callers must create
    // it with new and must not delete it themselves.
    if (!flushPendingEdits(window)) {
        dialog->deleteLater();
        return;
    }
    const bool accepted = dialog->exec() == QDialog::Accepted;
    dialog->deleteLater();
    if (!accepted)
        return;
    const QModelIndex folder = window->ui->tv_folder->currentIndex();
    window->on_tv_folder_row_changed(folder, folder);
}

} // namespace

// Renames count files of modelData from row on, or all the rest when count is negative, and writes
// the new names back into the caller's list. The folder is reread by runRenameDialog, so the list
// on screen does not depend on that.
void MainWindow::fileBatchRename(QList<stFileModelInfo> &modelData, int row, int count)
{
    const int first = qBound(0, row, modelData.size());
    // Row 15 and count 10 in a list of 20 give the files from 15 up to, but not including, 20. The
    // sum is made in 64 bits, since a very large count added to first would overflow an int.
    const int last = count < 0 ? modelData.size() : int(qMin<qint64>(modelData.size(), qint64(first) + count));
    if (first >= last) {
        toastFailure(QStringLiteral("没有要重命名的文件"));
        return;
    }
    const QList<stFileModelInfo> range = modelData.mid(first, last - first);
    auto *dialog = new FileBatchRenameDlg(currentFolderPath, fileNamesOf(range), BatchRename::Files, this);
    QPointer<QStandardItemModel> preview = dialog->previewModel();
    QHash<QString, QString> newNames;
    // The names are taken at the moment of acceptance, while the dialog and its preview are still
    // alive; the QPointer turns null should the model go first. Capturing newNames by reference
    // holds because the dialog has been run to its end before this function returns.
    connect(dialog, &QDialog::accepted, dialog, [preview, &newNames] {
        if (preview)
            for (const BatchRename::Row &renamed : FileToolForms::previewRows(preview))
                newNames.insert(renamed.oldName, renamed.newName);
    });
    runRenameDialog(this, dialog);
    // A row follows its file only where the file went to its new name.
    for (int i = first; i < last; ++i) {
        stFileModelInfo &file = modelData[i];
        const QString renamed = newNames.value(file.fileName);
        if (!renamed.isEmpty() && renamed != file.fileName && !QFileInfo::exists(file.filePath())
            && QFileInfo::exists(file.dirPath + QLatin1Char('/') + renamed))
            file.fileName = renamed;
    }
}

void MainWindow::batchRenameAllFiles()
{
    // A copy of the model's rows: the names written back into it are dropped here, and the list
    // gets them when the folder is read again.
    QList<stFileModelInfo> files = fileTableModel->getAllFiles();
    fileBatchRename(files, 0);
}

void MainWindow::batchRenameCheckedFiles()
{
    QList<stFileModelInfo> files = fileTableModel->getCheckedFiles();
    fileBatchRename(files, 0);
}

void MainWindow::batchRenameFolders()
{
    QDir folder(currentFolderPath);
    folder.setSorting(QDir::Name | QDir::IgnoreCase);
    const QStringList names = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Parentless, as the folder tree's dialog is; it is deleted once it has been run.
    runRenameDialog(this, new FileBatchRenameDlg(currentFolderPath, names, BatchRename::Folders));
}

void MainWindow::on_btn_file_replacename_clicked()
{
    runRenameDialog(this, new FileNameReplaceDlg(currentFolderPath, fileNamesOf(fileTableModel->getAllFiles()), this));
}

void MainWindow::openFileSplitTool()
{
    auto *tool = new FileSplitTool(currentFolderPath, FileSplit::groupNames(fileTableModel->getAllFiles()));
    tool->show();
}

void MainWindow::createFolder()
{
    FolderOptDlg dialog(this);
    dialog.setWindowTitle(QStringLiteral("创建目录"));
    if (dialog.exec() != QDialog::Accepted || dialog.folderName.isEmpty())
        return;
    const QModelIndex current = ui->tv_folder->currentIndex();
    // The new folder goes below the tree's root when the operator asked for it or when no folder
    // is current, and otherwise inside the current folder.
    const QModelIndex parent = !current.isValid() || dialog.createInRoot ? ui->tv_folder->rootIndex() : current;
    // The model answers a failed mkdir with an invalid index.
    if (!folderModel->mkdir(parent, dialog.folderName).isValid())
        toastFailure(QStringLiteral("创建文件夹失败"));
}

// ---------------------------------------------------------------- scanning panel

void MainWindow::initScanner()
{
    for (QPushButton *button : {ui->btn_scan, ui->btn_scan_insert, ui->btn_scan_preview, ui->btn_scan_replace})
        registerShortcutAction(button, button->text(), QStringLiteral("QPushButton"), -1);

    // Shuts out control characters and the characters that file names may not hold. A slash in a
    // prefix would otherwise make part of the name a folder.
    const QRegularExpression nameChars(QStringLiteral("[^<>:\"|?*\\\\/\\x00-\\x1F]*"));
    for (QLineEdit *edit : {ui->edit_code_prefix, ui->edit_code_suffix}) {
        edit->setValidator(new QRegularExpressionValidator(nameChars, edit));
        edit->setToolTip(QStringLiteral("命名不能包含下列任意字符：") + invalidCharacters);
    }
    // Hidden but still in use: scannerPanel hands these widgets to ScannerOptions together with
    // the visible ones, so they cannot be taken out of the form without changing that.
    ui->checkBox_priority_quality->hide();
    ui->checkBox_edge_repair->hide();
    ui->spinBox_ignoreBlankPageSensitivity->hide();

    // The name serves as a mark that the menu exists, so a second call adds neither the menu nor
    // its keys again.
    if (!ui->menuBar->findChild<QMenu *>(QStringLiteral("scanPresets"))) {
        QMenu *presets = ui->menuBar->addMenu(QStringLiteral("扫描"));
        presets->setObjectName(QStringLiteral("scanPresets"));
        const struct { const char *name; const char *key; const char *paper; const char *log; } entries[] = {
            {"扫描参数_A4", "F4", "A4", "切换A4"}, {"扫描参数_A3", "F3", "A3", "切换A3"},
            {"扫描参数_自动", "F5", "自动", "切换自动"}};
        for (const auto &entry : entries) {
            QAction *action = presets->addAction(QString::fromUtf8(entry.name));
            action->setShortcut(QKeySequence(QString::fromLatin1(entry.key)));
            const QString paper = QString::fromUtf8(entry.paper);
            const QString log = QString::fromUtf8(entry.log);
            connect(action, &QAction::triggered, this, [this, paper, log] {
                // The paper is looked up by its text when the key is pressed, because fillCombos
                // fills the box only later. A paper the box does not offer gives -1 and leaves the
                // choice alone.
                const int index = ui->combox_paper_size->findText(paper, Qt::MatchExactly);
                qDebug() << log << index;
                if (index >= 0)
                    ui->combox_paper_size->setCurrentIndex(index);
            });
            registerShortcutAction(action, action->text(), QStringLiteral("QAction"), -1);
            // The menu is never shown; its keys work through the window.
            addAction(action);
        }
        presets->menuAction()->setVisible(false);
    }
    ui->btn_scanner_par->hide();

    scanServerProcess = new vorn::OwnedProcess(this);
    connect(&scanWatchTimer, &QTimer::timeout, this, &MainWindow::checkScannerHelperProcess);
    ScanServerWatch::startServer(scanServerProcess, ScanServerWatch::defaultProgram(), &scanWatchTimer);

    ui->combox_device->addItems(ScannerOptions::readScanSources(winIdIniPath()));
    // Connected after the first fill: addItems makes the first source current, and applying its
    // options then would come before fillCombos has filled the other boxes. applyScannerOptions is
    // called at the end of this method instead.
    connect(ui->combox_device, &QComboBox::currentTextChanged, this, [this](const QString &source) {
        currentScanSource = source;
        applyScannerOptions();
    });
    // The server was started only a moment ago, so winId.ini may not have its word yet. The
    // sources are read once now and once more after five seconds, along with what the server says
    // of its start.
    QTimer::singleShot(5000, this, &MainWindow::reloadScanSources);

    ScannerOptions::fillCombos(scannerPanel(ui.get()));
    ui->label_compression->hide();
    ui->combox_file_compression->hide();
    ui->combox_quality->hide();
    ui->label_quality->hide();
    ui->spinbox_brightness->setToolTip(QStringLiteral("亮度（±1000）"));
    ui->spinbox_contrast->setToolTip(QStringLiteral("对比度（±1000）"));
    ui->checkBox_showUi->setEnabled(true);
    ui->checkBox_showUi->setChecked(false);
    ui->lab_scal_count->setText(QString::number(appSettings.scannedCount));
    applyScannerOptions();
}

void MainWindow::reloadScanSources()
{
    const QString path = winIdIniPath();
    qDebug() << path << QFileInfo::exists(path);
    QSettings ini(path, QSettings::IniFormat);
    qDebug() << "scanWinId is" << ini.value(QStringLiteral("sys/winId")).toInt();
    const QStringList sources = ScannerOptions::withoutWiaSources(ScannerOptions::readScanSources(path));
    // Clearing and refilling the box sends its change signal on the way, with an empty text and
    // then the first source, and options are applied for each. Setting the remembered text last
    // brings back the operator's scanner and its options; in a box that cannot be edited, a
    // scanner that is gone leaves the first one chosen.
    const QString shown = ui->combox_device->currentText();
    ui->combox_device->clear();
    ui->combox_device->addItems(sources);
    ui->combox_device->setCurrentText(shown);
    tellServerNotice(&toldScanNotices, QDateTime());
}

// Shows on the panel the options that belong to the chosen source. The scan buttons write the
// panel back through saveScannerOptions before they send a request.
void MainWindow::applyScannerOptions()
{
    ScannerOptions::applyOptions(scannerPanel(ui.get()), ScannerOptions::optionsOfSource(currentScanSource));
}

void MainWindow::saveScannerOptions()
{
    JsonUtil::saveScannerConfig(ScannerOptions::collectOptions(scannerPanel(ui.get())));
}

void MainWindow::setComboFromScannerOption(QComboBox *combo, QString key)
{
    ScannerOptions::setComboFromScannerOption(combo, ScannerOptions::optionsOfSource(currentScanSource), key);
}

void MainWindow::endScanServer()
{
    ScanServerWatch::stopServer(scanServerProcess, ScanServerWatch::defaultProgram(), &scanWatchTimer);
}

// Runs at each tick of scanWatchTimer. Starting, checking, restarting and stopping get the same
// process, program and timer, so that the watch and the server it looks after are handled
// together.
void MainWindow::checkScannerHelperProcess()
{
    ScanServerWatch::checkServer(scanServerProcess, ScanServerWatch::defaultProgram(), &scanWatchTimer);
}

// ---------------------------------------------------------------- scan commands and results

namespace {

// With no scanner found there is no source to scan from: the operator is told so and nothing is
// asked of the scan server, whose answer would never come.
bool scannerFound(Ui::MainWindow *ui)
{
    // The box is empty when no source was read from winId.ini; a name made of blanks counts as
    // none as well.
    if (!ui->combox_device->currentText().trimmed().isEmpty())
        return true;
    toastFailure(QStringLiteral("未找到扫描仪，请连接扫描仪后重试"));
    return false;
}

// Only emits a signal; the answer comes later through onScanFinished or one of the handlers for a
// request that failed. Code after this call cannot count on a scanned page.
void sendScan(MainWindow *window, const stScannerOpt &opt)
{
    qDebug() << (opt.scanner_opt == SCAN_MODE_PREVIEW ? "scan preview" : "scan append") << opt.scanner_path
             << opt.scanner_opt << opt.scanner_code_num << opt.scanner_code_len;
    emit window->sigStartScanByClient(opt);
}

} // namespace

// Scans new pages to the end of the open folder. Each check that fails ends the call before
// anything is sent; the options are saved early and so stay saved even when the request is then
// not made.
void MainWindow::on_btn_scan_clicked()
{
    if (!scannerFound(ui.get()))
        return;
    qDebug() << "MainWindow::on_btn_scan_clicked";
    if (currentFolderPath.isEmpty()) {
        toastFailure(QStringLiteral("未选择扫描件的保存路径"));
        return;
    }
    saveScannerOptions();
    const stScannerOpt opt =
        ScannerOptions::requestFromPanel(scannerPanel(ui.get()), SCAN_MODE_APPEND, currentFolderPath, currentFilePath);
    // The next number was worked out when the list was last read. A file that came into the folder
    // since then may already have that name, so the operator is asked to refresh first.
    if (QFileInfo::exists(ScannerOptions::appendTargetPath(opt))) {
        UiHelper::showInfoBox(QStringLiteral("提示"), QStringLiteral("扫描的目标文件已存在，请刷新文件列表后重试"));
        return;
    }
    // The folder is read again when the pages come.
    if (!savePendingEdits(true))
        return;
    sendScan(this, opt);
}

void MainWindow::on_btn_scan_insert_clicked()
{
    if (!scannerFound(ui.get()))
        return;
    if (currentFolderPath.isEmpty()) {
        toastFailure(QStringLiteral("未选择扫描件的保存路径"));
        return;
    }
    if (currentFilePath.isEmpty()) {
        toastFailure(QStringLiteral("请先选择插入扫描的位置"));
        return;
    }
    qDebug() << "MainWindow::on_btn_scan_insert_clicked";
    saveScannerOptions();
    // Unlike the append, this also drops the undo histories: after an insert, the paths they are
    // kept under may stand for other pages.
    if (!flushPendingEdits(this))
        return;
    sendScan(this, ScannerOptions::requestFromPanel(scannerPanel(ui.get()), SCAN_MODE_INSERT, currentFolderPath,
                                                    currentFilePath));
}

void MainWindow::on_btn_scan_replace_clicked()
{
    if (!scannerFound(ui.get()))
        return;
    qDebug() << "MainWindow::on_btn_scan_replace_clicked";
    if (currentFolderPath.isEmpty()) {
        toastFailure(QStringLiteral("未选择扫描件的保存路径"));
        return;
    }
    if (currentFilePath.isEmpty()) {
        toastFailure(QStringLiteral("请先选择替换扫描的位置"));
        return;
    }
    saveScannerOptions();
    // The page comes back with a new picture under its old path. A history from before the scan
    // would let an undo put the old picture over it, so it is dropped here.
    if (!flushPendingEdits(this))
        return;
    sendScan(this, ScannerOptions::requestFromPanel(scannerPanel(ui.get()), SCAN_MODE_REPLACE, currentFolderPath,
                                                    currentFilePath));
}

void MainWindow::on_btn_scan_preview_clicked()
{
    // No folder is asked for and no edits are saved: the pages go to the preview folder, and no
    // file of the list changes.
    if (!scannerFound(ui.get()))
        return;
    qDebug() << "MainWindow::on_btn_scan_preview_clicked";
    saveScannerOptions();
    // The scan server empties the preview folder when its job starts; emptying it here could take
    // the pages of a job still running.
    qDebug() << "预扫完成" << previewFolder();
    sendScan(this, ScannerOptions::requestFromPanel(scannerPanel(ui.get()), SCAN_MODE_PREVIEW, currentFolderPath,
                                                    currentFilePath));
}

void MainWindow::onScanFinished(int opt, int count, int status)
{
    qDebug() << "scan over" << opt << count << status;
    if (status != SCAN_STATUS_DONE) {
        qWarning() << "扫描出错";
        toastFailure(status == SCAN_STATUS_BUSY ? QStringLiteral("扫描仪忙，请稍后") : QStringLiteral("扫描失败"));
        return;
    }
    // Counts finished jobs, not pages: one is added whatever count says, and a preview counts too.
    const int scanned = appSettings.scannedCount + 1;
    ui->lab_scal_count->setText(QString::number(scanned));
    SettingsHelper::setScanedCount(scanned);

    // The pages are on disk; an edit made on the shown page meanwhile is asked about before the
    // list is read again, and with 取消 the list waits for the next refresh.
    if (opt != SCAN_MODE_PREVIEW && !mayLeaveShownPage()) {
        toastFailure(QStringLiteral("扫描完成，当前页面的修改未保存，文件列表稍后刷新"));
        return;
    }
    const QModelIndex folder = ui->tv_folder->currentIndex();
    if (opt == SCAN_MODE_APPEND) {
        const int oldRows = fileTableModel->rowCount();
        on_tv_folder_row_changed(folder, folder);
        // The old row count is also the row of the first new page when the new names sort last:
        // twelve files fill rows 0 to 11, and the scan starts at row 12. If the list did not grow,
        // the index is invalid and the list stays on its first row.
        const QModelIndex first = fileTableModel->index(oldRows, 1);
        if (first.isValid())
            on_tb_file_row_changed(first, first);
    } else if (opt == SCAN_MODE_INSERT) {
        // Taken before the folder is read again, which moves the list to its first row. With row 4
        // current before, the inserted page is looked for at row 4.
        const int row = ui->tb_file->currentIndex().row();
        on_tv_folder_row_changed(folder, folder);
        const QModelIndex inserted = fileTableModel->index(row, 1);
        if (inserted.isValid())
            on_tb_file_row_changed(inserted, inserted);
    } else if (opt == SCAN_MODE_REPLACE) {
        // The names in the list are the same, so it is not read again. Calling the handler for the
        // row already current loads its file afresh and shows the new picture.
        const QModelIndex replaced = fileTableModel->index(ui->tb_file->currentIndex().row(), 1);
        if (replaced.isValid())
            on_tb_file_row_changed(replaced, replaced);
    } else if (opt == SCAN_MODE_PREVIEW) {
        const QString preview = previewFolder();
        qDebug() << "预扫完成" << preview;
        if (preview.isEmpty() || !QFileInfo(preview).isDir()) {
            qWarning() << "路径不存在：" << preview;
            return;
        }
        QDir dir(preview);
        dir.setNameFilters(FileTableModel::imageFilters());
        QStringList pages;
        // The pages are shown in the order of their names. A folder without pictures opens no
        // window.
        for (const QFileInfo &page : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
            pages.append(page.absoluteFilePath());
        if (pages.isEmpty()) {
            qDebug() << "未找到图片";
            return;
        }
        // Has no parent and no pointer to it is kept here, so the window frees itself when it is
        // closed.
        auto *window = new ScanPreView(pages);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->showMaximized();
    }
}

// Nothing was scanned and nothing of the folder changed; the scan buttons stay as they are, so the
// operator may ask again.
void MainWindow::onScanNotAnswered(int opt)
{
    qWarning() << "扫描服务未响应" << opt;
    toastFailure(QStringLiteral("扫描服务未响应，请稍后重试"));
}

// Restarts the server and then looks every half second whether the new one has written its notice,
// for up to a minute. The time is noted before the restart, so that a file left by the old server
// is not taken for an answer.
void MainWindow::onScanServerSilent(int opt)
{
    qWarning() << "扫描服务无响应" << opt;
    // The new server writes winId.ini once it has kept what the old one left; its file time is
    // whole seconds on some file systems.
    const QDateTime restarted = QDateTime::currentDateTime().addSecs(-1);
    ScanServerWatch::restartServer(scanServerProcess, ScanServerWatch::defaultProgram(), &scanWatchTimer);
    auto *poll = new QTimer(this);
    poll->setInterval(500);
    QElapsedTimer waited;
    waited.start();
    // The lambda holds copies of both times, so they outlive this method, and the copied timer
    // goes on counting from the same start. The poll stops at the first new notice or at the first
    // tick after 60 seconds, about 120 looks, and then frees itself.
    connect(poll, &QTimer::timeout, this, [this, poll, waited, restarted] {
        if (!tellServerNotice(&toldScanNotices, restarted) && waited.elapsed() < 60000)
            return;
        poll->stop();
        poll->deleteLater();
    });
    poll->start();
}

void MainWindow::onScanPortTaken(int opt)
{
    qWarning() << "扫描端口被占用" << opt;
    toastFailure(QStringLiteral("扫描端口被其他程序占用，请关闭该程序后重试"));
}

void MainWindow::onScanKeyRefused(int opt, const QString &reason)
{
    qWarning() << "扫描密钥不可用" << opt << reason;
    const QString text = QStringLiteral("扫描密钥不可用，无法发送扫描请求：\n%1").arg(reason);
    // The whole text is compared, so another reason opens a box again while a repeated one gets
    // only the short toast. The list is shared with tellServerNotice.
    if (toldScanNotices.contains(text)) {
        toastFailure(QStringLiteral("扫描密钥不可用"));
        return;
    }
    toldScanNotices.append(text);
    UiHelper::showInfoBox(QStringLiteral("提示"), text);
}

void MainWindow::on_btn_reset_scan_count_clicked()
{
    if (UiHelper::showQuestionBox(QStringLiteral("提示"), QStringLiteral("重置扫描计数，请确认")) != QMessageBox::Ok)
        return;
    // The label and the stored count are reset together, since onScanFinished works out the
    // label's next value from the count in the settings.
    ui->lab_scal_count->setText(QStringLiteral("0"));
    SettingsHelper::setScanedCount(0);
}

QString MainWindow::getFileTailNoByScannerOpt(QString baseName)
{
    // The leading :: picks the free function of the same name; without it the name would mean this
    // method, which takes no naming rule.
    return ::getFileTailNoByScannerOpt(baseName, namingRule(ui.get()));
}
