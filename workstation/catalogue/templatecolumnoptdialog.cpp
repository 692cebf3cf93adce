/*
 * Builds and runs the form for one column record, from controls to the column table. The
 * constructor creates the controls, reads the owner's type, loads the column or its defaults into
 * m_column and then fills the form, in that order because each step uses what the one before it
 * left. On confirm the controls are copied back into m_column, checked, and a copy of it is saved.
 * The mapper's static tableName is shared state that selects the table, so it is set again ahead
 * of each group of column queries.
 */
#include "templatecolumnoptdialog.h"

#include "cataloguesupport.h"
#include "dictmapper.h"
#include "entrymapper.h"
#include "templatemapper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

using CatalogueSupport::toastFailure;

namespace {

// The control has no parent yet; it gets one when it is placed in a layout that ends up on the
// dialog.
template <typename Control>
Control *named(const char *objectName)
{
    auto *control = new Control;
    control->setObjectName(QString::fromLatin1(objectName));
    return control;
}

// A pair takes two grid columns, the caption in column and the control in column + 1, so pairs
// that start at 0 and 2 fill a row of four without overlapping.
void addPair(QGridLayout *grid, int row, int column, const QString &label, QWidget *control)
{
    auto *caption = new QLabel(label);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(caption, row, column);
    grid->addWidget(control, row, column + 1);
}

} // namespace

// Any kind other than 1 falls back to the template table.
QString TemplateColumnOptDialog::columnTable(int kind)
{
    return kind == 1 ? entryColumnTable : templateColumnTable;
}

TemplateColumnOptDialog::TemplateColumnOptDialog(int kind, int mode, int ownerId, int columnId, QWidget *parent)
    : QDialog(parent)
    , m_kind(kind)
    , m_mode(mode)
    , m_ownerId(ownerId)
{
    buildForm();
    CatalogueSupport::removeContextHelp(this);
    setWindowTitle(mode == 0 ? QStringLiteral("新增字段") : QStringLiteral("修改字段"));

    // Must run before initUi(), which decides by m_ownerType whether the property for type 1
    // owners is offered.
    readOwnerType();
    TemplateColumnMapper::tableName = columnTable(kind);
    const QList<stTemplateColumnInfo> columns = TemplateColumnMapper::instance()->getColumnInfoList(ownerId);
    // The defaults of a new column. dataSize has no control in this form, so a new column is saved
    // with 255 and an edited one keeps its stored size.
    m_column = stTemplateColumnInfo();
    m_column.templateId = ownerId;
    m_column.dataSize = 255;
    m_column.fillSize = 0;
    m_column.showMode = 1;
    // A columnId of 0 matches nothing and keeps the defaults. In edit mode an id that is not in
    // the list also leaves the defaults, with id 0, which the confirm slot later treats as a lost
    // column.
    for (const stTemplateColumnInfo &column : columns) {
        if (column.id == columnId && columnId != 0)
            m_column = column;
    }
    initUi();
    // Links on_btn_confirm_clicked and on_btn_cancel_clicked by object name, so it has to come
    // after buildForm() has created the buttons as children of the dialog.
    QMetaObject::connectSlotsByName(this);
}

void TemplateColumnOptDialog::buildForm()
{
    resize(545, 230);
    edit_field_name = named<QLineEdit>("edit_field_name");
    edit_field_display = named<QLineEdit>("edit_field_display");
    edit_field_default = named<QLineEdit>("edit_field_default");
    comboBox_showMode = named<QComboBox>("comboBox_showMode");
    comboBox_dictQuote = named<QComboBox>("comboBox_dictQuote");
    comboBox_showMutilLine = named<QComboBox>("comboBox_showMutilLine");
    comboBox_fieldProperty = named<QComboBox>("comboBox_fieldProperty");
    spinBox_fill_len = named<QSpinBox>("spinBox_fill_len");
    // QSpinBox clamps to its range, so no length outside 0 to 99 can be saved from this form.
    spinBox_fill_len->setRange(0, 99);
    checkBox_fieldCode = named<QCheckBox>("checkBox_fieldCode");
    checkBox_fieldCode->setText(QStringLiteral("档号组成字段"));

    auto *grid = new QGridLayout;
    addPair(grid, 0, 0, QStringLiteral("字段标识："), edit_field_name);
    addPair(grid, 1, 0, QStringLiteral("默认值："), edit_field_default);
    addPair(grid, 2, 0, QStringLiteral("关联字典："), comboBox_dictQuote);
    addPair(grid, 3, 0, QStringLiteral("字段属性："), comboBox_fieldProperty);
    addPair(grid, 0, 2, QStringLiteral("字段名称："), edit_field_display);
    addPair(grid, 1, 2, QStringLiteral("显示模式："), comboBox_showMode);
    addPair(grid, 2, 2, QStringLiteral("显示文本："), comboBox_showMutilLine);
    addPair(grid, 3, 2, QStringLiteral("补齐长度："), spinBox_fill_len);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btn_cancel = CatalogueSupport::addButton(buttons, "btn_cancel", QStringLiteral("关闭"), QStringLiteral("cancel"));
    btn_confirm = CatalogueSupport::addButton(buttons, "btn_confirm", QString(), QStringLiteral("ok"));

    // This layout is installed on the dialog, so nesting the grid and the button row in it makes
    // their widgets children of the dialog, which then deletes them.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(checkBox_fieldCode);
    layout->addStretch();
    layout->addLayout(buttons);

    // The tab order follows the grid row by row, left before right, and ends with the buttons.
    // setTabOrder links two widgets at a time, hence the chain from index 1.
    QWidget *order[] = {edit_field_name, edit_field_display, edit_field_default, comboBox_showMode,
                        comboBox_dictQuote, comboBox_showMutilLine, comboBox_fieldProperty, spinBox_fill_len,
                        checkBox_fieldCode, btn_cancel, btn_confirm};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Only letters and digits can be typed, and they are shown in upper case at once.
    edit_field_name->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[a-zA-Z0-9]+$")), edit_field_name));
    // setText() emits textChanged again; the nested call finds the text already in upper case and
    // returns, which ends the recursion.
    connect(edit_field_name, &QLineEdit::textChanged, this, [this](const QString &text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        // setText() moves the cursor to the end. Typing b between A and C gives "AbC" with the
        // cursor at 2; restoring 2 lets typing go on after the B instead of after the C.
        const int cursor = edit_field_name->cursorPosition();
        edit_field_name->setText(upper);
        edit_field_name->setCursorPosition(cursor);
    });
}

// A successful read returns early, so both kinds share the one failure toast at the end. After a
// failure m_ownerType stays -1 and the dialog still opens.
void TemplateColumnOptDialog::readOwnerType()
{
    if (m_kind == 1) {
        if (const std::optional<stArchiveEntryInfo> entry = EntryMapper::instance()->getEntryInfoById(m_ownerId)) {
            m_ownerType = entry->type;
            return;
        }
    } else {
        stArchiveTemplateInfo templ;
        if (TemplateMapper::instance()->getTemplateInfo(m_ownerId, templ)) {
            m_ownerType = templ.type;
            return;
        }
    }
    toastFailure(QStringLiteral("获取著录模板失败"));
}

void TemplateColumnOptDialog::initUi()
{
    // The empty first item stands for no dictionary and is also the fallback for an unknown
    // reference.
    comboBox_dictQuote->addItem(QString());
    comboBox_dictQuote->addItems(DictMapper::instance()->getTypeNames());
    // The position is the stored showMode: 0 hidden, 1 read-write, 2 read-only. The same holds for
    // multiLine below, so reordering these items would change the meaning of saved columns.
    comboBox_showMode->addItems({QStringLiteral("隐藏"), QStringLiteral("读写"), QStringLiteral("只读")});
    comboBox_showMutilLine->addItems({QStringLiteral("单行"), QStringLiteral("多行")});
    // The properties carry their value as item data because position and value can differ: without
    // the entry for type 1 owners, index 1 holds value 2.
    comboBox_fieldProperty->addItem(QString(), 0);
    if (m_ownerType == 1)
        comboBox_fieldProperty->addItem(QStringLiteral("案卷档号"), 1);
    comboBox_fieldProperty->addItem(QStringLiteral("档号"), 2);
    comboBox_fieldProperty->addItem(QStringLiteral("页数"), 3);
    comboBox_fieldProperty->addItem(QStringLiteral("页号"), 4);

    if (m_mode != 1) {
        comboBox_fieldProperty->setCurrentIndex(0);
        comboBox_showMode->setCurrentIndex(1);
        comboBox_showMutilLine->setCurrentIndex(0);
        spinBox_fill_len->setValue(0);
        checkBox_fieldCode->setChecked(false);
        btn_confirm->setText(QStringLiteral("继续保存"));
        return;
    }
    // This fires the upper-case handler too, so a stored name "abc" appears as "ABC" and is saved
    // that way.
    edit_field_name->setText(m_column.fieldName);
    edit_field_display->setText(m_column.displayLabel);
    edit_field_default->setText(m_column.defaultValue);
    comboBox_showMode->setCurrentIndex(m_column.showMode);
    // A reference or property the combo does not offer leaves it on its empty item.
    comboBox_dictQuote->setCurrentIndex(qMax(0, comboBox_dictQuote->findText(m_column.dictQuote)));
    comboBox_fieldProperty->setCurrentIndex(qMax(0, comboBox_fieldProperty->findData(m_column.fieldProperty)));
    comboBox_showMutilLine->setCurrentIndex(m_column.multiLine);
    spinBox_fill_len->setValue(m_column.fillSize);
    checkBox_fieldCode->setChecked(m_column.fieldCode == 1);
    btn_confirm->setText(QStringLiteral("保存"));
}

// Overwrites only the fields that have a control; id, templateId, dataSize and useIndex keep what
// the constructor loaded.
void TemplateColumnOptDialog::takeControls()
{
    m_column.fieldName = edit_field_name->text();
    m_column.displayLabel = edit_field_display->text();
    m_column.defaultValue = edit_field_default->text();
    m_column.fillSize = spinBox_fill_len->value();
    m_column.fieldCode = checkBox_fieldCode->isChecked() ? 1 : 0;
    m_column.fieldProperty = comboBox_fieldProperty->currentData().toInt();
    m_column.showMode = comboBox_showMode->currentIndex();
    m_column.multiLine = comboBox_showMutilLine->currentIndex();
    m_column.dictQuote = comboBox_dictQuote->currentText();
}

// Judges m_column, not the controls, so takeControls() has to run first. The empty checks come
// before the duplicate query, which therefore always gets a non-empty name.
bool TemplateColumnOptDialog::refused()
{
    if (m_column.fieldName.isEmpty()) {
        toastFailure(QStringLiteral("字段标识不能为空"));
        edit_field_name->setFocus();
        return true;
    }
    if (m_column.displayLabel.isEmpty()) {
        toastFailure(QStringLiteral("字段名称不能为空"));
        edit_field_display->setFocus();
        return true;
    }
    TemplateColumnMapper *mapper = TemplateColumnMapper::instance();
    TemplateColumnMapper::tableName = columnTable(m_kind);
    // In edit mode the column's own id is left out of the search; otherwise saving it with an
    // unchanged name would be refused as a duplicate.
    const bool taken = m_mode == 1 ? mapper->isOtherFieldNameExist(m_ownerId, m_column.fieldName, m_column.id)
                                   : mapper->isFieldNameExist(m_ownerId, m_column.fieldName);
    if (taken) {
        toastFailure(QStringLiteral("字段标识[%1]已存在，请重新命名").arg(m_column.fieldName));
        return true;
    }
    return false;
}

void TemplateColumnOptDialog::on_btn_confirm_clicked()
{
    takeControls();
    if (refused())
        return;
    // The checks come first: the property moves to this column only together with its save.
    TemplateColumnMapper::tableName = columnTable(m_kind);
    // The id is reset on a copy, so m_column itself stays as the form filled it.
    stTemplateColumnInfo record = m_column;
    if (m_mode != 1)
        record.id = 0;
    // An edited column that is gone is never stored again as a new one.
    const bool lost = m_mode == 1 && record.id == 0;
    // A lost column short-circuits the condition, so saveColumn() is not called for it. Either
    // failure leaves the dialog open with the input intact.
    if (lost || !TemplateColumnMapper::instance()->saveColumn(record)) {
        toastFailure(QStringLiteral("失败"));
        return;
    }
    // In add mode the controls keep their values after the save, so the next column needs another
    // name before it passes the duplicate check. The signal tells listeners that a column was
    // stored while the dialog stays open.
    if (m_mode == 1)
        accept();
    else
        emit sigOptFinished();
}

// Closing takes nothing back: columns saved earlier in add mode stay stored.
void TemplateColumnOptDialog::on_btn_cancel_clicked()
{
    reject();
}

// Return and Enter that reach the dialog save directly, where QDialog would click its default
// button. Other keys go on to QDialog, so Escape still rejects.
void TemplateColumnOptDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        on_btn_confirm_clicked();
        return;
    }
    QDialog::keyPressEvent(event);
}
