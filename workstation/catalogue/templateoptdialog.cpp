/*
 * Runs the small form that creates, edits or copies an archive template. The constructor builds
 * the controls, and initUi() then fills them according to m_mode and, outside create mode, loads
 * the template into m_templ. Saving first checks the name, then passes either a new record or the
 * changed m_templ to the mapper, and accepts the dialog only if that succeeded.
 */
#include "templateoptdialog.h"

#include "cataloguesupport.h"
#include "templatetreemodel.h"

#include <QComboBox>
#include <QDebug>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using CatalogueSupport::toastFailure;

TemplateOptDialog::TemplateOptDialog(int templateId, int mode, QWidget *parent)
    : QDialog(parent)
    , m_id(templateId)
    , m_mode(mode)
{
    qDebug() << "TemplateOptDialog::TemplateOptDialog" << mode << templateId;
    buildForm();
    initUi();
    QMetaObject::connectSlotsByName(this);
}

// Id 0 is only a placeholder here: in mode 0 initUi() returns before it looks up a template.
TemplateOptDialog::TemplateOptDialog(QWidget *parent)
    : TemplateOptDialog(0, 0, parent)
{
    CatalogueSupport::removeContextHelp(this);
}

void TemplateOptDialog::buildForm()
{
    resize(359, 144);
    edit_name = new QLineEdit;
    edit_name->setObjectName(QStringLiteral("edit_name"));
    combox_type = new QComboBox;
    combox_type->setObjectName(QStringLiteral("combox_type"));
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("模版名称："), edit_name);
    fields->addRow(QStringLiteral("归档类型："), combox_type);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // connectSlotsByName() pairs this name with on_btn_canncel_clicked, so the spelling must stay
    // the same in both places.
    btn_canncel = CatalogueSupport::addButton(buttons, "btn_canncel", QStringLiteral("取消"), QStringLiteral("cancel"));
    btn_canncel->setIcon(QIcon(QStringLiteral(":/assets/icons/btn_cancel.png")));
    btn_save = CatalogueSupport::addButton(buttons, "btn_save", QString(), QStringLiteral("ok"));
    btn_save->setIcon(QIcon(QStringLiteral(":/assets/icons/btn_save.png")));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
}

void TemplateOptDialog::initUi()
{
    // The type is stored as item data as well, so saving reads the value and does not depend on
    // the position.
    for (int type = 0; type <= 2; ++type)
        combox_type->addItem(TemplateTreeModel::typeText(type), type);
    if (m_mode == 2)
        combox_type->setEnabled(false); // a copy keeps the source's type
    if (m_mode == 0) {
        setWindowTitle(QStringLiteral("新增档案模板"));
        btn_save->setText(QStringLiteral("创建"));
        return;
    }
    setWindowTitle(QStringLiteral("修改档案模板"));
    btn_save->setText(QStringLiteral("保存"));
    // When the read fails, the name stays empty and m_templ keeps its initial values.
    if (!TemplateMapper::instance()->getTemplateInfo(m_id, m_templ))
        return;
    qDebug() << "getData" << m_templ.name;
    edit_name->setText(m_templ.name);
    // For a type outside 0 to 2 findData() would return -1 and clear the selection; the check
    // leaves the first item selected instead.
    if (m_templ.type >= 0 && m_templ.type <= 2)
        combox_type->setCurrentIndex(combox_type->findData(m_templ.type));
}

// Shows the toast itself, so the caller only has to stop.
bool TemplateOptDialog::nameTaken(const QString &name) const
{
    // An edited template's own row is no duplicate; a copy's source is.
    TemplateMapper *mapper = TemplateMapper::instance();
    const bool taken = m_mode == 1 ? mapper->isOtherNameExist(name, m_templ.id) : mapper->isNameExist(name);
    if (taken)
        toastFailure(QStringLiteral("存在同名档案模板，请重新命名"));
    return taken;
}

void TemplateOptDialog::on_btn_save_clicked()
{
    const QString name = edit_name->text();
    if (nameTaken(name))
        return;
    TemplateMapper *mapper = TemplateMapper::instance();
    switch (m_mode) {
    case 0: {
        stArchiveTemplateInfo created;
        created.name = name;
        created.type = combox_type->currentData().toInt();
        // The insert reports failure by a negative result, unlike the two calls below, which
        // return a bool.
        if (mapper->insertTemplate(created) < 0) {
            toastFailure(QStringLiteral("创建失败"));
            return;
        }
        break;
    }
    // Only name and type are replaced; the other fields of m_templ go back as initUi() read them.
    case 1:
        m_templ.name = name;
        m_templ.type = combox_type->currentData().toInt();
        if (!mapper->updateTemplate(m_templ)) {
            toastFailure(QStringLiteral("保存失败"));
            return;
        }
        break;
    // Copy mode passes on the source's record, id included, with only the name changed. The type
    // is not read from the disabled combo.
    default:
        m_templ.name = name;
        if (!mapper->createTemplate(m_templ)) {
            toastFailure(QStringLiteral("复制失败"));
            return;
        }
        break;
    }
    // Reached only after a successful save; each failure above returns and leaves the dialog open
    // for another try.
    accept();
}

void TemplateOptDialog::on_btn_canncel_clicked()
{
    reject();
}
