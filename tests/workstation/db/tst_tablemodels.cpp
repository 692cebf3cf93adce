// The small models: volume folder list, image check results, batch actions with their settings
// button, the common editable table and the dictionary type tree.
#include "actiontablemodel.h"
#include "buttondelegate.h"
#include "commontablemodel.h"
#include "dicttypetreemodel.h"
#include "foldertablemodel.h"
#include "imageqcmodel.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Pairs names with codes by position. value(i) yields 0 once the codes run out, so a code list
// shorter than the names is still read within bounds.
QList<stActionData> actions(const QStringList &names, const QList<int> &codes)
{
    QList<stActionData> list;
    for (int i = 0; i < names.size(); ++i) {
        stActionData action;
        action.actionName = names.at(i);
        action.actionType = QStringLiteral("QAction");
        action.actionCmd = codes.value(i);
        list.append(action);
    }
    return list;
}

// Reads the names back through data() instead of from the records, so a test compares the row
// order that a view would show.
QStringList actionNames(const ActionTableModel &model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names.append(model.data(model.index(row, 1)).toString());
    return names;
}

// The initialiser is positional and follows the field order of stImageQcInfo, not the column order
// of the model: the path comes first here but appears in column 7, and JPG comes third but appears
// in column 0. Reordering the fields would silently put texts in the wrong columns.
stImageQcInfo qcResult(const QString &path)
{
    return {path, QStringLiteral("彩色"), QStringLiteral("JPG"), QStringLiteral("300"),
            QStringLiteral("A4"), QStringLiteral("12 KB"), QStringLiteral("0.25"),
            QStringLiteral("正常")};
}

// Stands in for the option a view would pass, so the delegate can be called without one. Apart
// from the rectangle, it holds Qt's defaults.
QStyleOptionViewItem cellOption(const QRect &rect)
{
    QStyleOptionViewItem option;
    option.rect = rect;
    return option;
}

} // namespace

// Qt Test runs the private slots as separate tests, and a slot named X_data fills the table that X
// then fetches row by row. The slots build their own models and share no members, so they do not
// depend on running in this order.
class TestTableModels : public QObject
{
    Q_OBJECT

private slots:
    void folderListHoldsCheckedSubfolders()
    {
        QTemporaryDir tmp;
        for (const char *name : {"B", "a", "C", ".hidden"})
            QVERIFY(QDir(tmp.path()).mkdir(name));
        QFile file(tmp.filePath("file.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        FolderTableModel model;
        model.setRootPath(tmp.path());
        // The mixed case tells the sort orders apart: comparing by character code would give B, C,
        // a. The same check shows that the hidden folder and the plain file are left out and that
        // new rows start checked.
        QCOMPARE(model.getCheckedFolders(), (QStringList{"a", "B", "C"}));
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("B"));
        QCOMPARE(model.data(model.index(1, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("案卷目录"));
        QCOMPARE(model.headerData(2, Qt::Vertical).toInt(), 3);
        // 0x81 is Qt::AlignLeft (0x01) plus Qt::AlignVCenter (0x80).
        QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), 0x81);
        // Column 0 reports a check state, yet the item is not flagged as user checkable, so the
        // state is changed through the model's own methods, as below.
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable));

        model.uncheckAll();
        model.toggleChecked(1);
        QCOMPARE(model.getCheckedFolders(), QStringList{"B"});
        model.checkAll();
        QCOMPARE(model.getCheckedFolders().size(), 3);

        // Setting another root has to drop the three rows already listed. A folder with only files
        // and a path that does not exist both end in an empty model, not in an error.
        QTemporaryDir onlyFiles;
        QFile other(onlyFiles.filePath("x.jpg"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        model.setRootPath(onlyFiles.path());
        QCOMPARE(model.rowCount(), 0);
        model.setRootPath("/nonexistent/root");
        QCOMPARE(model.rowCount(), 0);
    }

    void imageQcShowsTextsOfRecordsItDoesNotOwn()
    {
        // The records live in this list and the model is given their addresses. The list is
        // declared first so that it outlives the model, and it must not grow in between, since
        // that could move the records.
        QList<stImageQcInfo> records = {qcResult("/a/1.jpg"), qcResult("/a/2.jpg"),
                                        qcResult("/a/3.jpg")};
        ImageQcModel model;
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        for (stImageQcInfo &record : records)
            model.appendResult(&record);
        QCOMPARE(inserted.count(), 3);
        // Argument 1 of rowsInserted is the first new row. The third append reports row 2, so
        // results go to the end, with one signal per record.
        QCOMPARE(inserted.at(2).at(1).toInt(), 2);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), 8);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("图像格式"));
        QCOMPARE(model.headerData(7, Qt::Horizontal).toString(), QStringLiteral("文件路径"));
        QCOMPARE(model.headerData(0, Qt::Vertical).toInt(), 1);
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("JPG"));
        QCOMPARE(model.data(model.index(2, 7)).toString(), QStringLiteral("/a/3.jpg"));
        QCOMPARE(model.data(model.index(1, 6), Qt::ToolTipRole).toString(), QStringLiteral("正常"));
        QVERIFY(!model.data(model.index(0, 0), Qt::BackgroundRole).isValid());
        QVERIFY(!model.data(model.index(0, 0), Qt::ForegroundRole).isValid());
        QVERIFY(!model.data(model.index(0, 0), Qt::CheckStateRole).isValid());
        // 61 is enabled (32), user checkable (16), drop (8), drag (4) and selectable (1). Column 3
        // lacks only the 16, which gives 45. Column 0 carries the checkable flag although it has
        // no check state value.
        QCOMPARE(int(model.flags(model.index(0, 0))), 61);
        QCOMPARE(int(model.flags(model.index(0, 3))), 45);

        model.clear();
        QCOMPARE(model.rowCount(), 0);
        // Clearing empties the model but leaves the caller's records readable, so the same
        // addresses can be handed in again below, in a different order that the rows then follow.
        QCOMPARE(records.at(1).filePath, QStringLiteral("/a/2.jpg"));
        model.setQcResults({&records[2], &records[0]});
        QCOMPARE(model.data(model.index(0, 7)).toString(), QStringLiteral("/a/3.jpg"));
        QCOMPARE(model.rowCount(), 2);
    }

    void actionRowsGiveNameCheckAndCode()
    {
        ActionTableModel model;
        model.setActions(actions({"自动纠斜", "区域清除"}, {11, 203}));
        QCOMPARE(model.columnCount(), 3);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("function"));
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
        QCOMPARE(model.headerData(0, Qt::Vertical, Qt::TextAlignmentRole).toInt(), 129);
        QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("区域清除"));
        QCOMPARE(model.data(model.index(1, 0)).toString(), QString());
        QVERIFY(!model.data(model.index(1, 2)).isValid());
        // The code is available only in column 2 and only under this custom role. That column has
        // no display text, and the other two columns return nothing for the role.
        QCOMPARE(model.data(model.index(1, 2), Qt::UserRole + 1).toInt(), 203);
        QVERIFY(!model.data(model.index(1, 0), Qt::UserRole + 1).isValid());
        QVERIFY(!model.data(model.index(1, 1), Qt::UserRole + 1).isValid());
        QVERIFY(!model.data(model.index(1, 2), Qt::CheckStateRole).isValid());
        QCOMPARE(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(int(model.flags(model.index(0, 0))), 61);
        QCOMPARE(int(model.flags(model.index(0, 2))), 45);
        // The checkable flag alone does not make the box editable: setData refuses the check
        // state, and the change has to go through toggleChecked.
        QVERIFY(!model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole));

        // A toggle is announced as a full model reset, not as dataChanged, so two toggles give two
        // resets. An attached view loses its selection and current index each time.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.toggleChecked(1);
        QCOMPARE(model.getCheckedActions().size(), 1);
        model.toggleChecked(1);
        QVERIFY(model.getCheckedActions().isEmpty());
        QCOMPARE(resets.count(), 2);
    }

    // The three values travel as dynamic properties, so their names must match the strings that
    // fromObject looks up. The record also keeps the address of the object, while the check mark
    // and the reserved field start out cleared.
    void actionObjectBecomesRecord()
    {
        QAction action;
        action.setProperty("actionName", QStringLiteral("向左旋转"));
        action.setProperty("actionType", QStringLiteral("QAction"));
        action.setProperty("actionCmd", 1);
        const stActionData data = stActionData::fromObject(&action);
        QCOMPARE(data.actionName, QStringLiteral("向左旋转"));
        QCOMPARE(data.actionType, QStringLiteral("QAction"));
        QCOMPARE(data.actionCmd, 1);
        QCOMPARE(data.source, &action);
        QVERIFY(!data.checked);
        QCOMPARE(data.reserved, 0);
    }

    // The target is the row where the action ends up after it has been taken out. For "down",
    // removing A leaves B, C, D, and inserting at 2 gives B, C, A, D. For "up", D is removed from
    // row 3 and inserted at 1.
    void draggingReordersActions_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("target");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("down") << 0 << 2 << QStringList{"B", "C", "A", "D"};
        QTest::newRow("up") << 3 << 1 << QStringList{"A", "D", "B", "C"};
        QTest::newRow("onto last") << 0 << 3 << QStringList{"B", "C", "D", "A"};
        QTest::newRow("onto itself") << 2 << 2 << QStringList{"A", "B", "C", "D"};
    }

    void draggingReordersActions()
    {
        QFETCH(int, start);
        QFETCH(int, target);
        QFETCH(QStringList, order);
        ActionTableModel model;
        model.setActions(actions({"A", "B", "C", "D"}, {1, 2, 3, 4}));
        // A and D are checked before the move to show that the mark travels with the action and
        // does not stay on the row.
        model.toggleChecked(0);
        model.toggleChecked(3);
        std::unique_ptr<QMimeData> data(model.mimeData({model.index(start, 1)}));
        // The drag data carries just the source row, as decimal text under the format "row". The
        // drop finds the action by that number.
        QCOMPARE(data->data("row"), QByteArray::number(start));
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // Row and column -1 with a valid parent is Qt's way of saying that the drop landed on an
        // item, not between items.
        QVERIFY(model.dropMimeData(data.get(), Qt::MoveAction, -1, -1, model.index(target, 0)));
        // This holds for the "onto itself" case as well: the order stays the same, but the drop is
        // accepted and the model is still reset once.
        QCOMPARE(resets.count(), 1);
        QCOMPARE(actionNames(model), order);
        QStringList checked;
        for (const stActionData &action : model.getCheckedActions())
            checked.append(action.actionName);
        // The checked actions are expected in their new row order. For "onto last" the rows are B,
        // C, D, A, so the result is D, A.
        QStringList expected;
        for (const QString &name : order) {
            if (name == "A" || name == "D")
                expected.append(name);
        }
        QCOMPARE(checked, expected);
    }

    // With four rows the last valid source is 3, so "4" is just outside. "x" matters because a
    // failed toInt() returns 0, which would be a valid row if the failure went unnoticed. In
    // "between rows" the parent index is invalid.
    void refusedActionDrops_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("onRow");
        QTest::newRow("row outside") << QByteArray("4") << int(Qt::MoveAction) << true;
        QTest::newRow("copy") << QByteArray("1") << int(Qt::CopyAction) << true;
        QTest::newRow("between rows") << QByteArray("1") << int(Qt::MoveAction) << false;
        QTest::newRow("garbage") << QByteArray("x") << int(Qt::MoveAction) << true;
    }

    void refusedActionDrops()
    {
        QFETCH(QByteArray, row);
        QFETCH(int, action);
        QFETCH(bool, onRow);
        ActionTableModel model;
        model.setActions(actions({"A", "B", "C", "D"}, {1, 2, 3, 4}));
        QMimeData data;
        data.setData("row", row);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QVERIFY(!model.dropMimeData(&data, Qt::DropAction(action), -1, -1,
                                    onRow ? model.index(2, 0) : QModelIndex()));
        QVERIFY(!model.dropMimeData(nullptr, Qt::MoveAction, -1, -1, model.index(2, 0)));
        // A refused drop must not reset the model either, since that would disturb a view although
        // nothing has moved.
        QCOMPARE(resets.count(), 0);
        QCOMPARE(actionNames(model), (QStringList{"A", "B", "C", "D"}));
    }

    // The code alone decides whether a button is drawn, since the action name is the same in all
    // cases. The code also names the test row, so a failure shows which one broke.
    void settingsButtonPaintedOnlyForActionsWithSettings_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("painted");
        for (int code : {203, 202, 201, 46, 54, 55, 43, 22, 70})
            QTest::newRow(qPrintable(QString::number(code))) << code << true;
        for (int code : {11, 1, 100, 0})
            QTest::newRow(qPrintable(QString::number(code))) << code << false;
    }

    void settingsButtonPaintedOnlyForActionsWithSettings()
    {
        QFETCH(int, code);
        QFETCH(bool, painted);
        ActionTableModel model;
        model.setActions(actions({"X"}, {code}));
        ButtonDelegate delegate;
        QImage canvas(60, 30, QImage::Format_ARGB32);
        // A new QImage has undefined contents. Starting from full transparency means that any
        // pixel with alpha above zero was drawn by the delegate.
        canvas.fill(Qt::transparent);
        {
            // The painter lives in its own block so that painting has ended before the pixels are
            // read.
            QPainter painter(&canvas);
            delegate.paint(&painter, cellOption(QRect(0, 0, 60, 30)), model.index(0, 2));
        }
        bool anyPixel = false;
        for (int y = 0; y < canvas.height() && !anyPixel; ++y) {
            for (int x = 0; x < canvas.width() && !anyPixel; ++x)
                anyPixel = qAlpha(canvas.pixel(x, y)) != 0;
        }
        QCOMPARE(anyPixel, painted);
        // The button is a 20 by 20 square centred in the cell, with halves rounded down: x = 10 +
        // (61 - 20) / 2 = 30 and y = 5 + (31 - 20) / 2 = 10.
        QCOMPARE(ButtonDelegate::buttonRect(QRect(10, 5, 61, 31)), QRect(30, 10, 20, 20));
    }

    // The cell used by the test starts at (100, 30) and measures 60 by 40, so the button covers x
    // 120 to 139 and y 40 to 59. (130, 50) hits it, while (102, 50) is inside the cell but beside
    // the button. A right click on the button is consumed without a signal.
    void settingsButtonClick_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<bool>("emitted");
        QTest::addColumn<bool>("consumed");
        QTest::newRow("left in centre") << int(Qt::LeftButton) << QPoint(130, 50) << true << true;
        QTest::newRow("right in centre") << int(Qt::RightButton) << QPoint(130, 50) << false << true;
        QTest::newRow("left beside") << int(Qt::LeftButton) << QPoint(102, 50) << false << false;
    }

    void settingsButtonClick()
    {
        QFETCH(int, button);
        QFETCH(QPoint, pos);
        QFETCH(bool, emitted);
        QFETCH(bool, consumed);
        ActionTableModel model;
        model.setActions(actions({"自动纠斜"}, {11})); // no settings: the click still counts
        ButtonDelegate delegate;
        QSignalSpy clicked(&delegate, &ButtonDelegate::buttonClicked);
        QMouseEvent release(QEvent::MouseButtonRelease, pos, Qt::MouseButton(button),
                            Qt::NoButton, Qt::NoModifier);
        // Only a release is sent, with no press before it, so the release alone counts as the
        // click.
        const bool result = delegate.editorEvent(&release, &model,
                                                 cellOption(QRect(100, 30, 60, 40)),
                                                 model.index(0, 2));
        QCOMPARE(result, consumed);
        QCOMPARE(clicked.count(), emitted ? 1 : 0);
        // The guard is needed because first() must not be called on an empty spy.
        if (emitted)
            QCOMPARE(clicked.first().first().toModelIndex(), model.index(0, 2));
    }

    void commonTableColumnsAndEdits()
    {
        CommonTableModel model;
        // Without headers the columns come from the keys in sorted order, so "a" is column 0
        // although "b" is written first. The second row has no "b" and returns an invalid value
        // there, not a default.
        model.setTableData({{{"b", 2}, {"a", 1}}, {{"a", 3}}});
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("a"));
        QCOMPARE(model.data(model.index(1, 0)).toInt(), 3);
        QVERIFY(!model.data(model.index(1, 1)).isValid());
        QCOMPARE(model.data(model.index(0, 1), Qt::EditRole).toInt(), 2);
        QVERIFY(!model.data(model.index(0, 1), Qt::CheckStateRole).isValid());
        QCOMPARE(model.headerData(1, Qt::Vertical).toInt(), 2);
        // 35 is enabled (32), editable (2) and selectable (1).
        QCOMPARE(int(model.flags(model.index(0, 0))), 35);
        QCOMPARE(int(model.flags(QModelIndex())), 0);

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // The default role is Qt::EditRole. This row had no "b" yet, so the edit adds the key. The
        // signal names the display role too, because the same value is shown as text.
        QVERIFY(model.setData(model.index(1, 1), 9));
        QCOMPARE(model.data(model.index(1, 1)).toInt(), 9);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(2).value<QVector<int>>(),
                 (QVector<int>{Qt::DisplayRole, Qt::EditRole}));
        QVERIFY(!model.setData(model.index(1, 1), 5, Qt::DisplayRole));
        QVERIFY(!model.setData(QModelIndex(), 5));

        // Explicit headers fix both the choice and the order of columns: "a" is in the data but
        // gets no column, and column 0 now reads "b". A key without a caption, such as "c", is
        // shown under its own name.
        model.setHeaders({"b", "c"}, {{"b", "乙"}});
        model.setTableData({{{"a", 1}, {"b", 2}}});
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("乙"));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("c"));
        QCOMPARE(model.data(model.index(0, 0)).toInt(), 2);

        // With no rows the model reports no columns either, even though headers were set before.
        model.setTableData({});
        QCOMPARE(model.columnCount(), 0);
        QCOMPARE(model.rowCount(), 0);
    }

    void dictionaryTreeIndexesItsNodes()
    {
        // The nodes store pointers to these strings, so the strings are declared before the model
        // and must outlive its use of them.
        QStringList names = {"保管期限", "密级"};
        QString childName = QStringLiteral("永久");
        DictTypeTreeModel model({"字典名称"});
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 1);
        // The loop variable has to be a reference: a copy would leave payload pointing at a string
        // that is gone after the iteration.
        for (QString &name : names) {
            auto *node = new TreeItem(model.rootItem());
            node->kind = 1;
            node->payload = &name;
            // Passing the parent to the constructor is followed by an explicit appendChild, which
            // puts the node in the parent's child list. The nodes are added without insert signals
            // from here, which works because no view is attached and no index has been taken yet.
            model.rootItem()->appendChild(node);
        }
        TreeItem *first = model.rootItem()->childItems.first();
        auto *child = new TreeItem(first);
        child->kind = 1;
        child->payload = &childName;
        first->appendChild(child);

        QCOMPARE(model.rowCount(), 2);
        const QModelIndex top = model.index(1, 0);
        QCOMPARE(model.data(top).toString(), QStringLiteral("密级"));
        // The root item is never exposed as an index: a top-level node has an invalid parent, and
        // rowCount() without an argument counts the root's children.
        QVERIFY(!model.parent(top).isValid());
        // An icon that failed to load would have no sizes, so this checks for a usable image and
        // not merely for a QIcon value.
        QVERIFY(model.data(top, Qt::DecorationRole).value<QIcon>().availableSizes().size() > 0);
        QVERIFY(!model.data(top, Qt::ToolTipRole).isValid());
        QVERIFY(!model.index(2, 0).isValid());
        const QModelIndex inner = model.index(0, 0, model.index(0, 0));
        QCOMPARE(model.data(inner).toString(), QStringLiteral("永久"));
        // Index equality covers row, column, internal pointer and model, so parent() has to
        // rebuild exactly what index() returned for the first node.
        QCOMPARE(model.parent(inner), model.index(0, 0));
        QCOMPARE(model.rowCount(model.index(0, 0)), 1);
        QCOMPARE(model.rowCount(model.index(0, 0).sibling(0, 0)), 1);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("字典名称"));
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
        // Row numbers count within the parent: the nested node is 0 under the first entry, while
        // the second top-level entry is 1.
        QCOMPARE(child->row, 0);
        QCOMPARE(model.rootItem()->childItems.at(1)->row, 1);
        QCOMPARE(model.rootItem()->kind, -1);
    }
};

// The delegate and the icons need a GUI application object, which this macro creates before
// running the slots. The moc include below is required because the Q_OBJECT class is defined in a
// source file.
QTEST_MAIN(TestTableModels)
#include "tst_tablemodels.moc"
