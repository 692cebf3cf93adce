/*
 * Creates or renames an entry library behind a small form whose template row is shown only for
 * creating. Confirming passes the typed name to createLibrary() or renameLibrary(), and the dialog
 * is accepted only if that returns true. Creating writes, for each catalogue, a row in
 * t_archive_entry, a copy of the template's columns and a data table, all through
 * insertArchiveEntry() in the transaction createLibrary() opened. The shared entry_id ties the
 * catalogues of one library together.
 */
#include "entryoptdialog.h"

#include "cataloguesupport.h"
#include "entrymapper.h"
#include "querysupport.h"
#include "sqlitetool.h"
#include "templatecolumnmapper.h"
#include "templatemapper.h"

#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>

using CatalogueSupport::toastFailure;

namespace {

// Placeholders in order: catalogue id, library key, name, data table name, creation time and, in
// the WHERE clause, the template's id. The type, mode and archive_rule come from the template row.
const QString insertCatalogueSql = QStringLiteral(
    "INSERT INTO t_archive_entry (\"id\", \"entry_id\", \"name\", \"type\", \"mode\", \"link_table_name\", "
    "\"archive_rule\", \"created\", \"creator\", \"status\") "
    "SELECT ?, ?, ?, \"type\", \"mode\", ?, \"archive_rule\", ?, 0, 0 FROM t_archive_template WHERE \"id\" = ?");

// In the new rows template_id holds the catalogue's id, while the last placeholder is the id of
// the template the columns are read from.
const QString copyColumnsSql = QStringLiteral(
    "INSERT INTO t_archive_entry_column (\"template_id\", \"field_name\", \"display_label\", \"data_size\", "
    "\"fill_size\", \"show_mode\", \"multi_line\", \"default_value\", \"field_code\", \"field_property\", "
    "\"dict_quote\", \"order\", \"use_index\", \"auto_select\", \"font_color\", \"status\", \"created\") "
    "SELECT ?, \"field_name\", \"display_label\", \"data_size\", \"fill_size\", \"show_mode\", \"multi_line\", "
    "\"default_value\", \"field_code\", \"field_property\", \"dict_quote\", \"order\", \"use_index\", "
    "\"auto_select\", \"font_color\", 0, ? FROM t_archive_template_column WHERE \"template_id\" = ?");

// One TEXT column per catalogue column; the archive number is the key.
QString createDataTableSql(const QString &table, const QList<stTemplateColumnInfo> &columns)
{
    QStringList definitions;
    for (const stTemplateColumnInfo &column : columns) {
        QString definition = quoteIdentifier(column.fieldName) + QStringLiteral(" TEXT");
        // SQLite takes a single column-level PRIMARY KEY per table, so only one column may have
        // property 2.
        if (column.fieldProperty == 2)
            definition += QStringLiteral(" NOT NULL PRIMARY KEY");
        definitions << definition;
    }
    // Columns a with property 2 and b give the list: a TEXT NOT NULL PRIMARY KEY, b TEXT, with
    // both names quoted. The two-argument arg() fills both places in one pass, so a %1 inside a
    // name is not taken for a placeholder.
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdentifier(table), definitions.join(QStringLiteral(", ")));
}

// Templates a library can be made from: one-document-one-item ones, and volume ones linked to
// their in-volume template.
bool offersLibrary(const stArchiveTemplateInfo &templ)
{
    // A type 0 template with linkTableId 0 is left out because createLibrary() makes its second
    // catalogue from that id.
    return templ.type == 2 || (templ.type == 0 && templ.linkTableId > 0);
}

} // namespace

EntryOptDialog::EntryOptDialog(int mode, qint64 entryId, QWidget *parent)
    : QDialog(parent)
    , m_mode(mode)
    , m_entryId(entryId)
{
    buildForm();
    CatalogueSupport::removeContextHelp(this);
    fillTemplates();
    // Found by the object name given in buildForm() and used without a null check, so the two
    // names must stay the same.
    QPushButton *confirm = findChild<QPushButton *>(QStringLiteral("btn_confirm"));
    if (m_mode == 0) {
        setWindowTitle(QStringLiteral("创建条目"));
        confirm->setText(QStringLiteral("创建"));
    } else {
        setWindowTitle(QStringLiteral("重命名条目"));
        confirm->setText(QStringLiteral("保存"));
        edit_entryName->setText(EntryMapper::instance()->getAllEntryInfo().value(entryId));
        label_template->hide();
        comboBox_template->hide();
    }
    QMetaObject::connectSlotsByName(this);
}

void EntryOptDialog::buildForm()
{
    resize(318, 144);
    edit_entryName = new QLineEdit;
    edit_entryName->setObjectName(QStringLiteral("edit_entryName"));
    comboBox_template = new QComboBox;
    comboBox_template->setObjectName(QStringLiteral("comboBox_template"));
    label_template = new QLabel(QStringLiteral("档案模板："));
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("条目命名：")), 0, 0);
    grid->addWidget(edit_entryName, 0, 1);
    grid->addWidget(label_template, 1, 0);
    grid->addWidget(comboBox_template, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    CatalogueSupport::addButton(buttons, "btn_cancel", QStringLiteral("取消"), QStringLiteral("cancel"));
    CatalogueSupport::addButton(buttons, "btn_confirm", QString(), QStringLiteral("ok"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

void EntryOptDialog::fillTemplates()
{
    for (const stArchiveTemplateInfo &templ : TemplateMapper::instance()->getTemplateInfoList()) {
        if (offersLibrary(templ))
            comboBox_template->addItem(templ.name, templ.id);
    }
}

void EntryOptDialog::on_btn_cancel_clicked()
{
    reject();
}

void EntryOptDialog::on_btn_confirm_clicked()
{
    const QString name = edit_entryName->text();
    if (m_mode == 0 ? createLibrary(name) : renameLibrary(name))
        accept();
}

// The template and the name are checked before the transaction opens. From then on each early
// return leaves it uncommitted, so a first catalogue already written is rolled back when the
// second one fails.
bool EntryOptDialog::createLibrary(const QString &name)
{
    stArchiveTemplateInfo templ;
    const QVariant templateId = comboBox_template->currentData();
    if (!TemplateMapper::instance()->getTemplateInfo(templateId.toInt(), templ)) {
        qWarning() << "获取模板失败" << templateId << comboBox_template->currentText();
        toastFailure(QStringLiteral("获取模板失败"));
        return false;
    }
    if (EntryMapper::instance()->isNameExist(name)) {
        toastFailure(name + QStringLiteral("已存在"));
        return false;
    }
    QSqlDatabase db = SqliteTool::getDatabase();
    SqlTransaction transaction(db);
    if (!transaction.isActive()) {
        qWarning().noquote() << transaction.errorText();
        return false;
    }
    // The creation second is the library's key; a second another library took already is not
    // used twice.
    const qint64 entryId = EntryMapper::instance()->freeEntryId(nowSeconds());
    if (!insertArchiveEntry(db, name, templ.id, entryId))
        return false;
    // A volume library gets its second catalogue from the linked in-volume template under the same
    // entryId: template 5 linked to template 6 yields one catalogue from each.
    if (templ.type == 0 && !insertArchiveEntry(db, name, templ.linkTableId, entryId))
        return false;
    return transaction.commit();
}

bool EntryOptDialog::renameLibrary(const QString &name)
{
    const QList<stArchiveEntryInfo> catalogues = EntryMapper::instance()->getEntryInfoByEntryId(m_entryId);
    if (catalogues.isEmpty()) {
        qWarning() << "获取entryinfo为null" << m_entryId;
        return false;
    }
    if (EntryMapper::instance()->isOtherNameExist(name, m_entryId)) {
        toastFailure(name + QStringLiteral("已存在"));
        return false;
    }
    // Every catalogue or none: a library must never end up with two names.
    SqlTransaction transaction(SqliteTool::getDatabase());
    bool written = transaction.isActive();
    // Taken by value because the name is changed before the write. Once written is false, && skips
    // the remaining updates, and the commit below is not tried either.
    for (stArchiveEntryInfo catalogue : catalogues) {
        catalogue.name = name;
        written = written && EntryMapper::instance()->updateEntry(catalogue);
    }
    if (!written || !transaction.commit()) {
        toastFailure(QStringLiteral("重命名条目失败"));
        return false;
    }
    return true;
}

bool EntryOptDialog::insertArchiveEntry(QSqlDatabase &db, const QString &name, int templateId, qint64 entryId)
{
    qDebug() << "EntryOptDialog::insertArchiveEntry" << templateId;
    // Worked out again on each call inside the open transaction. With a highest id of 7 the volume
    // catalogue becomes 8 and the in-volume one 9, which needs getMaxId() to see the row just
    // inserted.
    const int id = EntryMapper::instance()->getMaxId() + 1;
    const QString table = EntryMapper::dataTableName(id, entryId);
    const qint64 now = nowSeconds();
    QSqlQuery query(db);

    const QVariantList catalogueValues{id, entryId, name, table, now, templateId};
    if (!execPrepared(query, insertCatalogueSql, catalogueValues)) {
        qWarning().noquote() << query.lastError().text() << insertCatalogueSql << valuesText({id, entryId, templateId});
        toastFailure(QStringLiteral("创建条目数据失败：") + query.lastError().text());
        return false;
    }
    if (!execPrepared(query, copyColumnsSql, {id, now, templateId})) {
        qWarning().noquote() << query.lastError().text() << copyColumnsSql;
        toastFailure(QStringLiteral("添加字段数据失败：") + query.lastError().text());
        return false;
    }
    // tableName is static and so shared by the users of the mapper; it is set right before the
    // read that depends on it. The read must go to the copied columns, since id is a catalogue's
    // here and not a template's.
    TemplateColumnMapper::tableName = entryColumnTable;
    const QList<stTemplateColumnInfo> columns = TemplateColumnMapper::instance()->getColumnInfoList(id);
    // Copying from a template without columns succeeds with no rows, so this is where it shows;
    // CREATE TABLE with an empty column list would be a syntax error.
    if (columns.isEmpty()) {
        toastFailure(QStringLiteral("字段为空"));
        return false;
    }
    const QString createSql = createDataTableSql(table, columns);
    if (!query.exec(createSql)) {
        qWarning().noquote() << query.lastError().text() << createSql;
        return false;
    }
    qDebug().noquote() << "创建条目数据表" << createSql;
    return true;
}
