/*
 * Shows, generates, imports, clears and exports the rows of one entry library, whose catalogues
 * are told apart by type: 0 volume, 1 in-volume, 2 one-document-one-item. loadEntry keeps the
 * library key in m_entryId, picks the page and fills one table per catalogue. The button slots
 * look their catalogue up again from that key and a type, and call loadEntry after a successful
 * change of rows. Tables and export turn stored dictionary codes into names through the same two
 * helpers. The widgets must be built before the constructor finds buttons by object name and
 * connects the slots.
 */
#include "entrydatatablewidget.h"

#include "archivenumber.h"
#include "cataloguesupport.h"
#include "dictmapper.h"
#include "entrydatabuilddialog.h"
#include "entryimportdialog.h"
#include "entrymapper.h"
#include "entrytabledatamapper.h"
#include "fieldmanagedialog.h"
#include "templatecolumnmapper.h"
#include "uihelper.h"
#include "xlsxdocument.h"

#include <QDebug>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <optional>

using CatalogueSupport::toastFailure;
using CatalogueSupport::toastSuccess;

namespace {

struct PanelButton
{
    // Object name of the button. The on_btn slots and the constructor's findChild calls find the
    // button by it, so a rename must be made in both places.
    const char *name;
    const char *caption;
};

// A catalogue's panel: icon, title, the field-management button, "|", the other buttons, and the
// read-only table below.
QFrame *buildPanel(const char *frameName, const QString &icon, const QString &title,
                   const QList<PanelButton> &buttons, QTableView *table)
{
    auto *frame = new QFrame;
    frame->setObjectName(QString::fromLatin1(frameName));
    frame->setFrameShape(QFrame::StyledPanel);
    // QLabel and QTableView derive from QFrame, so the selector names this one frame; a bare
    // QFrame rule would also restyle the labels and the table inside it.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; }").arg(QString::fromLatin1(frameName)));
    auto *header = new QHBoxLayout;
    auto *iconLabel = new QLabel;
    iconLabel->setFixedSize(24, 24);
    iconLabel->setStyleSheet(QStringLiteral("border-image: url(%1);").arg(icon));
    auto *titleLabel = new QLabel(title);
    CatalogueSupport::setCaptionFont(titleLabel);
    titleLabel->setStyleSheet(QStringLiteral("color: #1296db;"));
    header->addWidget(iconLabel);
    header->addWidget(titleLabel);
    header->addStretch();
    for (int i = 0; i < buttons.size(); ++i) {
        CatalogueSupport::addButton(header, buttons.at(i).name, QString::fromUtf8(buttons.at(i).caption))
            ->setFixedHeight(30);
        if (i == 0)
            header->addWidget(new QLabel(QStringLiteral("|")));
    }
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto *layout = new QVBoxLayout(frame);
    layout->addLayout(header);
    layout->addWidget(table);
    return frame;
}

QTableView *newTable(const char *name)
{
    auto *table = new QTableView;
    table->setObjectName(QString::fromLatin1(name));
    return table;
}

// The first catalogue of the library with this type.
std::optional<stArchiveEntryInfo> catalogueOfType(qint64 entryId, int type)
{
    for (const stArchiveEntryInfo &catalogue : EntryMapper::instance()->getEntryInfoByEntryId(entryId)) {
        if (catalogue.type == type)
            return catalogue;
    }
    return std::nullopt;
}

QList<stTemplateColumnInfo> catalogueColumns(int catalogueId)
{
    // tableName is a static member shared by the users of the mapper, so it is set before the
    // query instead of relying on what an earlier caller left there.
    TemplateColumnMapper::tableName = entryColumnTable;
    return TemplateColumnMapper::instance()->getColumnInfoList(catalogueId);
}

// What the record panel shows for the stored values of dictionary columns: for each such column
// (by its position in the list) the name of each code of its dictionary.
using DictionaryNames = QHash<int, QHash<QString, QString>>;

// The keys are positions in the list passed in, so the result may only be used with that same
// list: the export passes its filtered columns, the table all of them.
DictionaryNames dictionaryNames(const QList<stTemplateColumnInfo> &columns)
{
    DictionaryNames names;
    for (int n = 0; n < columns.size(); ++n) {
        if (columns.at(n).dictQuote.isEmpty())
            continue;
        // Adds the entry even when the dictionary has no items; such a column then shows its
        // stored values.
        QHash<QString, QString> &byCode = names[n];
        for (const stDictInfo &item : DictMapper::instance()->getDictInfoList(columns.at(n).dictQuote))
            byCode.insert(item.value, item.name);
    }
    return names;
}

// The value as the panel shows it: a dictionary column's code as its name, any other text as stored.
QVariant shownValue(const DictionaryNames &names, int column, const QVariant &stored)
{
    const auto dictionary = names.constFind(column);
    if (dictionary == names.cend())
        return stored;
    // A code the dictionary does not list is returned unchanged and keeps its variant type. With
    // code 1 named 永久, a stored 1 shows as 永久 and a stored 7 stays 7.
    const auto name = dictionary->constFind(stored.toString());
    return name == dictionary->cend() ? stored : QVariant(*name);
}

QString sheetNameOf(int type)
{
    switch (type) {
    case 0:
        return QStringLiteral("案卷条目");
    case 1:
        return QStringLiteral("卷内条目");
    default:
        return QStringLiteral("一文一件条目");
    }
}

// The type's sheet name, with 2, 3, ... appended while the workbook has a sheet of that name.
bool addCatalogueSheet(Xlsx::Document &workbook, int type)
{
    const QString name = sheetNameOf(type);
    if (workbook.addSheet(name))
        return true;
    // A second volume catalogue becomes 案卷条目2, a third 案卷条目3. The tries end at 99; after that the
    // sheet, and with it the whole export, fails.
    for (int n = 2; n < 100; ++n) {
        if (workbook.addSheet(name + QString::number(n)))
            return true;
    }
    return false;
}

// Returns false as soon as the sheet cannot be added or a cell cannot be written; exportLibrary
// then gives up the workbook.
bool writeCatalogueSheet(Xlsx::Document &workbook, const stArchiveEntryInfo &catalogue)
{
    TemplateColumnMapper::tableName = entryColumnTable;
    const QString orderField = TemplateColumnMapper::instance()->getFieldNameByProperty(catalogue.id, 2);
    QList<stTemplateColumnInfo> exported;
    for (const stTemplateColumnInfo &column : catalogueColumns(catalogue.id)) {
        if (column.showMode != 0 && column.fieldName != QLatin1String("id"))
            exported << column;
    }
    const QList<QVariantMap> rows = EntryTableDataMapper::instance(catalogue.linkTableName)->exportData(orderField, -1, 100);
    // A dictionary field is written as the record panel shows it: the name of a stored code.
    const DictionaryNames names = dictionaryNames(exported);

    if (!addCatalogueSheet(workbook, catalogue.type))
        return false;
    qDebug() << "start write header" << workbook.currentSheetName();
    const Xlsx::Format header = Xlsx::Format::reportHeader();
    bool written = workbook.write(1, 1, QStringLiteral("序号"), header);
    // Sheet column 1 holds the row number, so field n goes to column n + 2: three exported fields
    // fill columns 2 to 4. Once one write fails, the && skips the rest.
    for (int n = 0; n < exported.size(); ++n)
        written = written && workbook.write(1, n + 2, exported.at(n).displayLabel, header);
    qDebug() << "start write data";
    // Record i lands in sheet row i + 2, below the header: the first in row 2, the tenth in row
    // 11.
    for (int i = 0; written && i < rows.size(); ++i) {
        const QVariantMap &row = rows.at(i);
        written = workbook.write(i + 2, 1, i);
        for (int n = 0; written && n < exported.size(); ++n)
            written = workbook.write(i + 2, n + 2, shownValue(names, n, row.value(exported.at(n).fieldName)));
    }
    return written;
}

} // namespace

EntryDataTableWidget::EntryDataTableWidget(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("条目数据维护"));
    // The widget deletes itself when closed, so it must be created with new, and pointers to it go
    // stale after a close.
    setAttribute(Qt::WA_DeleteOnClose);
    buildForm();
    // The volume panel's export already writes every catalogue of the library, the in-volume one
    // included, so this button stays hidden.
    findChild<QPushButton *>(QStringLiteral("btn_jn_export"))->hide();
    // Two buttons share exportArchiveEntry, whose name does not follow the on_object_signal
    // pattern, so connectSlotsByName would not connect it.
    for (const char *name : {"btn_aj_export", "btn_ywyj_export"})
        connect(findChild<QPushButton *>(QString::fromLatin1(name)), &QPushButton::clicked, this,
                &EntryDataTableWidget::exportArchiveEntry);
    // Matches slots to children by object name, so it has to run after buildForm has created them.
    QMetaObject::connectSlotsByName(this);
}

// Defined here, where QStandardItemModel is a complete type: the header only declares it, and
// unique_ptr needs the full type to delete the models.
EntryDataTableWidget::~EntryDataTableWidget() = default;

void EntryDataTableWidget::buildForm()
{
    resize(823, 507);
    tb_aj = newTable("tb_aj");
    tb_jn = newTable("tb_jn");
    tb_ywyj = newTable("tb_ywyj");
    QFrame *volume = buildPanel("frame_aj", QStringLiteral(":/images/icon_aj.png"), QStringLiteral("传统立卷-案卷"),
                                {{"btn_aj_field", "字段管理"},
                                 {"btn_aj_build", "批量生成案卷档号"},
                                 {"btn_aj_clear", "清空案卷条目"},
                                 {"btn_aj_import", "导入案卷条目"},
                                 {"btn_aj_export", "导出案卷条目"}},
                                tb_aj);
    QFrame *inVolume = buildPanel("frame_jn", QStringLiteral(":/images/icon_jn.png"), QStringLiteral("传统立卷-卷内"),
                                  {{"btn_jn_field", "字段管理"},
                                   {"btn_jn_clear", "清空卷内条目"},
                                   {"btn_jn_import", "导入卷内条目"},
                                   {"btn_jn_export", "导出卷内条目"}},
                                  tb_jn);
    QFrame *single = buildPanel("frame_ywyj", QStringLiteral(":/images/icon_ywyj.png"), QStringLiteral("一文一件"),
                                {{"btn_ywyj_field", "字段管理"},
                                 {"btn_ywyj_build", "批量生成档号"},
                                 {"btn_ywyj_clear", "清空条目"},
                                 {"btn_ywyj_import", "导入条目"},
                                 {"btn_ywyj_export", "导出条目"}},
                                tb_ywyj);

    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    page->setStyleSheet(QStringLiteral("QWidget#page { background: rgb(240, 240, 240); }"));
    auto *splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(volume);
    splitter->addWidget(inVolume);
    (new QVBoxLayout(page))->addWidget(splitter);
    auto *page2 = new QWidget;
    page2->setObjectName(QStringLiteral("page_2"));
    (new QVBoxLayout(page2))->addWidget(single);

    // Page 0 holds the volume and in-volume panels, page 1 the single panel. loadEntry selects
    // them by these indexes, so the order of the addWidget calls below matters.
    stackedWidget = new QStackedWidget;
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    stackedWidget->addWidget(page);
    stackedWidget->addWidget(page2);
    stackedWidget->setCurrentIndex(0);
    (new QVBoxLayout(this))->addWidget(stackedWidget);
}

void EntryDataTableWidget::loadEntry(qint64 entryId)
{
    m_entryId = entryId;
    const QList<stArchiveEntryInfo> catalogues = EntryMapper::instance()->getEntryInfoByEntryId(entryId);
    // Exactly two catalogues are taken as the volume and in-volume pair; any other number, none
    // included, shows the single page.
    stackedWidget->setCurrentIndex(catalogues.size() == 2 ? 0 : 1);
    QTableView *views[] = {tb_aj, tb_jn, tb_ywyj};
    for (const stArchiveEntryInfo &catalogue : catalogues) {
        // The type doubles as the index into views, so a type outside 0 to 2 is skipped rather
        // than read past the array.
        if (catalogue.type >= 0 && catalogue.type <= 2)
            fillTable(catalogue, views[catalogue.type]);
    }
}

void EntryDataTableWidget::fillTable(const stArchiveEntryInfo &catalogue, QTableView *view)
{
    const QList<stTemplateColumnInfo> columns = catalogueColumns(catalogue.id);
    QStringList labels;
    QStringList fields;
    QString orderField;
    // labels, fields and the later names share one index, the position in columns, which is also
    // the table column. Of several columns with property 2 the last sets the sort field; with none
    // it stays empty.
    for (const stTemplateColumnInfo &column : columns) {
        labels << column.displayLabel;
        fields << column.fieldName;
        if (column.fieldProperty == 2)
            orderField = column.fieldName;
    }
    const QList<QVariantMap> rows = readTableData(catalogue.linkTableName, orderField);
    // The table shows what the record panel shows and the export writes.
    const DictionaryNames names = dictionaryNames(columns);

    auto model = std::make_unique<QStandardItemModel>(rows.size(), fields.size());
    model->setHorizontalHeaderLabels(labels);
    for (int r = 0; r < rows.size(); ++r) {
        const QVariantMap &row = rows.at(r);
        for (int c = 0; c < fields.size(); ++c) {
            const QString text = shownValue(names, c, row.value(fields.at(c))).toString();
            auto *item = new QStandardItem(text);
            item->setToolTip(text);
            model->setItem(r, c, item);
        }
    }
    // Same numbering as the catalogue types: 0 for tb_aj, 1 for tb_jn, 2 for the remaining view.
    std::unique_ptr<QStandardItemModel> &slot = m_models[view == tb_aj ? 0 : view == tb_jn ? 1 : 2];
    // setModel does not take ownership. The view moves to the new model first; the assignment
    // below then deletes the old one, which the view no longer uses. The pointer stays valid
    // because the move only changes the owner.
    view->setModel(model.get());
    slot = std::move(model);
}

QList<QVariantMap> EntryDataTableWidget::readTableData(const QString &tableName, const QString &orderField)
{
    return EntryTableDataMapper::instance(tableName)->exportData(orderField, -1, 0);
}

void EntryDataTableWidget::exportArchiveEntry()
{
    QString path = UiHelper::getSaveFileName(nullptr, QStringLiteral("保存"), QStringLiteral("/"),
                                             QStringLiteral("Excel (*.xlsx)"));
    if (path.isEmpty())
        return;
    // A name without a suffix gets one: list becomes list.xlsx. An existing suffix is kept, so
    // list.v2 stays as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xlsx");
    if (exportLibrary(m_entryId, path))
        toastSuccess(QStringLiteral("导出完成：") + path);
    else
        toastFailure(QStringLiteral("导出失败"));
}

bool EntryDataTableWidget::exportLibrary(qint64 entryId, const QString &path)
{
    Xlsx::Document workbook;
    for (const stArchiveEntryInfo &catalogue : EntryMapper::instance()->getEntryInfoByEntryId(entryId)) {
        // All sheets are built in memory before saveAs runs, so a failing catalogue ends the
        // export without writing the file.
        if (!writeCatalogueSheet(workbook, catalogue))
            return false;
    }
    if (workbook.saveAs(path))
        return true;
    qWarning().noquote() << "export failed:" << workbook.errorString();
    return false;
}

void EntryDataTableWidget::openFieldManage(qint64 entryId, int type)
{
    const std::optional<stArchiveEntryInfo> catalogue = catalogueOfType(entryId, type);
    if (!catalogue) {
        qWarning() << "无效archiveId";
        return;
    }
    FieldManageDialog dialog(nullptr);
    // The dialog wants the catalogue's own id, not the library key that entryId holds.
    dialog.loadEntryColumns(catalogue->id);
    dialog.exec();
}

void EntryDataTableWidget::buildArchiveNumbers(int type)
{
    EntryDataBuildDialog dialog(nullptr);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::optional<stArchiveEntryInfo> catalogue = catalogueOfType(m_entryId, type);
    if (!catalogue) {
        qWarning() << "not fount entryInfo of AJ" << m_entryId;
        return;
    }
    // The dialog is closed but still exists on the stack, so its fields can be read here.
    const ArchiveNumber::RunResult result = ArchiveNumber::generate(*catalogue, dialog.getBuildInfo());
    if (result.ok) {
        loadEntry(m_entryId);
        return;
    }
    if (!result.failedNumber.isEmpty())
        toastFailure(QStringLiteral("生成档号失败：%1 已存在或无法写入").arg(result.failedNumber));
}

void EntryDataTableWidget::importEntries(int type)
{
    const std::optional<stArchiveEntryInfo> catalogue = catalogueOfType(m_entryId, type);
    if (!catalogue)
        return;
    EntryImportDialog dialog(catalogue->id, nullptr);
    // The import dialog accepts only after its rows are written, so a cancelled import needs no
    // reload.
    if (dialog.exec() == QDialog::Accepted)
        loadEntry(m_entryId);
}

void EntryDataTableWidget::clearEntries(int type)
{
    const std::optional<stArchiveEntryInfo> catalogue = catalogueOfType(m_entryId, type);
    if (!catalogue)
        return;
    EntryTableDataMapper *mapper = EntryTableDataMapper::instance(catalogue->linkTableName);
    // A table that cannot be read is not asked about: the clearing fails and says so.
    const int rows = mapper->count(catalogue->linkTableName);
    if (rows >= 0) {
        const QString level = type == 0 ? QStringLiteral("案卷级") : type == 1 ? QStringLiteral("卷内级")
                                                                            : QStringLiteral("一文一件");
        const QString question = QStringLiteral("确定清空“%1”的%2条目吗？\n将删除%3行，删除后无法恢复。")
                                     .arg(catalogue->name, level).arg(rows);
        // Any answer but OK leaves the rows alone.
        if (UiHelper::showQuestionBox(QStringLiteral("清空条目"), question, QMessageBox::Question) != QMessageBox::Ok)
            return;
    }
    if (EntryTableDataMapper::instance(catalogue->linkTableName)->deleteAll())
        loadEntry(m_entryId);
    else
        toastFailure(QStringLiteral("清空条目失败"));
}

// The slots from here on only add the catalogue type to the shared methods: aj is 0, jn is 1, ywyj
// is 2. connectSlotsByName finds them by name, so renaming a button or a slot alone breaks the
// link.
void EntryDataTableWidget::on_btn_aj_field_clicked()
{
    openFieldManage(m_entryId, 0);
}

void EntryDataTableWidget::on_btn_jn_field_clicked()
{
    openFieldManage(m_entryId, 1);
}

void EntryDataTableWidget::on_btn_ywyj_field_clicked()
{
    openFieldManage(m_entryId, 2);
}

void EntryDataTableWidget::on_btn_aj_build_clicked()
{
    buildArchiveNumbers(0);
}

void EntryDataTableWidget::on_btn_ywyj_build_clicked()
{
    buildArchiveNumbers(2);
}

void EntryDataTableWidget::on_btn_aj_import_clicked()
{
    importEntries(0);
}

void EntryDataTableWidget::on_btn_ywyj_import_clicked()
{
    importEntries(2);
}

void EntryDataTableWidget::on_btn_jn_import_clicked()
{
    importEntries(1);
}

void EntryDataTableWidget::on_btn_aj_clear_clicked()
{
    clearEntries(0);
}

void EntryDataTableWidget::on_btn_jn_clear_clicked()
{
    clearEntries(1);
}

void EntryDataTableWidget::on_btn_ywyj_clear_clicked()
{
    clearEntries(2);
}
