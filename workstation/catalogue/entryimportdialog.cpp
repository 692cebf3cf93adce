/*
 * Lets the user pair the columns of a workbook sheet with the fields of one catalogue's table and
 * writes the sheet's rows there. The constructor resolves the catalogue and makes one combo per
 * labelled field. Picking a file or another sheet refreshes m_header and refills the combos;
 * confirming reads the rows with that header and the chosen pairs, swaps dictionary names for
 * codes and stores the result. No workbook stays open between these steps: each opens the file
 * again by its path, and only m_header carries over.
 */
#include "entryimportdialog.h"

#include "cataloguesupport.h"
#include "dictmapper.h"
#include "entrymapper.h"
#include "entrytabledatamapper.h"
#include "templatecolumnmapper.h"
#include "uihelper.h"
#include "xlsxdocument.h"

#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace {

QString titleOf(int type)
{
    switch (type) {
    case 0:
        return QStringLiteral("导入案卷条目");
    case 1:
        return QStringLiteral("导入卷内条目");
    case 2:
        return QStringLiteral("导入一文一件条目");
    default:
        return QStringLiteral("条目导入");
    }
}

QLabel *fixedLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setMinimumWidth(80);
    return label;
}

} // namespace

EntryImportDialog::EntryImportDialog(int catalogueRowId, QWidget *parent)
    : QDialog(parent)
{
    buildForm();
    setWindowTitle(QStringLiteral("条目导入"));
    CatalogueSupport::removeContextHelp(this);
    // Pairs the slots with children by object name, so buildForm must have run.
    QMetaObject::connectSlotsByName(this);
    const std::optional<stArchiveEntryInfo> catalogue = EntryMapper::instance()->getEntryInfoById(catalogueRowId);
    // An unknown catalogue leaves the general title, no target table and no field rows.
    if (!catalogue)
        return;
    setWindowTitle(titleOf(catalogue->type));
    m_targetTable = catalogue->linkTableName;
    initFieldRows(catalogue->id, EntryTableDataMapper::instance(m_targetTable)->getColumnNames());
}

void EntryImportDialog::buildForm()
{
    resize(581, 969);
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(frame);
    grid->setVerticalSpacing(22);
    edit_excelpath = new QLineEdit;
    edit_excelpath->setObjectName(QStringLiteral("edit_excelpath"));
    edit_excelpath->setMinimumHeight(28);
    auto *browse = new QToolButton;
    browse->setObjectName(QStringLiteral("btn_import_excel"));
    browse->setText(QStringLiteral("..."));
    browse->setFixedSize(24, 24);
    auto *pathRow = new QHBoxLayout;
    pathRow->setSpacing(0);
    pathRow->addWidget(edit_excelpath);
    pathRow->addWidget(browse);
    combox_sheet = new QComboBox;
    combox_sheet->setObjectName(QStringLiteral("combox_sheet"));
    combox_sheet->setMinimumHeight(28);
    grid->addWidget(fixedLabel(QStringLiteral("条目excel：")), 0, 0);
    grid->addLayout(pathRow, 0, 1);
    grid->addWidget(fixedLabel(QStringLiteral("sheet页：")), 1, 0);
    grid->addWidget(combox_sheet, 1, 1);

    auto *line = new QFrame;
    line->setObjectName(QStringLiteral("frame_line"));
    line->setFrameShape(QFrame::HLine);
    scrollArea = new QScrollArea;
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    // The contents widget gets its layout and rows only in initFieldRows, after setWidget, so the
    // scroll area has to resize it to fit them.
    scrollArea->setWidgetResizable(true);
    scrollAreaWidgetContents = new QWidget;
    scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    scrollArea->setWidget(scrollAreaWidgetContents);

    auto *buttons = new QHBoxLayout;
    CatalogueSupport::addConfirmButtons(buttons, QStringLiteral("导入"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(line);
    layout->addWidget(scrollArea);
    layout->addLayout(buttons);
}

void EntryImportDialog::initFieldRows(int catalogueRowId, const QStringList &fields)
{
    // Static state shared by the mapper's users, set before both queries below.
    TemplateColumnMapper::tableName = entryColumnTable;
    const QMap<QString, QString> labels = TemplateColumnMapper::instance()->getFieldLabelMap(catalogueRowId);
    for (const stTemplateColumnInfo &column : TemplateColumnMapper::instance()->getColumnInfoList(catalogueRowId)) {
        if (column.dictQuote.isEmpty())
            continue;
        const QList<stDictInfo> items = DictMapper::instance()->getDictInfoList(column.dictQuote);
        QHash<QString, QString> codes;
        // Codes go in first and map to themselves, so a sheet that already holds codes is stored
        // unchanged.
        for (const stDictInfo &item : items)
            codes.insert(item.value, item.value);
        // A text that is some item's code stays that code even when it is another item's name.
        for (const stDictInfo &item : items) {
            // With items A named B and B named C, the text B stays B and C becomes B. The check
            // also makes the first of two items with the same name win.
            if (!codes.contains(item.name))
                codes.insert(item.name, item.value);
        }
        m_dictCodes.insert(column.fieldName, codes);
    }
    qDebug() << "获取字段列表:" << m_targetTable << fields;
    auto *grid = qobject_cast<QGridLayout *>(scrollAreaWidgetContents->layout());
    if (!grid) {
        qDebug() << "scrollArea layout is null";
        grid = new QGridLayout(scrollAreaWidgetContents);
    }
    for (const QString &field : fields) {
        // A table column without a display label gets no combo, so no sheet column can be assigned
        // to it.
        const auto label = labels.constFind(field);
        if (label == labels.cend())
            continue;
        auto *caption = new QLabel(label.value());
        auto *combo = new QComboBox;
        // The object name carries the table field to on_btn_confirm_clicked, and the property
        // carries the label to refreshFieldCombos, so both are data and not just decoration.
        combo->setObjectName(field);
        combo->setProperty("field", label.value());
        combo->setFixedHeight(30);
        // Read once before the widgets go in: adding the caption raises rowCount(), and the combo
        // would land one row lower.
        const int row = grid->rowCount();
        grid->addWidget(caption, row, 0);
        grid->addWidget(combo, row, 1);
        m_combos << combo;
        m_labels.insert(label.value(), caption);
    }
    grid->setColumnStretch(1, 1);
}

void EntryImportDialog::on_btn_import_excel_clicked()
{
    const QString path = UiHelper::getOpenFileName(nullptr, QStringLiteral("打开Excel文件"), QStringLiteral("/home"),
                                                   QStringLiteral("Excel (*.xlsx)"));
    if (path.isEmpty())
        return;
    // Disconnected first: emptying the list must not read the old workbook again.
    disconnect(combox_sheet, nullptr, this, nullptr);
    combox_sheet->clear();
    edit_excelpath->setText(path);

    Xlsx::Document workbook(path);
    const QStringList sheets = workbook.isLoaded() ? workbook.sheetNames() : QStringList();
    Xlsx::Worksheet *first = sheets.isEmpty() ? nullptr : workbook.sheet(sheets.first());
    // A package that opens but whose first sheet cannot be read is as damaged as one that
    // does not open.
    if (!workbook.isLoaded() || (!sheets.isEmpty() && !first && !workbook.errorString().isEmpty())) {
        qWarning().noquote() << "workbook not loaded:" << workbook.errorString();
        UiHelper::showInfoBox(QStringLiteral("提示"), QStringLiteral("Excel文件加载失败"));
        return;
    }
    // Still disconnected: the first added item becomes current and would otherwise make
    // readSheetHeaders open the file a second time.
    combox_sheet->addItems(sheets);
    if (!sheets.isEmpty()) {
        combox_sheet->setCurrentIndex(0);
        m_header = first ? EntrySheetImport::readHeaderRow(*first, false) : EntrySheetImport::HeaderRow();
        refreshFieldCombos();
    }
    // Connected last, so only later sheet changes reach readSheetHeaders, and through a single
    // connection, since the old one was cut above.
    connect(combox_sheet, &QComboBox::currentTextChanged, this, &EntryImportDialog::readSheetHeaders);
}

void EntryImportDialog::readSheetHeaders(const QString &sheetName)
{
    Xlsx::Document workbook(edit_excelpath->text());
    if (!workbook.isLoaded())
        return;
    Xlsx::Worksheet *sheet = workbook.sheet(sheetName);
    if (!sheet) {
        qWarning() << "worksheet is null";
        return;
    }
    const Xlsx::CellRange range = sheet->dimension();
    qDebug() << " worksheet->dimension()" << range.firstColumn << range.columnCount() << range.firstRow
             << range.lastRow;
    // A used range of one row can hold a header but no records below it, so the sheet counts as
    // empty.
    if (range.firstRow == range.lastRow) {
        CatalogueSupport::toastFailure(QStringLiteral("页面为空"));
        return;
    }
    m_header = EntrySheetImport::readHeaderRow(*sheet, true);
    refreshFieldCombos();
}

void EntryImportDialog::refreshFieldCombos()
{
    for (QComboBox *combo : qAsConst(m_combos)) {
        // Earlier choices are dropped on each refill. The blank entry at index 0 stands for no
        // chosen header.
        combo->clear();
        combo->addItem(QString());
        combo->addItems(m_header.headers);
        const QString label = combo->property("field").toString();
        bool exact = false;
        const QString chosen = EntrySheetImport::preselect(label, m_header.headers, &exact);
        if (QLabel *caption = m_labels.value(label))
            caption->setStyleSheet(exact ? QStringLiteral("color:black") : QStringLiteral("color:red"));
        // findText searches the combo, not the header list, so the index already allows for the
        // blank entry: the first header is at 1.
        combo->setCurrentIndex(chosen.isEmpty() ? 0 : combo->findText(chosen));
    }
}

void EntryImportDialog::on_btn_confirm_clicked()
{
    QMap<QString, QString> mapping;
    // Keyed by header, so one sheet column feeds one field: if two combos pick the same header,
    // the later combo's field replaces the earlier one.
    for (QComboBox *combo : qAsConst(m_combos))
        mapping.insert(combo->currentText(), combo->objectName());
    Xlsx::Document workbook(edit_excelpath->text());
    if (!workbook.isLoaded())
        return;
    Xlsx::Worksheet *sheet = workbook.sheet(combox_sheet->currentText());
    if (!sheet) {
        qWarning() << "worksheet is null";
        return;
    }
    qInfo() << "开始载入数据：";
    // m_header must come from the sheet opened here, since the keys of mapping are its header
    // texts.
    QList<QVariantMap> records = EntrySheetImport::readRecords(*sheet, m_header, mapping);
    for (QVariantMap &record : records) {
        for (auto field = m_dictCodes.cbegin(); field != m_dictCodes.cend(); ++field) {
            const auto value = record.find(field.key());
            // A text the dictionary knows neither as code nor as name is kept. With code 1 named
            // 永久 as the only item, both 1 and 永久 become 1, and 长期 stays 长期. A record without the
            // field is not given one.
            if (value != record.end())
                *value = field.value().value(value->toString(), value->toString());
        }
    }
    qInfo() << "条目数据载入共" << records.size() << "条";
    // A failed write leaves the dialog open with its choices, so the user can try again.
    if (!EntryTableDataMapper::instance(m_targetTable)->insertOrReplaceRows(records)) {
        CatalogueSupport::toastFailure(QStringLiteral("失败"));
        return;
    }
    // Accepting is the caller's sign that rows changed: importEntries reloads the tables only on
    // this result.
    accept();
}

void EntryImportDialog::on_btn_cancel_clicked()
{
    reject();
}
