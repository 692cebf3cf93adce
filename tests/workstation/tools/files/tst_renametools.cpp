// The rename tools window over real folder trees: its five passes, the skip-or-stop box on a
// failed rename, "完成" after every run, the refused runs, and folder links that leave the tree or
// loop. Files are checked by checksum.
#include "filetoolstestsupport.h"

#include "renametools.h"
#include "renamewalk.h"
#include "uihelper.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <QProcess>
#include <QScopeGuard>

#include <fcntl.h>
#include <unistd.h>

using namespace FileToolsTest;

namespace {

// Fills the disk of path with one file, then gives back pages pages of its room.
void fillLeaving(const QString &path, int pages)
{
    // O_EXCL makes the open fail when the file already exists, so the filler starts empty and size
    // below counts all of it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    QVERIFY(fd >= 0);
    const QByteArray block(4096, 'f');
    off_t size = 0;
    // The loop ends on the first write that does not take a whole block, which on a full disk is a
    // short write or -1. Only whole blocks are added to size, so a partial last block is left out
    // of the count.
    while (::write(fd, block.constData(), size_t(block.size())) == block.size())
        size += block.size();
    QVERIFY(size > 0);
    // Cutting the tail off gives back the room asked for: with 40 blocks written and pages 3, the
    // file goes from 163840 to 151552 bytes. qMax keeps the length at 0 when more pages are asked
    // for than were written.
    QCOMPARE(::ftruncate(fd, qMax<off_t>(0, size - off_t(pages) * 4096)), 0);
    ::close(fd);
}

} // namespace

// Works the tool as a user would: a test sets child widgets by name, clicks a button, then reads
// what the prompter recorded and what lies on the disk. The rule tests call RenameWalk directly
// instead. Each test function, and each data row, gets a new prompter and a new tool from init(),
// so no field setting or queued answer carries over.
class TestRenameTools : public QObject
{
    Q_OBJECT

    std::unique_ptr<UiHelper::TestPrompter> m_prompter;
    // Declared after the prompter, so that it is also destroyed before it when the members go in
    // reverse order.
    std::unique_ptr<RenameTools> m_tool;

    template <typename W>
    W *child(const char *name)
    {
        // Widgets are found by a string, so the compiler does not notice a widget renamed in the
        // tool; the tests that use the old name break only when they run.
        return FileToolsTest::child<W>(m_tool.get(), name);
    }

    void choose(const QString &folder)
    {
        // The answer has to be waiting before the click: click() runs the button's slot before it
        // returns, and the folder is asked for inside it.
        m_prompter->answerPath(folder);
        child<QPushButton>("btn_folder_select")->click();
        QCOMPARE(m_tool->folder(), folder);
    }

    void run(const char *button)
    {
        // Drops the records of earlier steps, the folder chooser among them, so that the counts of
        // toasts and prompts a test checks afterwards belong to this run alone.
        m_prompter->clear();
        child<QPushButton>(button)->click();
    }

    void expectDone()
    {
        // The empty case is ruled out first because last() must not be called on an empty list.
        // Only the last box is compared, so a run may show other boxes before it, as the full disk
        // test allows.
        QVERIFY(!m_prompter->prompts().isEmpty());
        QCOMPARE(m_prompter->prompts().last().kind, UiHelper::PromptKind::Information);
        QCOMPARE(m_prompter->prompts().last().text, QString("完成"));
    }

    // Sets up numbering from 1 with four digits, giving 0001, 0002 and so on. The flag decides
    // whether the count runs on through the folders or starts again in each.
    void codeNaming(bool cumulative)
    {
        child<QRadioButton>("radioButton_rename")->click();
        // The box starts with the entry that stands for the folder's name, so it must be emptied
        // to get bare numbers. With no prefix the join text is dropped too, and the name is 0001
        // rather than -0001.
        child<QComboBox>("combox_prefix")->setEditText("");
        child<QSpinBox>("spinBox_startCode")->setValue(1);
        child<QSpinBox>("spinBox_code_len")->setValue(4);
        child<QCheckBox>("checkBox_increasCode")->setChecked(cumulative);
    }

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false")); }
    void init()
    {
        m_prompter = std::make_unique<UiHelper::TestPrompter>();
        m_tool = std::make_unique<RenameTools>();
    }
    void cleanup()
    {
        // The tool goes first, so the prompter is still there while the tool is being destroyed.
        m_tool.reset();
        m_prompter.reset();
    }

    void rules_data()
    {
        // A rule is one line of words parted by single blanks: the first picks the function, the
        // others are its arguments in order.
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fill to 4") << "fix 4" << "12" << "0012";
        QTest::newRow("keep the last 4") << "fix 4" << "12345" << "2345";
        QTest::newRow("already 4") << "fix 4" << "abcd" << "abcd";
        // Positions count from 1: place 3 of "abcdef" is c, and two characters from there are
        // "cd".
        QTest::newRow("left 3,2") << "left 3 2" << "abcdef" << "cd";
        QTest::newRow("right 1,2") << "right 1 2" << "abcdef" << "ef";
        // Counted from the right, place 2 is e, and the three characters are taken leftwards from
        // it but keep their order: "cde".
        QTest::newRow("right 2,3") << "right 2 3" << "abcdef" << "cde";
        QTest::newRow("left past the end") << "left 10 1" << "abc" << "";
        // Place 2 from the right of "abc" is b. Five characters leftwards would pass the start, so
        // only "ab" is left.
        QTest::newRow("right past the start") << "right 2 5" << "abc" << "ab";
        QTest::newRow("replace is case-sensitive") << "replace a b" << "Aa" << "Ab";
        // The two blanks are needed: split() keeps empty parts, so words becomes "replace", "",
        // "X" and the search text is empty. An empty search matches before each character and at
        // the end, hence four X for three letters.
        QTest::newRow("empty search") << "replace  X" << "abc" << "XaXbXcX";
    }
    void rules()
    {
        QFETCH(QString, rule);
        QFETCH(QString, base);
        const QStringList words = rule.split(' ');
        QString result;
        if (words[0] == "fix")
            result = RenameWalk::fixedLength(base, words[1].toInt());
        else if (words[0] == "replace")
            result = RenameWalk::replacedText(base, words[1], words[2]);
        else
            result = RenameWalk::extracted(base, words[0] == "right", words[1].toInt(), words[2].toInt());
        QTEST(result, "expected");
    }

    void prefixedNames_data()
    {
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("join");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("expected");
        QTest::newRow("folder name") << "box1" << "-" << "" << "box1-a";
        // The join text only ever parts a prefix from the name, so it goes when the prefix is
        // empty; the suffix stays.
        QTest::newRow("empty prefix drops the join") << "" << "-" << "_s" << "a_s";
        QTest::newRow("a longer join too") << "" << "--" << "_s" << "a_s";
    }
    void prefixedNames()
    {
        QFETCH(QString, head);
        QFETCH(QString, join);
        QFETCH(QString, suffix);
        QTEST(RenameWalk::prefixedBase(head, join, "a", suffix), "expected");
    }

    void fixedLengthRenamesOnlyImagesAndDocumentsOfTheFolder()
    {
        QTemporaryDir dir;
        const auto before = makeFiles(dir.path(), {"12.jpg", "12345.PDF", "abcd.tif", "7.txt", "9", "sub/5.jpg"});
        choose(dir.path());
        run("btn_start");
        expectDone();
        const auto after = folderDigests(dir.path());
        // Short names are filled with zeros and long ones lose their front, with the extension's
        // case kept. 7.txt and 9 are neither images nor documents for the tool and keep their
        // names. The keys come sorted from the map, so the expected list must be sorted too.
        QCOMPARE(after.keys(), (QStringList{"0012.jpg", "2345.PDF", "7.txt", "9", "abcd.tif"}));
        QCOMPARE(after.value("0012.jpg"), before.value("12.jpg"));
        QCOMPARE(after.value("2345.PDF"), before.value("12345.PDF"));
        // The subfolder box was not ticked. Had the run gone down, this file would now be
        // sub/0005.jpg.
        QVERIFY(QFile::exists(dir.filePath("sub/5.jpg")));
    }

    void folderNameAsPrefix()
    {
        QTemporaryDir dir;
        const auto before = makeFiles(dir.path(), {"box1/a.jpg"});
        choose(dir.filePath("box1"));
        // This text is the box's starting value and stands for the name of the folder itself, so
        // box1/a.jpg becomes box1-a.jpg without any field being set.
        QCOMPARE(child<QComboBox>("combox_prefix")->currentText(), QString("引用文件夹名称"));
        run("btn_add_prefix");
        expectDone();
        QCOMPARE(folderDigests(dir.filePath("box1")).value("box1-a.jpg"), before.value("box1/a.jpg"));
    }

    void codes_data()
    {
        // Each expected item reads new path=old path, so the test can look up the old file's
        // checksum and find it under the new name.
        QTest::addColumn<bool>("cumulative");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("per folder") << false
                                    << QStringList{"A/0001.jpg=A/a1.jpg", "A/0002.tif=A/a2.tif", "B/0001.jpg=B/b.jpg",
                                                   "0001.png=r.png"};
        // Subfolders are numbered before the files of the folder above them: A takes 1 and 2, B
        // takes 3, and r.png in the top folder gets 4.
        QTest::newRow("cumulative") << true
                                    << QStringList{"A/0001.jpg=A/a1.jpg", "A/0002.tif=A/a2.tif", "B/0003.jpg=B/b.jpg",
                                                   "0004.png=r.png"};
    }
    void codes()
    {
        QFETCH(bool, cumulative);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const auto before = makeFiles(dir.path(), {"A/a1.jpg", "A/a2.tif", "B/b.jpg", "r.png"});
        choose(dir.path());
        child<QCheckBox>("checkBox_subfolder")->setChecked(true);
        codeNaming(cumulative);
        // The code fields must have become usable through the naming choice made in codeNaming().
        QVERIFY(child<QWidget>("frame_rename_code")->isEnabled());
        run("btn_add_prefix");
        expectDone();
        for (const QString &pair : expected) {
            const QStringList sides = pair.split('=');
            QCOMPARE(digestOf(dir.filePath(sides[0])), before.value(sides[1]));
        }
        // Two entries mean the old names are gone; a copy left beside the new name would make
        // more.
        QCOMPARE(entries(dir.filePath("A")).size(), 2);
    }

    void aFailedRenameAsksToSkipOrStop_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("subFiles");
        // The names are taken in order with codes 1 to 3. a.jpg wants p0001.jpg, which exists, and
        // fails, but its number is used up: b.jpg becomes p0002.jpg and the old p0001.jpg becomes
        // p0003.jpg.
        QTest::newRow("跳过") << 0 << QStringList{"a.jpg", "p0002.jpg", "p0003.jpg"};
        // Stopping at a.jpg, the first file of sub, leaves all three as they were.
        QTest::newRow("停止") << 1 << QStringList{"a.jpg", "b.jpg", "p0001.jpg"};
    }
    void aFailedRenameAsksToSkipOrStop()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, subFiles);
        QTemporaryDir dir;
        const auto before = makeFiles(dir.path(), {"sub/a.jpg", "sub/b.jpg", "sub/p0001.jpg", "z.jpg"});
        choose(dir.path());
        child<QCheckBox>("checkBox_subfolder")->setChecked(true);
        codeNaming(false);
        child<QComboBox>("combox_prefix")->setEditText("p");
        child<QLineEdit>("edit_join_symbol")->setText("");
        // The answer is the index into the box's options checked below: 0 is 跳过, 1 is 停止. It must
        // be set before the click, as the box comes up during the run.
        m_prompter->answerChoice(answer);
        // Clicked directly and not through run(), which would clear the prompter first. That is
        // why the folder chooser still counts as prompt 0 below.
        child<QPushButton>("btn_add_prefix")->click();
        const QList<UiHelper::PromptRecord> prompts = m_prompter->prompts();
        QCOMPARE(prompts.size(), 3); // the folder chooser, the box, "完成"
        QCOMPARE(prompts.at(1).kind, UiHelper::PromptKind::Choice);
        QCOMPARE(prompts.at(1).title, QString("提示"));
        QCOMPARE(prompts.at(1).text, QString("重命名失败：a.jpg"));
        QCOMPARE(prompts.at(1).options, (QStringList{"跳过", "停止"}));
        QCOMPARE(prompts.at(2).text, QString("完成"));
        QCOMPARE(entries(dir.filePath("sub")), subFiles);
        QCOMPARE(digestOf(dir.filePath("sub/a.jpg")), before.value("sub/a.jpg"));
        // Stopping ends the folder's own files only: the walk goes on above it.
        QCOMPARE(digestOf(dir.filePath("p0001.jpg")), before.value("z.jpg"));
    }

    void suffixCase()
    {
        QTemporaryDir dir;
        const auto before = makeFiles(dir.path(), {"photo.jpg", "scan.01.TIF"});
        choose(dir.path());
        run("btn_replace_suffix");
        expectDone();
        // Upper case is the tool's starting choice. Only the part after the last dot is changed,
        // so "scan.01" stays whole, and TIF is already in the wanted form.
        QCOMPARE(entries(dir.path()), (QStringList{"photo.JPG", "scan.01.TIF"}));
        child<QRadioButton>("radioButton_toLower")->click();
        run("btn_replace_suffix");
        QCOMPARE(entries(dir.path()), (QStringList{"photo.jpg", "scan.01.tif"}));
        QCOMPARE(digestOf(dir.filePath("scan.01.tif")), before.value("scan.01.TIF"));
    }

    void searchReplaceAndExtraction()
    {
        QTemporaryDir dir;
        const auto before = makeFiles(dir.path(), {"Aa.jpg", "abcdef.png"});
        choose(dir.path());
        child<QLineEdit>("edit_search")->setText("a");
        child<QLineEdit>("edit_replaceAs")->setText("b");
        run("btn_search_replace");
        expectDone();
        QCOMPARE(entries(dir.path()), (QStringList{"Ab.jpg", "bbcdef.png"}));
        // The cut works on the names the replacement just made. In "bbcdef" place 2 from the right
        // is e and three characters leftwards give "cde"; in "Ab" place 2 is A, with nothing
        // before it.
        child<QRadioButton>("radioButton_start_right")->click();
        child<QSpinBox>("spinBox_start_pos")->setValue(2);
        child<QSpinBox>("spinBox_cut_len")->setValue(3);
        run("btn_cut");
        // Only the part of the range inside the base remains.
        QCOMPARE(entries(dir.path()), (QStringList{"A.jpg", "cde.png"}));
        QCOMPARE(digestOf(dir.filePath("cde.png")), before.value("abcdef.png"));
    }

    void runsAreRefusedWithoutAFolderOrWithABadField()
    {
        // No folder has been chosen in this new tool. The refusal is a toast, and no box may
        // follow, not even 完成.
        run("btn_start");
        QCOMPARE(m_prompter->toasts().size(), 1);
        QCOMPARE(m_prompter->toasts().first().message, QString("请先选择目录"));
        QVERIFY(m_prompter->prompts().isEmpty());

        QTemporaryDir dir;
        const auto before = makeFiles(dir.path(), {"a.jpg"});
        choose(dir.path());
        // Both fields become part of the new name, where a slash would point into another folder.
        // Each is emptied at the end of its turn so the next refusal can only come from the field
        // under test.
        for (const char *field : {"edit_join_symbol", "edit_suffix"}) {
            child<QLineEdit>(field)->setText("x/y");
            m_prompter->clear();
            run("btn_add_prefix");
            QCOMPARE(m_prompter->toasts().size(), 1);
            QVERIFY(m_prompter->toasts().first().message.startsWith("命名不能包含下列任意字符"));
            QVERIFY(m_prompter->prompts().isEmpty());
            child<QLineEdit>(field)->setText("");
        }
        child<QLineEdit>("edit_replaceAs")->setText("..\\");
        run("btn_search_replace");
        QCOMPARE(m_prompter->toasts().size(), 1);
        // Compared once after all the refused runs: same names and same contents mean none of them
        // touched the folder.
        QCOMPARE(folderDigests(dir.path()), before);
    }

    // The folder box is read when a run starts: a path typed into it (or typed over a chosen one)
    // is the run's folder; a relative or missing one is refused and nothing is renamed.
    void typedFolderIsTheRunsFolder_data()
    {
        // %1 stands for the test's temporary folder, which is not known until the test itself
        // runs.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("chosenFirst");
        QTest::addColumn<bool>("runs");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("typed") << "%1" << false << true << QString();
        // Blanks around the path and the slash at its end are taken off: folder() must afterwards
        // equal the plain path.
        QTest::newRow("typed with blanks around it") << "  %1/ " << false << true << QString();
        QTest::newRow("typed over a chosen one") << "%1" << true << true << QString();
        QTest::newRow("missing") << "%1/none" << false << false << "目录不存在：%1/none";
        QTest::newRow("relative") << "sub" << false << false << "目录不存在：sub";
        // An emptied box counts as no folder at all; the run must not fall back on the folder
        // chosen before.
        QTest::newRow("cleared after choosing") << "" << true << false << "请先选择目录";
    }

    void typedFolderIsTheRunsFolder()
    {
        QFETCH(QString, typed);
        QFETCH(bool, chosenFirst);
        QFETCH(bool, runs);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        QTemporaryDir other;
        const auto before = makeFiles(dir.path(), {"12.jpg", "sub/7.jpg"});
        const auto otherBefore = makeFiles(other.path(), {"5.jpg"});
        // A relative path must not be taken against the working folder, which holds a "sub" here.
        const QString working = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        if (chosenFirst)
            choose(other.path());
        // arg() is called only where there is a %1 to fill, as Qt warns about a text without one.
        const QString text = typed.contains("%1") ? typed.arg(dir.path()) : typed;
        child<QLineEdit>("edit_folder")->setText(text);
        run("btn_start");
        // Put back before the checks, because a failed check returns at once and would leave later
        // tests in a folder that gets deleted.
        QDir::setCurrent(working);
        // Holds in every row: a folder chosen earlier and then typed over or cleared must not be
        // renamed in place of the typed one.
        QCOMPARE(folderDigests(other.path()), otherBefore);
        if (runs) {
            expectDone();
            QVERIFY(m_prompter->toasts().isEmpty());
            QCOMPARE(entries(dir.path()), QStringList{"0012.jpg"});
            QCOMPARE(m_tool->folder(), dir.path());
        } else {
            QCOMPARE(m_prompter->toasts().size(), 1);
            QCOMPARE(m_prompter->toasts().first().message,
                     refusal.contains("%1") ? refusal.arg(dir.path()) : refusal);
            QVERIFY(m_prompter->prompts().isEmpty());
            QCOMPARE(folderDigests(dir.path()).value("12.jpg"), before.value("12.jpg"));
            QCOMPARE(entries(dir.path()), QStringList{"12.jpg"});
        }
        QCOMPARE(entries(dir.filePath("sub")), QStringList{"7.jpg"});
    }

    // On a disk with little or no room left the tool renames each folder whole or not at all, names
    // every folder it left as it was, and leaves no record or temporary file of its own behind.
    void aFullDiskRenamesWholeFoldersOrNoneAndSaysWhich_data()
    {
        QTest::addColumn<int>("roomPages");
        for (int pages : {0, 1, 2, 3, 4, 5, 6, 8, 12, 16})
            QTest::newRow(qPrintable(QStringLiteral("%1 pages free").arg(pages))) << pages;
    }
    void aFullDiskRenamesWholeFoldersOrNoneAndSaysWhich()
    {
        if (::geteuid() != 0)
            QSKIP("a disk of its own needs root (mount)");
        QFETCH(int, roomPages);
        QTemporaryDir dir;
        const QString mount = dir.filePath("fs");
        QVERIFY(QDir().mkpath(mount));
        // A small disk of its own can be filled without taking room from the rest of the system.
        // execute() gives the exit code, so 0 means the mount worked.
        QCOMPARE(QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=1m", "tmpfs", mount}), 0);
        // Made only once the mount has succeeded, and after dir, so on any way out of the test the
        // disk is unmounted before the temporary folder is removed.
        const auto unmount = qScopeGuard([&mount] { QProcess::execute("umount", {mount}); });
        const QString root = mount + "/box";
        const QStringList names = {"A/a1.jpg", "A/a2.jpg", "A/a3.jpg", "B/b1.jpg", "B/b2.jpg", "r1.jpg", "r2.jpg"};
        const QMap<QString, QByteArray> digests = makeFiles(root, names);
        // The filler lies beside box and not in it, so the run does not rename it and the file
        // count at the end does not include it.
        fillLeaving(mount + "/filler", roomPages);

        choose(root);
        child<QCheckBox>("checkBox_subfolder")->setChecked(true);
        child<QComboBox>("combox_prefix")->setEditText("x");
        run("btn_add_prefix");
        expectDone();
        QStringList told;
        for (const UiHelper::PromptRecord &box : m_prompter->prompts())
            told << box.text;
        int files = 0;
        for (const QString &folder : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral(".")}) {
            const QString path = QDir::cleanPath(root + '/' + folder);
            const QStringList now = entries(path);
            // The list with hidden and system files must equal the plain one, which shows that no
            // hidden record or temporary file was left.
            QCOMPARE(entries(path, QDir::Files | QDir::Hidden | QDir::System), now);
            int renamed = 0;
            for (const QString &name : now) {
                const bool isNew = name.startsWith("x-");
                renamed += isNew ? 1 : 0;
                // Works back to the old path: x-a1.jpg in A loses its two characters "x-" and
                // becomes A/a1.jpg, the key its checksum is stored under. Files of the top folder
                // have no folder part.
                const QString was = (folder == "." ? QString() : folder + '/') + name.mid(isNew ? 2 : 0);
                QVERIFY2(digests.contains(was), qPrintable(path + '/' + name));
                QCOMPARE(digestOf(path + '/' + name), digests.value(was));
            }
            files += now.size();
            // A folder with some names new and some old is the one outcome not allowed, however
            // little room there was.
            QVERIFY2(renamed == 0 || renamed == now.size(), qPrintable(now.join(' ')));
            // Named itself, or the whole run is said to have renamed nothing.
            const QStringList lines = told.join('\n').split('\n');
            const bool named = lines.contains(QStringLiteral("重命名记录无法写入，未重命名：") + path)
                || lines.contains(QStringLiteral("重命名记录无法写入，未重命名：") + root);
            if (renamed == 0)
                QVERIFY2(named, qPrintable(path + " left without a word: " + told.join('\n')));
        }
        // With each name matched and its checksum compared above, the total shows that no file was
        // lost on the way.
        QCOMPARE(files, names.size());
    }

    void linksLeavingTheTreeOrLoopingAreSkipped()
    {
        QTemporaryDir dir;
        QTemporaryDir outside;
        const auto away = makeFiles(outside.path(), {"o.jpg"});
        makeFiles(dir.path(), {"in/i.jpg", "r.jpg"});
        // Three kinds of link: away leads out of the tree, in/loop leads back to its top, and twin
        // is a second way to a folder inside it.
        QVERIFY(QFile::link(outside.path(), dir.filePath("away")));
        QVERIFY(QFile::link(dir.path(), dir.filePath("in/loop")));
        QVERIFY(QFile::link(dir.filePath("in"), dir.filePath("twin")));
        choose(dir.path());
        child<QCheckBox>("checkBox_subfolder")->setChecked(true);
        child<QComboBox>("combox_prefix")->setEditText("x");
        run("btn_add_prefix");
        expectDone();
        QCOMPARE(folderDigests(outside.path()), away);
        // One "x-" shows the folder was renamed once. Walked again through twin or loop, the file
        // would be x-x-i.jpg.
        QCOMPARE(entries(dir.filePath("in")), QStringList{"x-i.jpg"});
        QCOMPARE(entries(dir.path()), QStringList{"x-r.jpg"});
    }
};

// The tool is a widget and needs the application object this main creates. The moc file is
// included after it because the Q_OBJECT class stands in a source file and not in a header.
QTEST_MAIN(TestRenameTools)
#include "tst_renametools.moc"
