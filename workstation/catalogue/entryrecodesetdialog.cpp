/*
 * Asks for a folder and an entry library and hands both back through the public members path and
 * entryId. The library box is filled on construction, with the library's name as text and its key
 * as item data. Only a confirm that passes both checks writes entryId and accepts; until then the
 * members are not a result.
 */
#include "entryrecodesetdialog.h"

#include "cataloguesupport.h"
#include "entrymapper.h"
#include "uihelper.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

EntryRecodeSetDialog::EntryRecodeSetDialog(QWidget *parent)
    : QDialog(parent)
{
    buildForm();
    setWindowTitle(QStringLiteral("著录设置"));
    CatalogueSupport::removeContextHelp(this);
    const QMap<qint64, QString> libraries = EntryMapper::instance()->getAllEntryInfo();
    for (auto it = libraries.cbegin(); it != libraries.cend(); ++it)
        combox_entry->addItem(it.value(), it.key());
    // Wires the slots by object name, so it has to follow buildForm(), and the names toolButton,
    // btn_confirm and btn_cancel must match those in the slot names.
    QMetaObject::connectSlotsByName(this);
}

void EntryRecodeSetDialog::buildForm()
{
    resize(429, 141);
    edit_path = new QLineEdit;
    edit_path->setObjectName(QStringLiteral("edit_path"));
    edit_path->setFixedHeight(30);
    auto *browse = new QToolButton;
    browse->setObjectName(QStringLiteral("toolButton"));
    browse->setText(QStringLiteral("..."));
    browse->setFixedHeight(25);
    combox_entry = new QComboBox;
    combox_entry->setObjectName(QStringLiteral("combox_entry"));
    combox_entry->setFixedHeight(30);
    combox_entry->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *pathRow = new QHBoxLayout;
    pathRow->setSpacing(0);
    pathRow->addWidget(edit_path);
    pathRow->addWidget(browse);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("原文路径：")), 0, 0);
    grid->addLayout(pathRow, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("选择条目：")), 1, 0);
    grid->addWidget(combox_entry, 1, 1);

    auto *buttons = new QHBoxLayout;
    CatalogueSupport::addConfirmButtons(buttons, QStringLiteral("确认"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

void EntryRecodeSetDialog::on_toolButton_clicked()
{
    const QString chosen = UiHelper::getExistingDirectory(this, QString(), QString());
    // A cancelled folder choice gives an empty text and leaves the path entered earlier.
    if (!chosen.isEmpty())
        edit_path->setText(chosen);
}

void EntryRecodeSetDialog::on_btn_confirm_clicked()
{
    // Checked first: without a library, currentData() below would be invalid and give the key 0.
    if (combox_entry->count() == 0) {
        CatalogueSupport::toastFailure(QStringLiteral("当前不存在条目数据，请先前往系统管理页面创建条目"));
        return;
    }
    path = edit_path->text();
    if (path.isEmpty()) {
        CatalogueSupport::toastFailure(QStringLiteral("路径不能为空"));
        return;
    }
    entryId = combox_entry->currentData().toLongLong();
    accept();
}

void EntryRecodeSetDialog::on_btn_cancel_clicked()
{
    reject();
}
