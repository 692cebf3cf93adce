/*
 * Shows a folder's images as pages of thumbnails and keeps the set of checked files across them.
 * refreshView takes a folder, an order and the checked files, and loadPage then builds a fresh
 * grid for one slice of m_files; paging only changes m_page and calls loadPage again. Checks
 * travel both ways: a change in a cell is noted and signalled on, and setFileChecked brings one in
 * from outside. Since the grid holds just the current page, m_checkedFiles is the lasting record
 * from which each new grid is ticked. Blank page detection goes through the whole folder and feeds
 * its finds into the same record.
 */
#include "imageviewdlg.h"

#include "blankpages.h"
#include "filetablemodel.h"
#include "prompteddialogs.h"
#include "rubberbandwidget.h"
#include "uihelper.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QPushButton *pushButton(const QString &name, const QString &text, QSize minimum, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setMinimumSize(minimum);
    return button;
}

QToolButton *zoomButton(const QString &name, const QString &icon, const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(QIcon(icon));
    button->setText(text);
    return button;
}

} // namespace

ImageViewDlg::ImageViewDlg(QWidget *parent) : QWidget(parent)
{
    setupForm();
}

void ImageViewDlg::setupForm()
{
    setObjectName(QStringLiteral("ImageViewDlg"));
    setWindowTitle(QStringLiteral("Form"));
    resize(1153, 599);
    auto *layout = new QVBoxLayout(this);

    auto *title = new QLabel(QStringLiteral("  预览"), this);
    title->setObjectName(QStringLiteral("label"));
    title->setStyleSheet(QStringLiteral("font: 700 12pt \"Microsoft YaHei UI\";"));
    layout->addWidget(title);

    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFixedHeight(51);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    auto *row = new QHBoxLayout(frame);
    m_btnSignBlankPage = pushButton(QStringLiteral("btn_sign_blank_page"), QStringLiteral("标记空白页"), {100, 28}, frame);
    m_comboBox = new QComboBox(frame);
    m_comboBox->setObjectName(QStringLiteral("comboBox"));
    // The item index is passed on as fileSort, so the order matters: 0 sorts by name and 1 by
    // size.
    m_comboBox->addItems({QStringLiteral("文件名排序"), QStringLiteral("文件大小排序")});
    m_comboBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_comboBox->setMinimumSize(100, 28);
    m_btnBig = zoomButton(QStringLiteral("btn_big"), QStringLiteral(":/images/zoom_in.ico"), QStringLiteral("＋"), frame);
    m_btnSmall = zoomButton(QStringLiteral("btn_small"), QStringLiteral(":/images/zoom_out.ico"), QStringLiteral("－"), frame);
    m_btnPrevPage = pushButton(QStringLiteral("btn_prev_page"), QStringLiteral("上一页"), {55, 28}, frame);
    m_labelPageInfo = new QLabel(QStringLiteral("1/1"), frame);
    m_labelPageInfo->setObjectName(QStringLiteral("label_page_info"));
    m_labelPageInfo->setStyleSheet(QStringLiteral("font: 10pt \"Microsoft YaHei UI\";"));
    m_btnNextPage = pushButton(QStringLiteral("btn_next_page"), QStringLiteral("下一页"), {55, 28}, frame);
    row->addWidget(m_btnSignBlankPage);
    row->addWidget(m_comboBox);
    row->addWidget(m_btnBig);
    row->addWidget(m_btnSmall);
    row->addWidget(m_btnPrevPage);
    row->addWidget(m_labelPageInfo);
    row->addWidget(m_btnNextPage);
    row->addStretch();
    layout->addWidget(frame);

    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("scrollArea"));
    m_scrollArea->setStyleSheet(QStringLiteral("QScrollArea {border:0px solid #838486;  }"));
    m_scrollArea->setWidgetResizable(true);
    auto *contents = new QWidget;
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    contents->resize(1135, 489);
    m_scrollArea->setWidget(contents);
    layout->addWidget(m_scrollArea);

    // The slots are connected by hand. Their names also fit Qt's on_object_signal pattern, so
    // adding connectSlotsByName would run each of them twice per signal.
    connect(m_btnSignBlankPage, &QPushButton::clicked, this, &ImageViewDlg::on_btn_sign_blank_page_clicked);
    connect(m_comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ImageViewDlg::on_comboBox_currentIndexChanged);
    connect(m_btnBig, &QToolButton::clicked, this, &ImageViewDlg::on_btn_big_clicked);
    connect(m_btnSmall, &QToolButton::clicked, this, &ImageViewDlg::on_btn_small_clicked);
    connect(m_btnPrevPage, &QPushButton::clicked, this, &ImageViewDlg::on_btn_prev_page_clicked);
    connect(m_btnNextPage, &QPushButton::clicked, this, &ImageViewDlg::on_btn_next_page_clicked);
}

QFileInfoList ImageViewDlg::listImages(const QString &dirPath, int fileSort)
{
    QDir dir(dirPath);
    dir.setNameFilters(FileTableModel::imageFilters());
    dir.setFilter(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    // QDir::Size alone puts the largest first, so Reversed is needed for smallest first. Any
    // fileSort other than 1 sorts by name.
    dir.setSorting(fileSort == 1 ? QDir::Size | QDir::Reversed : QDir::Name);
    return dir.entryInfoList();
}

void ImageViewDlg::refreshView(QString dirPath, int fileSort, QStringList checkedFiles)
{
    m_dirPath = dirPath;
    m_checkedFiles = checkedFiles;
    // noteChecked removes a single entry when a file is unchecked, so a duplicate left here would
    // keep that file checked.
    m_checkedFiles.removeDuplicates();
    m_page = 0;
    m_files = listImages(dirPath, fileSort);
    loadPage();
}

void ImageViewDlg::noteChecked(const QString &file, bool checked)
{
    if (checked) {
        if (!m_checkedFiles.contains(file))
            m_checkedFiles.append(file);
    } else {
        m_checkedFiles.removeOne(file);
    }
}

void ImageViewDlg::setFileChecked(QString file, bool checked)
{
    // Noted first, whether or not the file is on the current page; a file of another page gets its
    // tick when loadPage shows it.
    noteChecked(file, checked);
    if (m_grid)
        m_grid->setFileChecked(file, checked);
}

int ImageViewDlg::pageCount() const
{
    // Rounds up: 100 files give 149 / 50 = 2 pages, 101 give 150 / 50 = 3, and an empty folder
    // gives 0.
    return (m_files.size() + pageSize - 1) / pageSize;
}

void ImageViewDlg::loadPage()
{
    if (m_grid) {
        // Deletion waits for the event loop, so the old grid is not destroyed under a call that is
        // still running in it.
        m_grid->deleteLater();
        m_grid = nullptr;
    }
    // m_zoom is an offset from full scale: the initial -0.3 makes a grid at 0.7.
    auto *grid = new RubberBandWidget(1 + m_zoom);
    connect(grid, &RubberBandWidget::sigFileCheckedStateChanged, this, [this](QString file, bool checked) {
        // The record is updated before the signal goes out, so a receiver that asks for
        // checkedFiles() already sees the change.
        noteChecked(file, checked);
        emit sigFileCheckStateChanged(file, checked);
    });
    const int pages = pageCount();
    // Brings the page back into range when there are fewer pages than before: page index 3 with 2
    // pages becomes 1, and with no pages it becomes 0.
    if (m_page >= qMax(pages, 1))
        m_page = qMax(pages - 1, 0);
    if (m_page < 0)
        m_page = 0;
    QStringList paths;
    // With 120 files, page index 2 covers 100 to 119; the qMin ends the last page at the list's
    // end.
    for (int i = m_page * pageSize; i < qMin(m_page * pageSize + pageSize, m_files.size()); ++i)
        paths.append(m_files.at(i).absoluteFilePath());
    grid->setImageFiles(paths);
    // The scroll area takes the grid and disposes of the page it showed before.
    QWidget *previous = m_scrollArea->takeWidget();
    if (previous && previous != grid)
        previous->deleteLater();
    m_scrollArea->setWidget(grid);
    m_grid = grid;
    // The loop runs over a copy because ticking a cell can come back through the grid's signal to
    // noteChecked, which works on m_checkedFiles.
    const QStringList checked = m_checkedFiles;
    for (const QString &path : checked) {
        if (paths.contains(path))
            grid->setFileChecked(path, true);
    }
    // An empty folder reads 1/1 with both buttons disabled, since 0 < -1 is false.
    m_labelPageInfo->setText(QStringLiteral("%1/%2").arg(m_page + 1).arg(qMax(pages, 1)));
    m_btnPrevPage->setEnabled(m_page > 0);
    m_btnNextPage->setEnabled(m_page < pages - 1);
}

void ImageViewDlg::on_btn_next_page_clicked()
{
    if (m_page < pageCount() - 1) {
        ++m_page;
        loadPage();
    }
}

void ImageViewDlg::on_btn_prev_page_clicked()
{
    if (m_page > 0) {
        --m_page;
        loadPage();
    }
}

void ImageViewDlg::on_btn_big_clicked()
{
    // One step takes the offset from -0.3 to -0.2, so the scale goes from 0.7 to 0.8. The grid is
    // rescaled in place, which keeps the page and its ticks, and later grids take the same offset
    // in loadPage.
    if (m_zoom < 1)
        m_zoom = float(double(m_zoom) + 0.1);
    if (m_grid)
        m_grid->setScale(m_zoom + 1);
}

void ImageViewDlg::on_btn_small_clicked()
{
    if (m_zoom > -1)
        m_zoom = float(double(m_zoom) - 0.1);
    if (m_grid)
        m_grid->setScale(m_zoom + 1);
}

void ImageViewDlg::on_comboBox_currentIndexChanged(int index)
{
    // A new order regroups the pages, so the view returns to the first one; the checked files are
    // handed back in and survive the change.
    refreshView(m_dirPath, index, QStringList(m_checkedFiles));
}

void ImageViewDlg::on_btn_sign_blank_page_clicked()
{
    if (m_dirPath.isEmpty() || !QDir(m_dirPath).exists())
        return;
    QStringList files;
    // Read from disk again and not taken from m_files, so images added since the last refresh are
    // examined too. The order has no bearing on the result.
    for (const QFileInfo &info : listImages(m_dirPath, 0))
        files.append(info.absoluteFilePath());
    if (files.isEmpty())
        return;

    vorn::Progress progress(QString(), QStringLiteral("正在检测空白页..."), files.size(), this, QStringLiteral("取消"));
    const QStringList blank = BlankPages::find(files, [&progress](int i) {
        progress.setValue(i);
        // Returning false tells the search to stop. processEvents lets a click on the cancel
        // button arrive during the loop, to be seen here on the next call.
        if (progress.wasCanceled())
            return false;
        QCoreApplication::processEvents();
        return true;
    });
    progress.setValue(files.size());

    if (blank.isEmpty()) {
        UiHelper::showToast(QStringLiteral("未检测到空白页"), QStringLiteral("#0000FF"), QStringLiteral("#FFFFFF"));
        return;
    }
    // Every blank page is checked in the file list at once, on the page shown or not: a delete or
    // batch of the checked pages that follows acts on all of them. A cell of the page shown tells
    // the list itself when it changes; the others are told here.
    QSet<QString> shown;
    // This has to be the same slice that loadPage gave the grid, or a file would be sent down the
    // wrong branch below.
    for (int i = m_page * pageSize; i < qMin(m_page * pageSize + pageSize, m_files.size()); ++i)
        shown.insert(m_files.at(i).absoluteFilePath());
    for (const QString &path : blank) {
        // Recorded for both branches, so blank pages that are not on screen get their tick when
        // their page is loaded.
        noteChecked(path, true);
        if (m_grid && shown.contains(path))
            m_grid->setFileChecked(path, true);
        else
            emit sigFileCheckStateChanged(path, true);
    }
    UiHelper::showInfoBox(QStringLiteral("提示"), QStringLiteral("检测到 %1 个空白页，已自动勾选").arg(blank.size()));
}
