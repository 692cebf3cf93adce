/*
 * Counts the images below a folder by paper size, shows the result as a folder tree with a file
 * table, and exports it to a workbook. A run copies path, tolerance and format filter from the
 * form into m_run, scans under a modal waiting dialog and then refills the tree. m_run keeps the
 * last result, and the tree, the file table and the export all draw on it, so a scan has to come
 * before them. A click on a folder row finds the folder's record again through the path in that
 * row's last column.
 */
#include "statisticsdlg.h"

#include "backgroundtask.h"
#include "statisticsexport.h"
#include "uihelper.h"
#include "waitingdlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Serves both as a column heading and as the name passed to pageTypeCount() in fillTree(), so
// changing the text affects the lookup as well as the display.
const QString overA0 = QStringLiteral("超A0");

// Milliseconds are included because the two log lines around the tree filling are compared to see
// how long it took.
QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss.zzz"));
}

QLabel *namedLabel(QWidget *form, const char *name, const QString &text)
{
    auto *label = new QLabel(text, form);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QLabel *heading(QWidget *form, const char *name, const QString &text)
{
    QLabel *label = namedLabel(form, name, text);
    label->setStyleSheet(QStringLiteral(
        "font: bold 15px \"Microsoft YaHei UI\"; color: rgb(167, 170, 157);"));
    return label;
}

// The group decides which buttons exclude each other. The unit and format buttons share one
// parent, and without separate groups Qt would treat all four as a single choice.
QRadioButton *radio(QWidget *form, const char *name, const QString &text, QButtonGroup *group)
{
    auto *button = new QRadioButton(text, form);
    button->setObjectName(QString::fromLatin1(name));
    group->addButton(button);
    return button;
}

// A display field in the shape of a spin box: read-only blocks typing but not setValue(), through
// which showReference() fills it. The 300 set here is replaced before the window is first shown.
QSpinBox *referenceBox(QWidget *form, const char *name)
{
    auto *box = new QSpinBox(form);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(0, 9999);
    box->setSingleStep(10);
    box->setValue(300);
    box->setSuffix(QStringLiteral(" mm"));
    box->setReadOnly(true);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return box;
}

} // namespace

StatisticsDlg::StatisticsDlg(QWidget *parent)
    : QWidget(parent)
    , m_treeModel(new QStandardItemModel(this))
    , m_fileModel(new QStandardItemModel(this))
{
    setObjectName(QStringLiteral("StatisticsDlg"));
    // Closing the window deletes it, so it has to be created with new, and a pointer kept
    // elsewhere is invalid after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    buildForm();
    qDebug() << "supported image formats" << FolderStatistics::imageFormatFilters();
    // Filled before the signal is connected, so the automatic selection of the first entry does
    // not reach showReference(); the direct call below covers it.
    comboBox_page->addItems(FolderStatistics::pageSizeMap().keys());
    connect(comboBox_page, &QComboBox::currentTextChanged, this, &StatisticsDlg::showReference);
    // The paper chosen when the window opens shows its sizes too, not zeros.
    showReference(comboBox_page->currentText());
    // Needs the views from buildForm(), since it attaches the models to them.
    setUpModels();
    toolButton_errInfo->hide();
    // Connects slots such as on_btn_export_clicked by object name, so the names given in
    // buildForm() are part of the wiring and have to change together with the slots.
    QMetaObject::connectSlotsByName(this);
}

void StatisticsDlg::buildForm()
{
    setWindowTitle(QStringLiteral("统计工具"));
    resize(956, 631);
    edit_path = new QLineEdit(this);
    edit_path->setObjectName(QStringLiteral("edit_path"));
    btn_path = new QToolButton(this);
    btn_path->setObjectName(QStringLiteral("btn_path"));
    btn_path->setText(QStringLiteral("..."));
    btn_path->setStyleSheet(QStringLiteral(
        "QToolButton{background-color: transparent;} QToolButton:hover{background-color: #CCE8FF;}"));
    btn_statistics = new QPushButton(QStringLiteral("统计"), this);
    btn_statistics->setObjectName(QStringLiteral("btn_statistics"));
    btn_export = new QPushButton(QStringLiteral("导出"), this);
    btn_export->setObjectName(QStringLiteral("btn_export"));
    toolButton_errInfo = new QToolButton(this);
    toolButton_errInfo->setObjectName(QStringLiteral("toolButton_errInfo"));
    toolButton_errInfo->setText(QStringLiteral("?"));

    auto *top = new QHBoxLayout;
    top->addWidget(namedLabel(this, "label", QStringLiteral("路径选择")));
    auto *pathRow = new QHBoxLayout;
    pathRow->setSpacing(0);
    pathRow->addWidget(edit_path);
    pathRow->addWidget(btn_path);
    top->addLayout(pathRow, 1);
    top->addWidget(btn_statistics);
    top->addWidget(btn_export);
    top->addWidget(toolButton_errInfo);

    treeView_folder = new QTreeView(this);
    treeView_folder->setObjectName(QStringLiteral("treeView_folder"));
    tableView_file = new QTableView(this);
    tableView_file->setObjectName(QStringLiteral("tableView_file"));
    auto *views = new QVBoxLayout;
    // Equal stretch factors make the folder tree and the file table share the height evenly.
    views->addWidget(treeView_folder, 1);
    views->addWidget(tableView_file, 1);

    auto *body = new QHBoxLayout;
    body->addWidget(buildOptions());
    body->addLayout(views, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(body, 1);
}

// Builds the parameter panel and returns it for buildForm() to place. Besides the layout it sets
// the values a first run uses: 20 mm tolerance, sizes in MB and all formats.
QWidget *StatisticsDlg::buildOptions()
{
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    spinBox_threshold = new QSpinBox(frame);
    spinBox_threshold->setObjectName(QStringLiteral("spinBox_threshold"));
    spinBox_threshold->setRange(0, 9999);
    spinBox_threshold->setValue(20);
    spinBox_threshold->setSuffix(QStringLiteral(" mm"));
    buttonGroup_unit = new QButtonGroup(frame);
    buttonGroup_unit->setObjectName(QStringLiteral("buttonGroup_unit"));
    radioButton_MB = radio(frame, "radioButton_MB", QStringLiteral("MB"), buttonGroup_unit);
    radioButton_GB = radio(frame, "radioButton_GB", QStringLiteral("GB"), buttonGroup_unit);
    radioButton_MB->setChecked(true);
    buttonGroup_suffix = new QButtonGroup(frame);
    buttonGroup_suffix->setObjectName(QStringLiteral("buttonGroup_suffix"));
    radioButton_all = radio(frame, "radioButton_all", QStringLiteral("全部"), buttonGroup_suffix);
    radioButton_other = radio(frame, "radioButton_other", QStringLiteral("自定义"), buttonGroup_suffix);
    radioButton_all->setChecked(true);
    edit_filter_suffix = new QLineEdit(frame);
    edit_filter_suffix->setObjectName(QStringLiteral("edit_filter_suffix"));
    // Shows the expected form, suffixes separated by commas without spaces. It is a hint and not
    // content: with nothing typed, text() is empty.
    edit_filter_suffix->setPlaceholderText(QStringLiteral("jpg,jpeg,tif,tiff"));
    comboBox_page = new QComboBox(frame);
    comboBox_page->setObjectName(QStringLiteral("comboBox_page"));
    spinBox_page_width = referenceBox(frame, "spinBox_page_width");
    spinBox_page_height = referenceBox(frame, "spinBox_page_height");

    auto *grid = new QGridLayout(frame);
    grid->addWidget(heading(frame, "label_2", QStringLiteral("· 统计参数")), 0, 0, 1, 3);
    grid->addWidget(namedLabel(frame, "label_3", QStringLiteral("偏差范围：")), 1, 0);
    grid->addWidget(spinBox_threshold, 1, 1, 1, 2);
    grid->addWidget(namedLabel(frame, "label_4", QStringLiteral("大小单位：")), 2, 0);
    grid->addWidget(radioButton_MB, 2, 1);
    grid->addWidget(radioButton_GB, 2, 2);
    grid->addWidget(namedLabel(frame, "label_5", QStringLiteral("图像格式：")), 3, 0);
    grid->addWidget(radioButton_all, 3, 1);
    grid->addWidget(radioButton_other, 3, 2);
    grid->addWidget(edit_filter_suffix, 4, 1, 1, 2);
    grid->addWidget(heading(frame, "label_6", QStringLiteral("· 幅面大小对照")), 5, 0, 1, 3);
    grid->addWidget(namedLabel(frame, "label_7", QStringLiteral("幅面类型：")), 6, 0);
    grid->addWidget(comboBox_page, 6, 1, 1, 2);
    grid->addWidget(namedLabel(frame, "label_8", QStringLiteral("    宽度：")), 7, 0);
    grid->addWidget(spinBox_page_width, 7, 1, 1, 2);
    grid->addWidget(namedLabel(frame, "label_9", QStringLiteral("    高度：")), 8, 0);
    grid->addWidget(spinBox_page_height, 8, 1, 1, 2);
    // Row 9 holds no widget and takes up the spare height, which keeps the controls together at
    // the top.
    grid->setRowStretch(9, 1);
    return frame;
}

// Fixes the column order that the rest of the class relies on by number. In the tree, column 0 is
// the name, 1 to 7 are page counts, 8 the files, 9 the size and 10 the path; fillTree() and
// folderRow() supply their cells in this order.
void StatisticsDlg::setUpModels()
{
    m_treeModel->setHorizontalHeaderLabels({QStringLiteral("目录名"), QStringLiteral("折和A4"), QStringLiteral("A4"),
                                            QStringLiteral("A3"), QStringLiteral("A2"), QStringLiteral("A1"),
                                            QStringLiteral("A0"), overA0, QStringLiteral("文件个数"),
                                            QStringLiteral("大小"), QStringLiteral("路径")});
    m_treeModel->appendRow(new QStandardItem(QStringLiteral("统计结果")));
    // updateFileTableModel() appends its eight cells in exactly this order.
    m_fileModel->setHorizontalHeaderLabels({QStringLiteral("文件名"), QStringLiteral("图像DPI"), QStringLiteral("图像幅面"),
                                            QStringLiteral("图像大小"), QStringLiteral("图像色彩"),
                                            QStringLiteral("文件大小"), QStringLiteral("文件类型"), QStringLiteral("路径")});
    treeView_folder->setModel(m_treeModel);
    treeView_folder->setSelectionMode(QAbstractItemView::SingleSelection);
    treeView_folder->setSelectionBehavior(QAbstractItemView::SelectRows);
    treeView_folder->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeView_folder->setColumnWidth(0, 280);
    tableView_file->setModel(m_fileModel);
    tableView_file->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView_file->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView_file->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView_file->horizontalHeader()->setStretchLastSection(true);
}

void StatisticsDlg::showReference(const QString &pageType)
{
    // A type missing from the map gives a default QSize of -1 by -1, which the boxes' range of 0
    // to 9999 turns into 0 and 0.
    const QSize size = FolderStatistics::pageSizeMap().value(pageType);
    spinBox_page_width->setValue(size.width());
    spinBox_page_height->setValue(size.height());
}

// Uses the tolerance held in m_run, not the present value of the spin box, so a changed threshold
// has no effect here until the next run.
QString StatisticsDlg::getPageType(QSize pixelSize, int xDpi, int yDpi) const
{
    return FolderStatistics::pageType(pixelSize, xDpi, yDpi, m_run.tolerance);
}

void StatisticsDlg::loadDirInfo(stDirStatInfo &dir)
{
    m_run.loadDirInfo(dir);
}

// Reads the unit button at the moment of the call. Switching between MB and GB therefore leaves
// the sizes already in the tree as they are until it is filled again.
QString StatisticsDlg::sizeText(quint64 bytes) const
{
    return StatisticsExport::sizeText(bytes, radioButton_GB->isChecked());
}

void StatisticsDlg::on_btn_path_clicked()
{
    const QString chosen = UiHelper::getExistingDirectory(this, QString());
    // Cancelling keeps the path that was entered before.
    if (chosen.isEmpty())
        return;
    qDebug() << "Dir Path:" << chosen;
    edit_path->setText(chosen);
}

void StatisticsDlg::on_btn_statistics_clicked()
{
    const QString path = edit_path->text();
    // Without an existing folder nothing happens, and the previous result stays in m_run and on
    // screen.
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return;
    const QDir folder(path);
    // Has to precede the scan, since it hands the run its inputs. The path is made absolute and
    // cleaned, so /data/a/../b becomes /data/b. The suffix text is cut at commas, jpg,tif giving
    // two entries, and is passed along even when all formats are chosen.
    m_run.reset(folder.dirName(), QDir::cleanPath(folder.absolutePath()), spinBox_threshold->value(),
                radioButton_all->isChecked(), edit_filter_suffix->text().split(QLatin1Char(',')));

    // The scan cannot be cancelled: the dialog's cancel stays unconnected and it closes when the
    // scan has returned.
    WaitingDlg dialog;
    // A new watcher for each run; the member points to it only while the scan lasts.
    watcher = new QFutureWatcher<void>(this);
    QFutureWatcher<void> *const current = watcher;
    // The callback captures the local pointer, so progress goes to the watcher of this run
    // whatever happens to the member.
    m_run.progress = [current](const QString &name) { emit current->progressTextChanged(name); };
    // The scan writes to m_run while this function waits here, so its results are read only below,
    // after the call has returned.
    BackgroundTask::execWhileRunning(dialog, *current, [this] { m_run.run(); });
    // The callback holds a plain pointer to the watcher. It has to be dropped before the watcher
    // is deleted, or m_run would keep a function that refers to a dead object.
    m_run.progress = nullptr;
    current->deleteLater();
    watcher = nullptr;

    qDebug() << m_run.rootDir.name << m_run.rootDir.files.size() << m_run.rootDir.subDirs.size();
    fillTree();
    // Set in both directions, because the button may still be visible from an earlier run that had
    // errors. Its tooltip lists the files one per line.
    if (m_run.errFiles.isEmpty()) {
        toolButton_errInfo->hide();
    } else {
        toolButton_errInfo->setToolTip(m_run.errFiles.join(QLatin1Char('\n')));
        toolButton_errInfo->show();
    }
}

void StatisticsDlg::fillTree()
{
    // Detached while it is refilled, so the view does not follow every row.
    treeView_folder->setModel(nullptr);
    // Removing the rows deletes their items but keeps the column headings, which clear() would
    // drop as well.
    m_treeModel->removeRows(0, m_treeModel->rowCount());
    // The totals have to be the first top-level row: on_treeView_folder_clicked() ignores row 0
    // because no folder belongs to it.
    QList<QStandardItem *> totals = {new QStandardItem(QStringLiteral("统计")),
                                     new QStandardItem(QString::number(FolderStatistics::a4Equivalent(m_run.pageTypeCounts)))};
    // The order has to follow the headings, from A4 in column 2 to the largest size in column 7.
    for (const QString &name : {QStringLiteral("A4"), QStringLiteral("A3"), QStringLiteral("A2"), QStringLiteral("A1"),
                                QStringLiteral("A0"), overA0})
        totals << new QStandardItem(QString::number(m_run.pageTypeCount(name)));
    // The last cell, the path column, is left empty because the totals stand for no single folder.
    totals << new QStandardItem(QString::number(m_run.totalFileCount)) << new QStandardItem(sizeText(m_run.totalSize))
           << new QStandardItem;
    m_treeModel->appendRow(totals);
    auto *root = new QStandardItem(m_run.rootDir.name);
    // Appended before it is filled, because updateData2TreeModel() finds the root's row through
    // item->row(), which needs the item to be in the model.
    m_treeModel->appendRow(root);
    qDebug() << "start load treeview: " << now();
    updateData2TreeModel(m_run.rootDir, root);
    qDebug() << "end load treeview: " << now();
    treeView_folder->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeView_folder->setModel(m_treeModel);
    // Attaching the model again rebuilds the header, so the column width has to be set once more.
    // Expanding likewise needs the model in place.
    treeView_folder->setColumnWidth(0, 280);
    treeView_folder->expandAll();
}

// Columns 1 to 10 of a folder's row: its own counts, files, size and path.
QList<QStandardItem *> StatisticsDlg::folderRow(const stDirStatInfo &dir) const
{
    QList<QStandardItem *> row;
    // Seven counts in the order of headings 1 to 7; together with the three cells below they make
    // ten, and the callers place cell 0 in column 1.
    for (int count : {dir.a4Equivalent, dir.a4Count, dir.a3Count, dir.a2Count, dir.a1Count, dir.a0Count,
                      dir.overA0Count})
        row << new QStandardItem(StatisticsExport::countText(count));
    // A negative size is raised to 0 before the conversion, as -1 would become
    // 18446744073709551615 when unsigned.
    row << new QStandardItem(QString::number(dir.files.size()))
        << new QStandardItem(sizeText(quint64(qMax<qint64>(0, dir.totalSize)))) << new QStandardItem(dir.path);
    return row;
}

// Fills the tree below item, which is the name cell of dir and already part of the model. Each
// call writes the rows of dir's direct subfolders and calls itself for those that have subfolders
// of their own, so the depth of the recursion follows the depth of the folders.
void StatisticsDlg::updateData2TreeModel(const stDirStatInfo &dir, QStandardItem *item)
{
    qDebug() << "updateData2TreeModel" << item->parent() << item->text() << dir.name << dir.subDirs.size();
    // Only a top-level item has no parent. Its cells are written here; those of deeper folders
    // were already set by the loop of the calling level, so writing them again is avoided.
    if (!item->parent()) {
        const QList<QStandardItem *> row = folderRow(dir);
        for (int column = 0; column < row.size(); ++column)
            m_treeModel->setItem(item->row(), column + 1, row.at(column));
    }
    for (int i = 0; i < dir.subDirs.size(); ++i) {
        const stDirStatInfo &sub = dir.subDirs.at(i);
        auto *name = new QStandardItem(sub.name);
        // The name cell is attached before the recursion, and the item takes ownership of it. The
        // row number equals the folder's index in subDirs.
        item->setChild(i, 0, name);
        const QList<QStandardItem *> row = folderRow(sub);
        for (int column = 0; column < row.size(); ++column)
            item->setChild(i, column + 1, row.at(column));
        if (!sub.subDirs.isEmpty())
            updateData2TreeModel(sub, name);
    }
}

void StatisticsDlg::on_treeView_folder_clicked(const QModelIndex &index)
{
    // Row 0 alone is not enough as a test: the first subfolder of any folder is row 0 as well, but
    // has a valid parent.
    if (!index.parent().isValid() && index.row() == 0)
        return;
    // The path is read from column 10 of the clicked row, so a click on any cell of the row works.
    const QString path = index.sibling(index.row(), 10).data().toString();
    stDirStatInfo found;
    if (findDirInfo(path, m_run.rootDir, found))
        updateFileTableModel(found);
}

// Searches depth first and copies the matching record into found, which stays untouched when the
// result is false. Paths and not names are compared, since folders in different branches may share
// a name.
bool StatisticsDlg::findDirInfo(const QString &path, const stDirStatInfo &dir, stDirStatInfo &found)
{
    if (dir.path == path) {
        found = dir;
        return true;
    }
    for (const stDirStatInfo &sub : dir.subDirs) {
        if (sub.path == path) {
            found = sub;
            return true;
        }
        // Subfolders without children were fully tested just above, so the search goes down only
        // where there is something left to compare.
        if (!sub.subDirs.isEmpty() && findDirInfo(path, sub, found))
            return true;
    }
    return false;
}

void StatisticsDlg::updateFileTableModel(const stDirStatInfo &dir)
{
    m_fileModel->removeRows(0, m_fileModel->rowCount());
    for (const stFileStatInfo &file : dir.files) {
        // Takes the text after the last dot: page.01.tif gives TIF. Without a dot lastIndexOf()
        // returns -1, the cut starts at 0 and the whole name is shown in capitals.
        const QString type = file.fileName.mid(file.fileName.lastIndexOf(QLatin1Char('.')) + 1).toUpper();
        // File sizes are given in KB here whichever unit is selected; that choice applies to the
        // folder sizes. The path cell holds the folder, not the file.
        m_fileModel->appendRow({new QStandardItem(file.fileName), new QStandardItem(file.dpi),
                                new QStandardItem(file.pageType),
                                new QStandardItem(QStringLiteral("%1x%2").arg(file.imageSize.width()).arg(file.imageSize.height())),
                                new QStandardItem(file.colorMode),
                                new QStandardItem(QStringLiteral("%1KB").arg(file.fileSize / 1024)),
                                new QStandardItem(type), new QStandardItem(dir.path)});
    }
}

void StatisticsDlg::on_btn_export_clicked()
{
    QString file = UiHelper::getSaveFileName(this, tr("保存"), QStringLiteral("/"), tr("Excel (.xlsx)"));
    if (file.isEmpty())
        return;
    // Only a name without any suffix is completed: report becomes report.xlsx, while report.v2
    // counts as having the suffix v2 and stays.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".xlsx");
    QString error;
    // Exports the result held in m_run with the unit chosen now, which may differ from the one in
    // the tree. The detailed error goes to the log, while the operator sees a short notice.
    if (!StatisticsExport::writeWorkbook(file, m_run, radioButton_GB->isChecked(), edit_path->text(), &error)) {
        qWarning() << "statistics export failed" << error;
        UiHelper::showToast(QStringLiteral("导出失败"), QStringLiteral("#FF0000"), QStringLiteral("#FFFFFF"));
        return;
    }
    UiHelper::showToast(QStringLiteral("导出完成：") + file, QStringLiteral("#0000FF"), QStringLiteral("#FFFFFF"));
}
