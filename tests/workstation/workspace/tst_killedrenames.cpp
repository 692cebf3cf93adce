// The workstation's renaming jobs (insert, book sort, a page dragged in the file list, the batch
// rename; the rename tool over a tree of five folders) over 3,000 numbered pages, in a child process (this
// program, started again) killed with SIGKILL at random moments of its work and then started
// again: the folder then holds, name for name and byte for byte, what a run that was not killed
// leaves, and nothing else (no temporary name, no record of the job).
// The seed of the kill moments is printed (VORN_KILL_SEED repeats it). Run as root, the folders
// are on a tmpfs of their own.
#include "../../platform/core/childrun.h"
#include "../../platform/core/killseed.h"
#include "../../platform/core/treedifferences.h"
#include "../tools/files/filetoolstestsupport.h"

#include "batchrename.h"
#include "filetablemodel.h"
#include "renametools.h"
#include "renamewalk.h"
#include "renamingchain.h"
#include "stepjournal.h"
#include "scanrequest.h"
#include "stoppednumbering.h"
#include "uihelper.h"
#include "workspacefiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QRegularExpression>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

constexpr int Pages = 3000;
constexpr int Chosen = 5;
constexpr int Kills = 12;

QString pageName(int code)
{
    return QStringLiteral("%1.jpg").arg(code, 4, 10, QLatin1Char('0'));
}

// The tree the rename tool walks: its folders (walked sub-folders first) and how many pages each holds.
const QList<QPair<QString, int>> toolTree{{QStringLiteral("A/A1"), 600}, {QStringLiteral("A"), 800},
                                          {QStringLiteral("B"), 700}, {QStringLiteral("C"), 500},
                                          {QStringLiteral("."), 400}};

// Names the tree's rules cannot give, so that each run meets a failed rename: the numbering's
// 100th name in A/A1, the prefix's for B's 100th page.
const QStringList toolConflicts{QStringLiteral("A/A1/v-00100.jpg"), QStringLiteral("B/box-1500.jpg")};

// The rename tool's renaming run over the tree below root, every folder walked: "prefix" puts
// "box" and "-" before each name (a failed rename is skipped), "numbering" names the pages
// "v-00001" on through the whole walk (a failed rename stops its folder; with "numbering-skip" it
// is skipped). True when it ended with "完成", every failure box answered.
bool runRenameTool(const QString &root, const QString &rule)
{
    UiHelper::TestPrompter prompter;
    const bool skip = rule == QLatin1String("prefix") || rule == QLatin1String("numbering-skip");
    for (int i = 0; i < 4; ++i)
        prompter.answerChoice(skip ? 0 : 1);
    RenameTools tool;
    FileToolsTest::child<QLineEdit>(&tool, "edit_folder")->setText(root);
    FileToolsTest::child<QCheckBox>(&tool, "checkBox_subfolder")->setChecked(true);
    if (rule == QLatin1String("prefix")) {
        FileToolsTest::child<QComboBox>(&tool, "combox_prefix")->setEditText(QStringLiteral("box"));
    } else {
        FileToolsTest::child<QRadioButton>(&tool, "radioButton_rename")->click();
        FileToolsTest::child<QComboBox>(&tool, "combox_prefix")->setEditText(QStringLiteral("v"));
        FileToolsTest::child<QSpinBox>(&tool, "spinBox_code_len")->setValue(5);
        FileToolsTest::child<QCheckBox>(&tool, "checkBox_increasCode")->setChecked(true);
    }
    FileToolsTest::child<QPushButton>(&tool, "btn_add_prefix")->click();
    const QList<UiHelper::PromptRecord> prompts = prompter.prompts();
    return prompter.unanswered() == 0 && !prompts.isEmpty() && prompts.last().text == QStringLiteral("完成");
}

stScannerOpt fourDigits()
{
    stScannerOpt opt;
    opt.scanner_code_len = 4;
    return opt;
}

// The child: "insert <folder> <chosen folder>" inserts the chosen folder's pages before 0003.jpg;
// "book <folder>" sorts the folder in book order; "move <folder>" drags the first page of the
// file list onto the last one; "rename <folder>" numbers the pages backwards with the batch
// rename (every new name is taken, so each page goes through a temporary name). Exit status 0 when the job ran cleanly.
int child(const QStringList &args)
{
    if (args.size() == 3 && args.at(0) == QLatin1String("insert")) {
        QStringList chosen;
        for (const QString &name : QDir(args.at(2)).entryList(QDir::Files, QDir::Name))
            chosen << args.at(2) + QLatin1Char('/') + name;
        const WorkspaceFiles::InsertReport report =
            WorkspaceFiles::insertFiles(args.at(1), args.at(1) + "/0003.jpg", chosen, fourDigits());
        return report.positionFound && report.shift.ok && report.failedSources.isEmpty() ? 0 : 1;
    }
    if (args.size() == 2 && args.at(0) == QLatin1String("book"))
        return WorkspaceFiles::bookSortFiles(args.at(1), 1700000000).ok ? 0 : 1;
    if (args.size() == 2 && args.at(0) == QLatin1String("rename")) {
        QList<BatchRename::Row> rows;
        for (int code = 1; code <= Pages; ++code)
            rows.append({pageName(code), pageName(Pages + 1 - code)});
        const BatchRename::Report report = BatchRename::renameTwoPass(args.at(1), rows, BatchRename::Files);
        const bool whole = report.renamed == Pages || !report.takenUp.isEmpty();
        return report.failures.isEmpty() && report.leftTemporary.isEmpty() && whole ? 0 : 1;
    }
    if (args.size() == 3 && args.at(0) == QLatin1String("tool"))
        return runRenameTool(args.at(1), args.at(2)) ? 0 : 1;
    // What opening the folder the tool was started on does.
    if (args.size() == 3 && args.at(0) == QLatin1String("open"))
        return RenameWalk::finishKilledWalk(args.at(1)).isEmpty() ? 3 : 0;
    if (args.size() == 2 && args.at(0) == QLatin1String("move")) {
        FileTableModel model;
        model.loadDirFiles(args.at(1), 0);
        if (model.rowCount() != Pages)
            return 1;
        UiHelper::TestPrompter prompter;
        prompter.answerQuestion(QMessageBox::Ok);
        const std::unique_ptr<QMimeData> drag(model.mimeData({model.index(0, 1)}));
        return model.dropMimeData(drag.get(), Qt::MoveAction, -1, -1, model.index(Pages - 1, 1)) ? 0 : 1;
    }
    return 2;
}

// Every entry below folder (hidden ones too), by its path in the folder, with its checksum.
QMap<QString, QByteArray> contents(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileInfo().isDir()) {
            files.insert(QDir(folder).relativeFilePath(path), QByteArrayLiteral("folder"));
            continue;
        }
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        files.insert(QDir(folder).relativeFilePath(path), QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1));
    }
    return files;
}

} // namespace

class TestKilledRenames : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_mount;
    QString path(const QString &name) const { return (m_mount.isEmpty() ? m_dir.path() : m_mount) + '/' + name; }

    std::unique_ptr<QProcess> start(const QStringList &arguments)
    {
        // The child logs every rename: thousands of lines that tell nothing here.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_LOGGING_RULES", "*.debug=false");
        return ChildRun::start(arguments, QProcess::ForwardedErrorChannel, environment);
    }

    int runToItsEnd(const QStringList &arguments) { return ChildRun::runToItsEnd(*start(arguments), 60000); }

    // A fresh folder of the numbered pages (second links to the pristine ones); for the rename
    // tool, the pages spread over its tree.
    QString freshFolder(const QString &round, bool tree = false)
    {
        const QString folder = path(round);
        QDir().mkpath(folder);
        int code = 1;
        for (const auto &part : tree ? toolTree : QList<QPair<QString, int>>{{QStringLiteral("."), Pages}}) {
            const QString at = QDir::cleanPath(folder + '/' + part.first);
            QDir().mkpath(at);
            for (int k = 0; k < part.second; ++k, ++code)
                ::link(QFile::encodeName(path("pristine/") + pageName(code)).constData(),
                       QFile::encodeName(at + '/' + pageName(code)).constData());
        }
        for (const QString &name : tree ? toolConflicts : QStringList()) {
            QFile conflict(folder + '/' + name);
            conflict.open(QIODevice::WriteOnly);
            conflict.write(name.toUtf8());
        }
        return folder;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString mount = m_dir.filePath("fs");
        if (::geteuid() == 0 && QDir().mkpath(mount)
            && QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=128m", "tmpfs", mount}) == 0)
            m_mount = mount;
        QVERIFY(QDir().mkpath(path("pristine")));
        QVERIFY(QDir().mkpath(path("chosen")));
        for (int code = 1; code <= Pages; ++code) {
            QFile page(path("pristine/") + pageName(code));
            QVERIFY(page.open(QIODevice::WriteOnly));
            page.write(QByteArray("page ") + QByteArray::number(code));
        }
        for (int k = 1; k <= Chosen; ++k) {
            QFile page(path("chosen/") + QStringLiteral("new-%1.jpg").arg(k));
            QVERIFY(page.open(QIODevice::WriteOnly));
            page.write(QByteArray("inserted ") + QByteArray::number(k));
        }
    }

    void cleanupTestCase()
    {
        if (!m_mount.isEmpty())
            QProcess::execute("umount", {"-l", m_mount});
    }

    void killedJobIsFinishedByItsNextStart_data()
    {
        QTest::addColumn<QString>("job");
        QTest::newRow("insert before the third page") << QStringLiteral("insert");
        QTest::newRow("book sort") << QStringLiteral("book");
        QTest::newRow("first page dragged onto the last") << QStringLiteral("move");
        QTest::newRow("batch rename numbering backwards") << QStringLiteral("rename");
        QTest::newRow("rename tool: prefix over a tree") << QStringLiteral("tool prefix");
        QTest::newRow("rename tool: numbering through a tree") << QStringLiteral("tool numbering");
    }

    // The job run whole, then killed at random moments within its time (every other one in its
    // later half) and each time started again once: the folder ends as the whole run left it. A
    // run of the rename tool is, every other time, first taken up by opening its folder.
    void killedJobIsFinishedByItsNextStart()
    {
        QFETCH(QString, job);
        const bool tool = job.startsWith(QLatin1String("tool "));
        auto arguments = [&](const QString &folder) {
            if (tool)
                return QStringList{QStringLiteral("tool"), folder, job.mid(5)};
            return job == QLatin1String("insert") ? QStringList{job, folder, path("chosen")} : QStringList{job, folder};
        };
        const QString whole = freshFolder(QString(job).replace(' ', '-') + "-whole", tool);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(runToItsEnd(arguments(whole)), 0);
        const int duration = int(clock.elapsed());
        const QMap<QString, QByteArray> expected = contents(whole);
        QCOMPARE(expected.size(), job == QLatin1String("insert") ? Pages + Chosen : tool ? Pages + 4 + 2 : Pages);
        // Opening the folder finishes a killed run with no one to ask: a rename that fails there
        // is skipped, the failure box's default. A run killed before it met the numbering's failure
        // then ends as a whole run whose box was answered so.
        QMap<QString, QByteArray> skipped;
        if (job == QLatin1String("tool numbering")) {
            const QString wholeSkipped = freshFolder(QStringLiteral("tool-numbering-skip-whole"), tool);
            QCOMPARE(runToItsEnd({QStringLiteral("tool"), wholeSkipped, QStringLiteral("numbering-skip")}), 0);
            skipped = contents(wholeSkipped);
            QVERIFY(skipped != expected);
        }
        QRandomGenerator moments(killSeed(QStringLiteral("%1 over %2 ms").arg(job).arg(duration)));
        int changedByTheKill = 0;
        for (int kill = 0; kill < Kills; ++kill) {
            const QString folder = freshFolder(QStringLiteral("%1-killed-%2").arg(QString(job).replace(' ', '-')).arg(kill), tool);
            const quint32 span = quint32(qMax(2, duration * 11 / 10));
            const int delay = int(kill % 2 ? span / 2 + moments.bounded(span - span / 2) : moments.bounded(span));
            auto process = start(arguments(folder));
            QVERIFY(process->waitForStarted());
            if (!process->waitForFinished(delay)) {
                process->kill();
                QVERIFY(process->waitForFinished(30000));
            }
            const QMap<QString, QByteArray> killed = contents(folder);
            if (killed != expected) {
                ++changedByTheKill;
                // Opening the folder finishes the run when the kill left a record of it.
                bool opened = false;
                if (tool && kill % 2)
                    opened = runToItsEnd({QStringLiteral("open"), folder, QString()}) == 0;
                if (opened && !skipped.isEmpty() && contents(folder) == skipped)
                    continue;
                if (contents(folder) != expected)
                    QCOMPARE(runToItsEnd(arguments(folder)), 0);
            }
            const QStringList wrong = treeDifferences(contents(folder), expected);
            QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("killed at %1 ms: %2").arg(delay).arg(wrong.join(", "))));
        }
        qInfo() << changedByTheKill << "of" << Kills << "kills left the folder unlike the whole run's";
    }

    // Renames in the workstation's sources: a job renaming several files goes through the recorded
    // chain (vorn::runRenamingChain); only these rename one entry on its own.
    void renamesOutsideTheRecordedChainAreSingleOnes()
    {
        const QMap<QString, int> single{
            {QStringLiteral("workspace/mainwindow_workspace.cpp"), 2}, // the folder's own name; one file's name
            {QStringLiteral("imaging/pageencoder.cpp"), 1},            // a page's copy into its own journal
        };
        const QRegularExpression rename(QStringLiteral(R"((QFile::rename|\.rename|QDir\(\)\.rename)\s*\()"));
        const QString root = QStringLiteral(VORN_TEST_SOURCE_DIR "/../../../workstation/");
        QMap<QString, int> found;
        QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile source(it.next());
            QVERIFY(source.open(QIODevice::ReadOnly));
            for (const QString &line : QString::fromUtf8(source.readAll()).split('\n')) {
                if (!line.trimmed().startsWith(QLatin1String("//")) && rename.match(line).hasMatch())
                    ++found[QDir(root).relativeFilePath(source.fileName())];
            }
        }
        QVERIFY2(found.size() >= 1, "no sources found");
        QCOMPARE(found, single);
    }

    // A folder's chain record is read, finished and removed only by the chain itself, so that
    // whoever finishes a killed one also notes its end for the run over a tree it belongs to: no
    // other source of the programs names the record.
    void onlyTheChainTouchesAFoldersChainRecord()
    {
        const QString top = QStringLiteral(VORN_TEST_SOURCE_DIR "/../../../");
        QStringList found;
        for (const QString &area : {QStringLiteral("workstation"), QStringLiteral("platform"), QStringLiteral("scanserver"),
                                    QStringLiteral("reporttool")}) {
            QDirIterator it(top + area, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile source(it.next());
                QVERIFY(source.open(QIODevice::ReadOnly));
                if (source.readAll().contains(".renaming-journal"))
                    found << QDir(top).relativeFilePath(source.fileName());
            }
        }
        found.sort();
        QCOMPARE(found, (QStringList{"platform/core/renamingchain.cpp", "platform/core/renamingchain.h"}));
    }

    // A chain asking on each failure (the rename tool's), killed around its second step, which
    // fails: killed before it, the step fails again and is named as not renamed; a failure recorded
    // without its answer (killed while asking) goes on, as the box's default does; one answered
    // with a stop takes no step after it.
    void aChainKilledAfterAFailureEndsAsAnswered_data()
    {
        QTest::addColumn<QString>("killed");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("said");
        QTest::newRow("before the failing step") << "before" << QStringList{"b.jpg", "c.jpg", "x-a.jpg", "x-d.jpg"}
                                                 << "1 个文件已重命名；以下文件未能重命名：b.jpg";
        QTest::newRow("killed while asking") << "asking" << QStringList{"b.jpg", "c.jpg", "x-a.jpg", "x-d.jpg"}
                                             << "1 个文件已重命名";
        QTest::newRow("told to stop") << "stopped" << QStringList{"b.jpg", "c.jpg", "d.jpg", "x-a.jpg"}
                                      << "0 个文件已重命名";
    }
    void aChainKilledAfterAFailureEndsAsAnswered()
    {
        QFETCH(QString, killed);
        QFETCH(QStringList, names);
        QFETCH(QString, said);
        const QString folder = path("failure-" + killed);
        QVERIFY(QDir().mkpath(folder));
        QStringList plan{QStringLiteral("plan"), "3"};
        for (const QString &name : {QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg"), QStringLiteral("d.jpg")}) {
            QFile page(folder + '/' + name);
            QVERIFY(page.open(QIODevice::WriteOnly));
            page.write(name.toUtf8());
        }
        // a to x-a, b to c (taken: it fails), d to x-d; the first was taken before the kill.
        plan << "a.jpg" << "x-a.jpg" << vorn::entryIdentity(folder + "/a.jpg") << "b.jpg" << "c.jpg"
             << vorn::entryIdentity(folder + "/b.jpg") << "d.jpg" << "x-d.jpg" << vorn::entryIdentity(folder + "/d.jpg");
        const vorn::StepJournal journal(folder + "/.renaming-journal");
        QVERIFY(journal.begin({QStringLiteral("rename-tool"), QStringLiteral(".")}));
        QVERIFY(journal.append(plan));
        QVERIFY(QFile::rename(folder + "/a.jpg", folder + "/x-a.jpg"));
        if (killed != QLatin1String("before"))
            QVERIFY(journal.append({QStringLiteral("skipped"), "1"}));
        if (killed == QLatin1String("stopped"))
            QVERIFY(journal.append({QStringLiteral("stopped"), "1"}));
        const QString text = vorn::finishKilledChain(folder);
        QVERIFY2(text.endsWith(said), qPrintable(text));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), names);
    }

    // A numbering run of the tool through A and then the folder itself, stopped in A at its failed
    // second rename and killed once it had noted A's end but before A's chain record went (or
    // once that record was marked done): the folder opened, or the tool started again, finishes
    // that run and leaves no record behind (a later start would take A's for a chain to be done).
    void aRunKilledAfterAFolderEndsIsNotRunAgain_data()
    {
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("chainDone");
        QTest::newRow("started again") << false << false;
        QTest::newRow("opened") << true << false;
        QTest::newRow("chain marked done, opened") << true << true;
        QTest::newRow("chain marked done, started again") << false << true;
    }
    void aRunKilledAfterAFolderEndsIsNotRunAgain()
    {
        QFETCH(bool, opened);
        QFETCH(bool, chainDone);
        const QString root = path(QStringLiteral("ended-%1-%2").arg(opened).arg(chainDone));
        const QString a = root + "/A/";
        QVERIFY(QDir().mkpath(a));
        const QStringList names{"A/0001.jpg", "A/0002.jpg", "A/0003.jpg", "A/v-00002.jpg", "0004.jpg", "0005.jpg"};
        for (const QString &name : names) {
            QFile page(root + '/' + name);
            QVERIFY(page.open(QIODevice::WriteOnly));
            page.write(name.toUtf8());
        }
        // As the run leaves it: A's first rename taken, its second failed and answered with a
        // stop, A's end noted (two of its files visited), A's chain record still there.
        QVERIFY(StoppedNumbering::record(root));
        const vorn::StepJournal run(root + "/.rename-tool-journal");
        const vorn::StepJournal chain(a + ".renaming-journal");
        QVERIFY(run.append({"left", "0", "2"}));
        if (chainDone)
            QVERIFY(chain.markDone());

        int asked = 0;
        RenameWalk::Walker walker(StoppedNumbering::job(), [&](const QFileInfo &) {
            ++asked;
            return RenameWalk::Stop;
        });
        if (opened)
            QVERIFY(RenameWalk::finishKilledWalk(root).startsWith(QStringLiteral("上次被中断的批量命名已完成")));
        else
            QVERIFY(walker.run(QFileInfo(root)).startsWith(QStringLiteral("上次被中断的批量命名已完成")));
        QCOMPARE(asked, 0);
        QCOMPARE(QDir(a).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{"0002.jpg", "0003.jpg", "v-00001.jpg", "v-00002.jpg"}));
        QCOMPARE(QDir(root).entryList(QDir::Files | QDir::Hidden, QDir::Name), (QStringList{"v-00003.jpg", "v-00004.jpg"}));
        const QMap<QString, QString> from{{"A/v-00001.jpg", "A/0001.jpg"}, {"A/v-00002.jpg", "A/v-00002.jpg"},
                                          {"v-00003.jpg", "0004.jpg"}, {"v-00004.jpg", "0005.jpg"}};
        for (auto it = from.cbegin(); it != from.cend(); ++it) {
            QFile page(root + '/' + it.key());
            QVERIFY(page.open(QIODevice::ReadOnly));
            QCOMPARE(page.readAll(), it.value().toUtf8());
        }
    }

    // The same stopped run (told to stop at A's second rename, or at its first, the sub-folder one
    // level deeper or two), its sub-folder's chain finished first on its own, before the run noted
    // that folder's end: by the finisher every opening runs there, by another job's chain started
    // there, or by the tool started on that folder with a rule that renames nothing. The run,
    // opened or started again afterwards, still numbers the later pages on from the file it
    // stopped at, as a run never killed does, asks nothing, and leaves no record in the tree.
    void aSubFolderFinishedOnItsOwnKeepsTheRunsNumbering_data()
    {
        QTest::addColumn<QString>("sub");
        QTest::addColumn<int>("stop");
        QTest::addColumn<QString>("first");
        QTest::addColumn<bool>("opened");
        for (const QString sub : {QStringLiteral("A"), QStringLiteral("A/A1")}) {
            for (const int stop : {int(StoppedNumbering::Stop::AtSecond), int(StoppedNumbering::Stop::AtFirst)}) {
                for (const QString first : {QStringLiteral("finisher"), QStringLiteral("chain"), QStringLiteral("tool")}) {
                    for (const bool opened : {true, false}) {
                        QTest::newRow(qPrintable(QStringLiteral("%1 stopped at its %2 rename, by %3, then %4")
                                                     .arg(sub, stop ? QStringLiteral("first") : QStringLiteral("second"), first,
                                                          opened ? QStringLiteral("opened") : QStringLiteral("started again"))))
                            << sub << stop << first << opened;
                    }
                }
            }
        }
    }
    void aSubFolderFinishedOnItsOwnKeepsTheRunsNumbering()
    {
        QFETCH(QString, sub);
        QFETCH(int, stop);
        QFETCH(QString, first);
        QFETCH(bool, opened);
        const auto stopped = StoppedNumbering::Stop(stop);
        const QString root =
            path(QStringLiteral("alone-%1-%2-%3-%4").arg(QString(sub).replace('/', '-')).arg(stop).arg(first).arg(opened));
        const QString a = root + '/' + sub + '/';
        QVERIFY(QDir().mkpath(a));
        QStringList names{"0004.jpg", "0005.jpg"};
        for (const QString &page : StoppedNumbering::pages(stopped))
            names << sub + '/' + page;
        for (const QString &name : names) {
            QFile page(root + '/' + name);
            QVERIFY(page.open(QIODevice::WriteOnly));
            page.write(name.toUtf8());
        }
        QVERIFY(StoppedNumbering::record(root, sub, stopped));
        // As a run never killed leaves the tree: in A only the renames before the stop; the
        // folder's pages numbered on from the file it stopped at.
        const bool atFirst = stopped == StoppedNumbering::Stop::AtFirst;
        const QStringList subAfter = atFirst ? QStringList{"0001.jpg", "0002.jpg", "v-00001.jpg"}
                                             : QStringList{"0002.jpg", "0003.jpg", "v-00001.jpg", "v-00002.jpg"};
        const QStringList rootAfter = atFirst ? QStringList{"v-00002.jpg", "v-00003.jpg"}
                                              : QStringList{"v-00003.jpg", "v-00004.jpg"};

        if (first == QLatin1String("finisher")) {
            QVERIFY(RenameWalk::finishKilledWalk(a).isEmpty());
            QVERIFY(!vorn::finishKilledChain(a).isEmpty());
        } else if (first == QLatin1String("chain")) {
            QVERIFY(!WorkspaceFiles::runRenameChain(a, {}).takenUp.isEmpty());
        } else {
            RenameWalk::Job nothing;
            nothing.pass = RenameWalk::Pass::Replace;
            nothing.subfolders = true;
            nothing.search = QStringLiteral("none of these");
            RenameWalk::Walker tool(nothing, [](const QFileInfo &) { return RenameWalk::Stop; });
            tool.run(QFileInfo(a));
            QCOMPARE(tool.renamed(), 0);
        }
        QCOMPARE(QDir(a).entryList(QDir::Files | QDir::Hidden, QDir::Name), subAfter);

        int asked = 0;
        RenameWalk::Walker walker(StoppedNumbering::job(), [&](const QFileInfo &) {
            ++asked;
            return RenameWalk::Stop;
        });
        const QString said = opened ? RenameWalk::finishKilledWalk(root) : walker.run(QFileInfo(root));
        QVERIFY2(said.startsWith(QStringLiteral("上次被中断的批量命名已完成")), qPrintable(said));
        QCOMPARE(asked, 0);
        QCOMPARE(QDir(a).entryList(QDir::Files | QDir::Hidden, QDir::Name), subAfter);
        QCOMPARE(QDir(root).entryList(QDir::Files | QDir::Hidden, QDir::Name), rootAfter);
        if (sub.contains('/'))
            QCOMPARE(QDir(root + "/A").entryList(QDir::Files | QDir::Hidden), QStringList());
        const QMap<QString, QString> from{{sub + "/v-00001.jpg", sub + (atFirst ? "/v-00001.jpg" : "/0001.jpg")},
                                          {rootAfter.at(0), "0004.jpg"}, {rootAfter.at(1), "0005.jpg"}};
        for (auto it = from.cbegin(); it != from.cend(); ++it) {
            QFile page(root + '/' + it.key());
            QVERIFY(page.open(QIODevice::ReadOnly));
            QCOMPARE(page.readAll(), it.value().toUtf8());
        }
    }

    // A killed chain is finished only for the files it recorded: a name that by now holds another
    // file is left alone (never overwritten), and the finishing says so.
    void aFileReplacedSinceTheKillIsLeftAlone()
    {
        const QString folder = path("replaced");
        QVERIFY(QDir().mkpath(folder));
        for (const QString &name : {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}) {
            QFile page(folder + '/' + name);
            QVERIFY(page.open(QIODevice::WriteOnly));
            page.write(name.toUtf8());
        }
        // As a kill leaves an exchange of a and b after its first step.
        const vorn::StepJournal journal(folder + "/.renaming-journal");
        QVERIFY(journal.begin({QStringLiteral("renames")}));
        const QString a = vorn::entryIdentity(folder + "/a.jpg");
        const QString b = vorn::entryIdentity(folder + "/b.jpg");
        QVERIFY(journal.append({QStringLiteral("plan"), "3", "a.jpg", "t.jpg", a, "b.jpg", "a.jpg", b, "t.jpg", "b.jpg", a}));
        QVERIFY(QFile::rename(folder + "/a.jpg", folder + "/t.jpg"));
        // Then b is replaced by another file.
        QVERIFY(QFile::remove(folder + "/b.jpg"));
        {
            QFile other(folder + "/b.jpg");
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.write("other");
        }
        const QString said = vorn::finishKilledChain(folder);
        QVERIFY2(said.contains("b.jpg"), qPrintable(said));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), QStringList({"b.jpg", "t.jpg"}));
        QFile other(folder + "/b.jpg");
        QVERIFY(other.open(QIODevice::ReadOnly));
        QCOMPARE(other.readAll(), QByteArray("other"));
        QVERIFY(vorn::finishKilledChain(folder).isEmpty());
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc >= 2 && qstrcmp(argv[1], "--child") == 0)
        return child(app.arguments().mid(2));
    TestKilledRenames test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_killedrenames.moc"
