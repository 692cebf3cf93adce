/*
 * Form that loads a workbook into an editable grid, checks the current sheet against field and
 * link rules, and lists what it finds. Cell edits go straight into the loaded worksheet, so
 * checking and saving work from the workbook and not from the grid. Rules live in two table
 * models, where an item's display text is what the user sees and RuleSchemes::storedRole carries
 * the value used for checks and scheme files. Workbook and worksheet positions count from 1 and
 * model positions from 0, so code crossing between them shifts by one. Showing a sheet supplies
 * the headers that the rule choosers and the check depend on.
 */
#include "entrydetection.h"

#include "ruledelegates.h"
#include "ruleschemes.h"
#include "uihelper.h"
#include "xlsxdocument.h"

#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The object name is functional: connectSlotsByName matches it against slots such as
// on_btn_openFile_clicked, so renaming one side alone silently cuts the button off. The button has
// no parent until its layout is installed on a widget.
QPushButton *button(const QString &objectName, const QString &text)
{
    auto *b = new QPushButton(text);
    b->setObjectName(objectName);
    return b;
}

// The view doesn't take ownership of the model; the models are children of the form. The object
// name matters where a slot is bound by name, as for tableView_message.
QTableView *table(const QString &objectName, QStandardItemModel *model)
{
    auto *view = new QTableView;
    view->setObjectName(objectName);
    view->setModel(model);
    return view;
}

// Moving the current index away makes the view commit and close an open cell editor, so a value
// still being typed reaches the model before it is read.
void clearCurrent(QTableView *view)
{
    view->setCurrentIndex(QModelIndex());
}

const QString prompt = QStringLiteral("提示");
const QString warn = QStringLiteral("警告");
const QString exportTitle = QStringLiteral("导出结果");

} // namespace

// The order matters: the tables built by buildForm take the models, and setUpRuleTables needs
// those tables. The scheme chooser is filled before connectSlotsByName, so filling it doesn't run
// on_comboBox_scheme_currentTextChanged. Its first item is empty and stands for no scheme.
// connectSlotsByName comes last because it finds only children that already exist and are named.
EntryDetection::EntryDetection(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("条目检测"));
    resize(1212, 721);
    m_excelModel = new QStandardItemModel(this);
    m_resultModel = new QStandardItemModel(0, 5, this);
    m_resultModel->setHorizontalHeaderLabels({QStringLiteral("字段名"), QStringLiteral("行"),
                                              QStringLiteral("列"), QStringLiteral("错误信息"),
                                              QStringLiteral("备注")});
    m_fieldRuleModel = new QStandardItemModel(0, 6, this);
    m_fieldRuleModel->setHorizontalHeaderLabels(
        {QStringLiteral("字段名"), QStringLiteral("类型"), QStringLiteral("长度"),
         QStringLiteral("规则"), QStringLiteral("必填"), QStringLiteral("重复检查")});
    m_linkRuleModel = new QStandardItemModel(0, 2, this);
    m_linkRuleModel->setHorizontalHeaderLabels({QStringLiteral("字段名"), QStringLiteral("连接字段")});
    buildForm();
    setUpRuleTables();
    m_schemeChooser->addItem(QString());
    m_schemeChooser->addItems(RuleSchemes::schemeNames(RuleSchemes::schemesPath()));
    QMetaObject::connectSlotsByName(this);
}

// Xlsx::Document is a complete type here, which destroying the workbook held by m_workbook
// requires.
EntryDetection::~EntryDetection() = default;

// Widgets are created without a parent and get one as their layout or splitter takes them in,
// which puts them all below the form, where connectSlotsByName looks for them.
void EntryDetection::buildForm()
{
    setStyleSheet(QStringLiteral("QFrame{background-color: white;}"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->setSpacing(12);
    auto *split = new QSplitter(Qt::Horizontal);
    split->setObjectName(QStringLiteral("splitter_2"));
    outer->addWidget(split);

    auto *left = new QFrame;
    auto *fileRow = new QHBoxLayout;
    m_fileName = new QLineEdit;
    m_fileName->setObjectName(QStringLiteral("lineEdit_fileName"));
    m_sheetChooser = new QComboBox;
    m_sheetChooser->setObjectName(QStringLiteral("comboBox_sheet"));
    fileRow->addWidget(m_fileName);
    fileRow->addWidget(button(QStringLiteral("btn_openFile"), QStringLiteral("打开文件")));
    fileRow->addWidget(new QLabel(QStringLiteral("数据表：")));
    fileRow->addWidget(m_sheetChooser);
    fileRow->addWidget(button(QStringLiteral("btn_saveFile"), QStringLiteral("保存文件")));
    m_excelView = table(QStringLiteral("tableView_excel"), m_excelModel);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->addLayout(fileRow);
    leftLayout->addWidget(m_excelView);
    split->addWidget(left);

    auto *right = new QFrame;
    right->setObjectName(QStringLiteral("frame_right"));
    auto *vertical = new QSplitter(Qt::Vertical);
    vertical->setObjectName(QStringLiteral("splitter"));
    vertical->addWidget(buildRuleArea());
    auto *lower = new QWidget;
    auto *messageRow = new QHBoxLayout;
    messageRow->addWidget(new QLabel(QStringLiteral("检测信息：")));
    messageRow->addStretch();
    messageRow->addWidget(button(QStringLiteral("btn_exportResult"), QStringLiteral("导出")));
    m_resultView = table(QStringLiteral("tableView_message"), m_resultModel);
    m_resultView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_resultView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_resultView->verticalHeader()->hide();
    m_resultView->horizontalHeader()->setMinimumSectionSize(70);
    m_resultView->horizontalHeader()->setStretchLastSection(true);
    m_resultView->horizontalHeader()->setFixedHeight(25);
    auto *lowerLayout = new QVBoxLayout(lower);
    lowerLayout->addLayout(messageRow);
    lowerLayout->addWidget(m_resultView);
    vertical->addWidget(lower);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->addWidget(vertical);
    split->addWidget(right);
    // Hover tracking makes a handle repaint when the pointer enters or leaves it. A splitter has
    // as many handles as widgets, two here, and Qt keeps handle 0 hidden.
    for (QSplitter *s : {split, vertical})
        for (int i = 0; i < s->count(); ++i)
            s->handle(i)->setAttribute(Qt::WA_Hover);
}

// Creates the scheme chooser, m_tabs and both rule views; delegates and header sizes follow in
// setUpRuleTables. The returned widget has no parent, and the caller's splitter adopts it.
QWidget *EntryDetection::buildRuleArea()
{
    auto *area = new QWidget;
    auto *schemeRow = new QHBoxLayout;
    m_schemeChooser = new QComboBox;
    m_schemeChooser->setObjectName(QStringLiteral("comboBox_scheme"));
    schemeRow->addWidget(new QLabel(QStringLiteral("选择方案：")));
    schemeRow->addWidget(m_schemeChooser, 1);
    schemeRow->addWidget(button(QStringLiteral("btn_saveScheme"), QStringLiteral("保存方案")));

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    // Both tabs share this layout and differ in their table and in the object names of their two
    // buttons, which route the clicks to separate slots. It adds to m_tabs, so that must exist
    // first.
    auto tab = [this](const QString &add, const QString &del, QTableView *view, const QString &title) {
        auto *page = new QWidget;
        auto *buttons = new QHBoxLayout;
        buttons->addWidget(button(add, QStringLiteral("添加规则")));
        buttons->addWidget(button(del, QStringLiteral("删除规则")));
        buttons->addStretch();
        auto *layout = new QVBoxLayout(page);
        layout->addLayout(buttons);
        layout->addWidget(view);
        m_tabs->addTab(page, title);
    };
    m_fieldRuleView = table(QStringLiteral("tableView"), m_fieldRuleModel);
    m_linkRuleView = table(QStringLiteral("tableView_link"), m_linkRuleModel);
    tab(QStringLiteral("btn_addRule"), QStringLiteral("btn_delRule"), m_fieldRuleView, QStringLiteral("字段规则"));
    tab(QStringLiteral("btn_addLink"), QStringLiteral("btn_delLink"), m_linkRuleView, QStringLiteral("拼接检测"));
    m_tabs->setCurrentIndex(0);

    auto *startRow = new QHBoxLayout;
    startRow->addStretch();
    startRow->addWidget(button(QStringLiteral("btn_startDetection"), QStringLiteral("开始检测")));
    auto *layout = new QVBoxLayout(area);
    layout->addLayout(schemeRow);
    layout->addWidget(m_tabs);
    layout->addLayout(startRow);
    return area;
}

// Views don't own their delegates, so each delegate is made a child of the form. The three that
// offer field names are kept in members because resetFieldRules gives them a new list for each
// sheet shown.
void EntryDetection::setUpRuleTables()
{
    m_fieldChooser = new ComboBoxDelegate({}, this);
    m_fieldRuleView->setItemDelegateForColumn(0, m_fieldChooser);
    // Columns 1 to 3 have fixed choices, so each gets its own delegate with the items of that
    // column, and no member is kept for it.
    for (int column = 1; column <= 3; ++column)
        m_fieldRuleView->setItemDelegateForColumn(
            column, new ComboBoxDelegate(RuleSchemes::columnItems(column), this));
    auto *flag = new CheckBoxDelegate(this);
    m_fieldRuleView->setItemDelegateForColumn(4, flag);
    m_fieldRuleView->setItemDelegateForColumn(5, flag);
    m_fieldRuleView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Editing starts as soon as a cell becomes current, so one click opens the chooser. It also
    // means an editor is often still open when a button is pressed, which
    // on_btn_startDetection_clicked settles through clearCurrent.
    m_fieldRuleView->setEditTriggers(QAbstractItemView::CurrentChanged);
    // This overload sets every section, so it has to come before the two calls that size columns 4
    // and 5 to their contents; in the reverse order it would undo them.
    m_fieldRuleView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_fieldRuleView->horizontalHeader()->setSectionResizeMode(4, QHeaderView::ResizeToContents);
    m_fieldRuleView->horizontalHeader()->setSectionResizeMode(5, QHeaderView::ResizeToContents);
    m_fieldRuleView->horizontalHeader()->setMinimumSectionSize(60);
    m_fieldRuleView->verticalHeader()->hide();

    // The name lists start empty and are filled once a sheet is shown.
    m_linkTargetChooser = new ComboBoxDelegate({}, this);
    m_linkDelegate = new LinkFieldDelegate(this);
    m_linkRuleView->setItemDelegateForColumn(0, m_linkTargetChooser);
    m_linkRuleView->setItemDelegateForColumn(1, m_linkDelegate);
    m_linkRuleView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    m_linkRuleView->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_linkRuleView->verticalHeader()->setMinimumSectionSize(50);
    m_linkRuleView->verticalHeader()->setDefaultSectionSize(50);
    m_linkRuleView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_linkRuleView->setEditTriggers(QAbstractItemView::CurrentChanged);
    m_linkRuleView->verticalHeader()->hide();
}

// ---------------------------------------------------------------- workbook and sheet

void EntryDetection::on_btn_openFile_clicked()
{
    const QString path = UiHelper::getOpenFileName(this, QStringLiteral("打开Excel文件"),
                                                   QStringLiteral("/home"), QStringLiteral("Excel (*.xlsx)"));
    if (path.isEmpty())
        return;
    // The cells shown belong to the workbook discarded here.
    setWriteBack(false);
    // The pointer refers to a worksheet of m_workbook, so it is dropped before the reset destroys
    // that workbook.
    m_shownSheet = nullptr;
    m_excelModel->clear();
    m_workbook.reset();
    // Clearing and refilling the chooser changes its current text. With its signals disconnected,
    // loadSheet doesn't run on these passing states.
    m_sheetChooser->disconnect();
    m_sheetChooser->clear();
    m_fileName->setText(path);
    auto workbook = std::make_unique<Xlsx::Document>(path);
    // On failure m_workbook stays null, and loadSheet, saving and the check all return early on
    // that. The chooser stays empty and unconnected until another file is opened.
    if (!workbook->isLoaded()) {
        UiHelper::warning(this, prompt, QStringLiteral("Excel文件加载失败"));
        return;
    }
    m_workbook = std::move(workbook);
    m_sheetChooser->addItems(m_workbook->sheetNames());
    // Adding items to an empty chooser makes the first one current. It is loaded by hand, and the
    // signal is connected only afterwards, so the first sheet loads once and not twice.
    if (m_sheetChooser->count() > 0)
        loadSheet(m_sheetChooser->currentText());
    connect(m_sheetChooser, &QComboBox::currentTextChanged, this, &EntryDetection::loadSheet);
}

// Runs for the first sheet of an opened file and then on each change of the chooser. m_shownSheet
// is set last, once the grid holds the cells of the new sheet, because excelModelDataChanged
// writes edits to whatever it points at.
void EntryDetection::loadSheet(const QString &name)
{
    if (!m_workbook)
        return;
    m_workbook->selectSheet(name);
    Xlsx::Worksheet *sheet = m_workbook->sheet(name);
    if (!sheet) {
        qDebug() << "worksheet is null";
        return;
    }
    if (!acceptSheet(*sheet))
        return;
    showSheet(*sheet);
    m_shownSheet = sheet;
}

// Asked both when a sheet is loaded and again before a check, since edits written back in between
// can change what the sheet holds.
bool EntryDetection::acceptSheet(const Xlsx::Worksheet &sheet)
{
    if (SheetCheck::logAndHasDataRows(sheet))
        return true;
    UiHelper::warning(this, prompt, QStringLiteral("页面为空"));
    return false;
}

// The model is sized to the last used row and column, not to the extent of the range, so that
// sheet cell (r, c) sits at (r - 1, c - 1) wherever the data starts. A range of B2:D5 gives 5 rows
// and 4 columns, with B2 at (1, 1) and row 0 and column 0 blank. Write-back, marking and jumping
// to a cell all rely on this offset.
void EntryDetection::fillSheetModel(const Xlsx::Worksheet &sheet, QStandardItemModel &model)
{
    const Xlsx::CellRange range = SheetCheck::usedRange(sheet);
    model.clear();
    model.setRowCount(range.lastRow);
    model.setColumnCount(range.lastColumn);
    for (int c = range.firstColumn; c <= range.lastColumn; ++c) {
        for (int r = range.firstRow; r <= range.lastRow; ++r) {
            const Xlsx::Cell *cell = sheet.cellAt(r, c);
            // Cells without a value get no item; the position is still valid in the model and can
            // be edited or coloured.
            if (!cell || !cell->hasValue())
                continue;
            model.setItem(r - 1, c - 1, new QStandardItem(cell->text()));
        }
    }
}

// Write-back is off while the grid is filled, because m_shownSheet still points at the previous
// sheet and the new cells could otherwise be written into it. The marks are forgotten first, as
// they refer to cells about to be replaced.
void EntryDetection::showSheet(const Xlsx::Worksheet &sheet)
{
    setWriteBack(false);
    m_marked.clear();
    fillSheetModel(sheet, *m_excelModel);
    const SheetHeaders headers = SheetCheck::readHeaders(sheet);
    // One warning appears for each repeat counted, so two repeats show the message twice. Loading
    // goes on regardless.
    for (int i = 0; i < headers.repeats; ++i)
        UiHelper::warning(this, warn, QStringLiteral("存在重复字段，检测可能会出错！"));
    // The names feed the choosers in the rule tables; the map goes to SheetCheck::check to find
    // the columns.
    m_headers = headers.names;
    m_headerMap = headers.columns;
    setWriteBack(true);
    resetFieldRules();
}

// Disconnecting first, even when switching on, keeps a single connection; a second one would write
// every edit twice.
void EntryDetection::setWriteBack(bool on)
{
    disconnect(m_excelModel, &QStandardItemModel::dataChanged, this, &EntryDetection::excelModelDataChanged);
    if (on)
        connect(m_excelModel, &QStandardItemModel::dataChanged, this, &EntryDetection::excelModelDataChanged);
}

// Copies edited cells into the worksheet, so saving needs no pass over the grid. Colouring a cell
// also emits dataChanged, but without EditRole, so marks are not taken for edits. A change at
// model (0, 0) is written to row 1, column 1, as a string.
void EntryDetection::excelModelDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                           const QVector<int> &roles)
{
    if (!m_shownSheet || !roles.contains(Qt::EditRole))
        return;
    for (int r = topLeft.row(); r <= bottomRight.row(); ++r)
        for (int c = topLeft.column(); c <= bottomRight.column(); ++c)
            m_shownSheet->write(r + 1, c + 1, m_excelModel->index(r, c).data(Qt::EditRole).toString());
}

// Saves the workbook itself, which already holds the edits through excelModelDataChanged. The
// dialog starts from the path in the file name field.
void EntryDetection::on_btn_saveFile_clicked()
{
    qDebug() << "EntryDetection::on_btn_saveFile_clicked";
    if (!m_workbook)
        return;
    const QString name = UiHelper::getSaveFileName(this, QStringLiteral("保存文件"), m_fileName->text(),
                                                   QStringLiteral("*.xlsx"));
    if (name.isEmpty())
        return;
    if (!m_workbook->saveAs(name))
        UiHelper::warning(this, QStringLiteral("保存文件"), QStringLiteral("保存失败!请检查该文件是否被其他应用占用"));
}

// ---------------------------------------------------------------- the check

QList<SheetFieldRule> EntryDetection::fieldRules() const
{
    // The field name is read as displayed, the other columns through storedRole, since their
    // display text may differ from the value. Cells never set fall back to defaults: an untouched
    // row becomes an empty name, type 0, two empty strings and two false flags.
    QList<SheetFieldRule> rules;
    for (int r = 0; r < m_fieldRuleModel->rowCount(); ++r) {
        auto stored = [&](int c) { return m_fieldRuleModel->index(r, c).data(RuleSchemes::storedRole); };
        rules.append({m_fieldRuleModel->index(r, 0).data().toString(), stored(1).toString().toInt(),
                      stored(2).toString(), stored(3).toString(), stored(4).toBool(), stored(5).toBool()});
    }
    return rules;
}

// The linked fields must come from storedRole: the list "A", "B" is displayed as "AB", which can't
// be split again.
QList<SheetLinkRule> EntryDetection::linkRules() const
{
    QList<SheetLinkRule> rules;
    for (int r = 0; r < m_linkRuleModel->rowCount(); ++r)
        rules.append({m_linkRuleModel->index(r, 0).data().toString(),
                      m_linkRuleModel->index(r, 1).data(RuleSchemes::storedRole).toStringList()});
    return rules;
}

// Resets the cells marked by the last check to black text. Only the foreground changes, so nothing
// is written to the sheet.
void EntryDetection::clearMarks()
{
    for (const QModelIndex &index : qAsConst(m_marked))
        m_excelModel->setData(index, QColor(Qt::black), Qt::ForegroundRole);
    m_marked.clear();
}

// Clearing the current cells comes first, so that open editors commit: rule edits reach the models
// read by fieldRules and linkRules, and a grid edit reaches the worksheet. Old results and marks
// are removed even when there is no sheet to check.
void EntryDetection::on_btn_startDetection_clicked()
{
    clearCurrent(m_linkRuleView);
    clearCurrent(m_fieldRuleView);
    clearCurrent(m_excelView);
    m_resultModel->removeRows(0, m_resultModel->rowCount());
    clearMarks();
    Xlsx::Worksheet *sheet = m_workbook ? m_workbook->sheet(m_sheetChooser->currentText()) : nullptr;
    if (!sheet)
        return;
    if (!acceptSheet(*sheet))
        return;
    const auto messages = SheetCheck::check(*sheet, m_headerMap, fieldRules(), linkRules());
    for (const SheetCheckMessage &m : messages)
        addCheckMessage(m.field, m.row, m.column, m.message, m.note);
}

// Adds the result row and colours the cells it concerns. A row of -1 means the message covers
// several rows, listed with commas in the note: column 3 with note "4,9" marks model cells (3, 2)
// and (8, 2). With any other row the note is just text and one cell is marked.
void EntryDetection::addCheckMessage(const QString &field, int row, int column, const QString &message,
                                     const QString &note)
{
    m_resultModel->appendRow({new QStandardItem(field), new QStandardItem(QString::number(row)),
                              new QStandardItem(QString::number(column)), new QStandardItem(message),
                              new QStandardItem(note)});
    QList<int> rows;
    if (row == -1)
        for (const QString &k : note.split(QLatin1Char(',')))
            rows << k.toInt();
    else
        rows << row;
    for (int r : rows) {
        // A piece of the note that isn't a number converts to 0 and gives row -1, so its index is
        // invalid and skipped, as is a position beyond the grid.
        const QModelIndex index = m_excelModel->index(r - 1, column - 1);
        if (!index.isValid())
            continue;
        // Setting data on a blank position creates its item, so cells without a value can be
        // marked too. The index is remembered for clearMarks.
        m_excelModel->setData(index, QColor(Qt::red), Qt::ForegroundRole);
        m_marked << index;
    }
}

// Reads the position back from the text of result columns 1 and 2. The old selection is cleared
// first, so a message without a single cell, such as one with row -1, leaves nothing selected.
void EntryDetection::on_tableView_message_doubleClicked(const QModelIndex &index)
{
    const int row = m_resultModel->index(index.row(), 1).data().toInt();
    const int column = m_resultModel->index(index.row(), 2).data().toInt();
    m_excelView->selectionModel()->clear();
    m_excelView->setCurrentIndex(QModelIndex());
    m_excelView->selectionModel()->clearCurrentIndex();
    if (row < 1 || column < 1)
        return;
    const QModelIndex cell = m_excelModel->index(row - 1, column - 1);
    // The cell is selected without being made current, and then scrolled into view.
    m_excelView->selectionModel()->select(cell, QItemSelectionModel::Select);
    m_excelView->scrollTo(cell, QAbstractItemView::EnsureVisible);
}

void EntryDetection::on_btn_exportResult_clicked()
{
    if (m_resultModel->rowCount() == 0) {
        UiHelper::information(this, exportTitle, QStringLiteral("未检测到错误！"));
        return;
    }
    const QString name = UiHelper::getSaveFileName(
        this, QStringLiteral("导出文件"), QDir::home().filePath(QStringLiteral("条目检测结果.xlsx")),
        QStringLiteral("*.xlsx"));
    if (name.isEmpty())
        return;
    Xlsx::Document book;
    // One width for each of the five result columns, in the order of the model's headings.
    const double widths[] = {15, 10, 10, 80, 80};
    Xlsx::Format header = Xlsx::Format::header(Qt::white, QColor(0, 176, 80));
    header.setHorizontalAlignment(Xlsx::Format::HorizontalAlignment::Center);
    header.setVerticalAlignment(Xlsx::Format::VerticalAlignment::Center);
    for (int c = 0; c < 5; ++c)
        book.write(1, c + 1, m_resultModel->headerData(c, Qt::Horizontal).toString(), header);
    for (int c = 0; c < 5; ++c)
        book.setColumnWidth(c + 1, c + 1, widths[c]);
    for (int r = 0; r < m_resultModel->rowCount(); ++r) {
        for (int c = 0; c < 5; ++c) {
            const QString text = m_resultModel->index(r, c).data().toString();
            // Text that is entirely an integer is stored as a number, so "12" can be sorted and
            // calculated with, while "4,9" and empty text stay text. Result row 0 goes to sheet
            // row 2, below the headings.
            bool whole = false;
            const int number = text.toInt(&whole);
            book.write(r + 2, c + 1, whole ? QVariant(number) : QVariant(text));
        }
    }
    // Written beside the target and renamed over it, so a failed export leaves the old file.
    if (book.saveAs(name))
        UiHelper::information(this, exportTitle, QStringLiteral("导出成功！"));
    else
        UiHelper::warning(this, exportTitle, QStringLiteral("导出失败！"));
}

// ---------------------------------------------------------------- rule tables and schemes

void EntryDetection::resetFieldRules()
{
    // Removing rows, unlike clearing the model, keeps the headings and the column setup of the
    // view. Link rule rows stay; only the names offered for them change.
    m_fieldRuleModel->removeRows(0, m_fieldRuleModel->rowCount());
    m_fieldChooser->setItems(m_headers);
    m_linkTargetChooser->setItems(m_headers);
    m_linkDelegate->setItems(m_headers);
}

// Every column gets an item without a stored value, which fieldRules reads as defaults and
// currentScheme saves as null.
void EntryDetection::on_btn_addRule_clicked()
{
    QList<QStandardItem *> row;
    for (int c = 0; c < m_fieldRuleModel->columnCount(); ++c)
        row << new QStandardItem;
    m_fieldRuleModel->appendRow(row);
}

void EntryDetection::on_btn_addLink_clicked()
{
    m_linkRuleModel->appendRow({new QStandardItem, new QStandardItem});
}

// Removes the row of the current cell; with no current cell nothing happens.
void EntryDetection::on_btn_delRule_clicked()
{
    const QModelIndex current = m_fieldRuleView->currentIndex();
    if (current.isValid())
        m_fieldRuleModel->removeRow(current.row());
}

void EntryDetection::on_btn_delLink_clicked()
{
    const QModelIndex current = m_linkRuleView->currentIndex();
    if (current.isValid())
        m_linkRuleModel->removeRow(current.row());
}

// Builds one row from a saved array, with column c taken from element c. The item shows the text
// from RuleSchemes::shownText and keeps the raw value in storedRole, which currentScheme writes
// out again.
void EntryDetection::appendFieldRuleRow(const QJsonArray &values)
{
    QList<QStandardItem *> row;
    for (int c = 0; c < values.size(); ++c) {
        const QVariant stored = values[c].toVariant();
        auto *item = new QStandardItem(RuleSchemes::shownText(c, stored));
        // A null leaves storedRole unset, so saving the scheme again yields null for that cell.
        if (!values[c].isNull())
            item->setData(stored, RuleSchemes::storedRole);
        row << item;
    }
    // Short arrays are padded: four values in the six-column table get two blank items.
    while (row.size() < m_fieldRuleModel->columnCount())
        row << new QStandardItem;
    m_fieldRuleModel->appendRow(row);
}

// Expects at least one element: the first is the target, the rest are the fields joined to form
// it. ["Full", "A", "B"] gives target "Full" and the stored list "A", "B", displayed as "AB".
// Later elements that aren't strings are dropped.
void EntryDetection::appendLinkRuleRow(const QJsonArray &values)
{
    const QString target = values.first().toString();
    QStringList composition;
    for (int i = 1; i < values.size(); ++i)
        if (values[i].isString())
            composition << values[i].toString();
    auto *targetItem = new QStandardItem(target);
    targetItem->setData(target, RuleSchemes::storedRole);
    auto *compositionItem = new QStandardItem(composition.join(QString()));
    compositionItem->setData(composition, RuleSchemes::storedRole);
    m_linkRuleModel->appendRow({targetItem, compositionItem});
}

// Both tables are emptied before anything else, so choosing the empty item, or a scheme that can't
// be read, leaves no rules behind.
void EntryDetection::on_comboBox_scheme_currentTextChanged(const QString &name)
{
    m_fieldRuleModel->removeRows(0, m_fieldRuleModel->rowCount());
    m_linkRuleModel->removeRows(0, m_linkRuleModel->rowCount());
    if (name.isEmpty())
        return;
    QJsonObject schemes;
    const RuleSchemes::FileState state = RuleSchemes::readSchemes(RuleSchemes::schemesPath(), schemes);
    if (state != RuleSchemes::FileState::Loaded) {
        UiHelper::warning(this, warn, QStringLiteral("方案文件打开失败！"));
        return;
    }
    // The chooser keeps the names it was given, while the file is read afresh each time, so a
    // listed scheme may be gone by now.
    if (!schemes.contains(name)) {
        UiHelper::warning(this, warn, QStringLiteral("没有该方案！"));
        return;
    }
    const QJsonObject scheme = schemes.value(name).toObject();
    // A missing or mistyped part converts to an empty array and adds no rows.
    for (const QJsonValue &row : scheme.value(QStringLiteral("fieldRule")).toArray())
        appendFieldRuleRow(row.toArray());
    // Empty link rows are skipped here, since appendLinkRuleRow takes its target from the first
    // element.
    for (const QJsonValue &row : scheme.value(QStringLiteral("linkRule")).toArray())
        if (!row.toArray().isEmpty())
            appendLinkRuleRow(row.toArray());
}

// The inverse of the two append methods: each field rule becomes an array with one value per
// column, and each link rule an array of its target followed by the linked fields.
QJsonObject EntryDetection::currentScheme() const
{
    QJsonArray fields;
    for (int r = 0; r < m_fieldRuleModel->rowCount(); ++r) {
        QJsonArray values;
        for (int c = 0; c < m_fieldRuleModel->columnCount(); ++c)
            values.append(QJsonValue::fromVariant(m_fieldRuleModel->index(r, c).data(RuleSchemes::storedRole)));
        fields.append(values);
    }
    QJsonArray links;
    for (int r = 0; r < m_linkRuleModel->rowCount(); ++r) {
        QJsonArray values{m_linkRuleModel->index(r, 0).data(RuleSchemes::storedRole).toString()};
        for (const QString &element : m_linkRuleModel->index(r, 1).data(RuleSchemes::storedRole).toStringList())
            values.append(element);
        links.append(values);
    }
    return {{QStringLiteral("fieldRule"), fields}, {QStringLiteral("linkRule"), links}};
}

// Returns true when saving should go on, with the name to use in name. A scheme picked in the
// chooser is overwritten without asking; a name is requested only when the empty item is current,
// and confirmation only when that name is already in schemes.
bool EntryDetection::chooseSchemeName(const QJsonObject &schemes, QString &name)
{
    name = m_schemeChooser->currentText();
    if (!name.isEmpty())
        return true;
    bool ok = false;
    name = UiHelper::getText(this, QStringLiteral("保存方案"), QStringLiteral("方案名称："), &ok);
    if (!ok)
        return false;
    if (name.isEmpty()) {
        UiHelper::warning(this, warn, QStringLiteral("名称不可为空！"));
        return false;
    }
    return !schemes.contains(name)
           || UiHelper::askOkCancel(this, QStringLiteral("保存方案"), QStringLiteral("已有同名方案，是否覆盖？"));
}

void EntryDetection::on_btn_saveScheme_clicked()
{
    if (m_fieldRuleModel->rowCount() == 0 && m_linkRuleModel->rowCount() == 0)
        return;
    const QString path = RuleSchemes::schemesPath();
    QJsonObject schemes;
    const RuleSchemes::FileState state = RuleSchemes::readSchemes(path, schemes);
    if (state == RuleSchemes::FileState::Unreadable) {
        UiHelper::warning(this, warn, QStringLiteral("方案文件打开失败！"));
        return;
    }
    // A file that does not parse may hold schemes typed by hand: it is never replaced.
    if (state == RuleSchemes::FileState::NotAnObject) {
        UiHelper::warning(this, warn, QStringLiteral("方案文件无法解析，未保存！"));
        return;
    }
    QString name;
    if (!chooseSchemeName(schemes, name))
        return;
    // The whole file was read first, so inserting replaces or adds this one scheme and the others
    // are written back unchanged.
    schemes.insert(name, currentScheme());
    QString error;
    if (!RuleSchemes::writeSchemes(path, schemes, &error)) {
        qWarning().noquote() << "schemes.json:" << error;
        UiHelper::warning(this, warn, QStringLiteral("方案保存失败！"));
        return;
    }
    // The name is added before it is selected, because setCurrentText on a chooser that isn't
    // editable can only pick an existing item. A change of selection runs
    // on_comboBox_scheme_currentTextChanged, which reloads the tables from the file just written;
    // overwriting the scheme already selected triggers no reload.
    if (m_schemeChooser->findText(name) < 0)
        m_schemeChooser->addItem(name);
    m_schemeChooser->setCurrentText(name);
}
