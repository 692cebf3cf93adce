/*
 * Lets an operator split scanned image folders into the items listed in an Excel sheet, by page
 * count or by page number. Importing a workbook or changing its sheet stores the header names and
 * their column numbers, which fill the combos and later turn the chosen texts back into columns,
 * so an import has to come before a split. Both split buttons run one sequence: read the sheet
 * again, check entries, folders and names, ask for a destination, then copy under a modal waiting
 * dialog. The entry list and image root kept between these steps are shared by the checks and the
 * copy.
 */
#include "splittooldlg.h"

#include "backgroundtask.h"
#include "filetablemodel.h"
#include "foldertablemodel.h"
#include "numberingcontrols.h"
#include "settingshelper.h"
#include "uihelper.h"
#include "utils.h"
#include "waitingdlg.h"
#include "xlsxdocument.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Names of sheet columns separated by slashes. split() cuts the text at each slash, so this
// default yields the two fields 案卷档号 and 档号. It stays in the form until loadSettings() finds a
// stored rule.
const QString defaultStorageRule = QStringLiteral("案卷档号/档号");

QLabel *label(QWidget *parent, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setMinimumWidth(80);
    return l;
}

// Returns the widget with its own type, so that creating, naming and storing it fit in one
// expression. The name matters beyond styling: connectSlotsByName() finds the sender of an
// on_..._clicked slot by it.
template <typename W>
W *named(W *widget, const char *objectName)
{
    widget->setObjectName(QString::fromLatin1(objectName));
    return widget;
}

void showError(const QString &text)
{
    UiHelper::showInfoBox(QStringLiteral("错误"), text);
}

// Selects text in combo, or nothing when it is not listed.
void selectText(QComboBox *combo, const QString &text)
{
    // findText() gives -1 for a text that is not listed, and index -1 is a combo's state without a
    // selection. The whole text has to match, so 档号 does not select 案卷档号.
    combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

} // namespace

std::unique_ptr<Xlsx::Document> chooseEntryListWorkbook(QWidget *parent, QLineEdit *pathField, QComboBox *sheets,
                                                        const QMetaObject::Connection &ownConnection)
{
    const QString path = UiHelper::getOpenFileName(parent, QStringLiteral("打开Excel文件"), QStringLiteral("/home"),
                                                   QStringLiteral("Excel (*.xlsx)"));
    if (path.isEmpty())
        return nullptr;
    // Only the caller's own connection goes: the combo's internal ones stay.
    QObject::disconnect(ownConnection);
    // Clearing a filled combo emits currentTextChanged. With the caller's connection still in
    // place that would start a header read for a sheet name that no longer applies, hence the
    // disconnect first.
    sheets->clear();
    pathField->setText(path);
    auto book = std::make_unique<Xlsx::Document>(path);
    if (!book->isLoaded())
        qWarning().noquote() << "workbook not loaded:" << book->errorString();
    // A workbook that failed to load is returned too, so a caller has to test for null, which
    // means cancelled, and then isLoaded().
    return book;
}

SplitToolDlg::SplitToolDlg(QWidget *parent)
    : QDialog(parent)
    , folderModel(new FolderTableModel(this))
    , imageNameFilters(FileTableModel::imageFilters())
{
    setObjectName(QStringLiteral("SplitToolDlg"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The order counts: connectControls() and loadSettings() use the widgets made here, and stored
    // settings have to come after the form's defaults to replace them.
    buildForm();
    connectControls();
    loadSettings();
    // Connects slots named on_object_signal, such as on_btn_fj_pageno_clicked to the clicked
    // signal of btn_fj_pageno. It searches the children that exist now, so it has to follow
    // buildForm(). Renaming an object without its slot leaves that button without effect.
    QMetaObject::connectSlotsByName(this);
}

// The widgets, the folder model, and the menu hang in the Qt object tree below the dialog, which
// deletes them.
SplitToolDlg::~SplitToolDlg() = default;

// Each widget gets a parent when it is created and is owned through it. The inner layouts are
// created without one, because addLayout() hands them to the layout that takes them in.
void SplitToolDlg::buildForm()
{
    setWindowTitle(QStringLiteral("分件工具"));
    resize(722, 532);

    auto *left = new QFrame(this);
    left->setFixedWidth(300);
    btn_load_folder = named(new QPushButton(QStringLiteral("载入数据目录"), left), "btn_load_folder");
    btn_load_folder->setMinimumHeight(35);
    tableView = named(new QTableView(left), "tableView");
    tableView->setModel(folderModel);
    tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    // The header calls address columns by index, so they need the model that was set above. Column
    // 0 is kept narrow because it holds the check state that onTableClicked() toggles; column 1
    // takes the remaining width.
    tableView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    tableView->horizontalHeader()->resizeSection(0, 30);
    tableView->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // With this policy the view emits customContextMenuRequested, which connectControls() uses to
    // show the menu, in place of handling the event itself.
    tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->addWidget(btn_load_folder);
    leftLayout->addWidget(tableView);

    auto *right = new QFrame(this);
    edit_fj_excelpath = named(new QLineEdit(right), "edit_fj_excelpath");
    btn_fj_import_excel = named(new QToolButton(right), "btn_fj_import_excel");
    btn_fj_import_excel->setText(QStringLiteral("..."));
    btn_fj_import_excel->setFixedSize(24, 24);
    combox_fj_sheet = named(new QComboBox(right), "combox_fj_sheet");
    comboBox_ajdh = named(new QComboBox(right), "comboBox_ajdh");
    comboBox_dh = named(new QComboBox(right), "comboBox_dh");
    comboBox_yh = named(new QComboBox(right), "comboBox_yh");
    comboBox_ys = named(new QComboBox(right), "comboBox_ys");
    comboBox_fj_rename = named(new QComboBox(right), "comboBox_fj_rename");

    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(new QLabel(QStringLiteral("条目excel："), right));
    pathRow->addWidget(edit_fj_excelpath);
    pathRow->addWidget(btn_fj_import_excel);
    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(22);
    grid->addWidget(label(right, QStringLiteral("sheet页：")), 0, 0);
    grid->addWidget(combox_fj_sheet, 0, 1);
    grid->addWidget(label(right, QStringLiteral("案卷档号列：")), 1, 0);
    grid->addWidget(comboBox_ajdh, 1, 1);
    grid->addWidget(label(right, QStringLiteral("档号列：")), 2, 0);
    grid->addWidget(comboBox_dh, 2, 1);
    grid->addWidget(label(right, QStringLiteral("页号列：")), 3, 0);
    grid->addWidget(comboBox_yh, 3, 1);
    grid->addWidget(label(right, QStringLiteral("页数列：")), 4, 0);
    grid->addWidget(comboBox_ys, 4, 1);

    frame_rename_rule = named(new QFrame(right), "frame_rename_rule");
    frame_rename_rule->setMinimumHeight(80);
    edit_prefix = named(new QComboBox(frame_rename_rule), "edit_prefix");
    // The prefix may be typed freely or picked from the header names that guessColumns() puts in
    // the list. copyParams() passes on which of the two applies through prefixNamesColumn().
    edit_prefix->setEditable(true);
    spinBox_codeNo = named(new QSpinBox(frame_rename_rule), "spinBox_codeNo");
    // saveSettings() stores just the storage rule and the page check, so numbering begins again at
    // 1 with length 4 whenever the dialog is built.
    spinBox_codeNo->setRange(0, 99999);
    spinBox_codeNo->setValue(1);
    edit_suffix = named(new QLineEdit(frame_rename_rule), "edit_suffix");
    spinBox_codeLen = named(new QSpinBox(frame_rename_rule), "spinBox_codeLen");
    spinBox_codeLen->setRange(0, 99);
    spinBox_codeLen->setValue(4);
    auto *ruleGrid = new QGridLayout(frame_rename_rule);
    ruleGrid->addWidget(new QLabel(QStringLiteral("前缀："), frame_rename_rule), 0, 0);
    ruleGrid->addWidget(edit_prefix, 0, 1);
    ruleGrid->addWidget(new QLabel(QStringLiteral("起始编码："), frame_rename_rule), 0, 2);
    ruleGrid->addWidget(spinBox_codeNo, 0, 3);
    ruleGrid->addWidget(new QLabel(QStringLiteral("后缀："), frame_rename_rule), 1, 0);
    ruleGrid->addWidget(edit_suffix, 1, 1);
    ruleGrid->addWidget(new QLabel(QStringLiteral("编码长度：："), frame_rename_rule), 1, 2);
    ruleGrid->addWidget(spinBox_codeLen, 1, 3);

    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->addLayout(pathRow);
    rightLayout->addLayout(grid);
    rightLayout->addWidget(comboBox_fj_rename);
    rightLayout->addWidget(frame_rename_rule);
    rightLayout->addStretch();

    edit_save_format = named(new QLineEdit(defaultStorageRule, this), "edit_save_format");
    edit_save_format->setMinimumWidth(266);
    checkBox_checkPageNo = named(new QCheckBox(QStringLiteral("核对条目中页码与页数"), this), "checkBox_checkPageNo");
    checkBox_checkPageNo->setChecked(true);
    btn_fj_pagecount = FileToolForms::stateButton(this, "btn_fj_pagecount", QStringLiteral("页数分件"), QStringLiteral("ok"));
    btn_fj_pagecount->setMinimumHeight(30);
    btn_fj_pageno = FileToolForms::stateButton(this, "btn_fj_pageno", QStringLiteral("页号分件"), QStringLiteral("ok"));
    btn_fj_pageno->setMinimumHeight(30);

    auto *columns = new QHBoxLayout;
    columns->addWidget(left);
    columns->addWidget(right);
    auto *ruleRow = new QHBoxLayout;
    ruleRow->addWidget(new QLabel(QStringLiteral("存储规则："), this));
    ruleRow->addWidget(edit_save_format);
    ruleRow->addWidget(checkBox_checkPageNo);
    ruleRow->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn_fj_pagecount);
    buttons->addWidget(btn_fj_pageno);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(ruleRow);
    layout->addLayout(buttons);
}

void SplitToolDlg::connectControls()
{
    connect(tableView, &QTableView::clicked, this, &SplitToolDlg::onTableClicked);
    // The menu is built once and owned by the table. Its actions act on the model directly, so
    // they affect the check marks whichever row was clicked.
    contextMenu = new QMenu(tableView);
    contextMenu->addAction(QStringLiteral("全选"), folderModel, &FolderTableModel::checkAll);
    contextMenu->addAction(QStringLiteral("取消全选"), folderModel, &FolderTableModel::uncheckAll);
    connect(tableView, &QWidget::customContextMenuRequested, this,
            [this] { contextMenu->popup(QCursor::pos()); });

    comboBox_fj_rename->clear();
    // The number attached to each item is the naming mode handed to the copy job, and
    // SplitCopy::Custom is compared with it. Reordering or rewording the items is harmless as long
    // as each keeps its number.
    comboBox_fj_rename->addItem(QStringLiteral("分件后自动从1开始命名（保留原命名长度）"), 0);
    comboBox_fj_rename->addItem(QStringLiteral("分件后保留原命名"), 1);
    comboBox_fj_rename->addItem(QStringLiteral("自定义命名"), 2);
    comboBox_fj_rename->setCurrentIndex(0);
    // The change signal is connected further down, so selecting the first item above triggers
    // nothing. Mode 0 and the hidden rule frame are therefore set by hand to match it.
    renameMode = 0;
    frame_rename_rule->hide();
    connect(comboBox_fj_rename, &QComboBox::currentTextChanged, this, [this] {
        renameMode = comboBox_fj_rename->currentData().toInt();
        frame_rename_rule->setVisible(renameMode == SplitCopy::Custom);
    });
}

void SplitToolDlg::loadSettings()
{
    const QVariant rule = SettingsHelper::getSettingsValue(SettingsKey::entrySplitSaveFormat);
    // An invalid value means that nothing usable is stored, and the default from buildForm()
    // stays. A stored false for the page check is valid and does replace the default of true.
    if (rule.isValid())
        edit_save_format->setText(rule.toString());
    const QVariant check = SettingsHelper::getSettingsValue(SettingsKey::entrySplitCheckPageNo);
    if (check.isValid())
        checkBox_checkPageNo->setChecked(check.toBool());
}

// split() calls this before any of its checks, so the operator's choices are kept even when the
// run stops at an error.
void SplitToolDlg::saveSettings()
{
    SettingsHelper::setSettingsValue(SettingsKey::entrySplitSaveFormat, edit_save_format->text());
    SettingsHelper::setSettingsValue(SettingsKey::entrySplitCheckPageNo, checkBox_checkPageNo->isChecked());
}

void SplitToolDlg::onTableClicked(const QModelIndex &index)
{
    if (!index.isValid()) {
        qWarning() << "void index";
        return;
    }
    // A click in another column just selects the row and leaves its check mark alone.
    if (index.column() == 0)
        folderModel->toggleChecked(index.row());
}

void SplitToolDlg::on_btn_load_folder_clicked()
{
    const QString path = UiHelper::getExistingDirectory(this, QString(), QString());
    if (path.isEmpty())
        return;
    // The root path and the model's root have to change together: the checked folders come from
    // the model, while the folder check and the copy look for images below imageRootPath.
    // Cancelling leaves both as they were.
    imageRootPath = path;
    folderModel->setRootPath(path);
}

// While the combo is filled, sheetConnection is cut, so neither addItems() nor setCurrentIndex()
// starts readSheetHeaders(). The first sheet's headers are taken from the workbook that is already
// open, which avoids opening the file a second time.
void SplitToolDlg::on_btn_fj_import_excel_clicked()
{
    const std::unique_ptr<Xlsx::Document> book =
        chooseEntryListWorkbook(this, edit_fj_excelpath, combox_fj_sheet, sheetConnection);
    if (!book)
        return;
    // The sheet combo is already empty and disconnected at this point; the next successful import
    // fills it and connects it again.
    if (!book->isLoaded()) {
        UiHelper::showInfoBox(QStringLiteral("提示"), QStringLiteral("Excel文件加载失败"));
        return;
    }
    combox_fj_sheet->addItems(book->sheetNames());
    if (combox_fj_sheet->count() > 0) {
        combox_fj_sheet->setCurrentIndex(0);
        if (const Xlsx::Worksheet *sheet = book->sheet(combox_fj_sheet->currentText()))
            applyHeaders(EntrySheetImport::readHeaderRow(*sheet, false));
    }
    // Connected last, so that from here on only later changes of the sheet reach
    // readSheetHeaders(). The handle is kept because the next import has to cut exactly this
    // connection.
    sheetConnection = connect(combox_fj_sheet, &QComboBox::currentTextChanged, this, &SplitToolDlg::readSheetHeaders);
}

// Opens the workbook again from the text in the path field, since the import does not keep it
// open. Without a sheet the headers stay unchanged.
void SplitToolDlg::readSheetHeaders(const QString &sheetName)
{
    const SplitEntries::OpenSheet open = SplitEntries::openSheet(edit_fj_excelpath->text(), sheetName);
    const Xlsx::Worksheet *sheet = open.sheet;
    if (!sheet)
        return;
    const Xlsx::CellRange range = sheet->dimension();
    // One used row can hold headers but no entries, so it counts as empty: rows 1 to 1 end here,
    // rows 1 to 2 go on. The combos then keep their content.
    if (range.lastRow == range.firstRow) {
        UiHelper::showFailureToast(QStringLiteral("页面为空"));
        return;
    }
    applyHeaders(EntrySheetImport::readHeaderRow(*sheet, false));
}

// Names and column map are replaced together, because split() looks up the texts that
// guessColumns() offers from headerNames in headerColumns.
void SplitToolDlg::applyHeaders(const EntrySheetImport::HeaderRow &headers)
{
    headerNames = headers.headers;
    headerColumns = headers.columns;
    guessColumns();
}

void SplitToolDlg::guessColumns()
{
    const QList<QPair<QComboBox *, QString>> guesses{{comboBox_dh, QStringLiteral("档号")},
                                                     {comboBox_yh, QStringLiteral("页号")},
                                                     {comboBox_ys, QStringLiteral("页数")},
                                                     {comboBox_ajdh, QStringLiteral("案卷档号")}};
    for (const auto &guess : guesses) {
        guess.first->clear();
        guess.first->addItems(headerNames);
        // The match is selected only if it is literally one of the headers. Otherwise the combo
        // stays without a selection and the operator has to choose.
        selectText(guess.first, Utils::matchItem(guess.second, headerNames, true));
    }
    edit_prefix->clear();
    edit_prefix->addItems(headerNames);
    // Filling an empty combo selects its first item, which would preset the first header as the
    // prefix. Index -1 also clears the edit field.
    edit_prefix->setCurrentIndex(-1);
}

void SplitToolDlg::on_btn_fj_pagecount_clicked()
{
    split(true);
}

void SplitToolDlg::on_btn_fj_pageno_clicked()
{
    split(false);
}

// Reads the sheet anew for each run, so edits saved to the workbook since the import are picked
// up. Returns false when there is no sheet or the reading reports an error; namingValues is filled
// only on success.
bool SplitToolDlg::readEntryList(bool byPageCount, SplitEntries::SheetLayout &layout,
                                 QMap<QString, QStringList> &namingValues)
{
    // Cleared before the sheet is opened, so a failed opening cannot leave the entries of an
    // earlier run behind.
    entryList.clear();
    const SplitEntries::OpenSheet open = SplitEntries::openSheet(edit_fj_excelpath->text(), combox_fj_sheet->currentText());
    const Xlsx::Worksheet *sheet = open.sheet;
    if (!sheet)
        return false;
    const Xlsx::CellRange range = sheet->dimension();
    if (byPageCount) {
        qDebug() << "excel row info:" << range.firstRow << range.lastRow << range.rowCount();
        qDebug() << "excel col info:" << range.firstColumn << range.lastColumn << range.columnCount();
    } else {
        qDebug() << "存储规则：" << layout.storageFields;
    }
    SplitEntries::Reading reading = SplitEntries::readEntries(*sheet, layout, byPageCount);
    // Stored before the error is examined, so after a failed reading entries() gives whatever the
    // reader returned along with its error.
    entryList = reading.entries;
    if (!reading.error.isEmpty()) {
        showError(reading.error);
        return false;
    }
    namingValues = reading.namingValues;
    return true;
}

// The checks that need no answer from the operator come first, and the destination is asked for
// last. Up to that question any failure or cancel returns before the copy has begun.
void SplitToolDlg::split(bool byPageCount)
{
    saveSettings();
    const QStringList checked = folderModel->getCheckedFolders();
    qDebug() << "分件目录为：" << checked;
    if (imageRootPath.isEmpty()) {
        UiHelper::showInfoBox(QStringLiteral("提示"), QStringLiteral("请先在目录树选择图像文件的存放目录"));
        return;
    }
    if (!QFileInfo(imageRootPath).isDir()) {
        UiHelper::showInfoBox(QStringLiteral("提示"), QStringLiteral("图像文件的存放目录不存在或解析失败"));
        return;
    }
    SplitEntries::SheetLayout layout;
    layout.headers = {headerNames, headerColumns};
    // value() gives 0 for a text that is not among the headers, so a combo without a matching
    // choice passes column 0 to the reader.
    layout.ajdhColumn = headerColumns.value(comboBox_ajdh->currentText());
    layout.dhColumn = headerColumns.value(comboBox_dh->currentText());
    layout.yhColumn = headerColumns.value(comboBox_yh->currentText());
    layout.ysColumn = headerColumns.value(comboBox_ys->currentText());
    // An empty rule gives a list with one empty field, not an empty list.
    layout.storageFields = edit_save_format->text().split(QLatin1Char('/'));
    layout.prefix = edit_prefix->currentText();
    QMap<QString, QStringList> namingValues;
    if (!readEntryList(byPageCount, layout, namingValues))
        return;

    if (!checkEntries(byPageCount, checked))
        return;
    // The destination is still unknown and left empty here; the parameters are built early because
    // the name check below needs the naming mode and the kind of prefix.
    const SplitCopy::Params params = copyParams(layout, checked, QString(), namingValues);
    // A prefix column matters to the name check only when custom naming is chosen and the prefix
    // is a header. In the other cases an empty name is passed, even if the hidden prefix field
    // still holds a text.
    const QString prefixColumn =
        params.namingMode == SplitCopy::Custom && params.prefixNamesColumn ? params.prefix : QString();
    const QString nameError =
        SplitEntries::checkNames(entryList, checked, namingValues, layout.storageFields, prefixColumn);
    if (!nameError.isEmpty()) {
        showError(nameError);
        return;
    }

    const QString destination =
        UiHelper::getExistingDirectory(this, QStringLiteral("选择分件后的保存目录"), QString());
    if (destination.isEmpty())
        return;
    SplitCopy::Params job = params;
    job.destination = destination;
    // The job holds its own copy of the parameters. splitWatcher is looked up when progress is
    // reported, not when the lambda is made: runSplitJob() sets it before the job starts.
    runSplitJob(
        [this, job] {
            return SplitCopy::run(job, [this](const QString &text) { emit splitWatcher->progressTextChanged(text); });
        },
        QStringLiteral("分件完成"));
}

bool SplitToolDlg::checkEntries(bool byPageCount, const QStringList &checked)
{
    const bool compare = checkBox_checkPageNo->isChecked();
    // "页数分件" checks page numbers only when asked to; "页号分件" always counts them and compares
    // them with the stated counts only when asked to.
    if (!byPageCount || compare) {
        // The third argument equals the state of the check box, since a page count run gets here
        // only with the box ticked. Count with box gives true, false; number without box gives
        // false, true; number with box gives true, true. A count run without the box skips this
        // block.
        const SplitEntries::PageCheck check =
            SplitEntries::checkPages(entryList, checked, byPageCount || compare, !byPageCount);
        // Messages are shown before the result is tested, so those that come with a passed check
        // are seen too.
        for (const QString &message : check.messages)
            showError(message);
        if (!check.passed)
            return false;
    }
    if (byPageCount)
        qDebug() << "开始核对原文与条目";
    const QStringList errors = SplitEntries::checkFolders(entryList, checked, imageRootPath, imageNameFilters);
    if (errors.isEmpty())
        return true;
    // "页数分件" lists every mismatch at once, "页号分件" the first.
    showError(byPageCount ? errors.join(QStringLiteral("\r\n")) : errors.first());
    return false;
}

// Gathers the values from the widgets before the job starts, so that the job works from this copy
// and reads no control while it runs. The numbering fields are filled in every mode; namingMode
// tells which rule applies.
SplitCopy::Params SplitToolDlg::copyParams(const SplitEntries::SheetLayout &layout, const QStringList &checked,
                                          const QString &destination,
                                          const QMap<QString, QStringList> &namingValues) const
{
    SplitCopy::Params params;
    params.entries = entryList;
    params.checkedFolders = checked;
    params.imageRoot = imageRootPath;
    params.destination = destination;
    params.storageFields = layout.storageFields;
    params.namingValues = namingValues;
    params.nameFilters = imageNameFilters;
    params.namingMode = comboBox_fj_rename->currentData().toInt();
    params.prefix = layout.prefix;
    params.prefixNamesColumn = layout.prefixNamesColumn();
    params.startNumber = spinBox_codeNo->value();
    params.numberWidth = spinBox_codeLen->value();
    params.suffix = edit_suffix->text();
    return params;
}

void SplitToolDlg::runSplitJob(const std::function<SplitCopy::Report()> &job, const QString &completionText)
{
    SplitCopy::Report report;
    // The copy cannot be cancelled: the dialog's cancel stays unconnected and it closes when the job
    // has returned. The job reports through splitWatcher, which exists from before it starts until
    // it has returned.
    WaitingDlg dialog;
    splitWatcher = new QFutureWatcher<void>(this);
    // A second pointer to the same watcher for the rest of the function, independent of the member
    // that the job's progress callback uses.
    QFutureWatcher<void> *const current = splitWatcher;
    // The job fills report through a reference and is itself captured by reference. Both are valid
    // because the call returns only after the job has ended, and report is not read before that.
    BackgroundTask::execWhileRunning(dialog, *current, [&report, &job] { report = job(); });
    // Deletion is left to the event loop, so events still queued for the watcher find it alive.
    // The member is reset so that it does not point to a deleted object.
    current->deleteLater();
    splitWatcher = nullptr;
    if (report.clean())
        UiHelper::showInfoBox(QStringLiteral("提示"), completionText);
    else
        showError(QStringLiteral("分件未完成：%1\n已复制%2个文件").arg(report.failure).arg(report.copied));
}
