/*
 * Builds the form that matches the rows of an xlsx catalogue against a folder of originals and
 * saves the outcome as a quality-check project, new or updated. Choosing a workbook or sheet reads
 * its header row into m_header, which fills the column boxes with guesses. matchRun packs the form
 * into a QcMatch::Request and keeps the outcome in m_state; the project button then stores
 * m_state.entryRows through ProjectQcModel. A completed run must come before saving: m_matched
 * records it, and a change of folder, workbook, sheet, column, rule or type calls clearMatched.
 */
#include "entryimportdlg.h"

#include "cataloguesupport.h"
#include "pagenumbers.h"
#include "qcresultdlg.h"
#include "sheetcheck.h"
#include "uihelper.h"
#include "xlsxdocument.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDebug>
#include <QFileSystemModel>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// These texts are both the items of comboBox_archiveType and what archiveTypeChanged compares
// with, so the two uses must stay the same string.
const QString traditionalType = QStringLiteral("传统立卷");
const QString singleItemType = QStringLiteral("一文一件");
const QString traditionalRule = QStringLiteral("案卷档号/档号");
const QString singleItemRule = QStringLiteral("档号");
const QString entryIdColumn = QStringLiteral("entryId");

// SQLite compares column names without regard to ASCII case, and only ASCII case.
QString asciiFolded(const QString &name)
{
    // Works on a copy, adding 32 to the letters A to Z: "EntryID" becomes "entryid", while "É"
    // stays as it is. QString::toLower would fold such letters too, and entryColumns would then
    // refuse headers that SQLite keeps apart.
    QString folded = name;
    for (QChar &c : folded)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return folded;
}

// The object name decides which on_..._clicked slot the button reaches through connectSlotsByName,
// so a renamed button needs its slot renamed with it.
QToolButton *dotsButton(const char *objectName, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setText(QStringLiteral("..."));
    button->setFixedSize(24, 24);
    return button;
}

QComboBox *combo(const char *objectName, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(objectName));
    return box;
}

QLabel *label(const QString &text, QWidget *parent, const char *objectName = nullptr)
{
    auto *caption = new QLabel(text, parent);
    if (objectName)
        caption->setObjectName(QString::fromLatin1(objectName));
    return caption;
}

} // namespace

// init works on the widgets that buildForm creates, so the order of the two calls is fixed. Mode 2
// updates an existing project; other values create one, and mode 1 with a parent is shown as a
// page inside it.
EntryImportDlg::EntryImportDlg(int mode, QWidget *parent) : QDialog(parent), m_mode(mode)
{
    buildForm();
    init();
}

EntryImportDlg::EntryImportDlg(int mode, const stQcProjectInfo &project, QWidget *parent)
    : QDialog(parent), m_mode(mode), m_project(project)
{
    buildForm();
    // The project's values go in before init attaches the change handlers, so the stored match
    // rule replaces the default without passing through clearMatched.
    edit_project_name->setText(project.name);
    edit_project_notes->setPlainText(project.notes);
    edit_project_path->setText(project.path);
    edit_match_format->setText(project.matchFields);
    // Runs and saved projects take their folder from m_workPath rather than from the text of
    // edit_project_path, so it has to be set here as well.
    m_workPath = project.path;
    init();
}

EntryImportDlg::~EntryImportDlg() = default;

void EntryImportDlg::buildForm()
{
    setWindowTitle(m_mode == 2 ? QStringLiteral("更新条目") : QStringLiteral("质检"));
    resize(708, 609);
    CatalogueSupport::removeContextHelp(this);
    // A new-project form is a page of the project manager, not a window of its own.
    if (m_mode == 1 && parentWidget())
        CatalogueSupport::setPageFlags(this, parentWidget(), 0);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(buildWorkPathPanel());
    auto *column = new QVBoxLayout;
    column->addWidget(buildProjectFrame());
    column->addWidget(buildCatalogueFrame());

    auto *buttons = new QHBoxLayout;
    btn_match_pageno = CatalogueSupport::addButton(buttons, "btn_match_pageno", QStringLiteral("页号匹配"));
    btn_match = CatalogueSupport::addButton(buttons, "btn_match", QStringLiteral("匹配"));
    checkBox_checkPageNo = new QCheckBox(QStringLiteral("核对条目中页码与页数"), this);
    checkBox_checkPageNo->setObjectName(QStringLiteral("checkBox_checkPageNo"));
    checkBox_checkPageNo->setChecked(true);
    buttons->addWidget(checkBox_checkPageNo);
    buttons->addStretch();
    btn_qc = CatalogueSupport::addButton(buttons, "btn_qc",
                                         m_mode == 2 ? QStringLiteral("确认") : QStringLiteral("创建项目"),
                                         QStringLiteral("ok"));
    column->addLayout(buttons);
    column->addStretch();
    layout->addLayout(column, 1);
    // Connects the on_<object name>_<signal> slots to child widgets found by name. It sees just
    // the children that exist, are named and belong to the dialog at this moment, so it stays
    // after the last layout is added.
    QMetaObject::connectSlotsByName(this);
}

QWidget *EntryImportDlg::buildProjectFrame()
{
    project_frame = new QFrame(this);
    project_frame->setObjectName(QStringLiteral("project_frame"));
    auto *grid = new QGridLayout(project_frame);
    edit_project_name = new QLineEdit(project_frame);
    edit_project_name->setObjectName(QStringLiteral("edit_project_name"));
    edit_project_notes = new QTextEdit(project_frame);
    edit_project_notes->setObjectName(QStringLiteral("edit_project_notes"));
    edit_project_notes->setFixedHeight(70);
    edit_project_notes->setStyleSheet(QStringLiteral(
        "QTextEdit { background: white; border: 1px solid rgb(223, 225, 229); border-radius: 4px; }"));
    edit_project_path = new QLineEdit(project_frame);
    edit_project_path->setObjectName(QStringLiteral("edit_project_path"));
    btn_import_folder = dotsButton("btn_import_folder", project_frame);
    grid->addWidget(label(QStringLiteral("项目名称："), project_frame), 0, 0);
    grid->addWidget(edit_project_name, 0, 1, 1, 2);
    grid->addWidget(label(QStringLiteral("项目描述："), project_frame), 1, 0);
    grid->addWidget(edit_project_notes, 1, 1, 1, 2);
    grid->addWidget(label(QStringLiteral("项目路径："), project_frame), 2, 0);
    grid->addWidget(edit_project_path, 2, 1);
    grid->addWidget(btn_import_folder, 2, 2);
    return project_frame;
}

QWidget *EntryImportDlg::buildWorkPathPanel()
{
    frame_workpath = new QFrame(this);
    frame_workpath->setObjectName(QStringLiteral("frame_workpath"));
    frame_workpath->setFixedWidth(300);
    auto *panel = new QVBoxLayout(frame_workpath);
    btn_load_folder = CatalogueSupport::addButton(panel, "btn_load_folder", QStringLiteral("加载项目目录"));
    treeView = new QTreeView(frame_workpath);
    treeView->setObjectName(QStringLiteral("treeView"));
    panel->addWidget(treeView);
    return frame_workpath;
}

QWidget *EntryImportDlg::buildCatalogueFrame()
{
    auto *frame = new QFrame(this);
    auto *grid = new QGridLayout(frame);
    comboBox_archiveType = combo("comboBox_archiveType", frame);
    edit_excelpath = new QLineEdit(frame);
    edit_excelpath->setObjectName(QStringLiteral("edit_excelpath"));
    btn_import_excel = dotsButton("btn_import_excel", frame);
    combox_sheet = combo("combox_sheet", frame);
    comboBox_dh = combo("comboBox_dh", frame);
    comboBox_yh = combo("comboBox_yh", frame);
    comboBox_ys = combo("comboBox_ys", frame);
    comboBox_ajdh = combo("comboBox_ajdh", frame);
    edit_match_format = new QLineEdit(traditionalRule, frame);
    edit_match_format->setObjectName(QStringLiteral("edit_match_format"));
    combox_match_type = combo("combox_match_type", frame);
    // matchRun casts the index of this box to QcMatch::OriginalType, so the order of the items
    // must follow the values of that enum.
    combox_match_type->addItems({QStringLiteral("图片"), QStringLiteral("PDF"), QStringLiteral("OFD")});
    label_pageNo = label(QStringLiteral("页号列："), frame, "label_pageNo");
    label_ajdh = label(QStringLiteral("案卷档号："), frame, "label_ajdh");

    // The row number goes up in the call that places the last widget of each line. A line added in
    // between must do the same, or its widgets share cells with the next one.
    int row = 0;
    grid->addWidget(label(QStringLiteral("档案类型："), frame), row, 0);
    grid->addWidget(comboBox_archiveType, row++, 1, 1, 2);
    grid->addWidget(label(QStringLiteral("条目excel："), frame), row, 0);
    grid->addWidget(edit_excelpath, row, 1);
    grid->addWidget(btn_import_excel, row++, 2);
    grid->addWidget(label(QStringLiteral("sheet页："), frame), row, 0);
    grid->addWidget(combox_sheet, row++, 1, 1, 2);
    grid->addWidget(label(QStringLiteral("档号列："), frame), row, 0);
    grid->addWidget(comboBox_dh, row++, 1, 1, 2);
    grid->addWidget(label_pageNo, row, 0);
    grid->addWidget(comboBox_yh, row++, 1, 1, 2);
    grid->addWidget(label(QStringLiteral("页数列："), frame), row, 0);
    grid->addWidget(comboBox_ys, row++, 1, 1, 2);
    grid->addWidget(label_ajdh, row, 0);
    grid->addWidget(comboBox_ajdh, row++, 1, 1, 2);
    grid->addWidget(label(QStringLiteral("匹配规则："), frame), row, 0);
    grid->addWidget(edit_match_format, row, 1);
    grid->addWidget(combox_match_type, row++, 2);
    return frame;
}

void EntryImportDlg::init()
{
    m_dirModel = new QFileSystemModel(this);
    m_dirModel->setRootPath(QStringLiteral("/"));
    // Without QDir::Files in the filter the tree lists folders and no files.
    m_dirModel->setFilter(QDir::AllDirs | QDir::NoSymLinks | QDir::NoDotAndDotDot);

    // Filled again before the handler is attached, so that the values set so far stay.
    comboBox_archiveType->clear();
    comboBox_archiveType->addItems({traditionalType, singleItemType});
    connect(comboBox_archiveType, &QComboBox::currentTextChanged, this, &EntryImportDlg::archiveTypeChanged);
    // Matches the first item, which became current while the box was being filled.
    // archiveTypeChanged was not attached by then, so the flag has to be set by hand.
    m_isTraditional = true;
    m_matched = false;
    connect(combox_match_type, &QComboBox::currentTextChanged, this, &EntryImportDlg::matchTypeChanged);
    frame_workpath->hide();
    btn_match_pageno->hide();

    // The rows of a run belong to the choices it was made with.
    for (QComboBox *box : {comboBox_dh, comboBox_yh, comboBox_ys, comboBox_ajdh})
        connect(box, &QComboBox::currentTextChanged, this, &EntryImportDlg::clearMatched);
    // Also fires when archiveTypeChanged puts in a default rule, not just when the user types.
    connect(edit_match_format, &QLineEdit::textChanged, this, &EntryImportDlg::clearMatched);
}

void EntryImportDlg::archiveTypeChanged(const QString &text)
{
    clearMatched();
    m_isTraditional = text == traditionalType;
    // The list needs its element type spelled out: the widgets are of different classes, and a
    // plain braced list could not settle on one pointer type.
    for (QWidget *widget : std::initializer_list<QWidget *>{label_pageNo, comboBox_yh, checkBox_checkPageNo,
                                                            label_ajdh, comboBox_ajdh})
        widget->setVisible(m_isTraditional);
    // Replaces whatever rule stood in the field, including one typed by hand or loaded from a
    // project.
    edit_match_format->setText(m_isTraditional ? traditionalRule : singleItemRule);
}

void EntryImportDlg::matchTypeChanged(const QString &text)
{
    clearMatched();
    // Projects are walked through folder by folder: only image originals make one.
    btn_qc->setVisible(text == QStringLiteral("图片"));
}

// Returns the chosen folder, or an empty string when the dialog is cancelled. In that case
// m_workPath and the state of the last run are left alone, and both callers stop there.
QString EntryImportDlg::chooseWorkPath()
{
    const QString folder = UiHelper::getExistingDirectory(this, QString(), QString());
    if (!folder.isEmpty()) {
        clearMatched();
        m_workPath = folder;
    }
    return folder;
}

void EntryImportDlg::on_btn_import_folder_clicked()
{
    const QString folder = chooseWorkPath();
    if (!folder.isEmpty())
        edit_project_path->setText(folder);
}

void EntryImportDlg::on_btn_load_folder_clicked()
{
    const QString folder = chooseWorkPath();
    if (folder.isEmpty())
        return;
    treeView->setModel(m_dirModel);
    // A view accepts a root index of its current model only, so setModel has to come first.
    treeView->setRootIndex(m_dirModel->index(folder));
}

void EntryImportDlg::on_btn_import_excel_clicked()
{
    const QString path = UiHelper::getOpenFileName(this, QStringLiteral("打开Excel文件"), QStringLiteral("/home"),
                                                   QStringLiteral("Excel (*.xlsx)"));
    if (path.isEmpty())
        return;
    // A workbook that does not load leaves the form as it was, with the catalogue loaded before.
    Xlsx::Document book(path);
    if (!book.isLoaded()) {
        qWarning().noquote() << "workbook not loaded:" << book.errorString();
        UiHelper::showInfoBox(QStringLiteral("提示"), QStringLiteral("Excel文件加载失败"));
        return;
    }
    // Takes off the handler attached at the end of the previous import. Otherwise clearing and
    // refilling the box would read headers at each change, and every further import would add one
    // more handler, reading the same sheet several times per choice.
    disconnect(combox_sheet, nullptr, this, nullptr);
    combox_sheet->clear();
    // The opened workbook lives only until this method returns. loadSheetHeaders opens it again
    // from this field, and matchRun passes the same text on as workbookPath.
    edit_excelpath->setText(path);
    clearMatched();
    const QStringList sheets = book.sheetNames();
    combox_sheet->addItems(sheets);
    if (!sheets.isEmpty()) {
        combox_sheet->setCurrentIndex(0);
        // The sheet handler is not attached yet, so selecting the first sheet reads nothing by
        // itself and its header is read here.
        if (const Xlsx::Worksheet *sheet = book.sheet(sheets.first()))
            readHeaderRow(*sheet);
        else
            qWarning() << "worksheet is null";
    }
    connect(combox_sheet, &QComboBox::currentTextChanged, this, [this](const QString &name) {
        clearMatched();
        loadSheetHeaders(name);
    });
}

// Runs when another sheet is chosen, with the workbook opened afresh from its path. m_header and
// the column boxes are replaced only once the sheet is found and has data rows; the earlier
// returns leave them as they were.
void EntryImportDlg::loadSheetHeaders(const QString &sheetName)
{
    Xlsx::Document book(edit_excelpath->text());
    if (!book.isLoaded())
        return;
    const Xlsx::Worksheet *sheet = book.sheet(sheetName);
    if (!sheet) {
        qWarning() << "worksheet is null";
        return;
    }
    if (!SheetCheck::logAndHasDataRows(*sheet)) {
        CatalogueSupport::toastFailure(QStringLiteral("页面为空"));
        return;
    }
    readHeaderRow(*sheet);
}

void EntryImportDlg::readHeaderRow(const Xlsx::Worksheet &sheet)
{
    // The names and columns in m_header come from one reading and go into the request together.
    // They have to be stored before guessColumns, which builds its items from the names.
    m_header = EntrySheetImport::readHeaderRow(sheet, false);
    guessColumns();
}

// Refills the column boxes and preselects the header whose text equals the usual name exactly. As
// their texts change, the boxes call clearMatched through the connections made in init.
void EntryImportDlg::guessColumns()
{
    for (QComboBox *box : {comboBox_dh, comboBox_yh, comboBox_ys, comboBox_ajdh})
        box->clear();
    // The blank first item stands for no column and is the fallback of a failed guess. With the
    // headers 档号, 题名, 页数 the items are "", 档号, 题名, 页数: 档号 is found at 1 and 页数 at 3, while 页号
    // gives -1, which qMax turns into 0, the blank.
    const QStringList items = QStringList{QString()} + m_header.headers;
    const auto fill = [&items](QComboBox *box, const QString &guess) {
        box->addItems(items);
        box->setCurrentIndex(qMax(0, items.indexOf(guess)));
    };
    fill(comboBox_dh, QStringLiteral("档号"));
    fill(comboBox_yh, QStringLiteral("页号"));
    fill(comboBox_ys, QStringLiteral("页数"));
    // A header read under the other archive type leaves this box empty, so the run then gets an
    // empty volumeColumn.
    if (m_isTraditional)
        fill(comboBox_ajdh, QStringLiteral("案卷档号"));
}

void EntryImportDlg::on_btn_match_clicked()
{
    matchRun();
}

void EntryImportDlg::on_btn_match_pageno_clicked()
{
    matchRun();
}

// Shared by both match buttons. Columns are passed by their header text, so a box left on the
// blank item gives an empty name.
void EntryImportDlg::matchRun()
{
    QcMatch::Request request;
    request.workPath = m_workPath;
    request.workbookPath = edit_excelpath->text();
    request.sheetName = combox_sheet->currentText();
    request.archiveNoColumn = comboBox_dh->currentText();
    request.volumeColumn = comboBox_ajdh->currentText();
    request.pageNoColumn = comboBox_yh->currentText();
    request.pageCountColumn = comboBox_ys->currentText();
    request.matchRule = edit_match_format->text();
    // An empty selection has index -1; qMax turns it into 0, the first type, before the cast.
    request.type = static_cast<QcMatch::OriginalType>(qMax(0, combox_match_type->currentIndex()));
    request.traditional = m_isTraditional;
    request.checkPageNumbers = checkBox_checkPageNo->isChecked();
    request.headerNames = m_header.headers;
    request.headerColumns = m_header.columns;
    // Any end other than Completed clears the state and skips the results, so nothing from a
    // broken-off run can be stored as a project.
    if (QcMatch::run(request, m_state) != QcMatch::End::Completed) {
        clearMatched();
        return;
    }
    showResults();
    // Set only after showResults, whose exec call blocks until the result window is closed.
    m_matched = true;
}

// The two parts are independent: a run with results but no error messages opens the window and
// then shows the success toast, while one with error messages gets no toast from here.
void EntryImportDlg::showResults()
{
    if (!m_state.qcResults.isEmpty()) {
        QcResultDlg results(this);
        for (const QcResultPage &page : QcMatch::resultPages(m_state.qcResults))
            results.addTablePage(page.title, page.headers, page.rows);
        results.raise();
        results.exec();
    }
    if (m_state.errorMessages.isEmpty())
        CatalogueSupport::toastSuccess(QStringLiteral("匹配完成"));
}

// Names the column the project reads page counts from: the chosen one if the run had it, else the
// key of the computed counts. entryColumns adds that key under the same condition, so the two must
// change together.
QString EntryImportDlg::pageCountField() const
{
    return m_state.hasPageCountColumn ? comboBox_ys->currentText() : PageNumbers::pageCountKey;
}

// Returns the columns of the entry table, entryId first, or an empty list once a toast has told
// the user which header was refused. A good result holds at least entryId, so empty can only mean
// refusal.
QStringList EntryImportDlg::entryColumns()
{
    QStringList headers = m_header.headers;
    // Computed page counts are stored with the rows, under the column the project reads them from.
    if (!m_state.hasPageCountColumn && !headers.contains(PageNumbers::pageCountKey))
        headers << PageNumbers::pageCountKey;
    // Holds folded names, because the table cannot have two columns that differ only in ASCII
    // case. With the headers "Title" and "title", the first stores "title" and the second is
    // refused as a duplicate; "ENTRYID" is refused for clashing with the id column.
    QSet<QString> seen{asciiFolded(entryIdColumn)};
    for (const QString &header : headers) {
        const QString folded = asciiFolded(header);
        if (folded == asciiFolded(entryIdColumn)) {
            CatalogueSupport::toastFailure(QStringLiteral("创建失败：表头“%1”与条目序号列entryId重名").arg(header));
            return {};
        }
        if (seen.contains(folded)) {
            CatalogueSupport::toastFailure(QStringLiteral("创建失败：表头“%1”重复").arg(header));
            return {};
        }
        seen.insert(folded);
    }
    return QStringList{entryIdColumn} + headers;
}

void EntryImportDlg::on_btn_qc_clicked()
{
    // entryColumns and both save methods read m_state, which is meaningful only after a completed
    // run with the present choices.
    if (!m_matched) {
        CatalogueSupport::toastSuccess(QStringLiteral("请先执行匹配操作"));
        return;
    }
    const QStringList columns = entryColumns();
    // The user has already been told the reason by entryColumns, so no second message is shown.
    if (columns.isEmpty())
        return;
    if (m_mode == 2)
        updateProject(columns);
    else
        createProject(columns);
}

void EntryImportDlg::createProject(const QStringList &columns)
{
    ProjectQcModel store;
    stQcProjectInfo project;
    project.name = edit_project_name->text();
    project.notes = edit_project_notes->toPlainText();
    // The folder the run matched, which the project is then walked through.
    project.path = m_workPath;
    project.fieldDh = comboBox_dh->currentText();
    project.fieldYs = pageCountField();
    project.matchFields = edit_match_format->text();
    project.timestamp = QDateTime::currentSecsSinceEpoch();
    // The table name is picked once, at creation, and travels with the project; updateProject
    // later finds the stored rows through it.
    project.entryTable = ProjectQcModel::freeEntryTableName(QDateTime::currentMSecsSinceEpoch());
    if (!store.createProject(project, columns, m_state.entryRows)) {
        CatalogueSupport::toastFailure(QStringLiteral("创建失败"));
        return;
    }
    qInfo() << "qc project created with" << m_state.entryRows.size() << "entry rows";
    // The project is filled in a local and taken over only after the store accepted it, so a
    // failed creation leaves m_project unchanged.
    m_project = project;
    CatalogueSupport::toastSuccess(QStringLiteral("创建完成"));
    // Emits the signal alone instead of calling accept, which would also hide the dialog. In mode
    // 1 the form is a page of its parent, and what happens to it is left to whoever listens.
    emit finished(1);
}

void EntryImportDlg::updateProject(const QStringList &columns)
{
    ProjectQcModel store;
    // The rows of the project may hold what was corrected in the quality-check panel since.
    const int stored = store.getQcEntries(m_project.entryTable).size();
    const QString question = QStringLiteral("将以表格中的%1行条目替换项目“%2”现有的%3行条目，"
                                            "在质检面板中修改过的条目将被覆盖。是否继续？")
                                 .arg(m_state.entryRows.size())
                                 .arg(m_project.name)
                                 .arg(stored);
    // Anything but Ok, closing the box included, returns before m_project or the store is touched.
    if (UiHelper::showQuestionBox(QStringLiteral("更新条目"), question, QMessageBox::Question) != QMessageBox::Ok)
        return;
    // Overwrites fields of the project passed to the constructor; its entryTable is kept, so the
    // project still refers to the same table.
    m_project.name = edit_project_name->text();
    m_project.notes = edit_project_notes->toPlainText();
    m_project.path = m_workPath;
    m_project.fieldYs = pageCountField();
    m_project.timestamp = QDateTime::currentSecsSinceEpoch();
    m_project.matchFields = edit_match_format->text();
    if (!store.updateProject(m_project, columns, m_state.entryRows)) {
        CatalogueSupport::toastFailure(QStringLiteral("创建失败"));
        return;
    }
    qInfo() << "qc project updated with" << m_state.entryRows.size() << "entry rows";
    CatalogueSupport::toastSuccess(QStringLiteral("创建完成"));
    // Unlike creation, an update closes the dialog with the Accepted result; after a refusal or a
    // failed save it stays open.
    accept();
}
