// The workstation's report command with the real report tool beside this test program, on an X
// display of the test's own: one window "报表工具" comes, and the tool keeps its files beside itself.
#include "mainwindowfixture.h"
#include "../../longwait.h"

#include "mainwindow.h"
#include "programpaths.h"
#include "ui_mainwindow.h"
#include "uihelper.h"
#include "windowsearch.h"

#include <QAction>
#include <QProcess>
#include <QtTest>

class TestMainWindowReportTool : public QObject
{
    Q_OBJECT

private slots:
    void reportCommandStartsTheRealTool();

private:
    ProgramFolder m_folder;
};

namespace {

bool copyReplacing(const QString &from, const QString &to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

} // namespace

void TestMainWindowReportTool::reportCommandStartsTheRealTool()
{
    const QString beside = vorn::executableDir();
    QVERIFY(QDir().mkpath(beside + QStringLiteral("/kalvit")));
    for (const QString &file : QDir(QStringLiteral(VORN_BIN_DIR "/kalvit")).entryList(QDir::Files))
        QVERIFY(copyReplacing(QStringLiteral(VORN_BIN_DIR "/kalvit/") + file, beside + QStringLiteral("/kalvit/") + file));
    QVERIFY(copyReplacing(QStringLiteral(VORN_BIN_DIR "/libvorn_prompter.so"), beside + QStringLiteral("/libvorn_prompter.so")));
    QDir(beside + QStringLiteral("/kalvit/template")).removeRecursively();

    UiHelper::TestPrompter prompter;
    QTemporaryDir elsewhere;
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(elsewhere.path());
    auto window = std::make_unique<MainWindow>();
    window->ui->action_rpt->trigger();
    QVERIFY(window->reportToolProcess);
    // The tool's start on a busy machine may take long: its window is waited for, not a fixed time.
    QVERIFY2(LongWait::until([] { return vorn::findTopLevelWindowByTitle(QStringLiteral("报表工具")) != 0; }),
             "the report tool's window did not show");
    window->ui->action_rpt->trigger();
    QCOMPARE(prompter.toasts().last().message, QStringLiteral("报表工具已启动"));
    QCOMPARE(window->reportToolProcess->state(), QProcess::Running);

    QVERIFY(QFileInfo(beside + QStringLiteral("/kalvit/template")).isDir());
    QVERIFY(!QFileInfo::exists(m_folder.path() + QStringLiteral("/template")));
    QVERIFY(!QFileInfo::exists(elsewhere.path() + QStringLiteral("/template")));

    QProcess *process = window->reportToolProcess;
    process->kill();
    process->waitForFinished(5000);
    QDir::setCurrent(oldCwd);
    window.reset();
    delete process;
}

QTEST_MAIN(TestMainWindowReportTool)
#include "tst_mainwindow_reporttool.moc"
