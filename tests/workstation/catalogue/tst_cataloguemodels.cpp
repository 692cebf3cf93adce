// The template tree and the column table of the template and field management dialogs.
#include "columnlisteditor.h"
#include "templatecolumntablemodel.h"
#include "templatemapper.h"
#include "templatetreemodel.h"

#include <QColor>
#include <QIcon>
#include <QSignalSpy>
#include <QtTest>

// Drives both models directly with hand-built rows, without opening a dialog, and reads cells
// through the roles a view would ask for. Data shown to the user and the stored value are checked
// separately, as marks and blanks replace many of the raw numbers.
class TestCatalogueModels : public QObject
{
    Q_OBJECT

    static stTemplateColumnInfo column(int id, int showMode, int property)
    {
        // Fills one row whose name and label follow the id: 4 gives F4 and 字段4. Fields not set
        // here, such as the field code, keep the struct's defaults, and the marks test relies on
        // the field code being 0.
        stTemplateColumnInfo c;
        c.id = id;
        c.fieldName = QStringLiteral("F%1").arg(id);
        c.displayLabel = QStringLiteral("字段%1").arg(id);
        c.dataSize = 50;
        c.fillSize = 0;
        c.showMode = showMode;
        c.fieldProperty = property;
        c.dictQuote = QStringLiteral("密级");
        c.defaultValue = QStringLiteral("无");
        return c;
    }

private slots:
    void templateTree()
    {
        QList<stArchiveTemplateInfo> templates;
        // The ids become 10, 11, 12 and 17. The list is filled completely before any node takes an
        // address from it, since a later append could move the elements and leave the payload
        // pointers dangling; it is also declared before the model and so outlives it.
        for (int type : {0, 1, 2, 7}) {
            stArchiveTemplateInfo t;
            t.id = 10 + type;
            t.name = QStringLiteral("模板%1").arg(type);
            t.type = type;
            templates << t;
        }
        TemplateTreeModel model({QStringLiteral("档案库模板"), QStringLiteral("归档类型"), QStringLiteral("ID")});
        // A node is linked both ways: the constructor gets the parent, and appendChild enters the
        // node among the parent's children. Walking up and counting rows need one each.
        auto *volume = new TreeItem(model.rootItem());
        volume->kind = 0;
        volume->payload = &templates[0];
        model.rootItem()->appendChild(volume);
        auto *inVolume = new TreeItem(volume);
        inVolume->kind = 1;
        inVolume->payload = &templates[1];
        volume->appendChild(inVolume);
        // These are list positions, not types: position 3 holds the template of type 7.
        for (int i : {2, 3}) {
            auto *node = new TreeItem(model.rootItem());
            node->kind = templates[i].type;
            node->payload = &templates[i];
            model.rootItem()->appendChild(node);
        }

        // Four templates give three top-level rows, because the in-volume one hangs under its
        // volume.
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), 3);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("归档类型"));
        const QModelIndex top = model.index(0, 0);
        QCOMPARE(model.rowCount(top), 1);
        const QModelIndex child = model.index(0, 1, top);
        QCOMPARE(child.data().toString(), QStringLiteral("传统立卷-卷内"));
        QCOMPARE(model.index(0, 2, top).data().toInt(), 11);
        // The child index lies in column 1 but its parent is expected in column 0, and index
        // comparison takes the column into account.
        QCOMPARE(model.parent(child), top);
        QCOMPARE(model.index(0, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("模板0"));
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("传统立卷-案卷"));
        QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("一文一件"));
        QVERIFY(!model.index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
        QVERIFY(!model.index(0, 1).data(Qt::DecorationRole).isValid());
        // A type beyond the three shows no type text and no icon.
        QVERIFY(!model.index(2, 1).data().isValid());
        QVERIFY(!model.index(2, 0).data(Qt::DecorationRole).isValid());
        QCOMPARE(model.index(2, 0).data().toString(), QStringLiteral("模板7"));
        // There is nothing to edit in the tree, so the edit role yields an invalid value, as does
        // an invalid index.
        QVERIFY(!model.index(0, 0).data(Qt::EditRole).isValid());
        QVERIFY(!model.data(QModelIndex()).isValid());
    }

    void columnTableMarks_data()
    {
        // "shown" is the display text and "stored" the raw value under the edit role. Both are
        // QVariant because sections hold numbers as well as text.
        QTest::addColumn<int>("section");
        QTest::addColumn<QVariant>("shown");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("id") << 0 << QVariant(4) << QVariant(4);
        QTest::newRow("field name") << 1 << QVariant("F4") << QVariant("F4");
        QTest::newRow("data size") << 3 << QVariant(50) << QVariant(50);
        // A zero fill size is shown as an empty cell, while the edit role still gives 0.
        QTest::newRow("fill size 0") << 4 << QVariant(QString()) << QVariant(0);
        QTest::newRow("show mode") << 5 << QVariant("只读") << QVariant(2);
        QTest::newRow("multi-line") << 6 << QVariant("√") << QVariant(1);
        QTest::newRow("dictionary") << 7 << QVariant("密级") << QVariant("密级");
        QTest::newRow("default") << 8 << QVariant("无") << QVariant("无");
        QTest::newRow("field code") << 9 << QVariant(QString()) << QVariant(0);
        // Sections 10 to 13 are four views of the one field property. The row has property 3, so
        // the page count section alone carries the mark, though all four return 3 for editing.
        QTest::newRow("volume number") << 10 << QVariant(QString()) << QVariant(3);
        QTest::newRow("archive number") << 11 << QVariant(QString()) << QVariant(3);
        QTest::newRow("page count") << 12 << QVariant("√") << QVariant(3);
        QTest::newRow("page number") << 13 << QVariant(QString()) << QVariant(3);
        QTest::newRow("index") << 14 << QVariant("√") << QVariant(1);
    }

    void columnTableMarks()
    {
        QFETCH(int, section);
        QFETCH(QVariant, shown);
        QFETCH(QVariant, stored);
        TemplateColumnTableModel model(ColumnListEditor::headers());
        // Id 4, read-only and page count: the values that the data rows above expect.
        stTemplateColumnInfo c = column(4, 2, 3);
        c.multiLine = 1;
        c.useIndex = 1;
        model.setModelData({c});
        const QModelIndex cell = model.index(0, section);
        // The display side is compared as text, so the number 4 and the string "4" count as equal.
        // The stored side is compared as a QVariant.
        QCOMPARE(cell.data().toString(), shown.toString());
        QCOMPARE(cell.data(Qt::ToolTipRole).toString(), shown.toString());
        QCOMPARE(cell.data(Qt::EditRole), stored);
        // The grey background belongs to hidden columns; a read-only one, mode 2, has none.
        QVERIFY(!cell.data(Qt::BackgroundRole).isValid());
        QCOMPARE(model.flags(cell), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }

    void columnTableRows()
    {
        TemplateColumnTableModel model(ColumnListEditor::headers());
        QCOMPARE(model.columnCount(), 15);
        QCOMPARE(model.headerData(9, Qt::Horizontal).toString(), QStringLiteral("档号组成字段"));
        // Row headers count from 1 while model rows count from 0.
        QCOMPARE(model.headerData(0, Qt::Vertical).toInt(), 1);
        QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
        QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
        QCOMPARE(model.rowCount(), 0);

        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // The whole list is swapped in one model reset, which the spy counts. Property 2 on the
        // first row is what gives the mark in section 11 further down.
        model.setModelData({column(1, 1, 2), column(2, 0, 0), column(3, 1, 0)});
        QCOMPARE(resets.size(), 1);
        QCOMPARE(model.rowCount(), 3);
        // A cell has no children, as a flat table must report to views that ask about any index.
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
        QCOMPARE(model.columnCount(model.index(0, 0)), 0);
        // A hidden column is grey in every cell and reads "隐藏".
        QCOMPARE(model.index(1, 5).data().toString(), QStringLiteral("隐藏"));
        for (int section = 0; section < 15; ++section)
            QCOMPARE(model.index(1, section).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::lightGray));
        QVERIFY(!model.index(0, 3).data(Qt::BackgroundRole).isValid());
        QCOMPARE(model.index(0, 11).data().toString(), QStringLiteral("√"));
        QCOMPARE(model.index(0, 5).data().toString(), QStringLiteral("读写"));

        QCOMPARE(model.rowAt(2)->id, 3);
        // Row numbers outside 0 to 2 give a null pointer, so a caller can pass on the -1 of an
        // empty selection and test the result.
        QVERIFY(!model.rowAt(-1));
        QVERIFY(!model.rowAt(3));
        QCOMPARE(model.modelData().size(), 3);
        QCOMPARE(model.modelData().at(1).fieldName, QStringLiteral("F2"));
        QVERIFY(!model.index(3, 0).data().isValid());

        model.clear();
        QCOMPARE(resets.size(), 2);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!model.rowAt(0));
    }

    // The field management dialog's calls and the template dialog's work on one store: rows set
    // through either are read through the other, and an edit through columnAt is what is shown.
    void columnCallsShareOneStore()
    {
        TemplateColumnTableModel model(ColumnListEditor::headers());
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.setColumns({column(1, 1, 0), column(2, 2, 0)});
        QCOMPARE(resets.size(), 1);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.rowAt(1)->id, 2);
        QCOMPARE(model.modelData().size(), 2);

        // The pointer leads into the model's own row, so the writes below change what the next
        // data() call returns. It must not be kept past a call that replaces or clears the rows.
        stTemplateColumnInfo *shown = model.columnAt(1);
        QVERIFY(shown);
        shown->displayLabel = QStringLiteral("题名");
        shown->showMode = 0;
        QCOMPARE(model.index(1, 2).data().toString(), QStringLiteral("题名"));
        QCOMPARE(model.index(1, 5).data().toString(), QStringLiteral("隐藏"));
        // The grey is worked out from the current show mode, so setting it to 0 greys the row
        // without the data being set again.
        QCOMPARE(model.index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::lightGray));
        QCOMPARE(model.columns().at(1).displayLabel, QStringLiteral("题名"));
        QCOMPARE(model.rowAt(1)->displayLabel, QStringLiteral("题名"));

        // columns() is a copy: changing it leaves the model as it was.
        QList<stTemplateColumnInfo> copy = model.columns();
        copy[0].displayLabel = QStringLiteral("别的");
        QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("字段1"));

        QVERIFY(!model.columnAt(-1));
        QVERIFY(!model.columnAt(2));
        // Through a const reference columnAt is still callable, for code that just reads.
        const TemplateColumnTableModel &readOnly = model;
        QCOMPARE(readOnly.columnAt(0)->id, 1);

        model.setModelData({column(7, 1, 0)});
        QCOMPARE(model.columns().size(), 1);
        QCOMPARE(model.columnAt(0)->id, 7);
        model.clearColumns();
        // The three resets are setColumns, setModelData and clearColumns. Edits through columnAt
        // caused none, so they do not make an attached view start over.
        QCOMPARE(resets.size(), 3);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(model.modelData().isEmpty());
    }
};

QTEST_MAIN(TestCatalogueModels)
#include "tst_cataloguemodels.moc"
