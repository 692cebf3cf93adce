/*
 * Edits the texts of one dictionary item and stores them through DictMapper. The constructor fills
 * the fields, and saving trims them, passes them through refused() and then inserts or updates
 * according to m_edit. The dialog is accepted only after the database call has succeeded; a
 * refusal or a failed save leaves it open with the texts as typed.
 */
#include "dictoptdialog.h"

#include "cataloguesupport.h"
#include "dictmapper.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using CatalogueSupport::toastFailure;

namespace {

QLineEdit *namedEdit(const char *objectName)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(objectName));
    return edit;
}

} // namespace

DictOptDialog::DictOptDialog(int id, const QString &typeName, bool edit, QWidget *parent)
    : QDialog(parent)
    , m_id(id)
    , m_edit(edit)
{
    buildForm();
    CatalogueSupport::removeContextHelp(this);
    setWindowTitle(edit ? QStringLiteral("修改数据字典") : QStringLiteral("添加数据字典"));
    edt_type_name->setText(typeName);
    stDictInfo item;
    // When adding, the first operand is false and nothing is read. If an item to be edited cannot
    // be read, its two fields stay empty, and the checks refuse to save them like that.
    if (edit && DictMapper::instance()->getDictInfo(id, item)) {
        edt_name->setText(item.name);
        edt_value->setText(item.value);
    }
    // Matches slots to object names, so the spelling "btn_canncel" has to be the same in buildForm
    // and in the slot's name; changing just one of them disconnects the button.
    QMetaObject::connectSlotsByName(this);
}

void DictOptDialog::buildForm()
{
    resize(287, 142);
    edt_type_name = namedEdit("edt_type_name");
    edt_name = namedEdit("edt_name");
    edt_value = namedEdit("edt_value");
    auto *fields = new QFormLayout;
    fields->setLabelAlignment(Qt::AlignRight);
    fields->addRow(QStringLiteral("字典名称："), edt_type_name);
    fields->addRow(QStringLiteral("值 ："), edt_name);
    fields->addRow(QStringLiteral("编码："), edt_value);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btn_canncel = CatalogueSupport::addButton(buttons, "btn_canncel", QStringLiteral("取消"), QStringLiteral("cancel"));
    btn_save = CatalogueSupport::addButton(buttons, "btn_save", QStringLiteral("保存"), QStringLiteral("ok"));
    for (QPushButton *button : {btn_canncel, btn_save}) {
        button->setMinimumHeight(28);
        button->setMaximumHeight(30);
    }

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
}

bool DictOptDialog::refused(const QString &typeName, const QString &name, const QString &value)
{
    // Returns true so that a check can show the message, focus the field and leave refused() in
    // one statement.
    const auto refuse = [](const QString &message, QLineEdit *field) {
        toastFailure(message);
        field->setFocus();
        return true;
    };
    // The empty checks come first, so the database is asked only about complete input. One message
    // is shown at a time, for the first field that fails.
    if (typeName.isEmpty())
        return refuse(QStringLiteral("数据字典类型名称不能为空"), edt_type_name);
    if (name.isEmpty())
        return refuse(QStringLiteral("数据字典值不能为空"), edt_name);
    if (value.isEmpty())
        return refuse(QStringLiteral("数据字典编码不能为空"), edt_value);
    // Disabled items take part like items in use; the item's own row is excluded.
    DictMapper *dict = DictMapper::instance();
    // Name and value are tested separately. Beside an item with name A and value 01, a new B with
    // 01 in the same type is refused for its value although the name is free.
    if (dict->isNameExist(typeName, name, m_id))
        return refuse(QStringLiteral("存在相同的字典值, 不允许保存"), edt_name);
    if (dict->isValueExist(typeName, value, m_id))
        return refuse(QStringLiteral("存在相同的字典编码, 不允许保存"), edt_value);
    return false;
}

void DictOptDialog::on_btn_save_clicked()
{
    stDictInfo item;
    item.id = m_id;
    // Trimming comes before the checks, so a text of blanks counts as empty, and " 01 " is
    // compared and saved as "01".
    item.typeName = edt_type_name->text().trimmed();
    item.name = edt_name->text().trimmed();
    item.value = edt_value->text().trimmed();
    if (refused(item.typeName, item.name, item.value))
        return;
    item.order = 0;
    DictMapper *dict = DictMapper::instance();
    if (!(m_edit ? dict->updateDict(item) : dict->insertDict(item))) {
        toastFailure(QStringLiteral("保存数据失败"));
        return;
    }
    CatalogueSupport::toastSuccess(QStringLiteral("保存成功"));
    accept();
}

void DictOptDialog::on_btn_canncel_clicked()
{
    reject();
}
