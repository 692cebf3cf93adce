/*
 * Fills a two-column table with control names and key buttons, and moves keys between controls
 * when a button is clicked. The constructor builds the form first, then the model, then the rows,
 * since each step uses widgets made by the one before. Every row also goes into m_rows, which
 * editKey walks to take a key from its previous holder before handing it on. Key text is shown in
 * native form on the buttons but parsed and stored in portable form.
 */
#include "shortcutkeykeyssettingsdlg.h"

#include "jsonutil.h"
#include "shortcutcontrol.h"
#include "shortutkeysavedlg.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The batch page-number control shares its name with the single one and is listed once.
const int batchPageNumberCode = 43;

// Keys read as the capture dialog shows them (the native, translated names: 回车 for Return);
// they are stored in the portable form.
QString keyName(const QKeySequence &keys)
{
    return keys.toString(QKeySequence::NativeText);
}

QString buttonText(const QKeySequence &keys)
{
    // A button without any text would look broken, so a control that has no key at start shows
    // "无".
    return keys.isEmpty() ? QStringLiteral("无") : keyName(keys);
}

} // namespace

ShortcutkeykeysSettingsDlg::ShortcutkeykeysSettingsDlg(const QList<QObject *> &controls,
                                                       QWidget *parent)
    : QWidget(parent)
{
    buildForm();
    buildModel();
    for (QObject *control : controls) {
        // Entries must not be null, because the property is read before the kind is tested.
        // Skipped controls take no row: if the second of three controls has code 43, the third
        // lands in row 1.
        if (control->property("actionCmd").toInt() != batchPageNumberCode
            && ShortcutControl::isShortcutKind(control))
            addControlRow(control);
    }
}

void ShortcutkeykeysSettingsDlg::buildForm()
{
    setObjectName(QStringLiteral("ShortcutkeykeysSettingsDlg"));
    setWindowTitle(QStringLiteral("快捷键"));
    resize(229, 683);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

    auto *layout = new QVBoxLayout(this);
    auto *topRow = new QHBoxLayout;
    m_typeBox = new QComboBox(this);
    m_typeBox->setObjectName(QStringLiteral("comboBox_type"));
    m_typeBox->setMinimumSize(120, 20);
    m_lineEdit = new QLineEdit(this);
    m_lineEdit->setObjectName(QStringLiteral("lineEdit"));
    m_toolButton = new QToolButton(this);
    m_toolButton->setObjectName(QStringLiteral("toolButton"));
    m_toolButton->setIcon(QIcon(QStringLiteral(":/images/refresh.png")));
    m_toolButton->setIconSize(QSize(16, 16));
    m_toolButton->setText(QStringLiteral("..."));
    topRow->addWidget(m_typeBox);
    topRow->addWidget(m_lineEdit);
    topRow->addWidget(m_toolButton);
    topRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(topRow);

    m_tableView = new QTableView(this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setMinimumSize(150, 600);
    m_tableView->setStyleSheet(QStringLiteral("border: none;\nbackground-color:#f0f0f0;"));
    m_tableView->setShowGrid(false);
    layout->addWidget(m_tableView);

    m_typeBox->hide();
    m_lineEdit->hide();
    m_toolButton->hide();
}

void ShortcutkeykeysSettingsDlg::buildModel()
{
    m_model = new QStandardItemModel(0, 2, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("操作"), QStringLiteral("快捷键")});
    m_tableView->setModel(m_model);
    m_tableView->horizontalHeader()->hide();
    m_tableView->verticalHeader()->hide();
    m_tableView->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // The hidden headers still size the columns: column 0 keeps its 100 pixels and the key column
    // takes the rest.
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    m_tableView->setColumnWidth(0, 100);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::NoSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void ShortcutkeykeysSettingsDlg::addControlRow(QObject *control)
{
    const int row = m_model->rowCount();
    // The second item stays empty, as the button is laid over its cell. The row must exist before
    // setIndexWidget, which needs a valid index.
    m_model->appendRow({new QStandardItem(control->property("actionName").toString()),
                        new QStandardItem});
    auto *button = new QPushButton(buttonText(ShortcutControl::shortcut(control)));
    button->setFixedSize(100, 24);
    button->setStyleSheet(QStringLiteral("background-color:#ffffff;color:black;"));
    // The view takes ownership of the button here, which is why it was created without a parent.
    m_tableView->setIndexWidget(m_model->index(row, 1), button);
    // The controls belong to others and may be destroyed while the guide is open. The pointer then
    // turns null and a click on the leftover row does nothing.
    const QPointer<QObject> guarded(control);
    m_rows.append({guarded, button});
    connect(button, &QPushButton::clicked, this, [this, guarded, button] {
        if (guarded)
            editKey(guarded, button);
    });
}

QPushButton *ShortcutkeykeysSettingsDlg::keyButton(int row) const
{
    if (row < 0 || row >= m_model->rowCount())
        return nullptr;
    // Gives nullptr as well if the cell holds no push button.
    return qobject_cast<QPushButton *>(m_tableView->indexWidget(m_model->index(row, 1)));
}

void ShortcutkeykeysSettingsDlg::editKey(QObject *control, QPushButton *button)
{
    ShortutkeySaveDlg dialog(this);
    // Cancelling returns before anything is touched, so the old key stays applied and stored.
    if (dialog.exec() != QDialog::Accepted) {
        qDebug() << "取消修改";
        return;
    }
    const QString keys = dialog.keySequenceText();
    qDebug() << "完成修改" << keys;
    const QKeySequence key = QKeySequence::fromString(keys, QKeySequence::PortableText);
    // Two controls holding one key would both be ambiguous and neither would fire.
    for (const auto &row : qAsConst(m_rows)) {
        QObject *other = row.first;
        // An empty key is no conflict: accepting the dialog with nothing typed skips every row
        // here and just clears this control's key below. Rows whose control is gone are skipped
        // too.
        if (key.isEmpty() || !other || other == control || ShortcutControl::shortcut(other) != key)
            continue;
        // If Ctrl+Z moves from one control to another, the old holder is cleared, stored with
        // empty text and announced before the new one gets the key.
        ShortcutControl::setShortcut(other, QKeySequence());
        row.second->setText(keyName(QKeySequence()));
        JsonUtil::setShortcutValue(QStringLiteral("ImageProcess"), other->property("actionName").toString(), QString());
        emit shortcutChanged(other, QKeySequence());
    }
    ShortcutControl::setShortcut(control, key);
    button->setText(keyName(key));
    JsonUtil::setShortcutValue(QStringLiteral("ImageProcess"),
                               control->property("actionName").toString(), keys);
    // Sent last, so a listener has already heard of the controls that lost the key.
    emit shortcutChanged(control, key);
}
