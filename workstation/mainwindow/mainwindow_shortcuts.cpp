// Registered controls (shortcut keys and the shortcut guide) and the batch action table.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "actiontablemodel.h"
#include "buttondelegate.h"
#include "shortcutcontrol.h"
#include "stactiondata.h"

#include <QDebug>
#include <QHeaderView>
#include <QKeySequence>
#include <QVariant>

namespace {

// The batch actions in the order the batch table lists them: name and operation code of the
// registered control each row is made from (the name alone is not unique: "签注页码" stands for
// both the single page number, 42, and the batch one, 43).
struct BatchActionKey
{
    // UTF-8 bytes as written in this source; initActions() decodes them with fromUtf8 before
    // comparing, so the file has to stay UTF-8.
    const char *name;
    int code;
};

// Each name and code pair must match an entry passed to registerShortcutAction() exactly; a pair
// that differs in either part drops its row from the table.
const BatchActionKey batchActionKeys[] = {
    {"自动纠斜", 11}, {"去黑边", 56},   {"区域清除", 203}, {"向左旋转", 1}, {"向右旋转", 2},
    {"旋转180°", 3},  {"水平翻转", 6}, {"垂直翻转", 7},   {"内容变浅", 101}, {"内容加深", 100},
    {"红章加深", 36}, {"图像调整", 46}, {"底色修改", 22}, {"签注页码", 43}, {"幅面调整", 55},
    {"DPI调整", 54},  {"添加水印", 70},
};

// Linear search on both properties, returning the first match or null. A control without the
// properties reads as an empty name and code 0, so it matches none of the table's keys.
QObject *registeredControl(const QList<QObject *> &controls, const QString &name, int code)
{
    for (QObject *control : controls) {
        if (control->property("actionName").toString() == name && control->property("actionCmd").toInt() == code)
            return control;
    }
    return nullptr;
}

} // namespace

// Stamps the three properties that registeredControl() later searches by, and appends the control
// even when no shortcut is recorded for it. The append order is the order of shortcutActions.
void MainWindow::registerShortcutAction(QObject *control, const QString &actionName, const QString &actionType,
                                        int actionCmd)
{
    control->setProperty("actionType", actionType);
    control->setProperty("actionName", actionName);
    control->setProperty("actionCmd", actionCmd);
    // Without a record the control keeps whatever shortcut it already has.
    const auto recorded = shortcutRecords.constFind(actionName);
    if (recorded != shortcutRecords.constEnd())
        ShortcutControl::setShortcut(control, QKeySequence(recorded.value(), QKeySequence::NativeText));
    shortcutActions.append(control);
}

// Must run after the controls are registered: the rows are built from shortcutActions, so an empty
// list would give an empty table and one warning per key.
void MainWindow::initActions()
{
    ui->btn_batch_process_cancel->hide();

    batchActions.clear();
    for (const BatchActionKey &key : batchActionKeys) {
        const QString name = QString::fromUtf8(key.name);
        QObject *control = registeredControl(shortcutActions, name, key.code);
        if (!control) {
            qWarning() << "batch action not registered:" << name << key.code;
            continue;
        }
        // The row is built from the control's properties as they stand now.
        batchActions.append(stActionData::fromObject(control));
    }

    actionTableModel = new ActionTableModel(this);
    actionTableModel->setActions(batchActions);
    QTableView *table = ui->tb_action;
    table->setModel(actionTableModel);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setDragEnabled(true);
    table->setAcceptDrops(true);
    table->setDropIndicatorShown(true);
    // Restricts drags to moves within this table, so dragging reorders the batch.
    table->setDragDropMode(QAbstractItemView::InternalMove);
    table->setDefaultDropAction(Qt::MoveAction);
    table->setColumnWidth(0, 40);
    table->setColumnWidth(1, 150);
    table->setColumnWidth(2, 60);
    table->setCornerButtonEnabled(true);

    connect(table, &QTableView::clicked, this, &MainWindow::onBatchActionClicked);
    // The table is the parent because setItemDelegateForColumn() does not take ownership.
    auto *delegate = new ButtonDelegate(table);
    table->setItemDelegateForColumn(2, delegate);
    connect(delegate, &ButtonDelegate::buttonClicked, this, &MainWindow::openImageSettings);
}
