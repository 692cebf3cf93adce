#pragma once

#include "archiveentrycache.h"
#include "batchbackup.h"
#include "compressedpage.h"
#include "filetablemodel.h"
#include "ocrschemes.h"
#include "pagestamp.h"
#include "projectqcmodel.h"
#include "scanrequest.h"
#include "stactiondata.h"
#include "wmparameter.h"

#include <QFutureWatcher>
#include <QImage>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QModelIndex>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QStack>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>

#include <opencv2/core.hpp>

#include <functional>
#include <memory>

class ActionTableModel;
class ArchiveTempDialog;
class GraphicsView;
class ImageToolbar;
class ImageViewDlg;
class LocalClient;
class OfdView;
class PageNoAreaSetDlg;
class ProjectQcModel;
class QAction;
class QComboBox;
class QFileSystemModel;
class QFrame;
class QGraphicsRectItem;
class QGraphicsScene;
class QGraphicsTextItem;
class QLabel;
class QLayout;
class QProcess;
class QScrollArea;
class QShortcut;
class QSpinBox;
class QTableView;
class QToolBar;
class QxtGlobalShortcut;

namespace FolderSplit {
enum class Mode;
struct Params;
struct Report;
}

namespace Ui {
class MainWindow;
}

// The colour dialog every colour command of the window asks through: white at first, no title;
// an invalid colour when cancelled.
QColor chooseColour();

// The folder batch runs copy their files into before changing them: <Documents>/vorn_doc, one per
// user. Empty when the system names no documents folder.
QString batchBackupFolder();

// The workstation's one top-level window: a frameless window with its own title row, the folder
// and file panes, the image, OFD and thumbnail pages, the side panels and the shortcut guide. It
// owns the run-time state of every subsystem that works inside it; each subsystem implements its
// own operations of this class in its mainwindow_<subsystem>.cpp.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void sigStartScanByClient(stScannerOpt opt);

public slots:
    // Folder workspace and scanning.
    void on_tv_floder_clicked(QModelIndex index);
    void on_tb_file_clicked(QModelIndex index);
    void on_tv_folder_row_changed(QModelIndex current, QModelIndex previous);
    void on_tb_file_row_changed(QModelIndex current, QModelIndex previous);
    void on_tb_file_doubleClicked(QModelIndex index);
    // The batch rename of count rows of the list from row (all from row when count is negative),
    // through the batch rename dialog; the list's rows then carry the names the files were given.
    void fileBatchRename(QList<stFileModelInfo> &modelData, int row, int count = -1);
    void on_btn_scan_clicked();
    void on_btn_scan_preview_clicked();
    void on_btn_scan_insert_clicked();
    void on_btn_scan_replace_clicked();
    // Image processing.
    void on_btn_batch_process_clicked();
    void on_btn_batch_process_checked_clicked();
    // Tool launchers.
    void on_action_statistics_triggered();
    // Image processing.
    void on_roiFinished(QPoint srcStartPos, QPoint srcEndPos);
    void slotUpdatePageNoArea(QString pos, int marginHor, int marginVer);
    void slotUpdatePageNoFont(int type, QVariant value);
    void slotUpdatePageNoFormat(QString strPageNo);
    // Excel split panel (its tab is removed at start).
    void on_btn_fj_import_excel_clicked();
    void on_btn_fj_pagecount_clicked();
    void on_btn_fj_pageno_clicked();
    void on_btn_file_replacename_clicked();
    // Frameless window.
    void on_btn_hide_clicked();
    void on_btn_max_clicked();
    void on_btn_close_clicked();
    // SIGTERM or SIGHUP: the workstation ends as its close button ends it, without the question.
    void endOnSignal(int signalNumber);
    void on_action_fj_triggered();
    void on_action_convert_triggered();
    void on_action_pj_triggered();
    // Quality check.
    void on_btn_qc_import_clicked();
    void on_btn_qc_export_clicked();
    void on_btn_mode_qc_clicked();
    void on_ac_about_us_triggered();
    void on_btn_qc_check_clicked();
    void on_btn_qc_save_clicked();
    void on_btn_qc_add_clicked();
    void on_btn_qc_delete_clicked();
    void on_btn_qc_preview_clicked();
    void saveQcEntry(QString codeNo);
    // OCR screenshot tool.
    void on_action_ocr_screenshot_triggered();
    void onCompleteCature(QPixmap pixMap);
    void on_action_dict_triggered();
    void on_action_archive_temp_triggered();
    void on_action_sys_manage_triggered();
    // Cataloguing.
    void on_btn_mode_recode_clicked();
    void on_btn_entry_add_clicked();
    void on_btn_entry_delete_clicked();
    void on_btn_entry_save_clicked();
    QVariantMap getDataMapByEdit(qlonglong archiveId);
    void on_btn_entry_manage_clicked();
    void slot_fieldOfDhEditFinished();
    void on_action_ocr_shortcut_triggered();
    void on_btn_entry_save_add_clicked();
    void on_action_ocr_triggered();
    void on_btn_scanner_par_clicked();
    void on_action_qc_image_triggered();
    void on_action_qc_entry_triggered();
    void on_action_split_join_triggered();
    void on_action_help_doc_triggered();
    void on_action_rpt_triggered();
    void on_btn_batch_process_undo_clicked();
    void on_action_ai_photo_triggered();
    void on_action_ai_entry_triggered();
    void on_btn_qc_show_set_clicked();
    void on_action_pdf_extract_triggered();
    void on_action_pdf_statistics_triggered();
    void on_action_rename_triggered();
    void on_btn_reset_scan_count_clicked();

    // Handlers connected by code.
    // Folder workspace and scanning.
    void onScanFinished(int opt, int count, int status);
    // A scan request found no scan server, or its reply did not come in time.
    void onScanNotAnswered(int opt);
    // The scan server took a request and went silent: it is ended and started again, and the
    // operator is told where the pages it had were kept.
    void onScanServerSilent(int opt);
    // Another user's program holds the scan port: nothing was sent.
    void onScanPortTaken(int opt);
    // The scan key cannot be used: the operator is told once, with its path and what is wrong.
    void onScanKeyRefused(int opt, const QString &reason);
    void checkScannerHelperProcess();
    void reloadScanSources();
    void switchDisplayFormat();
    void showFileListMenu();
    void createFoldersByArchiveNo();
    void createFolder();
    void chooseRootFolder();
    void batchRenameFolders();
    void renameCurrentFolder();
    void checkFilesByNumbers();
    void checkOddPages();
    void checkEvenPages();
    void deleteCurrentFile();
    void deleteCheckedFiles();
    void insertFiles();
    void mergeCheckedToPdf();
    void mergeCheckedToDoubleLayerPdf();
    void mergeCheckedToTif();
    void mergeCheckedToOfd();
    void openFileSplitTool();
    void batchRenameAllFiles();
    void batchRenameCheckedFiles();
    void bookSortFiles();
    void gotoNextFile();
    void gotoNextFolder();
    // Image processing.
    void showPage(int page);
    void onMarginChanged(int left, int top, int right, int bottom);
    void setPageMargins();
    void openImageSettings(QModelIndex index);
    void setPageSize();
    void setImageDpi();
    void setBackgroundColor();
    void addPageNumber();
    void batchAddPageNumbers();
    void editWatermarkParameters();
    void pasteRoiImage();
    void confirmRoi();
    void cancelRoiTool();
    void saveCurrentImage();
    void undoImageOperation();
    void redoImageOperation();
    void updateCheckedButton(int code);
    // Cataloguing and OCR.
    void startScreenCapture();
    void switchOcrScheme(int id);
    // Quality check.
    void onQcTextEditChanged();
    void onQcLineEditChanged();
    // Excel split panel: the spin box maxima follow the chosen sheet.
    void updateSplitSheetRanges(const QString &sheetName);

public:
    // Panel initialisers, run once by the constructor in this order.
    void initSettingsMenus();
    void initImageToolbar();
    void initFileView();
    void initActions();
    void initScanner();
    void initEntryButtons();
    void initScene();

    // Shortcut keys and the batch action list.
    void registerShortcutAction(QObject *control, const QString &actionName, const QString &actionType,
                                int actionCmd);

    // Background jobs behind the waiting dialog.
    void runTaskWithWaitingDlg(std::function<void()> job, const QString &finishText);

    // Image toolbar and what its controls do (mainwindow_toolbar.cpp).
    void registerImageToolbarControls();
    void connectViewCommands();
    void connectRegionTools();
    void connectImageCommands();
    void armRegionTool(int code);
    void disarmRegionTool();
    // On leaving a page: no tool stays armed that a drag on the next page would apply to it.
    void disarmPageTools();
    // Sets the view's drawing mode (0 none, 1 rectangle, 3 line) for the waiting region operation.
    // A tool that stays armed from one rectangle to the next shows itself while it waits: the view
    // takes its own cursor and the status bar names it, wherever its button sits.
    void setViewSelection(int mode);
    void selectFileRow(int row);
    void gotoPreviousFolder();
    void startFourPointCorrection();
    void previewPageMargins();
    void reloadFolderAndReshow();
    void toggleShortcutGuide();
    bool marginPreviewWanted() const;

    // The batch action table and the controls that act on checked files (mainwindow_wiring.cpp).
    void onBatchActionClicked(QModelIndex index);
    void setCheckedFilesControlsEnabled(bool enabled);
    void updateCheckedFilesControls();
    void updateControlStates();
    void checkAllFiles();
    void uncheckAllFiles();

    // Folder workspace and scanning.
    void loadFolder(QString folderPath);
    void deleteCurrentFolder();
    void applyScannerOptions();
    void saveScannerOptions();
    void setComboFromScannerOption(QComboBox *combo, QString key);
    QString getFileTailNoByScannerOpt(QString baseName);
    void clearBatchBackup();

    // Image processing.
    void processImgOperation(int code, bool apply, QVariant param);
    void applyImgOperation(cv::Mat &mat, int code, QVariant param);
    void updateImageView(bool keepZoom);
    void updateImageInfo();
    void clearImageInfo();
    void drawPageNumber(QString filePath);
    void drawWatermark(QString filePath);
    // Before an action leaves the shown page or starts from its file: in save mode 2 writes its
    // edits when the file does not hold them yet, in mode 3 asks whether to write, drop or keep
    // them. False when the action is not to go on (kept, or a write failed).
    bool savePendingEdits(bool reshowDropped = false);
    // The same before a page or folder change, which a failed write of mode 2 does not stop.
    bool mayLeaveShownPage();
    void keepShownFileRow();
    // The current file has just been read from disk: its size and time are what later writes of
    // the picture check the file against.
    void rememberLoadedFile();
    // Whether the current matrix is the one page of an image file, the only kind edits may write.
    bool editablePage() const;
    void batchProcessImages(const QList<stFileModelInfo> &files, const QList<stActionData> &actions);
    // The page-number and watermark passes; the names of the pages that could not be saved are
    // added to batchFailures, and the pages listed there are left as they are.
    void batchStampPageNumbers(QStringList paths);
    void batchStampWatermarks(QStringList paths);
    // Copies the files aside into the run batchCopies has started, before the run touches any;
    // stops at the first file that cannot be copied, its name in batchFailures.
    void backupBatchFiles(const QList<stFileModelInfo> &files);
    // Lists a page of the running batch that could not be saved (once), with the reason it was
    // refused if it was.
    void listBatchFailure(const QString &path, const QString &refusal = QString());
    bool batchFailed(const QString &path) const;
    void clearBatchFailures();
    // Puts every batch copy back over its page. True when it went through them all; the files whose
    // copy could not be put back are added to failedFiles, those the run never changed (nothing to
    // put back) to unchangedFiles.
    bool restoreBatchBackup(QStringList &failedFiles, QStringList &unchangedFiles);
    // At start: the copies of a batch run that never came to its end are offered for one-click undo.
    void offerUnfinishedBatchUndo();
    // Moves the batch copy of path over it in one step (file, copy and entry kept when it cannot).
    BatchBackup::Restore restoreBatchCopy(const QString &path);
    // The batch run of both batch buttons, over every file or the checked ones.
    void runBatchProcessing(bool checkedFilesOnly);
    // Shows the current file again once a batch run has rewritten the files.
    void refreshAfterBatch();
    // The page-number preview's place on the page shown, for stamps drawn off the GUI thread.
    PageNumberPlacement pageNumberPlacement() const;
    // Draws the watermark into a file; false when the stamped file could not be written.
    bool stampWatermark(const QString &filePath, const WMParameter &settings, QString *refusal = nullptr);

    // Cataloguing and OCR.
    void loadOcrConfig();
    void saveOcrConfig();
    void createDefaultOcrConfig();
    // The joiner of the active scheme, used by every OCR call of the window.
    QString currentOcrJoiner() const;
    // The last loaded OCR configuration (date switch and format, active scheme).
    stOcrConfig ocrConfig() const;
    void updateEntryRecordEditView(int templateId, QVariantMap record);
    void clearEntryRecordEditView(int entryId);
    bool showEntryRecordOfFolder(int entryId, int type);
    void loadFolderEntry();
    void clearLayout(QLayout *layout);

    // Quality check (mainwindow_qc.cpp).
    bool initQcEntryEditView();
    void showQcEntryData();
    // The check messages in a window of their own, one per click.
    void showQcMessages();
    void leaveQcMode();
    // The last shown folder of the project in force, selected again after entering the mode.
    void restoreQcFolder(int entering);
    QString qcCodeNo() const;

    // Batch file tools: the split panel's job, on a worker, with the parameters read at the click.
    void splitFolderJob(const FolderSplit::Params &params, FolderSplit::Report &report);
    // Checks the current folder, runs the job behind the waiting dialog and reports.
    void startFolderSplit(FolderSplit::Mode mode);

    // Form record.
    std::unique_ptr<Ui::MainWindow> ui;

    // Frame state.
    // Owner of ocr_cfg.json (the window's copy of it), the current joiner and the hidden menu of
    // scheme shortcuts.
    OcrSchemeSwitcher *ocrSchemes = nullptr;
    QString currentFolderPath;
    double imageZoom = 0.0; // 0 until a zoom is chosen: the page is fitted to the view
    std::unique_ptr<LocalClient> localClient;
    QTimer scanWatchTimer;
    QProcess *scanServerProcess = nullptr;
    // Set once an ending signal came: the window closes as soon as no job runs.
    bool endingOnSignal = false;
    // What the operator has been told about the scan server once (its notices and key refusals).
    QStringList toldScanNotices;
    std::unique_ptr<ProjectQcModel> projectQcModel;
    QTimer titleTimer;
    QxtGlobalShortcut *ocrShortcut = nullptr;
    bool ocrShortcutEnabled = true;
    QMap<QString, QString> shortcutRecords;
    QList<QObject *> shortcutActions;
    GraphicsView *graphicsView = nullptr;
    QGraphicsScene *scene = nullptr;
    OfdView *ofdView = nullptr;
    ImageViewDlg *imageViewDlg = nullptr;
    QFrame *pageNavBar = nullptr;
    QSpinBox *pageSpinBox = nullptr;
    QLabel *pageCountLabel = nullptr;
    int currentPageIndex = 0;
    int pageCount = 0;
    QFrame *imageToolFrame = nullptr;
    QToolBar *imageToolBar = nullptr;
    QFrame *regionToolPanel = nullptr;
    QLabel *imagePathLabel = nullptr;
    QLabel *imageDpiLabel = nullptr;
    QLabel *imageColorLabel = nullptr;
    QLabel *imageSizeLabel = nullptr;
    QLabel *imageZoomLabel = nullptr;
    QLabel *armedToolLabel = nullptr;
    QProcess *reportToolProcess = nullptr;
    QFutureWatcher<void> *taskWatcher = nullptr;
    // The split panel's own connection to its sheet combo, dropped when another workbook is chosen.
    QMetaObject::Connection splitSheetConnection;

    // Folder workspace and scanning.
    QString currentFilePath;
    int displayFormat = 0;
    FileTableModel *fileTableModel = nullptr;
    QFileSystemModel *folderModel = nullptr;

    // Image processing.
    int pendingRegionOp = 0;
    int clearOutAlign = 0;
    // Pictures before each edit and after each undo, per file path, held compressed.
    QMap<QString, QStack<CompressedPage>> undoStacks;
    QMap<QString, QStack<CompressedPage>> redoStacks;
    // What the undo and redo pictures of a folder may take together; the oldest pictures of other
    // pages go first, then the current page's, never its latest.
    std::size_t undoHistoryLimit = std::size_t(128) << 20;
    void trimUndoHistory();
    QMap<QString, QString> batchBackup;
    // The copies on disk with their journal; batchBackup is what it holds.
    BatchBackup batchCopies{batchBackupFolder()};
    // Whether the running passes record each page in the journal (off for the page-number command).
    bool batchJournaling = false;
    // Names of the pages the running batch could not back up or save.
    QStringList batchFailures;
    // The paths of the pages listed in batchFailures.
    QSet<QString> batchFailedPages;
    // The page-number preview as it was when the running batch started.
    PageNumberPlacement batchPageNumberPlacement;
    // Each page's resolution as its edits have left it (a quarter turn swaps the two), set when the
    // page is read from its file; what a save writes.
    QMap<QString, QSize> dpiByPath;
    QImage currentImage; // the picture in the view; null when none is shown
    cv::Mat currentMat;  // the same picture as the image operations work on it
    cv::Mat copiedRegion; // the last rectangle of 框选复制
    // Size and modification time of the current file when it was read or last written here, and
    // whether the picture in memory holds edits the file lacks.
    struct FileStamp
    {
        qint64 size = -1;
        qint64 modifiedNs = -1;
        bool operator==(const FileStamp &other) const
        {
            return size == other.size && modifiedNs == other.modifiedNs;
        }
    };
    FileStamp currentFileStamp;
    bool editsPending = false;
    ImageToolbar *imageToolbar = nullptr;
    // The folder steps act through these window shortcuts; their hidden buttons carry the keys the
    // shortcut guide shows and changes.
    QShortcut *previousFolderShortcut = nullptr;
    QShortcut *nextFolderShortcut = nullptr;
    QList<stActionData> batchActions;
    ActionTableModel *actionTableModel = nullptr;
    QGraphicsRectItem *marginRect = nullptr;
    QGraphicsTextItem *pageNoTextItem = nullptr;

    // Cataloguing and OCR.
    bool screenCaptureOpen = false;
    // The entry library opened in cataloguing mode, with its editors and archive-number models.
    ArchiveEntryCache archiveCache;
    bool inVolumeRowWired = false;

    // Quality check: the project in force, its folder and entry-table columns, the row shown in the
    // panel as edited, the panel's editors by column, the multi-line fields and the findings of the
    // last page-count check.
    stQcProjectInfo qcProject;
    QString qcProjectPath;
    QStringList qcColumns;
    QMap<QString, QVariant> qcEntryValues;
    QMap<QString, QWidget *> qcEditors;
    QStringList qcMultiLineFields;
    QStringList qcCheckMessages;
    // Counts the entries into the mode, so a restore scheduled by an earlier one does nothing.
    int qcModeEntries = 0;

    // Where a record button acts: the catalogue type, its table of archive numbers and editor area.
    struct EntryTarget
    {
        int type;
        QTableView *table;
        QScrollArea *area;
    };
    EntryTarget entryTarget() const;
    void enterCataloguingMode();
    void leaveCataloguingMode();
    void buildEntryPanel(const stArchiveEntryInfo &entry);
    void showInVolumeRow(const QModelIndex &index);
    void addInVolumeRecord();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // 取消 of the question about the shown page's edits keeps the window open.
    void closeEvent(QCloseEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, long *result) override;

private:
    void ensureDatabaseTables();
    void prepareTempFolder();
    void startOcrEngine();
    void registerOcrHotKey();
    void applyImageBackgroundColor();
    // Mirrors the image settings of settings.ini into the image library after every load.
    void bindImageSettings();
    void buildImageToolContainers();
    // Page editing (mainwindow_imaging.cpp).
    bool writeCurrentPicture();
    void showEditedPicture(const cv::Mat &picture);
    // The scan server this window started, and any other of ours, ended for good (at close).
    void endScanServer();
    void closeOnceIdle();
    void setShownResolution(const QSize &dpi);
    void stampCurrentFile(int code);
    void reshowCurrentFile();
    QRect imageRectOf(const QPoint &start, const QPoint &end) const;
    void copyRegionTextToClipboard(const QRect &rect);
    void connectPageNumberDialog(PageNoAreaSetDlg *dialog);
    QImage currentFileForTool();
    void buildPageNavigationBar();
    void buildImageView();
    void buildStatusLabels();
    void showSaveMode(int mode);
    void showTitleDialog();
    void runAiTool(bool retouching);
    bool inTitleRow(const QPoint &windowPos) const;

    bool m_dragging = false;
    QPoint m_dragPosition;
};
