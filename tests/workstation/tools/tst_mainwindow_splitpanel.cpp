// The main window's split panel on the form's controls, offscreen (its tab stays removed from the
// window): a folder split in place by an openpyxl list, every moved file checked by its checksum.
#include "../mainwindow/mainwindowfixture.h"
#include "files/filetoolstestsupport.h"
#include "files/splittestsupport.h"

#include "filetablemodel.h"
#include "mainwindow.h"
#include "splittooldlg.h"
#include "ui_mainwindow.h"
#include "uihelper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

using SplitTest::Sheet;
using SplitTest::numbered;

// Drives the split panel of one real main window by setting its spin boxes and clicking its
// buttons, then compares the folders on disk, the message boxes and the toasts with literal
// expectations. The window and the prompter that answers its dialogs live through the whole run,
// while a test that splits files gets a fresh folder and workbook. Such a test makes the folder
// current, imports the workbook, sets the columns and clicks, in that order, because the import
// sets the ranges the column values must fit. Checksums taken when the files are made show that
// the right content reached each new name.
class TestMainWindowSplitPanel : public QObject
{
    Q_OBJECT

    ProgramFolder m_program;
    QTemporaryDir m_data;
    // Built from the path of m_data, so it has to be declared after it.
    SplitTest::Workbooks m_books{m_data.path()};
    std::unique_ptr<UiHelper::TestPrompter> m_prompter;
    std::unique_ptr<MainWindow> m_window;
    // Counts the folders made so far and numbers the next one, vol1, vol2 and so on, so that no
    // test meets files left by another.
    int m_made = 0;

    Ui::MainWindow *ui() const { return m_window->ui.get(); }

    QString workbook(const QList<Sheet> &sheets) { return m_books.make(sheets); }

    // The answer is queued before the click because the button asks for the path while the click
    // is still being handled. An answer nobody asked for stays queued and fails the test in
    // cleanup().
    void importWorkbook(const QString &path)
    {
        m_prompter->answerPath(path);
        ui()->btn_fj_import_excel->click();
    }

    // A folder of numbered images, current in the window with its file list loaded.
    QString currentFolder(int files, QMap<QString, QByteArray> *digests = nullptr)
    {
        const QString folder = m_data.filePath(QStringLiteral("vol%1").arg(++m_made));
        const QMap<QString, QByteArray> made = FileToolsTest::makeFiles(folder, numbered(files));
        if (digests)
            *digests = made;
        // Path and file list are set directly, without the directory tree. Both are needed: the
        // job works in the current folder but takes the files to move from the loaded list.
        m_window->currentFolderPath = folder;
        m_window->fileTableModel->loadDirFiles(folder, 0);
        return folder;
    }

    // Columns and rows count from 1, so 1, 1, 2, 2 means archive numbers in column 1, page counts
    // in column 2 and data from row 2, below the header. Call it after the import: a spin box cuts
    // a value above its maximum down without a word, and the import sets the maxima.
    void setColumns(int archiveNo, int pageNo, int pageCount, int startRow)
    {
        ui()->spinBox_fj_archiveNo->setValue(archiveNo);
        ui()->spinBox_fj_pageNo->setValue(pageNo);
        ui()->spinBox_fj_pageCount->setValue(pageCount);
        ui()->spinBox_fj_startRow->setValue(startRow);
    }

    QStringList boxes() const { return SplitTest::boxesShown(*m_prompter); }

    // Gives each toast as its message, then text colour and background, as in "message
    // #FF0000/#FFFFFF", so that one comparison covers wording and colours.
    QStringList toasts() const
    {
        QStringList shown;
        for (const UiHelper::ToastRecord &toast : m_prompter->toasts())
            shown.append(toast.message + QLatin1Char(' ') + toast.textColor + QLatin1Char('/') + toast.backgroundColor);
        return shown;
    }

private slots:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
        // The prompter is made before the window and dropped after it, so it is there for the
        // window's whole life.
        m_prompter = std::make_unique<UiHelper::TestPrompter>();
        m_window = std::make_unique<MainWindow>();
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_prompter.reset();
    }

    void init()
    {
        m_prompter->clear();
        // The window keeps its state from test to test, so a rename box ticked by one test would
        // change the file names the next one expects.
        ui()->checkBox_fj_rename->setChecked(false);
    }

    // An answer still waiting here means the window did not ask for a path that the test expected
    // it to ask for.
    void cleanup() { QCOMPARE(m_prompter->pendingAnswers(), 0); }

    void theTabStaysRemoved()
    {
        // indexOf() gives -1 for a page the tab widget does not hold. The page's controls still
        // exist, which is why the other tests can click them.
        QCOMPARE(ui()->widget_right->indexOf(ui()->tab_fj), -1);
        QCOMPARE(ui()->btn_fj_pagecount->text(), QStringLiteral("页数分件"));
    }

    void theMenuOpensTheSplitTool()
    {
        QString title;
        // Set up before the trigger, since a modal dialog holds up the code that opened it.
        // Whatever dialog appears is closed, so a wrong one leaves the title empty and fails the
        // comparison instead of blocking the run.
        onModal([&title](QWidget *dialog) {
            if (qobject_cast<SplitToolDlg *>(dialog))
                title = dialog->windowTitle();
            dialog->close();
        });
        ui()->action_fj->trigger();
        QCOMPARE(title, QStringLiteral("分件工具"));
    }

    void byPageCountWithRename()
    {
        QMap<QString, QByteArray> sources;
        const QString folder = currentFolder(5, &sources);
        importWorkbook(workbook({Sheet{"分件", {{"档号", "页数"}, {"A-1", 3}, {"A-2", 2}}}}));
        // The sheet has two columns and three rows, header included, and these become the upper
        // limits of the boxes.
        QCOMPARE(ui()->spinBox_fj_archiveNo->maximum(), 2);
        QCOMPARE(ui()->spinBox_fj_startRow->maximum(), 3);
        setColumns(1, 1, 2, 2);
        ui()->checkBox_fj_rename->setChecked(true);
        ui()->btn_fj_pagecount->click();
        QCOMPARE(boxes(), QStringList{"提示: 分件完成"});
        // Numbered as wide as the whole old name, suffix included.
        QCOMPARE(FileToolsTest::entries(folder + "/A-1"), (QStringList{"00000001.jpg", "00000002.jpg", "00000003.jpg"}));
        // Numbering starts again in each subfolder: 0004.jpg, the first page of A-2, becomes
        // 00000001.jpg.
        QCOMPARE(FileToolsTest::entries(folder + "/A-2"), (QStringList{"00000001.jpg", "00000002.jpg"}));
        // Only files are listed here, so the two new subfolders do not show up.
        QCOMPARE(FileToolsTest::entries(folder), QStringList());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(FileToolsTest::digestOf(folder + QStringLiteral("/A-1/%1.jpg").arg(i + 1, 8, 10, QLatin1Char('0'))),
                     sources.value(numbered(5).at(i)));
        for (int i = 0; i < 2; ++i)
            QCOMPARE(FileToolsTest::digestOf(folder + QStringLiteral("/A-2/%1.jpg").arg(i + 1, 8, 10, QLatin1Char('0'))),
                     sources.value(numbered(5).at(3 + i)));

        // A second run ends at the first row: its subfolder exists.
        m_prompter->clear();
        ui()->btn_fj_pagecount->click();
        QCOMPARE(boxes(), QStringList{"提示: 分件未全部完成，已移动0个文件\n分件在第2行结束：子文件夹已存在或无法创建：A-1"});
    }

    // A row with only a start page runs up to the page before the next row's start: B-1 gets 1 to
    // 3 and B-2 gets 4 to 5. The last row has no successor and states its own end with "6-9".
    void byPageNumbers()
    {
        QMap<QString, QByteArray> sources;
        const QString folder = currentFolder(9, &sources);
        importWorkbook(workbook({Sheet{"分件", {{"题名", "档号", "页号"}, {"甲", "B-1", 1}, {"乙", "B-2", 4}, {"丙", "B-3", "6-9"}}}}));
        setColumns(2, 3, 1, 2);
        ui()->btn_fj_pageno->click();
        QCOMPARE(boxes(), QStringList{"提示: 分件完成"});
        QCOMPARE(FileToolsTest::entries(folder + "/B-1"), numbered(3));
        QCOMPARE(FileToolsTest::entries(folder + "/B-2"), (QStringList{"0004.jpg", "0005.jpg"}));
        QCOMPARE(FileToolsTest::entries(folder + "/B-3"), (QStringList{"0006.jpg", "0007.jpg", "0008.jpg", "0009.jpg"}));
        for (const QString &name : numbered(9)) {
            // Comparing the names as text gives page order because the numbers are all padded to
            // four digits.
            const QString sub = name <= "0003.jpg" ? "B-1" : name <= "0005.jpg" ? "B-2" : "B-3";
            QCOMPARE(FileToolsTest::digestOf(folder + "/" + sub + "/" + name), sources.value(name));
        }
    }

    // C-3 starts at page 5, but no following row and no range tells where it ends. The job stops
    // at sheet row 4 before making that subfolder, and the four files of the first two rows stay
    // moved.
    void aStartPageAloneInTheLastRowEndsTheJob()
    {
        const QString folder = currentFolder(6);
        importWorkbook(workbook({Sheet{"分件", {{"档号", "页号"}, {"C-1", 1}, {"C-2", 3}, {"C-3", 5}}}}));
        setColumns(1, 2, 1, 2);
        ui()->btn_fj_pageno->click();
        QCOMPARE(FileToolsTest::entries(folder + "/C-1"), (QStringList{"0001.jpg", "0002.jpg"}));
        QCOMPARE(FileToolsTest::entries(folder + "/C-2"), (QStringList{"0003.jpg", "0004.jpg"}));
        QVERIFY(!QFileInfo::exists(folder + "/C-3"));
        QCOMPARE(boxes(), QStringList{"提示: 分件未全部完成，已移动4个文件\n分件在第4行结束：页号范围不明确或格式不正确"});
    }

    // A count of 0 and a count that is no number both take nothing: the row gets no subfolder and
    // the job goes on. D-3 therefore still begins at the first file.
    void zeroAndBackwardRowsTakeNoFiles()
    {
        const QString folder = currentFolder(3);
        importWorkbook(workbook({Sheet{"分件", {{"档号", "页数"}, {"D-1", 0}, {"D-2", "x"}, {"D-3", 3}}}}));
        setColumns(1, 1, 2, 2);
        ui()->btn_fj_pagecount->click();
        QCOMPARE(boxes(), QStringList{"提示: 分件完成"});
        QCOMPARE(FileToolsTest::entries(folder, QDir::Dirs), QStringList{"D-3"});
        QCOMPARE(FileToolsTest::entries(folder + "/D-3"), numbered(3));
    }

    // J-1 takes three of the four files, so J-2 asks for three and gets one. That file is still
    // moved and counted, and the job ends there without reaching J-3.
    void moreRowsThanFiles()
    {
        const QString folder = currentFolder(4);
        importWorkbook(workbook({Sheet{"分件", {{"档号", "页数"}, {"J-1", 3}, {"J-2", 3}, {"J-3", 1}}}}));
        setColumns(1, 1, 2, 2);
        ui()->btn_fj_pagecount->click();
        QCOMPARE(boxes(), QStringList{"提示: 分件未全部完成，已移动4个文件\n分件在第3行结束：超出文件数量：本行3页只分到1个文件"});
        QCOMPARE(FileToolsTest::entries(folder + "/J-2"), QStringList{"0004.jpg"});
        QVERIFY(!QFileInfo::exists(folder + "/J-3"));
    }

    // A split killed while it filled A-1 left that subfolder marked with two of its three pages:
    // the split again goes on with the third page and the rows after it.
    void aSplitKilledHalfwayGoesOn()
    {
        QMap<QString, QByteArray> sources;
        const QString folder = currentFolder(5, &sources);
        QVERIFY(QDir(folder).mkdir("A-1"));
        // The empty mark file tells a subfolder left half filled from one that was simply there.
        // Without it the job would end at this row, as it does for E-2 in the next test.
        QFile mark(folder + "/A-1/.folder-split");
        QVERIFY(mark.open(QIODevice::WriteOnly));
        mark.close();
        ui()->checkBox_fj_rename->setChecked(true);
        // The moved pages carry the names a renaming split gives them, so the rename box has to be
        // ticked for the third page to follow on as 00000003.jpg.
        QVERIFY(QFile::rename(folder + "/0001.jpg", folder + "/A-1/00000001.jpg"));
        QVERIFY(QFile::rename(folder + "/0002.jpg", folder + "/A-1/00000002.jpg"));
        // The list loaded by currentFolder() still names the two pages moved since, so it is read
        // again.
        m_window->fileTableModel->loadDirFiles(folder, 0);
        importWorkbook(workbook({Sheet{"分件", {{"档号", "页数"}, {"A-1", 3}, {"A-2", 2}}}}));
        setColumns(1, 1, 2, 2);
        ui()->btn_fj_pagecount->click();
        QCOMPARE(boxes(), QStringList{"提示: 分件完成"});
        QCOMPARE(FileToolsTest::entries(folder + "/A-1"), (QStringList{"00000001.jpg", "00000002.jpg", "00000003.jpg"}));
        QCOMPARE(FileToolsTest::entries(folder + "/A-2"), (QStringList{"00000001.jpg", "00000002.jpg"}));
        // The mark goes once the subfolder is complete; left behind, it would make a finished
        // subfolder look half done.
        QVERIFY(!QFileInfo::exists(folder + "/A-1/.folder-split"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(FileToolsTest::digestOf(folder + QStringLiteral("/A-1/%1.jpg").arg(i + 1, 8, 10, QLatin1Char('0'))),
                     sources.value(numbered(5).at(i)));
        for (int i = 0; i < 2; ++i)
            QCOMPARE(FileToolsTest::digestOf(folder + QStringLiteral("/A-2/%1.jpg").arg(i + 1, 8, 10, QLatin1Char('0'))),
                     sources.value(numbered(5).at(3 + i)));
    }

    // Even an empty subfolder ends the job when it has no mark. E-1, the row before it, stays
    // split, and the two files meant for E-2 remain where they were.
    void anExistingSubfolderEndsTheJobAtItsRow()
    {
        QMap<QString, QByteArray> sources;
        const QString folder = currentFolder(5, &sources);
        QVERIFY(QDir(folder).mkdir("E-2"));
        importWorkbook(workbook({Sheet{"分件", {{"档号", "页数"}, {"E-1", 3}, {"E-2", 2}}}}));
        setColumns(1, 1, 2, 2);
        ui()->btn_fj_pagecount->click();
        QCOMPARE(boxes(), QStringList{"提示: 分件未全部完成，已移动3个文件\n分件在第3行结束：子文件夹已存在或无法创建：E-2"});
        QCOMPARE(FileToolsTest::entries(folder + "/E-1"), numbered(3));
        QCOMPARE(FileToolsTest::entries(folder), (QStringList{"0004.jpg", "0005.jpg"}));
        QCOMPARE(FileToolsTest::entries(folder + "/E-2"), QStringList());
        QCOMPARE(FileToolsTest::digestOf(folder + "/0005.jpg"), sources.value("0005.jpg"));
    }

    void anArchiveNumberThatIsNoFolderNameEndsTheJob_data()
    {
        QTest::addColumn<QString>("archiveNo");
        // The first two values would lead out of the current folder. A backslash is allowed in a
        // Linux file name but is refused as well.
        QTest::newRow("parent") << "../outside";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("backslash") << "a\\b";
    }

    void anArchiveNumberThatIsNoFolderNameEndsTheJob()
    {
        QFETCH(QString, archiveNo);
        const QString folder = currentFolder(4);
        // The good row comes first to show that the name is checked when its row is reached: two
        // files are moved before the job ends at row 3.
        importWorkbook(workbook({Sheet{"分件", {{"档号", "页数"}, {"F-1", 2}, {archiveNo, 2}}}}));
        setColumns(1, 1, 2, 2);
        ui()->btn_fj_pagecount->click();
        QCOMPARE(boxes(),
                 QStringList{QStringLiteral("提示: 分件未全部完成，已移动2个文件\n分件在第3行结束：档号“%1”不能用作文件夹名").arg(archiveNo)});
        QCOMPARE(FileToolsTest::entries(folder), (QStringList{"0003.jpg", "0004.jpg"}));
        // Seen from the current folder, "../outside" would be this path beside it.
        QVERIFY(!QFileInfo::exists(m_data.filePath("outside")));
    }

    // One missing file does not stop its row: the other three are moved under their old names, and
    // the missing one is reported with its full path.
    void filesThatCannotBeMovedAreReported()
    {
        const QString folder = currentFolder(4);
        QVERIFY(QFile::remove(folder + "/0002.jpg")); // gone after the list was read
        importWorkbook(workbook({Sheet{"分件", {{"档号", "页数"}, {"G-1", 4}}}}));
        setColumns(1, 1, 2, 2);
        ui()->btn_fj_pagecount->click();
        QCOMPARE(boxes(), QStringList{QStringLiteral("提示: 分件未全部完成，已移动3个文件\n1个文件未能移动：\n%1/0002.jpg").arg(folder)});
        QCOMPARE(FileToolsTest::entries(folder + "/G-1"), (QStringList{"0001.jpg", "0003.jpg", "0004.jpg"}));
    }

    // An empty path and a path that does not exist get different toasts, one tried through each
    // button. Both are refused before the job starts, so no message box follows.
    void theCurrentFolderMustExist()
    {
        importWorkbook(workbook({Sheet{"分件", {{"档号", "页数"}, {"H-1", 1}}}}));
        m_window->currentFolderPath.clear();
        ui()->btn_fj_pagecount->click();
        m_window->currentFolderPath = m_data.filePath("nowhere");
        ui()->btn_fj_pageno->click();
        QCOMPARE(toasts(), (QStringList{"请先在目录树选择图像文件的存放目录 #FF0000/#FFFFFF",
                                        "图像文件的存放目录不存在或解析失败 #FF0000/#FFFFFF"}));
        QCOMPARE(boxes(), QStringList());
    }

    void badWorkbookAndMissingSheet()
    {
        const QString bad = m_data.filePath("bad.xlsx");
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Plain text under an .xlsx name, which the loader cannot read as a workbook.
        f.write("档号,页数\n");
        f.close();
        importWorkbook(bad);
        QCOMPARE(toasts(), QStringList{"Excel文件加载失败 #FF0000/#FFFFFF"});
        QCOMPARE(ui()->edit_fj_excelpath->text(), bad);
        // Sheet names from an earlier import must not stay on offer beside a workbook that failed
        // to load.
        QCOMPARE(ui()->combox_fj_sheet->count(), 0);

        // The workbook loses its sheet after the import: the job logs it and moves nothing.
        const QString folder = currentFolder(2);
        const QString path = workbook({Sheet{"分件", {{"档号", "页数"}, {"I-1", 2}}}});
        importWorkbook(path);
        // Written over the same path, while the combo box still offers the old sheet name.
        QVERIFY(SplitTest::writeWorkbook(path, {Sheet{"别的", {{"档号", "页数"}, {"I-1", 2}}}}));
        setColumns(1, 1, 2, 2);
        m_prompter->clear();
        // Has to come before the click. It also makes the test fail if the warning does not
        // appear.
        QTest::ignoreMessage(QtWarningMsg, "worksheet is null");
        ui()->btn_fj_pagecount->click();
        QCOMPARE(FileToolsTest::entries(folder), numbered(2));
        QCOMPARE(boxes(), QStringList{"提示: 分件未全部完成，已移动0个文件\n分件未开始：sheet页不存在：分件"});
    }

    void sheetChangesSetTheRanges()
    {
        const QString path = workbook({Sheet{"宽", {{"a", "b", "c", "d", "e"}, {1, 2, 3, 4, 5}}},
                                       Sheet{"窄", {{"a", "b"}, {1, 2}, {1, 2}, {1, 2}, {1, 2}}}, Sheet{"空", {}}});
        QComboBox *sheets = ui()->combox_fj_sheet;
        importWorkbook(path);
        // Taken after the first import as the base for the comparison below: an import that
        // connected again without disconnecting would raise the count.
        const int connections = ReceiverCount::of(sheets, SIGNAL(currentTextChanged(QString)));
        QCOMPARE(ui()->spinBox_fj_pageNo->maximum(), 5);
        QCOMPARE(ui()->spinBox_fj_startRow->maximum(), 2);
        // Set to the wide sheet's maximum so that the change to two columns has a value to pull
        // down.
        ui()->spinBox_fj_pageCount->setValue(5);
        sheets->setCurrentText("窄");
        QCOMPARE(ui()->spinBox_fj_archiveNo->maximum(), 2);
        QCOMPARE(ui()->spinBox_fj_pageCount->value(), 2); // pulled down to the new maximum
        QCOMPARE(ui()->spinBox_fj_startRow->maximum(), 5);
        // An empty sheet leaves every box its least value 1.
        sheets->setCurrentText("空");
        QCOMPARE(ui()->spinBox_fj_archiveNo->maximum(), 1);
        QCOMPARE(ui()->spinBox_fj_archiveNo->minimum(), 1);
        QCOMPARE(ui()->spinBox_fj_startRow->maximum(), 1);
        // Another import keeps one connection of the panel's own.
        importWorkbook(path);
        QCOMPARE(ReceiverCount::of(sheets, SIGNAL(currentTextChanged(QString))), connections);
        QCOMPARE(ui()->spinBox_fj_startRow->maximum(), 2);
        // A workbook gone on a sheet change changes nothing.
        QVERIFY(QFile::remove(path));
        // The narrow sheet would give 5 if it could be read, so the 2 that stays shows that the
        // old range was kept.
        sheets->setCurrentText("窄");
        QCOMPARE(ui()->spinBox_fj_startRow->maximum(), 2);
    }
};

// The class with Q_OBJECT stands in this source file, so its moc output is included below, after
// the declaration.
QTEST_MAIN(TestMainWindowSplitPanel)
#include "tst_mainwindow_splitpanel.moc"
