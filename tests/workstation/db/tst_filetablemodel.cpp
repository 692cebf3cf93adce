// The file list model over real folders: listing order and kinds, size texts, check marks that
// signal only on real change, deletions, and re-ordering by drag and drop that renames files.
#include "filetablemodel.h"
#include "uihelper.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// QVERIFY2 returns from the function it stands in, so a failed open marks the test as failed but
// the calling test still goes on to its next line. It also needs a function returning void. The
// file is flushed and closed when the QFile goes out of scope, so its content is on disk once this
// returns.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(content);
}

// Empty-content files of the given names in dir.
void writeFiles(const QTemporaryDir &dir, const QStringList &names)
{
    for (const QString &name : names)
        writeFile(dir.filePath(name), "x");
}

// The marker text keeps a file that cannot be opened distinct from an empty one when contents are
// compared.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Names come back in row order, so comparing the list checks the order as well as the membership.
QStringList namesOf(const FileTableModel &model)
{
    QStringList names;
    for (const stFileModelInfo &info : model.getAllFiles())
        names.append(info.fileName);
    return names;
}

// Lists whatever files the folder holds, not just expected names, so a leftover working name from
// a rename shows up in the comparison.
QStringList sortedEntries(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

// Six pages 001.jpg .. 006.jpg, each holding "page N" so renames can be followed by content.
void makePages(const QString &dir)
{
    // Three-digit padding makes name order equal number order, so page i lands in row i - 1:
    // 001.jpg is row 0 and 006.jpg is row 5.
    for (int i = 1; i <= 6; ++i)
        writeFile(QStringLiteral("%1/%2.jpg").arg(dir).arg(i, 3, 10, QLatin1Char('0')),
                  "page " + QByteArray::number(i));
}

// What each name holds after a move, in name order.
QStringList contentsByName(const QString &dir)
{
    // Each element reads like "002.jpg=page 3", so one list comparison shows both which names
    // exist and which original page each now holds.
    QStringList result;
    for (const QString &name : sortedEntries(dir))
        result.append(name + "=" + QString::fromLatin1(readFile(dir + "/" + name)));
    return result;
}

// mimeData() hands ownership to the caller, so the pointer is wrapped at once. The index is taken
// in column 1, the file name column, which is also what the drag data reports as its column.
std::unique_ptr<QMimeData> dragOf(const FileTableModel &model, int row)
{
    return std::unique_ptr<QMimeData>(model.mimeData({model.index(row, 1)}));
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. Each test makes its own temporary folder and model, so no test depends on another
// having run.
class TestFileTableModel : public QObject
{
    Q_OBJECT

private slots:
    void listsByKindInFolderOrder_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("listed");
        // Names compare character by character without regard to case. "10.jpg" precedes "2.jpg"
        // because '1' is below '2', and "a.JPG" precedes "B.jpg" although the capital B has the
        // lower character code.
        QTest::newRow("case-insensitive code order")
            << QStringList{"2.jpg", "10.jpg", "B.jpg", "a.JPG"} << 0
            << QStringList{"10.jpg", "2.jpg", "a.JPG", "B.jpg"};
        // The kind filter goes by the file extension in either case; "note.pfd" is there as a near
        // miss that must stay out.
        QTest::newRow("pdf") << QStringList{"a.pdf", "b.PDF", "c.jpg", "note.pfd"} << 1
                             << QStringList{"a.pdf", "b.PDF"};
        QTest::newRow("ofd") << QStringList{"x.ofd", "Y.OFD", "c.jpg"} << 2
                             << QStringList{"x.ofd", "Y.OFD"};
        // Kind 5 takes images, PDF and OFD files together, but still leaves out other extensions
        // such as .txt.
        QTest::newRow("all kinds") << QStringList{"p.png", "q.pdf", "r.ofd", "s.txt"} << 5
                                   << QStringList{"p.png", "q.pdf", "r.ofd"};
        QTest::newRow("tiff pages") << QStringList{"scan.tif", "scan2.TIFF"} << 0
                                    << QStringList{"scan.tif", "scan2.TIFF"};
    }

    void listsByKindInFolderOrder()
    {
        QFETCH(QStringList, files);
        QFETCH(int, kind);
        QFETCH(QStringList, listed);
        QTemporaryDir tmp;
        writeFiles(tmp, files);
        // A folder whose name ends like an image must not become a row; it is missing from every
        // expected list.
        QDir(tmp.path()).mkdir("sub.jpg");
        FileTableModel model;
        // The spy has to be connected before loading, because the signal arrives during the
        // loadDirFiles call and not later from the event loop.
        QSignalSpy loaded(&model, &FileTableModel::currentDirPathChanged);
        model.loadDirFiles(tmp.path(), kind);
        QCOMPARE(namesOf(model), listed);
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(loaded.at(0).at(0).toString(), tmp.path());
        QCOMPARE(loaded.at(0).at(1).toInt(), 0);
        QCOMPARE(model.getFileModelInfo(0).dirPath, tmp.path());
        // Full paths are the folder and the name joined by one slash. Lookups by path elsewhere in
        // these tests rely on this exact form.
        QCOMPARE(model.getAllFilePaths().first(), tmp.path() + "/" + listed.first());
    }

    // A link to a page is a page of the folder: listed under its own name, with the page's size. A
    // link that leads nowhere, or to a folder, is not.
    void linkedPagesAreListed()
    {
        QTemporaryDir tmp;
        QTemporaryDir elsewhere;
        writeFiles(tmp, {"0001.jpg"});
        QFile page(elsewhere.filePath("kept-elsewhere.jpg"));
        QVERIFY(page.open(QIODevice::WriteOnly));
        // 3000 bytes give "2kb" by whole division by 1024. The link itself is far smaller, so that
        // text can only come from the size of the file it points to.
        QCOMPARE(page.write(QByteArray(3000, 'p')), qint64(3000));
        page.close();
        QVERIFY(QFile::link(page.fileName(), tmp.filePath("0002.jpg")));
        // gone.jpg is never created, so this link dangles from the start.
        QVERIFY(QFile::link(tmp.filePath("gone.jpg"), tmp.filePath("0003.jpg")));
        QVERIFY(QFile::link(elsewhere.path(), tmp.filePath("0004.jpg")));
        FileTableModel model;
        model.loadDirFiles(tmp.path(), 0);
        QCOMPARE(namesOf(model), (QStringList{"0001.jpg", "0002.jpg"}));
        QCOMPARE(model.getFileModelInfo(1).sizeText, QStringLiteral("2kb"));
    }

    // A folder that does not exist is handled as an empty one: no rows, yet the signal goes out
    // once with the requested path, so listeners learn of the change in this case too.
    void missingFolderListsNothingAndStillSignals()
    {
        FileTableModel model;
        QSignalSpy loaded(&model, &FileTableModel::currentDirPathChanged);
        model.loadDirFiles("/nonexistent/folder", 0);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(loaded.at(0).at(0).toString(), QStringLiteral("/nonexistent/folder"));
    }

    void rowsShowNameSizeAndCheck()
    {
        QTemporaryDir tmp;
        writeFile(tmp.filePath("a.jpg"), QByteArray(1023, 'a'));
        writeFile(tmp.filePath("b.jpg"), QByteArray(2048, 'b'));
        writeFile(tmp.filePath("c.jpg"), QByteArray(157000, 'c'));
        FileTableModel model;
        model.loadDirFiles(tmp.path(), 0);
        // Size text is the byte count divided by 1024 and rounded down: 1023 gives 0, 2048 gives
        // 2, and 157000 / 1024 = 153.3 gives 153.
        QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("0kb"));
        QCOMPARE(model.data(model.index(1, 2)).toString(), QStringLiteral("2kb"));
        QCOMPARE(model.data(model.index(2, 2)).toString(), QStringLiteral("153kb"));
        QCOMPARE(model.data(model.index(0, 1), Qt::ToolTipRole).toString(), QStringLiteral("a.jpg"));
        QCOMPARE(model.data(model.index(0, 0)).toString(), QString());
        // The check box lives in column 0 alone. That column has no display text, and the name
        // column returns an invalid value for the check role, so a view draws no second box there.
        QCOMPARE(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(!model.data(model.index(0, 1), Qt::CheckStateRole).isValid());
        QVERIFY(!model.data(model.index(0, 1), Qt::ForegroundRole).isValid());
        // Row 5 lies beyond the three rows, and the model answers with an invalid value.
        QVERIFY(!model.data(model.index(5, 1)).isValid());
        QCOMPARE(model.columnCount(), 3);
        // A cell has no children. The model is a flat table and must report zero rows for any
        // valid parent.
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
        // Row headers count from 1 while row indexes count from 0.
        QCOMPARE(model.headerData(0, Qt::Vertical).toInt(), 1);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString());
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("文件名"));
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("大小"));
        QCOMPARE(model.headerData(1, Qt::Vertical, Qt::TextAlignmentRole).toInt(), 0x81);
        // The two values differ by 16, which is Qt::ItemIsUserCheckable: column 0 can be ticked,
        // the name column cannot. Both can be selected, dragged and dropped on. The invalid index
        // gets no flags at all, so the empty area of a view is no drop target.
        QCOMPARE(int(model.flags(model.index(0, 0))), 61);
        QCOMPARE(int(model.flags(model.index(0, 1))), 45);
        QCOMPARE(int(model.flags(QModelIndex())), 0);
        QCOMPARE(model.supportedDropActions(), Qt::MoveAction);
        // Rows outside the list yield a default record with an empty name and no check mark.
        QCOMPARE(model.getFileModelInfo(7).fileName, QString());
        QVERIFY(!model.getFileModelInfo(-1).checked);
    }

    void checkMarksSignalOnlyOnRealChange()
    {
        QTemporaryDir tmp;
        writeFiles(tmp, {"1.jpg", "2.jpg", "3.jpg"});
        FileTableModel model;
        model.loadDirFiles(tmp.path(), 0);
        QSignalSpy changed(&model, &FileTableModel::sigFileCheckStateChanged);
        QSignalSpy cells(&model, &FileTableModel::dataChanged);

        // The same row is set twice. The state signal fires once, for the real change, while
        // dataChanged is counted twice over the two calls, so a view may repaint without listeners
        // seeing a new state.
        model.setChecked(1, true);
        model.setChecked(1, true);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), tmp.filePath("2.jpg"));
        QCOMPARE(changed.at(0).at(1).toBool(), true);
        QCOMPARE(cells.count(), 2);
        QCOMPARE(cells.at(0).at(0).toModelIndex(), model.index(1, 0));
        QCOMPARE(cells.at(0).at(2).value<QVector<int>>(), QVector<int>{Qt::CheckStateRole});

        model.setChecked(tmp.filePath("2.jpg"), true); // mirrored back: no second signal
        // An unknown path, row -1 and row 3, one past the last, are all ignored: the count stays
        // at 1.
        model.setChecked(tmp.filePath("none.jpg"), true);
        model.setChecked(-1, true);
        model.setChecked(3, true);
        QCOMPARE(changed.count(), 1);

        // Row 1 is already checked, so only rows 0 and 2 signal: 1 + 2 = 3. The second checkAll
        // finds nothing to change.
        model.checkAll();
        QCOMPARE(changed.count(), 3);
        model.checkAll();
        QCOMPARE(changed.count(), 3);
        QCOMPARE(model.getCheckedFilePaths().size(), 3);

        // Toggling row 0 unchecks it, which makes 4; row 9 does not exist. In the row list only 2
        // is valid, and its second mention changes nothing, which makes 5. 2.jpg alone stays
        // checked, so uncheckAll below adds exactly one more signal.
        model.toggleChecked(0);
        model.toggleChecked(9);
        model.setCheckedRows({2, -4, 17, 2}, false);
        QCOMPARE(changed.count(), 5);
        QCOMPARE(model.getCheckedFilePaths(), QStringList{tmp.filePath("2.jpg")});
        QCOMPARE(model.getCheckedFiles().first().fileName, QStringLiteral("2.jpg"));

        model.uncheckAll();
        QCOMPARE(changed.count(), 6);
        // Check marks belong to the loaded list and not to the file names: loading the same folder
        // again starts with everything unchecked.
        model.loadDirFiles(tmp.path(), 0);
        model.checkAll();
        model.loadDirFiles(tmp.path(), 0);
        QVERIFY(model.getCheckedFiles().isEmpty());
    }

    // The model finds rows by path, so replacing a record must drop the old path and enter the new
    // one. The file on disk keeps its old name here, which shows that the lookup depends on the
    // records and not on the folder.
    void updatedRecordKeepsPathIndex()
    {
        QTemporaryDir tmp;
        writeFile(tmp.filePath("a.jpg"), "x");
        writeFile(tmp.filePath("b.jpg"), "x");
        FileTableModel model;
        model.loadDirFiles(tmp.path(), 0);
        stFileModelInfo info = model.getFileModelInfo(0);
        info.fileName = QStringLiteral("renamed.jpg");
        model.updateFileModelInfo(0, info);
        QSignalSpy changed(&model, &FileTableModel::sigFileCheckStateChanged);
        model.setChecked(tmp.filePath("a.jpg"), true);
        QCOMPARE(changed.count(), 0);
        model.setChecked(tmp.filePath("renamed.jpg"), true);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.getFileModelInfo(0).fileName, QStringLiteral("renamed.jpg"));
    }

    void removesFilesFromDiskAndList()
    {
        QTemporaryDir tmp;
        writeFiles(tmp, {"1.jpg", "2.jpg", "3.jpg", "4.jpg"});
        FileTableModel model;
        model.loadDirFiles(tmp.path(), 0);
        model.removeFile(0);
        // Row 10 does not exist, so nothing is deleted and the list is unchanged.
        model.removeFile(10);
        QCOMPARE(namesOf(model), (QStringList{"2.jpg", "3.jpg", "4.jpg"}));
        QVERIFY(!QFile::exists(tmp.filePath("1.jpg")));

        QFile::remove(tmp.filePath("2.jpg")); // gone behind the list's back: the row stays
        // Row 0 is now 2.jpg, since the first removal moved every later row up by one. Its file
        // cannot be deleted any more, and a row leaves the list only when the deletion succeeded.
        model.removeFile(0);
        QCOMPARE(model.rowCount(), 3);

        // Path index follows the shifted rows.
        model.setChecked(tmp.filePath("4.jpg"), true);
        QCOMPARE(model.getCheckedFilePaths(), QStringList{tmp.filePath("4.jpg")});
    }

    // Files go in row order. 1.jpg is deleted, 2.jpg fails, and 4.jpg is never tried although it
    // is checked. What was deleted before the failure stays deleted and leaves the list.
    void removeCheckedStopsAtFirstFailure()
    {
        QTemporaryDir tmp;
        writeFiles(tmp, {"1.jpg", "2.jpg", "3.jpg", "4.jpg"});
        FileTableModel model;
        model.loadDirFiles(tmp.path(), 0);
        model.setCheckedRows({0, 1, 3}, true);
        QFile::remove(tmp.filePath("2.jpg"));
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // The expected warning must be announced before the call that prints it. Qt Test fails the
        // test if the message never comes, and the text has to match exactly, including the quotes
        // around the path.
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("remove file failed \"%1\"")
                                            .arg(tmp.filePath("2.jpg"))));
        QVERIFY(!model.removeCheckedFiles());
        // The whole batch is one model reset, sent even when the run ends in failure, so views
        // drop the rows that are gone.
        QCOMPARE(resets.count(), 1);
        QCOMPARE(namesOf(model), (QStringList{"2.jpg", "3.jpg", "4.jpg"}));
        QVERIFY(!QFile::exists(tmp.filePath("1.jpg")));
        QVERIFY(QFile::exists(tmp.filePath("4.jpg")));

        QVERIFY(model.removeCheckedFiles() == false); // 2.jpg still fails first
        // With the file back in place the same call finishes. 2.jpg and 4.jpg kept their check
        // marks through both failed runs, so they go now, and the unchecked 3.jpg remains.
        writeFile(tmp.filePath("2.jpg"), "x");
        QVERIFY(model.removeCheckedFiles());
        QCOMPARE(namesOf(model), QStringList{"3.jpg"});
    }

    void largestTrailingNumber_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("expected");
        // Only the last run of digits in a name counts: "a1b22" gives 22 and not 1, "scan0012"
        // gives 12, and the larger one is returned.
        QTest::newRow("two runs") << QStringList{"a1b22.tif", "scan0012.jpg"} << 22;
        QTest::newRow("no digits") << QStringList{"abc.jpg"} << 0;
        QTest::newRow("empty") << QStringList{} << 0;
        // 99999999999999 does not fit into an int, so that name is passed over and 7 wins.
        QTest::newRow("too long") << QStringList{"99999999999999.jpg", "7.jpg"} << 7;
    }

    void largestTrailingNumber()
    {
        QFETCH(QStringList, files);
        QFETCH(int, expected);
        QTemporaryDir tmp;
        writeFiles(tmp, files);
        FileTableModel model;
        model.loadDirFiles(tmp.path(), 0);
        QCOMPARE(model.getMaxFileTailNo(), expected);
    }

    // The source cell travels as decimal text under the formats "row" and "col". dropMimeData
    // reads the row back from there, so both sides must keep to the same form.
    void dragCarriesRowAndColumn()
    {
        QTemporaryDir tmp;
        makePages(tmp.path());
        FileTableModel model;
        model.loadDirFiles(tmp.path(), 0);
        auto data = dragOf(model, 3);
        QVERIFY(data);
        QCOMPARE(data->data("row"), QByteArray("3"));
        QCOMPARE(data->data("col"), QByteArray("1"));
        // The data must carry a type the model itself announces, because Qt's default drop check
        // looks for one of mimeTypes().
        QVERIFY(data->hasFormat(model.mimeTypes().first()));
    }

    void dropRenamesFilesIntoNewOrder_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("target");
        QTest::addColumn<QStringList>("contents");
        // Start and target are rows counted from 0. Page 2 leaves row 1 for row 4, and pages 3 to
        // 5 each take the name before their own. The set of names never changes, only which page
        // sits under which name.
        QTest::newRow("down") << 1 << 4
                              << QStringList{"001.jpg=page 1", "002.jpg=page 3", "003.jpg=page 4",
                                             "004.jpg=page 5", "005.jpg=page 2", "006.jpg=page 6"};
        // The mirror case: page 5 takes 002.jpg, and pages 2 to 4 each move on to the next name.
        QTest::newRow("up") << 4 << 1
                            << QStringList{"001.jpg=page 1", "002.jpg=page 5", "003.jpg=page 2",
                                           "004.jpg=page 3", "005.jpg=page 4", "006.jpg=page 6"};
        // Dropping a file on its own row still asks, returns true and reloads once, but every page
        // keeps its name.
        QTest::newRow("onto itself")
            << 2 << 2
            << QStringList{"001.jpg=page 1", "002.jpg=page 2", "003.jpg=page 3",
                           "004.jpg=page 4", "005.jpg=page 5", "006.jpg=page 6"};
    }

    void dropRenamesFilesIntoNewOrder()
    {
        QFETCH(int, start);
        QFETCH(int, target);
        QFETCH(QStringList, contents);
        QTemporaryDir tmp;
        makePages(tmp.path());
        FileTableModel model;
        model.loadDirFiles(tmp.path(), 0);
        // Answers the question in place of a message box and records prompts and toasts. It has to
        // be set up before the drop, which asks while dropMimeData is running.
        UiHelper::TestPrompter prompter;
        prompter.answerQuestion(QMessageBox::Ok);
        // Created after the first load, so the single signal counted below is the reload that
        // follows the renames.
        QSignalSpy loaded(&model, &FileTableModel::currentDirPathChanged);
        auto data = dragOf(model, start);
        // Row and column -1 with a valid parent is how Qt reports a drop right on an item; the
        // target row comes from the parent.
        QVERIFY(model.dropMimeData(data.get(), Qt::MoveAction, -1, -1, model.index(target, 1)));
        QCOMPARE(prompter.prompts().size(), 1);
        QCOMPARE(prompter.prompts().first().title, QStringLiteral("提示"));
        // The question names the files and not the rows: start 1 and target 4 give 002.jpg and
        // 005.jpg.
        QCOMPARE(prompter.prompts().first().text,
                 QStringLiteral("将%1移动到%2位置，是否确认")
                     .arg(QStringLiteral("%1.jpg").arg(start + 1, 3, 10, QLatin1Char('0')),
                          QStringLiteral("%1.jpg").arg(target + 1, 3, 10, QLatin1Char('0'))));
        QCOMPARE(contentsByName(tmp.path()), contents);
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(model.rowCount(), 6);
        QVERIFY(prompter.toasts().isEmpty());
    }

    void cancelledDropChangesNothing()
    {
        QTemporaryDir tmp;
        makePages(tmp.path());
        const QStringList before = contentsByName(tmp.path());
        FileTableModel model;
        model.loadDirFiles(tmp.path(), 0);
        UiHelper::TestPrompter prompter;
        prompter.answerQuestion(QMessageBox::Cancel);
        QSignalSpy loaded(&model, &FileTableModel::currentDirPathChanged);
        auto data = dragOf(model, 0);
        // Declining returns false and leaves out the reload as well as the renames.
        QVERIFY(!model.dropMimeData(data.get(), Qt::MoveAction, -1, -1, model.index(5, 1)));
        QCOMPARE(contentsByName(tmp.path()), before);
        QCOMPARE(loaded.count(), 0);
        QCOMPARE(prompter.prompts().size(), 1);
    }

    void untrustedDropsAreRefusedBeforeTheQuestion_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("onRow");
        QTest::newRow("between rows") << QByteArray("1") << int(Qt::MoveAction) << false;
        QTest::newRow("copy action") << QByteArray("1") << int(Qt::CopyAction) << true;
        // A null array means that no "row" entry is set at all.
        QTest::newRow("row missing") << QByteArray() << int(Qt::MoveAction) << true;
        // The six pages occupy rows 0 to 5, so 6 is the first value out of range.
        QTest::newRow("row outside") << QByteArray("6") << int(Qt::MoveAction) << true;
        QTest::newRow("negative row") << QByteArray("-1") << int(Qt::MoveAction) << true;
        // The text must be a number as a whole; a leading digit is not enough.
        QTest::newRow("not a number") << QByteArray("1; 2") << int(Qt::MoveAction) << true;
    }

    void untrustedDropsAreRefusedBeforeTheQuestion()
    {
        QFETCH(QByteArray, row);
        QFETCH(int, action);
        QFETCH(bool, onRow);
        QTemporaryDir tmp;
        makePages(tmp.path());
        const QStringList before = contentsByName(tmp.path());
        FileTableModel model;
        model.loadDirFiles(tmp.path(), 0);
        UiHelper::TestPrompter prompter;
        // The answer would be yes, so if a refused drop did get as far as the question, the
        // renamed files would show in the content check too.
        prompter.answerQuestion(QMessageBox::Ok);
        auto data = dragOf(model, 1);
        // Starts from a genuine drag and exchanges only the row entry, so nothing else in the data
        // can be the reason for the refusal.
        data->removeFormat("row");
        if (!row.isNull())
            data->setData("row", row);
        const QModelIndex parent = onRow ? model.index(3, 1) : QModelIndex();
        QVERIFY(!model.dropMimeData(data.get(), Qt::DropAction(action), 3, 0, parent));
        QVERIFY(prompter.prompts().isEmpty());
        QCOMPARE(contentsByName(tmp.path()), before);
    }

    // Both models show the same folder, so row numbers and file names agree. The target index
    // belongs to the other model, and that alone must be enough to refuse the drop before any
    // question.
    void dropFromAnotherModelIsRefused()
    {
        QTemporaryDir tmp;
        makePages(tmp.path());
        FileTableModel model;
        FileTableModel other;
        model.loadDirFiles(tmp.path(), 0);
        other.loadDirFiles(tmp.path(), 0);
        UiHelper::TestPrompter prompter;
        auto data = dragOf(other, 1);
        QVERIFY(!model.dropMimeData(data.get(), Qt::MoveAction, -1, -1, other.index(3, 1)));
        QVERIFY(prompter.prompts().isEmpty());
    }

    // A rename that fails part-way puts every name back and tells the operator.
    void failedRenameRestoresEveryName()
    {
        QTemporaryDir tmp;
        makePages(tmp.path());
        FileTableModel model;
        model.loadDirFiles(tmp.path(), 0);
        // Removed after loading, so the model still has a row for it. The snapshot below is taken
        // after the removal and therefore lacks 004.jpg too.
        QFile::remove(tmp.filePath("004.jpg")); // taken away after the list was shown
        const QStringList before = contentsByName(tmp.path());
        UiHelper::TestPrompter prompter;
        prompter.answerQuestion(QMessageBox::Ok);
        auto data = dragOf(model, 1);
        // For a move from row 1 to row 4 the dragged file is first set aside and 003.jpg becomes
        // 002.jpg. Then 004.jpg to 003.jpg fails, and the steps already made must be undone.
        model.dropMimeData(data.get(), Qt::MoveAction, -1, -1, model.index(4, 1));
        QCOMPARE(contentsByName(tmp.path()), before);
        QCOMPARE(prompter.toasts().size(), 1);
        QCOMPARE(prompter.toasts().first().message,
                 QStringLiteral("重命名失败:%1 -> %2")
                     .arg(tmp.filePath("004.jpg"), tmp.filePath("003.jpg")));
        QCOMPARE(prompter.toasts().first().textColor, QStringLiteral("#FF0000"));
        QCOMPARE(prompter.toasts().first().backgroundColor, QStringLiteral("#FFFFFF"));
        // The list is read again from disk after the failure, so the row of the vanished file is
        // gone.
        QCOMPARE(namesOf(model), (QStringList{"001.jpg", "002.jpg", "003.jpg", "005.jpg", "006.jpg"}));
    }

    void failedFirstRenameTouchesNothing()
    {
        QTemporaryDir tmp;
        makePages(tmp.path());
        FileTableModel model;
        model.loadDirFiles(tmp.path(), 0);
        QFile::remove(tmp.filePath("005.jpg"));
        const QStringList before = contentsByName(tmp.path());
        UiHelper::TestPrompter prompter;
        prompter.answerQuestion(QMessageBox::Ok);
        auto data = dragOf(model, 4);
        // The first step renames the dragged file to a working name in the same folder, here one
        // beginning with "005-". That step fails at once, so there is nothing to undo. The drop
        // still returns true; the toast is what reports the failure.
        QVERIFY(model.dropMimeData(data.get(), Qt::MoveAction, -1, -1, model.index(1, 1)));
        QCOMPARE(contentsByName(tmp.path()), before);
        QCOMPARE(prompter.toasts().size(), 1);
        // Only the start of the message is compared, because the rest of the working name is not
        // fixed.
        QVERIFY(prompter.toasts().first().message.startsWith(
            QStringLiteral("重命名失败:%1 -> %2/005-").arg(tmp.filePath("005.jpg"), tmp.path())));
    }

    void reloadKeepsTheKindShown()
    {
        QTemporaryDir tmp;
        // Each file holds its own original name, so a swap can be read from the contents.
        for (const char *name : {"a.pdf", "b.pdf", "c.jpg"})
            writeFile(tmp.filePath(name), name);
        FileTableModel model;
        model.loadDirFiles(tmp.path(), 1);
        UiHelper::TestPrompter prompter;
        prompter.answerQuestion(QMessageBox::Ok);
        auto data = dragOf(model, 0);
        // The reload after the drop must use kind 1 again. With any kind that takes images, c.jpg
        // would turn up in the list.
        QVERIFY(model.dropMimeData(data.get(), Qt::MoveAction, -1, -1, model.index(1, 1)));
        QCOMPARE(namesOf(model), (QStringList{"a.pdf", "b.pdf"}));
        QCOMPARE(readFile(tmp.filePath("a.pdf")), QByteArray("b.pdf"));
        QCOMPARE(readFile(tmp.filePath("b.pdf")), QByteArray("a.pdf"));
    }
};

// The moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file;
// without it the program does not link.
QTEST_MAIN(TestFileTableModel)
#include "tst_filetablemodel.moc"
