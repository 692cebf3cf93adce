// The row cursors every report source is read through: the model cursor's rules (which the
// renderer relies on as they are), CSV parsing, and the callback source's conversation with its
// supplier.
#include "callbackdatasource.h"
#include "datadescriptors.h"
#include "modeldatasource.h"
#include "tabledatasources.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>

using namespace Tabulon;

namespace {

// Row n reads "rn" under Name and n * 10 as text under Count, so row 2 holds "r2" and "20". The
// caller keeps ownership: the cursors below get the raw pointer with false, so the unique_ptr
// stays the sole owner and must be declared before the cursor that reads it.
std::unique_ptr<QStandardItemModel> namesModel(int rows)
{
    auto model = std::make_unique<QStandardItemModel>(rows, 2);
    model->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Count")});
    for (int row = 0; row < rows; ++row) {
        // setItem() hands the item to the model, which deletes it, so the bare new needs no
        // counterpart here.
        model->setItem(row, 0, new QStandardItem(QStringLiteral("r%1").arg(row)));
        model->setItem(row, 1, new QStandardItem(QString::number(row * 10)));
    }
    return model;
}

// Every row of a source's model as texts joined by "|", rows by "/": what a report would print.
QString table(IDataSourceHolder &holder)
{
    // The rows are read straight from the model, so the holder's cursor does not move. That needs
    // a source with a model: a callback source's model() is null and can't be printed this way.
    QAbstractItemModel *model = holder.dataSource()->model();
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells.append(model->index(row, column).data().toString());
        // Empty cells keep their bars: a row of two empty cells prints as "|", and a row "3" with
        // nothing in its second column as "3|".
        rows.append(cells.join(QLatin1Char('|')));
    }
    return rows.join(QLatin1Char('/'));
}

// Names come in column order. A source that reports -1 columns gives an empty list, because the
// loop never starts.
QStringList columnNames(IDataSource *source)
{
    QStringList names;
    for (int column = 0; column < source->columnCount(); ++column)
        names.append(source->columnNameByIndex(column));
    return names;
}

// A supplier that answers from a fixed table, optionally keeping some answers back, and records
// every request and move it hears.
class Supplier : public QObject
{
public:
    QStringList columns;
    QList<QVariantList> rows;
    // When false, a RowCount question leaves the answer untouched, and the source has to find the
    // end by asking HasNext.
    bool tellsRowCount = true;
    // When false, the source has to count columns by asking for header names until one is left
    // unanswered.
    bool tellsColumnCount = true;
    // Gates the data questions alone. Moves are still recorded, and their result depends on
    // followsMoves, so a fully silent supplier needs both set to false.
    bool answersAnything = true;
    bool followsMoves = true;
    // Counts the moves heard and decides their result. Data requests don't use it: they are
    // answered by the index they carry.
    int position = -1;
    // Holds "First" or "Next" for a move and "data N" for a cell request on row N, in the order
    // they came. Questions about counts, headers, emptiness or a following row are not recorded.
    QStringList heard;

    // Both signals pass their answer back through a reference argument, so the connections must be
    // direct: the slot has to fill it in before the emit returns. The supplier is the context
    // object, so the connections end when it is destroyed.
    void attach(CallbackDatasource *source)
    {
        connect(source, &ICallbackDatasource::getCallbackData, this,
                [this](const CallbackInfo &info, QVariant &data) { answer(info, data); }, Qt::DirectConnection);
        connect(source, &ICallbackDatasource::changePos, this,
                [this](CallbackInfo::ChangePosType type, bool &result) {
                    heard.append(type == CallbackInfo::First ? QStringLiteral("First") : QStringLiteral("Next"));
                    position = type == CallbackInfo::First ? 0 : position + 1;
                    // The position moves on even when the answer is false: with two rows, a Next
                    // from row 1 leaves it at 2 and reports failure.
                    result = followsMoves && position < rows.size();
                },
                Qt::DirectConnection);
    }

private:
    // Leaving data as it came is how the supplier says it doesn't know. The early return and the
    // unmet conditions below all rely on that.
    void answer(const CallbackInfo &info, QVariant &data)
    {
        if (!answersAnything)
            return;
        switch (info.dataType) {
        case CallbackInfo::IsEmpty:
            data = rows.isEmpty();
            break;
        case CallbackInfo::HasNext:
            // True while a row follows the asked one: with two rows, index 0 gives true and index
            // 1 false. With no rows the bound is -1, so index 0 gives false.
            data = info.index < rows.size() - 1;
            break;
        case CallbackInfo::ColumnHeaderData:
            if (info.index < columns.size())
                data = columns[info.index];
            break;
        case CallbackInfo::ColumnData:
            // Recorded before the range check, so a request the table can't answer shows up in the
            // list too.
            heard.append(QStringLiteral("data %1").arg(info.index));
            // The column name is matched in its exact case here, unlike the source's own look-up.
            // Each row must have a value for every column, because the column's position indexes
            // straight into the row.
            if (info.index >= 0 && info.index < rows.size() && columns.contains(info.columnName))
                data = rows[info.index][columns.indexOf(info.columnName)];
            break;
        case CallbackInfo::ColumnCount:
            if (tellsColumnCount)
                data = columns.size();
            break;
        case CallbackInfo::RowCount:
            if (tellsRowCount)
                data = rows.size();
            break;
        }
    }
};

} // namespace

// Each slot builds its own model, cursor or supplier, so the slots can run in any order or alone.
// A slot ending in _data fills the table that its namesake without the suffix runs through, row by
// row.
class TestDataCursors : public QObject
{
    Q_OBJECT

private slots:
    void freshCursorReadsRowZeroAndNextSkipsToRowOne();
    void firstThenNext();
    void emptyModel();
    void priorAtEof();
    void lookupsByNameRowAndKey();
    void columnNamesFollowTheModel();
    void destroyedModel();
    void fetchesEverythingUpFront();

    void csvParsing_data();
    void csvParsing();
    void csvTextChangeParsesAgain();
    void textTableReadsAsTextItems_data();
    void textTableReadsAsTextItems();

    void silentSupplier();
    void supplierWithRowCount();
    void unknownRowCountFollowsTheSupplier();
    void priorServesTheSavedRowOnce();
    void dataByRowIndexWalksAndReturns();
    void keySearchGoesOnFromTheLastMatch();
};

// A new cursor stands at -1, where bof() holds but data() already reads row 0. The first next()
// therefore goes to row 1, as if row 0 had been visited. With three rows the positions run -1, 1,
// 2, 3.
void TestDataCursors::freshCursorReadsRowZeroAndNextSkipsToRowOne()
{
    auto model = namesModel(3);
    ModelToDataSource cursor(model.get(), false);
    QVERIFY(cursor.bof());
    QVERIFY(!cursor.eof());
    QCOMPARE(cursor.data("Name").toString(), QStringLiteral("r0"));
    QVERIFY(cursor.next());
    QCOMPARE(cursor.currentRow(), 1);
    QCOMPARE(cursor.data("Name").toString(), QStringLiteral("r1"));
    QVERIFY(cursor.next());
    // This step leaves the last row for position 3, one past the end, and still returns true.
    // There eof() holds and data() goes on reading the last row, "r2"; just the step after that is
    // refused.
    QVERIFY(cursor.next());
    QCOMPARE(cursor.currentRow(), 3);
    QVERIFY(cursor.eof());
    QCOMPARE(cursor.data("Name").toString(), QStringLiteral("r2"));
    QVERIFY(!cursor.next());
    QVERIFY(!cursor.hasNext());
}

// first() moves from -1 to 0, so bof() ends and the following next() lands on row 1. Both ways of
// starting thus meet each row once.
void TestDataCursors::firstThenNext()
{
    auto model = namesModel(3);
    ModelToDataSource cursor(model.get(), false);
    cursor.first();
    QVERIFY(!cursor.bof());
    QCOMPARE(cursor.data("Name").toString(), QStringLiteral("r0"));
    QVERIFY(cursor.hasNext());
    QVERIFY(cursor.next());
    QCOMPARE(cursor.data("name").toString(), QStringLiteral("r1"));
    cursor.last();
    QCOMPARE(cursor.currentRow(), 2);
    // On the last row hasNext() is false although next() would still return true and step past the
    // end, as the test before shows. The two can't be swapped in a loop condition.
    QVERIFY(!cursor.hasNext());
}

// With no rows the start position is the beginning and the end at once, and there is no row for
// data() to fall back on.
void TestDataCursors::emptyModel()
{
    auto model = namesModel(0);
    ModelToDataSource cursor(model.get(), false);
    QVERIFY(cursor.bof());
    QVERIFY(cursor.eof());
    QVERIFY(!cursor.data("Name").isValid());
    QVERIFY(!cursor.prior());
    QVERIFY(cursor.next()); // from -1 to 1: -1 is below the row count 0
    QCOMPARE(cursor.currentRow(), 1);
    // At position 1 the row count 0 is no longer above it, so the step is refused. Asking twice
    // shows that a refused step does not change the outcome of the next one.
    QVERIFY(!cursor.next());
    QVERIFY(!cursor.next());
}

// Past the end the cursor already reads as the last row, so prior() goes to the row before that
// one. With four rows the loop ends at position 4, and prior() lands on 2, not 3.
void TestDataCursors::priorAtEof()
{
    auto model = namesModel(4);
    ModelToDataSource cursor(model.get(), false);
    cursor.first();
    while (cursor.next()) {
    }
    QVERIFY(cursor.eof());
    QVERIFY(cursor.prior());
    QCOMPARE(cursor.currentRow(), 2);
    QCOMPARE(cursor.data("Name").toString(), QStringLiteral("r2"));
}

// Column names are looked up once: a renamed header, an inserted or removed column and a reset
// model are seen by the next look-up.
void TestDataCursors::columnNamesFollowTheModel()
{
    auto model = namesModel(2);
    ModelToDataSource cursor(model.get(), false);
    cursor.first();
    // Looking up both a name that exists and one that doesn't, before the header changes, gives
    // the cursor a hit and a miss to remember. Both must be dropped by the rename that follows.
    QCOMPARE(cursor.columnIndexByName("count"), 1);
    QCOMPARE(cursor.columnIndexByName("total"), -1);
    model->setHeaderData(1, Qt::Horizontal, QStringLiteral("Total"));
    QCOMPARE(cursor.columnIndexByName("count"), -1);
    QCOMPARE(cursor.columnIndexByName("total"), 1);
    QCOMPARE(cursor.data("total").toString(), QStringLiteral("0"));
    // The new first column shifts Name to 1 and Total to 2, so an index kept from before would
    // read the wrong cells. It takes two items because the model has two rows.
    model->insertColumn(0, {new QStandardItem(QStringLiteral("a")), new QStandardItem(QStringLiteral("b"))});
    model->setHeaderData(0, Qt::Horizontal, QStringLiteral("Code"));
    QCOMPARE(cursor.columnIndexByName("total"), 2);
    QCOMPARE(cursor.columnIndexByName("code"), 0);
    QCOMPARE(cursor.data("name").toString(), QStringLiteral("r0"));
    // Column 1 is Name at this point. Its removal must turn the remembered hit into a miss and
    // bring Total back from 2 to 1.
    model->removeColumn(1);
    QCOMPARE(cursor.columnIndexByName("name"), -1);
    QCOMPARE(cursor.columnIndexByName("total"), 1);
    // clear() resets the model and drops its header labels, so a single label is set again to give
    // the look-up something new to find.
    model->clear();
    model->setHorizontalHeaderLabels({QStringLiteral("Name")});
    QCOMPARE(cursor.columnIndexByName("total"), -1);
    QCOMPARE(cursor.columnIndexByName("name"), 0);
}

void TestDataCursors::lookupsByNameRowAndKey()
{
    auto model = namesModel(3);
    // The display label of this column stays "Count", so the two header roles disagree and the
    // look-ups below show which one the cursor goes by.
    model->setHeaderData(1, Qt::Horizontal, QStringLiteral("amount"), Qt::UserRole);
    ModelToDataSource cursor(model.get(), false);
    QCOMPARE(cursor.columnIndexByName("NAME"), 0);
    QCOMPARE(cursor.columnIndexByName("Count"), -1); // the user-role header names the column
    QCOMPARE(cursor.columnIndexByName("Amount"), 1);
    QCOMPARE(cursor.columnNameByIndex(1), QStringLiteral("amount"));
    QVERIFY(!cursor.data("missing").isValid());
    QCOMPARE(cursor.dataByRowIndex("Name", 2).toString(), QStringLiteral("r2"));
    // The items have no tooltip of their own, so reading that role from the model would give an
    // invalid value. The cursor answers with the display text instead.
    QCOMPARE(cursor.dataByRowIndex("Name", 2, Qt::ToolTipRole).toString(), QStringLiteral("r2"));
    QCOMPARE(cursor.dataByRowIndex("Name", 2, QStringLiteral("display")).toString(), QStringLiteral("r2"));
    // Rows count from 0, so 3 is the first index past a three-row model and gives an invalid
    // value, not the last row as data() does past the end.
    QVERIFY(!cursor.dataByRowIndex("Name", 3).isValid());
    // The amounts are stored as text, 0, 10 and 20, so the key "20" finds row 2. The key "25" on
    // the next line matches no row.
    QCOMPARE(cursor.dataByKeyField("Name", "amount", QStringLiteral("20")).toString(), QStringLiteral("r2"));
    QVERIFY(!cursor.dataByKeyField("Name", "amount", QStringLiteral("25")).isValid());
    // The look-ups by row and by key above left the cursor at its start position. An expression
    // can use them in the middle of a report without disturbing the row being printed.
    QCOMPARE(cursor.currentRow(), -1);
    QCOMPARE(cursor.headerData("Name", QString()).toString(), QStringLiteral("Name"));
    // Without header labels a standard model names its columns by number.
    QStandardItemModel plain(1, 2);
    ModelToDataSource numbered(&plain, false);
    QCOMPARE(columnNames(&numbered), QStringList({"1", "2"}));
}

void TestDataCursors::destroyedModel()
{
    // release() gives up the unique_ptr's ownership, because the test deletes the model by hand
    // while the holder still refers to it.
    auto *model = namesModel(2).release();
    ModelHolder holder(model, false);
    QSignalSpy changed(&holder, &ModelHolder::modelStateChanged);
    QVERIFY(!holder.isInvalid());
    delete model;
    QCOMPARE(changed.count(), 1);
    QVERIFY(holder.isInvalid());
    QCOMPARE(holder.lastError(), QStringLiteral("model is destroyed"));
    // The holder still hands out a cursor after the model is gone. Code that goes on using it gets
    // refusals, invalid values and zero columns instead of touching the deleted model.
    IDataSource *cursor = holder.dataSource();
    QVERIFY(!cursor->next());
    QVERIFY(!cursor->data("Name").isValid());
    QCOMPARE(cursor->columnCount(), 0);
    QVERIFY(!holder.isEditable());
    QVERIFY(!holder.isRemovable());
}

void TestDataCursors::fetchesEverythingUpFront()
{
    // A model that hands out its rows in slices of two, as a database model does.
    class SlicedModel : public QAbstractListModel
    {
    public:
        int shown = 0;
        int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : shown; }
        QVariant data(const QModelIndex &index, int role) const override
        {
            return role == Qt::DisplayRole ? QVariant(index.row()) : QVariant();
        }
        // Must turn false once all seven rows are shown, or a loop that fetches while more can be
        // had would not end.
        bool canFetchMore(const QModelIndex &) const override { return shown < 7; }
        void fetchMore(const QModelIndex &) override
        {
            // The row count runs 0, 2, 4, 6, 7: the last slice is cut to one row by the bound.
            const int more = qMin(shown + 2, 7);
            // The last row is given inclusively, hence more - 1: the first slice announces rows 0
            // to 1.
            beginInsertRows(QModelIndex(), shown, more - 1);
            shown = more;
            endInsertRows();
        }
    };
    SlicedModel model;
    // Constructing the cursor is enough to pull in every slice; the test makes no move before it
    // counts the rows. Otherwise last() would stop at the end of a slice.
    ModelToDataSource cursor(&model, false);
    QCOMPARE(model.rowCount(), 7);
    cursor.last();
    // The model has no header of its own, so its one column goes by the number "1". The last of
    // seven rows holds 6.
    QCOMPARE(cursor.data(QStringLiteral("1")).toInt(), 6);
}

void TestDataCursors::csvParsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("header");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("rows");
    // The line feed at the end opens one more line, which is kept as a row of empty cells and
    // prints as "/|".
    QTest::newRow("header and final line feed") << "a;b\n1;2\n" << ";" << true << QStringList({"a", "b"})
                                                << "1|2/|";
    // The separator arrives as two characters, a backslash and a t, and has to be taken as one
    // tab.
    QTest::newRow("tab written as backslash t") << "x\ty\n1\t2" << "\\t" << true << QStringList({"x", "y"})
                                                << "1|2";
    // The backslash is plain text: it stays in the field "d\" and the comma after it still
    // separates.
    QTest::newRow("quoted field keeps its separator, no escaping") << "\"a,b\",c\nd\\,e" << "," << false
                                                                   << QStringList({"1", "2"}) << "a,b|c/d\\|e";
    // Inside quotes a doubled quotation mark stands for one, and a line feed belongs to the field,
    // so the text makes two data rows and not three.
    QTest::newRow("doubled quotes and line breaks inside quotes")
        << "name,note\n\"Smith, John\",\"said \"\"hi\"\"\nthen left\"\nx,y" << "," << true
        << QStringList({"name", "note"}) << "Smith, John|said \"hi\"\nthen left/x|y";
    // After a closing quotation mark the carriage return belongs to the line end and is dropped,
    // in contrast to the unquoted case further down, where it stays in the field.
    QTest::newRow("line ends with CR LF after a quoted field") << "\"1\",\"2\"\r\n3,4" << "," << false
                                                              << QStringList({"1", "2"}) << "1|2/3|4";
    // A quotation mark in the middle of a field is text, and so is an opening one that is never
    // closed. The second line has one field, so its missing cell reads as empty.
    QTest::newRow("quotation marks not around a field stay") << "a\"b,\"c\nd" << "," << false
                                                             << QStringList({"1", "2"}) << "a\"b|\"c/d|";
    QTest::newRow("carriage return kept") << "a,b\r\n1,2\r\n" << "," << true << QStringList({"a", "b\r"})
                                          << "1|2\r/|";
    QTest::newRow("no header names by number") << "1,2\n3" << "," << false << QStringList({"1", "2"}) << "1|2/3|";
    QTest::newRow("separator of several characters") << "a::b:c" << "::" << false << QStringList({"1", "2"})
                                                     << "a|b:c";
    QTest::newRow("empty fields kept, nothing trimmed") << " a ,,\n" << "," << false
                                                        << QStringList({"1", "2", "3"}) << " a ||/||";
    // Even with a header expected, an empty text gives no columns and no rows, and csvParsing()
    // still wants the holder valid and without an error.
    QTest::newRow("empty text has no columns") << "" << "," << true << QStringList() << "";
}

void TestDataCursors::csvParsing()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(bool, header);
    CSVDesc descriptor(QStringLiteral("csv"), text, separator, header);
    CSVHolder holder(&descriptor, nullptr);
    QFETCH(QStringList, columns);
    QFETCH(QString, rows);
    QCOMPARE(columnNames(holder.dataSource()), columns);
    QCOMPARE(table(holder), rows);
    QVERIFY(!holder.isInvalid());
    QVERIFY(holder.lastError().isEmpty());
}

void TestDataCursors::csvTextChangeParsesAgain()
{
    CSVDesc descriptor(QStringLiteral("csv"), QStringLiteral("a\n1\n2\n3"), QStringLiteral(","), true);
    CSVHolder holder(&descriptor, nullptr);
    IDataSource *cursor = holder.dataSource();
    cursor->first();
    cursor->next();
    // The cursor stands on row 1 at this moment. In the new text that row holds "8", so the reads
    // below prove that the new table is used and that the old column name was forgotten.
    holder.setCSVText(QStringLiteral("b\n7\n8"));
    QCOMPARE(holder.dataSource(), cursor); // the same cursor, not moved by the new text
    QCOMPARE(cursor->data("b").toString(), QStringLiteral("8"));
    QCOMPARE(table(holder), QStringLiteral("7/8"));
}

// The holders' table is read where a model of text items was read before (cursors, the designer's
// table window): every reader's question is answered as that model answered it.
void TestDataCursors::textTableReadsAsTextItems_data()
{
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QVector<QStringList>>("rows");
    QTest::newRow("labels and full rows") << QStringList({"a", "b"}) << QVector<QStringList>({{"1", "2"}, {"3", ""}});
    // The widest row sets the width, three columns here. The first row lacks two cells, and the
    // empty one still counts as a row.
    QTest::newRow("short and long rows") << QStringList() << QVector<QStringList>({{"1"}, {"2", "3", "4"}, {}});
    QTest::newRow("fewer labels than cells") << QStringList({"a", ""}) << QVector<QStringList>({{"1", "2", "3"}});
    QTest::newRow("more labels than cells") << QStringList({"a", "b", "c"}) << QVector<QStringList>({{"1"}});
    QTest::newRow("labels only") << QStringList({"a"}) << QVector<QStringList>();
    QTest::newRow("nothing") << QStringList() << QVector<QStringList>();
}

// The expected values come from a real QStandardItemModel filled with the same texts, so the table
// is held to its answers cell by cell, with no list of them written down here.
void TestDataCursors::textTableReadsAsTextItems()
{
    QFETCH(QStringList, labels);
    QFETCH(QVector<QStringList>, rows);
    QStandardItemModel items;
    if (!labels.isEmpty())
        items.setHorizontalHeaderLabels(labels);
    for (const QStringList &row : qAsConst(rows)) {
        QList<QStandardItem *> cells;
        for (const QString &text : row)
            cells.append(new QStandardItem(text));
        items.appendRow(cells);
    }
    TextTableModel table;
    table.setTable(labels, rows);
    QCOMPARE(table.rowCount(), items.rowCount());
    QCOMPARE(table.columnCount(), items.columnCount());
    // Just the text is set on the items, so tooltip and user role check that the table returns
    // nothing where the item model does.
    const QVector<int> roles{Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole, Qt::UserRole};
    // Both loops start at -1 and run one past the end, so indexes outside the table are compared
    // as well. They come out invalid, and an invalid parent asks for the counts of the whole
    // table.
    for (int row = -1; row <= items.rowCount(); ++row) {
        for (int column = -1; column <= items.columnCount(); ++column) {
            const QModelIndex expected = items.index(row, column);
            const QModelIndex actual = table.index(row, column);
            QCOMPARE(actual.isValid(), expected.isValid());
            QCOMPARE(table.flags(actual), items.flags(expected));
            QCOMPARE(table.rowCount(actual), items.rowCount(expected));
            QCOMPARE(table.columnCount(actual), items.columnCount(expected));
            for (int role : roles)
                QCOMPARE(table.data(actual, role), items.data(expected, role));
        }
    }
    for (int role : roles) {
        for (int section = -1; section <= items.columnCount(); ++section)
            QCOMPARE(table.headerData(section, Qt::Horizontal, role), items.headerData(section, Qt::Horizontal, role));
        for (int section = -1; section <= items.rowCount(); ++section)
            QCOMPARE(table.headerData(section, Qt::Vertical, role), items.headerData(section, Qt::Vertical, role));
    }
    // An edit in the table window, also of a cell a short row lacks.
    if (items.rowCount() > 0) {
        // The last column is the one a short row lacks: in the case with short and long rows, row
        // 0 has one cell and the edit goes to column 2.
        const int column = items.columnCount() - 1;
        QVERIFY(items.setData(items.index(0, column), QStringLiteral("x")));
        QVERIFY(table.setData(table.index(0, column), QStringLiteral("x")));
        QCOMPARE(table.data(table.index(0, column)), items.data(items.index(0, column)));
        QCOMPARE(table.data(table.index(0, column), Qt::EditRole), items.data(items.index(0, column), Qt::EditRole));
    }
}

// Nothing is answered and no move succeeds. The source must then look empty with an unknown column
// count, -1, but not broken: a supplier's silence is no error.
void TestDataCursors::silentSupplier()
{
    CallbackDatasource source;
    Supplier supplier;
    supplier.answersAnything = false;
    supplier.followsMoves = false;
    supplier.attach(&source);
    source.first();
    QVERIFY(source.eof());
    QVERIFY(!source.next());
    QCOMPARE(source.columnCount(), -1);
    QVERIFY(!source.data("a").isValid());
    QVERIFY(!source.isInvalid());
    QVERIFY(source.lastError().isEmpty());
    QCOMPARE(source.model(), nullptr);
}

void TestDataCursors::supplierWithRowCount()
{
    CallbackDatasource source;
    Supplier supplier;
    supplier.columns = QStringList({"id", "name"});
    supplier.rows = {{1, "a"}, {2, "b"}, {3, "c"}};
    supplier.attach(&source);
    QCOMPARE(source.columnIndexByName("id"), 0); // asked for when first needed
    source.first();
    QVERIFY(!source.eof());
    QCOMPARE(source.columnCount(), 2);
    QCOMPARE(source.columnIndexByName("NAME"), 1);
    QCOMPARE(source.data("name").toString(), QStringLiteral("a"));
    QVERIFY(source.next());
    QVERIFY(source.next());
    QCOMPARE(source.data("name").toString(), QStringLiteral("c"));
    // After first() two steps reach row 2, the last of the three the supplier has counted, so the
    // third step is refused and leaves the cursor at the end.
    QVERIFY(!source.next());
    QVERIFY(source.eof());
    QCOMPARE(source.headerData("id", QString()).toString(), QStringLiteral("id"));
}

void TestDataCursors::unknownRowCountFollowsTheSupplier()
{
    CallbackDatasource source;
    Supplier supplier;
    supplier.columns = QStringList({"id"});
    supplier.rows = {{1}, {2}};
    supplier.tellsRowCount = false;
    supplier.tellsColumnCount = false;
    supplier.attach(&source);
    source.first();
    QVERIFY(!source.eof());
    QCOMPARE(source.columnCount(), 1); // read name by name until the supplier has none
    QVERIFY(source.next());
    QCOMPARE(source.data("id").toInt(), 2);
    QVERIFY(!source.next()); // no row follows row 1
    QVERIFY(source.eof());
    // The refused step never reached the supplier as a move: HasNext for row 1 had already said
    // no. The pattern is anchored to keep the "data N" entries out.
    QCOMPARE(supplier.heard.filter(QRegularExpression("^(First|Next)$")), QStringList({"First", "Next"}));
}

void TestDataCursors::priorServesTheSavedRowOnce()
{
    CallbackDatasource source;
    Supplier supplier;
    supplier.columns = QStringList({"id"});
    supplier.rows = {{1}, {2}, {3}};
    supplier.attach(&source);
    source.first();
    QVERIFY(!source.prior()); // nothing saved yet
    // The call looks idle, but next() can save the row it leaves only when the column count is
    // known. Without it the prior() below would be refused, as in the second half of this test.
    source.columnCount();
    QVERIFY(source.next());
    // Forgets the requests made so far, so the checks below see just what prior() and the reads
    // after it cause.
    supplier.heard.clear();
    QVERIFY(source.prior());
    QCOMPARE(source.data("id").toInt(), 1);
    QVERIFY(!supplier.heard.contains("data 0")); // served from the saved row
    // One row is saved, not a history, so a second step back is refused.
    QVERIFY(!source.prior());
    QVERIFY(source.next()); // back to row 1 without telling the supplier
    // prior() did not tell the supplier either, so it still stands on row 1. A "Next" now would
    // take it to row 2 while the source is on row 1.
    QVERIFY(!supplier.heard.contains("Next"));
    QCOMPARE(source.data("id").toInt(), 2);

    CallbackDatasource uncounted;
    Supplier other;
    other.rows = {{1}, {2}};
    other.attach(&uncounted);
    uncounted.first();
    uncounted.next();
    QVERIFY(!uncounted.prior()); // no column count known: nothing was saved
}

void TestDataCursors::dataByRowIndexWalksAndReturns()
{
    CallbackDatasource source;
    Supplier supplier;
    supplier.columns = QStringList({"id"});
    supplier.rows = {{10}, {20}, {30}};
    supplier.attach(&source);
    QCOMPARE(source.dataByRowIndex("id", 1).toInt(), 20);
    QVERIFY(!source.bof()); // a cursor at the start position ends on row 0
    source.next();
    // Row 5 doesn't exist, but the walk towards it must still be undone: the cursor is back on row
    // 1 and reads 20.
    QVERIFY(!source.dataByRowIndex("id", 5).isValid());
    QCOMPARE(source.data("id").toInt(), 20);
    QCOMPARE(source.dataByRowIndex("id", 2, QStringLiteral("any role")).toInt(), 30);
    // The asked row lies before the current one, so the look-up has to work backwards too, not
    // just ahead.
    QCOMPARE(source.dataByRowIndex("id", 0, Qt::EditRole).toInt(), 10);
}

void TestDataCursors::keySearchGoesOnFromTheLastMatch()
{
    CallbackDatasource source;
    Supplier supplier;
    supplier.columns = QStringList({"key", "value"});
    for (int row = 0; row < 30; ++row)
        supplier.rows.append(QVariantList({row, QStringLiteral("v%1").arg(row)}));
    supplier.attach(&source);
    source.first();
    QCOMPARE(source.dataByKeyField("value", "key", 20).toString(), QStringLiteral("v20"));
    // Clearing the record here leaves the second search alone in it.
    supplier.heard.clear();
    QCOMPARE(source.dataByKeyField("value", "key", 21).toString(), QStringLiteral("v21"));
    // The second search starts after the first one's row: one key read, one value read.
    QCOMPARE(supplier.heard.filter(QStringLiteral("data")), QStringList({"data 21", "data 21"}));
    // Key 3 lies before the last match on row 21, so a search that just went on from there would
    // miss it. It has to come round to the rows before.
    QCOMPARE(source.dataByKeyField("value", "key", 3).toString(), QStringLiteral("v3"));
    // A key that no row has must end the search with an invalid value after the rows have been
    // tried, not send it round again.
    QVERIFY(!source.dataByKeyField("value", "key", 99).isValid());
}

// Runs with a plain QCoreApplication, so a test that needs icons, pixmaps or widgets can't be
// added here without changing this line.
QTEST_GUILESS_MAIN(TestDataCursors)
#include "tst_datacursors.moc"
