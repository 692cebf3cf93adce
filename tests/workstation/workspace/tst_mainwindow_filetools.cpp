// The file list's and folder tree's file tools in the main window, offscreen: the batch rename
// and find-and-replace dialogs reload the list when accepted and not when cancelled, folders are
// renamed and created, the split tool gets the marked groups, and opening a folder finishes a run
// of the rename tool killed there.
#include "../mainwindow/filelistsupport.h"
#include "../mainwindow/mainwindowfixture.h"
#include "../app/modaltestsupport.h"

#include "filesplittool.h"
#include "filetablemodel.h"
#include "mainwindow.h"
#include "renamewalk.h"
#include "stoppednumbering.h"
#include "ui_mainwindow.h"
#include "uihelper.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>

namespace {

// Hashes the bytes of the file with SHA-1. A file that cannot be opened gives an empty array,
// which never equals the 20-byte digest of a page that was read, so a page that is not where the
// test expects it fails the comparison.
QByteArray digestOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1) : QByteArray();
}

// The files of folder (hidden ones too), by name.
QStringList entriesOf(const QString &folder)
{
    // QDir::Hidden makes a leftover file under a dot name show up and break the exact list
    // comparisons. Sub-folders are not listed.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Fills the dialog's prefix field and presses one of its buttons.
void answerRenameDialog(const QString &prefix, const char *button)
{
    // This has to be called before the command that opens the dialog, because a modal dialog holds
    // that command until it is closed. The lambda runs after this function has returned, so it
    // keeps its own copy of prefix. It keeps only the pointer of button, which is why callers pass
    // string literals.
    onModal([prefix, button](QWidget *dialog) {
        if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("edit_prefix")))
            edit->setText(prefix);
        dialog->findChild<QPushButton *>(QString::fromLatin1(button))->click();
    });
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and all of them share one window
// and one data folder, so the tests build on each other. The pages of vol go from A to B to C and
// D in the first test, and the split tool test later expects that D001.jpg. The tests that need
// other pages make their own folder under m_data.
class TestMainWindowFileTools : public QObject
{
    Q_OBJECT

    ProgramFolder m_program;
    QTemporaryDir m_data;
    // It is made before the window and destroyed after it, so it is in place for the window's
    // whole life.
    std::unique_ptr<UiHelper::TestPrompter> m_prompter;
    std::unique_ptr<MainWindow> m_window;

    Ui::MainWindow *ui() const { return m_window->ui.get(); }

    // Chooses path in the tree as a user would and checks that the window follows at once. The
    // QTRY_VERIFY and QCOMPARE here return from this helper only. After a failure the calling test
    // still runs on, though it is recorded as failed.
    void pick(const QString &path)
    {
        QFileSystemModel *model = m_window->folderModel;
        const QModelIndex parent = model->index(m_data.path());
        // QFileSystemModel lists a folder only on demand and in the background. The fetch is
        // therefore started by hand, and the index is waited for below. This also covers folders a
        // test makes after the window was opened.
        if (model->canFetchMore(parent))
            model->fetchMore(parent);
        QTRY_VERIFY(model->index(path).isValid());
        ui()->tv_folder->setCurrentIndex(model->index(path));
        QCOMPARE(m_window->currentFolderPath, path);
    }

private slots:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
        QVERIFY(QDir(m_data.path()).mkpath("vol/sub2"));
        QVERIFY(QDir(m_data.path()).mkpath("vol/sub1"));
        // The higher number is made first, and the two pages differ in colour. An order of
        // creation would therefore differ from the name order, and the digests show which page
        // became number 1.
        QVERIFY(makePage(m_data.filePath("vol/A002.jpg"), Qt::red));
        QVERIFY(makePage(m_data.filePath("vol/A001.jpg"), Qt::blue));
        // The root folder has to be in the settings before the window is constructed, and the
        // prompter has to exist by then too.
        putSetting("settings/rootpath", m_data.path());
        m_prompter = std::make_unique<UiHelper::TestPrompter>();
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        pick(m_data.filePath("vol"));
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_prompter.reset();
    }

    // Runs four steps on the same two pages: a cancelled rename, a rename of all files, a rename
    // of the checked file and a find-and-replace. After each accepted step the list must show the
    // new names without a reload by the test, and the digests show that the contents went along
    // with the names.
    void acceptedRenameReloadsTheList()
    {
        const QString dir = m_data.filePath("vol");
        // The digests are taken now because the old paths no longer exist after the first accepted
        // rename.
        const QByteArray red = digestOf(dir + "/A002.jpg");
        const QByteArray blue = digestOf(dir + "/A001.jpg");
        QCOMPARE(listedNames(m_window->fileTableModel), (QStringList{"A001.jpg", "A002.jpg"}));
        // The prefix is filled in even though the dialog is cancelled, which shows that an entered
        // value alone renames nothing.
        answerRenameDialog("B", "btn_cancel");
        m_window->batchRenameAllFiles();
        QVERIFY(QFile::exists(dir + "/A001.jpg"));

        answerRenameDialog("B", "btn_confirm");
        m_window->batchRenameAllFiles();
        QCOMPARE(listedNames(m_window->fileTableModel), (QStringList{"B001.jpg", "B002.jpg"}));
        QCOMPARE(digestOf(dir + "/B001.jpg"), blue);
        QCOMPARE(digestOf(dir + "/B002.jpg"), red);
        QCOMPARE(m_window->currentFilePath, dir + "/B001.jpg");

        // Rows count from 0, so row 1 is B002.jpg. Numbering starts again at 1 for the checked
        // files alone: B002.jpg becomes C001.jpg and B001.jpg keeps its name.
        m_window->fileTableModel->toggleChecked(1);
        answerRenameDialog("C", "btn_confirm");
        m_window->batchRenameCheckedFiles();
        QCOMPARE(listedNames(m_window->fileTableModel), (QStringList{"B001.jpg", "C001.jpg"}));
        QCOMPARE(digestOf(dir + "/C001.jpg"), red);

        onModal([](QWidget *dialog) {
            // Only B001.jpg contains the searched text and becomes D001.jpg. As D sorts after C,
            // the list must also change its order, not just one name.
            dialog->findChild<QLineEdit *>(QStringLiteral("edit_find"))->setText("B");
            dialog->findChild<QLineEdit *>(QStringLiteral("edit_replace"))->setText("D");
            dialog->findChild<QPushButton *>(QStringLiteral("btn_confirm"))->click();
        });
        m_window->on_btn_file_replacename_clicked();
        QCOMPARE(listedNames(m_window->fileTableModel), (QStringList{"C001.jpg", "D001.jpg"}));
        QCOMPARE(digestOf(dir + "/D001.jpg"), blue);
        QCOMPARE(m_prompter->unanswered(), 0);
    }

    // The current folder is still vol, picked in initTestCase. Its two sub-folders get the prefix
    // and a three-digit number counted from 1.
    void subFoldersAreRenamedInNameOrder()
    {
        answerRenameDialog("卷", "btn_confirm");
        m_window->batchRenameFolders();
        QCOMPARE(QDir(m_data.filePath("vol")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 (QStringList{"卷001", "卷002"}));
    }

    void foldersAreCreatedInTheCurrentFolder()
    {
        onModal([](QWidget *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setText("新卷");
            dialog->findChild<QPushButton *>(QStringLiteral("btn_confirm"))->click();
        });
        m_window->createFolder();
        QVERIFY(QFileInfo(m_data.filePath("vol/新卷")).isDir());

        // The button does two things: with MenuButtonPopup a click runs its own action, and only
        // the arrow beside it opens the menu with the series command.
        QMenu *menu = ui()->btn_folder_new->menu();
        QVERIFY(menu);
        QCOMPARE(ui()->btn_folder_new->popupMode(), QToolButton::MenuButtonPopup);
        // value(0) gives a null pointer for an empty menu instead of asserting, so the QVERIFY
        // below can report it.
        QAction *series = menu->actions().value(0);
        QVERIFY(series);
        QCOMPARE(series->text(), QString("批量添加文件夹"));
        onModal([](QWidget *dialog) {
            // Only the end of the series is set. The expected names 001 and 002 rest on the
            // dialog's own defaults for the start and the number of digits, and the check that 003
            // does not exist shows that the end is the last number made.
            dialog->findChild<QSpinBox *>(QStringLiteral("spinBox_code_end"))->setValue(2);
            dialog->findChild<QPushButton *>(QStringLiteral("btn_confirm"))->click();
        });
        series->trigger();
        QVERIFY(QFileInfo(m_data.filePath("vol/001")).isDir());
        QVERIFY(QFileInfo(m_data.filePath("vol/002")).isDir());
        QVERIFY(!QFileInfo(m_data.filePath("vol/003")).exists());
    }

    void theSplitToolGetsTheMarkedGroups()
    {
        // Marks left by earlier tests are cleared first. The list is then C001.jpg and D001.jpg,
        // so row 1 is D001.jpg, the one name expected in the preview.
        m_window->fileTableModel->uncheckAll();
        m_window->fileTableModel->toggleChecked(1);
        m_window->openFileSplitTool();
        FileSplitTool *tool = nullptr;
        // The command returns no pointer to the tool, so it is looked up among the application's
        // top-level windows.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *t = qobject_cast<FileSplitTool *>(w))
                tool = t;
        }
        QVERIFY(tool);
        QVERIFY(tool->isVisible());
        QCOMPARE(tool->previewModel()->rowCount(), 1);
        QCOMPARE(tool->previewModel()->item(0, 1)->text(), QString("D001.jpg"));
        tool->close();
    }

    // The rename body the batch-rename commands share renames only the rows it is given, from row,
    // count of them or all the rest, and the list it was handed follows the new names.
    void fileBatchRenameRenamesARange()
    {
        const QString dir = m_data.filePath("range");
        QVERIFY(QDir().mkpath(dir));
        // Each page gets its own colour and so its own digest, which is how a page is recognised
        // under its new name.
        const QList<QColor> colours{Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};
        QMap<QString, QByteArray> digests;
        for (int i = 0; i < colours.size(); ++i) {
            const QString name = QStringLiteral("P%1.jpg").arg(i + 1);
            QVERIFY(makePage(dir + "/" + name, colours.at(i)));
            digests.insert(name, digestOf(dir + "/" + name));
        }
        pick(dir);
        QList<stFileModelInfo> rows = m_window->fileTableModel->getAllFiles();
        QCOMPARE(rows.size(), 5);

        answerRenameDialog("R", "btn_confirm");
        // Starts at row 1 and takes 2 rows, so P2.jpg and P3.jpg become R001.jpg and R002.jpg
        // while P1, P4 and P5 stay.
        m_window->fileBatchRename(rows, 1, 2);
        QCOMPARE(listedNames(m_window->fileTableModel),
                 (QStringList{"P1.jpg", "P4.jpg", "P5.jpg", "R001.jpg", "R002.jpg"}));
        QCOMPARE(digestOf(dir + "/R001.jpg"), digests.value("P2.jpg"));
        QCOMPARE(digestOf(dir + "/R002.jpg"), digests.value("P3.jpg"));
        QCOMPARE(digestOf(dir + "/P1.jpg"), digests.value("P1.jpg"));
        QStringList handed;
        for (const stFileModelInfo &row : rows)
            handed << row.fileName;
        // The handed list keeps each row in its place, while the window's list is sorted by name
        // again. From here on the two differ: rows.at(3) is P4.jpg, but row 3 of the model is
        // R001.jpg.
        QCOMPARE(handed, (QStringList{"P1.jpg", "R001.jpg", "R002.jpg", "P4.jpg", "P5.jpg"}));

        // count defaulted: everything from row on.
        answerRenameDialog("S", "btn_confirm");
        // Index 3 counts in the handed list, so P4.jpg and P5.jpg are renamed. Counted in the
        // model it would have hit R001.jpg.
        m_window->fileBatchRename(rows, 3);
        QCOMPARE(listedNames(m_window->fileTableModel),
                 (QStringList{"P1.jpg", "R001.jpg", "R002.jpg", "S001.jpg", "S002.jpg"}));
        QCOMPARE(digestOf(dir + "/S001.jpg"), digests.value("P4.jpg"));
        QCOMPARE(digestOf(dir + "/S002.jpg"), digests.value("P5.jpg"));

        // A cancelled dialog renames nothing and leaves the rows as they were.
        answerRenameDialog("T", "btn_cancel");
        m_window->fileBatchRename(rows, 0, 1);
        QVERIFY(QFile::exists(dir + "/P1.jpg"));
        QCOMPARE(rows.first().fileName, QStringLiteral("P1.jpg"));

        // Nothing in range: told, and no dialog opens.
        const int toasts = m_prompter->toasts().size();
        // With five rows, 5 is one past the last row, and the next call asks for 0 rows. No dialog
        // answer is prepared for either, and each must add exactly one toast.
        m_window->fileBatchRename(rows, 5);
        m_window->fileBatchRename(rows, 2, 0);
        QCOMPARE(m_prompter->toasts().size(), toasts + 2);
        QCOMPARE(m_prompter->toasts().last().message, QStringLiteral("没有要重命名的文件"));
        QCOMPARE(listedNames(m_window->fileTableModel).size(), 5);
    }

    // A run of the rename tool killed in the folder chosen for it is finished when that folder is
    // opened, as the run would have ended. Here the run (numbering through the tree) was told to stop
    // at a failed rename in A and killed before it noted A's end: the root's pages are numbered on
    // from the file it stopped at, and no record is left.
    void openingAFolderFinishesTheRenameToolRunKilledThere()
    {
        const QString root = m_data.filePath("tool");
        QVERIFY(QDir().mkpath(root + "/A"));
        QMap<QString, QByteArray> digests;
        // A already holds v-00002.jpg, the name a second rename there would need. Expected after
        // opening: 0001.jpg has become v-00001.jpg, 0002.jpg and 0003.jpg keep their names, and
        // the root's two pages go on with 3 and 4.
        const QStringList names{"A/0001.jpg", "A/0002.jpg", "A/0003.jpg", "A/v-00002.jpg", "0004.jpg", "0005.jpg"};
        const QList<QColor> colours{Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta};
        for (int i = 0; i < names.size(); ++i) {
            QVERIFY(makePage(root + '/' + names.at(i), colours.at(i)));
            digests.insert(names.at(i), digestOf(root + '/' + names.at(i)));
        }
        QVERIFY(StoppedNumbering::record(root));
        const QString a = root + "/A/";

        const int toasts = m_prompter->toasts().size();
        m_window->loadFolder(root);
        QCOMPARE(entriesOf(a), (QStringList{"0002.jpg", "0003.jpg", "v-00001.jpg", "v-00002.jpg"}));
        QCOMPARE(entriesOf(root), (QStringList{"v-00003.jpg", "v-00004.jpg"}));
        QCOMPARE(digestOf(a + "v-00001.jpg"), digests.value("A/0001.jpg"));
        QCOMPARE(digestOf(a + "v-00002.jpg"), digests.value("A/v-00002.jpg"));
        QCOMPARE(digestOf(root + "/v-00003.jpg"), digests.value("0004.jpg"));
        QCOMPARE(digestOf(root + "/v-00004.jpg"), digests.value("0005.jpg"));
        QVERIFY(m_prompter->toasts().size() > toasts);
        // Only the start of the message is compared, so whatever the window adds after it does not
        // matter here.
        QVERIFY2(m_prompter->toasts().last().message.startsWith(QStringLiteral("上次被中断的批量命名已完成")),
                 qPrintable(m_prompter->toasts().last().message));
        QCOMPARE(listedNames(m_window->fileTableModel), (QStringList{"v-00003.jpg", "v-00004.jpg"}));
    }

    // The same stopped run (told to stop at A's second rename, or at its first), its sub-folder (A,
    // or A/A1 one deeper) opened first, before the run noted that folder's end: the folder shows
    // what the run left there, and opening the folder the tool was started on, or the tool started
    // again there, still numbers its pages on from the file the run stopped at.
    void openingASubFolderFirstKeepsTheRunsNumbering_data()
    {
        QTest::addColumn<QString>("sub");
        QTest::addColumn<int>("stop");
        QTest::addColumn<bool>("opened");
        for (const QString sub : {QStringLiteral("A"), QStringLiteral("A/A1")}) {
            // The stop travels through the data table as an int and is cast back in the test. The
            // row label takes a non-zero value as the first rename, so it is right only while
            // AtSecond is 0.
            for (const int stop : {int(StoppedNumbering::Stop::AtSecond), int(StoppedNumbering::Stop::AtFirst)}) {
                for (const bool opened : {true, false}) {
                    QTest::newRow(qPrintable(QStringLiteral("%1 stopped at its %2 rename opened, then %3")
                                                 .arg(sub, stop ? QStringLiteral("first") : QStringLiteral("second"),
                                                      opened ? QStringLiteral("the folder") : QStringLiteral("the tool started again"))))
                        << sub << stop << opened;
                }
            }
        }
    }
    void openingASubFolderFirstKeepsTheRunsNumbering()
    {
        QFETCH(QString, sub);
        QFETCH(int, stop);
        QFETCH(bool, opened);
        const auto stopped = StoppedNumbering::Stop(stop);
        const bool atFirst = stopped == StoppedNumbering::Stop::AtFirst;
        // Each data row works in a folder of its own, as the files are really renamed. The slash
        // of A/A1 becomes a dash to keep the name a single folder, and the replacement is done on
        // a copy because sub is still needed as a path.
        const QString root = m_data.filePath(QStringLiteral("alone-%1-%2-%3").arg(QString(sub).replace('/', '-')).arg(stop).arg(opened));
        const QString a = root + '/' + sub + '/';
        QVERIFY(QDir().mkpath(a));
        QMap<QString, QByteArray> digests;
        QStringList names{"0004.jpg", "0005.jpg"};
        for (const QString &page : StoppedNumbering::pages(stopped))
            names << sub + '/' + page;
        const QList<QColor> colours{Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta};
        for (int i = 0; i < names.size(); ++i) {
            QVERIFY(makePage(root + '/' + names.at(i), colours.at(i)));
            digests.insert(names.at(i), digestOf(root + '/' + names.at(i)));
        }
        QVERIFY(StoppedNumbering::record(root, sub, stopped));
        // Stopped at the first rename, nothing in the sub-folder was renamed, v-00001.jpg is a
        // page that was there before, and the root goes on with 2. Stopped at the second, 0001.jpg
        // has become v-00001.jpg and the root goes on with 3.
        const QStringList subAfter = atFirst ? QStringList{"0001.jpg", "0002.jpg", "v-00001.jpg"}
                                             : QStringList{"0002.jpg", "0003.jpg", "v-00001.jpg", "v-00002.jpg"};
        const QStringList rootAfter = atFirst ? QStringList{"v-00002.jpg", "v-00003.jpg"}
                                              : QStringList{"v-00003.jpg", "v-00004.jpg"};

        // The path in a ends with a slash for joining names, which cleanPath takes off. The exact
        // list below includes hidden files, so opening the sub-folder may neither rename a page
        // nor leave a file in it.
        m_window->loadFolder(QDir::cleanPath(a));
        QCOMPARE(entriesOf(a), subAfter);
        QCOMPARE(listedNames(m_window->fileTableModel), subAfter);

        if (opened) {
            const int toasts = m_prompter->toasts().size();
            m_window->loadFolder(root);
            QVERIFY(m_prompter->toasts().size() > toasts);
            QVERIFY2(m_prompter->toasts().last().message.startsWith(QStringLiteral("上次被中断的批量命名已完成")),
                     qPrintable(m_prompter->toasts().last().message));
        } else {
            // The callback would stop a run as soon as it was asked. That it is never asked shows
            // that the tool finishes the earlier run by itself and returns without beginning a new
            // one.
            int asked = 0;
            RenameWalk::Walker tool(StoppedNumbering::job(), [&](const QFileInfo &) {
                ++asked;
                return RenameWalk::Stop;
            });
            const QString said = tool.run(QFileInfo(root));
            QVERIFY2(said.startsWith(QStringLiteral("上次被中断的批量命名已完成")), qPrintable(said));
            QCOMPARE(asked, 0);
        }
        // Both ways of going on must end in the same files, so these checks are shared.
        QCOMPARE(entriesOf(a), subAfter);
        QCOMPARE(entriesOf(root), rootAfter);
        QCOMPARE(digestOf(a + "v-00001.jpg"), digests.value(sub + (atFirst ? "/v-00001.jpg" : "/0001.jpg")));
        QCOMPARE(digestOf(root + '/' + rootAfter.at(0)), digests.value("0004.jpg"));
        QCOMPARE(digestOf(root + '/' + rootAfter.at(1)), digests.value("0005.jpg"));
    }
};

// The test class is declared in this source file, so the moc output for its Q_OBJECT has to be
// included after it.
QTEST_MAIN(TestMainWindowFileTools)
#include "tst_mainwindow_filetools.moc"
