// The main window's launchers: tool windows, the help document, the report tool and the two
// external AI tools.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "aboutusdlg.h"
#include "archivetempdialog.h"
#include "batchsplitjointool.h"
#include "dictdialog.h"
#include "entrydetection.h"
#include "imageconvertdlg.h"
#include "mosaicimages.h"
#include "pdftooldlg.h"
#include "pdftoolwidget.h"
#include "programpaths.h"
#include "programstart.h"
#include "qcimagetool.h"
#include "renametools.h"
#include "settingshelper.h"
#include "splittooldlg.h"
#include "statisticsdlg.h"
#include "systemmanagewidget.h"
#include "uihelper.h"
#include "waitingdlg.h"
#include "windowsearch.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

namespace {

// A modal tool window that goes when its run ends.
template <typename Window>
void runModal(Window *window)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->exec();
}

// A top-level tool window that lives until the operator closes it.
void showTool(QWidget *window, bool maximised)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (maximised)
        window->showMaximized();
    else
        window->show();
}

// The settings of one external AI tool: the shell script that starts it and the title of the
// main window by which it is recognised, both relative to the tools' working folder when not
// absolute.
struct AiToolSettings
{
    QString scriptKey;
    QString scriptDefault;
    QString titleKey;
    QString titleDefault;
    QString waitingText;
    QString name;
};

const QString aiWorkDirKey = QStringLiteral("ai/work-dir");

QString settingOr(const QString &key, const QString &fallback)
{
    const QVariant value = SettingsHelper::getSettingsValue(key);
    return value.isValid() ? value.toString() : fallback;
}

QString aiWorkDir()
{
    return settingOr(aiWorkDirKey, vorn::programDir() + QStringLiteral("/ai_tools"));
}

AiToolSettings aiToolSettings(bool retouching)
{
    if (retouching)
        return {QStringLiteral("ai/photo-script"), QStringLiteral("ai_photo.sh"), QStringLiteral("ai/photo-title"),
                QStringLiteral("AI Retouch"), QStringLiteral("AI修图启动中"), QStringLiteral("AI修图")};
    return {QStringLiteral("ai/entry-script"), QStringLiteral("ai_entry.sh"), QStringLiteral("ai/entry-title"),
            QStringLiteral("AI Entry"), QStringLiteral("AI著录启动中"), QStringLiteral("AI著录")};
}

} // namespace

void MainWindow::on_ac_about_us_triggered()
{
    runModal(new AboutUsDlg);
}

void MainWindow::on_action_archive_temp_triggered()
{
    auto *dialog = new ArchiveTempDialog;
    // Maximised as it appears: a dialog already shown would not become modal.
    dialog->setWindowState(dialog->windowState() | Qt::WindowMaximized);
    runModal(dialog);
}

void MainWindow::on_action_convert_triggered()
{
    runModal(new ImageConvertDlg);
}

void MainWindow::on_action_dict_triggered()
{
    runModal(new DictDialog);
}

void MainWindow::on_action_fj_triggered()
{
    runModal(new SplitToolDlg);
}

void MainWindow::on_action_pdf_statistics_triggered()
{
    runModal(new PdfToolDlg);
}

void MainWindow::on_action_pdf_extract_triggered()
{
    showTool(new PdfToolWidget, false);
}

void MainWindow::on_action_pj_triggered()
{
    showTool(new MosaicImages(currentFolderPath), true);
}

void MainWindow::on_action_qc_entry_triggered()
{
    showTool(new EntryDetection, true);
}

void MainWindow::on_action_qc_image_triggered()
{
    showTool(new QcImageTool, true);
}

void MainWindow::on_action_rename_triggered()
{
    auto *tool = new RenameTools;
    tool->setWindowFlags(tool->windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    showTool(tool, false);
}

void MainWindow::on_action_split_join_triggered()
{
    showTool(new BatchSplitJoinTool, false);
}

void MainWindow::on_action_statistics_triggered()
{
    showTool(new StatisticsDlg, true);
}

void MainWindow::on_action_sys_manage_triggered()
{
    (new SystemManageWidget(0))->showMaximized();
}

void MainWindow::on_action_help_doc_triggered()
{
    static const QString path = vorn::executableDir() + QStringLiteral("/Lumdex影像扫描加工系统用户手册.pdf");
    if (!QFileInfo::exists(path)) {
        UiHelper::showFailureToast(QStringLiteral("未找到用户手册：") + QFileInfo(path).fileName());
        return;
    }
    const bool opened = vorn::openWithDesktop(path, [] {
        UiHelper::showFailureToast(QStringLiteral("无法打开用户手册：系统中没有可打开PDF文件的程序"));
    });
    qDebug() << opened << path;
}

// The report tool is found beside the workstation, never in the working folder; one process
// object serves every start of the run, and a running tool is not started twice.
void MainWindow::on_action_rpt_triggered()
{
    if (!reportToolProcess)
        reportToolProcess = new QProcess;
    else if (reportToolProcess->processId() > 0) {
        UiHelper::showToast(QStringLiteral("报表工具已启动"), QStringLiteral("#FF0000"), QStringLiteral("#FFFFFF"));
        return;
    }
    // The report tool keeps its templates beside itself.
    reportToolProcess->setProcessEnvironment(vorn::suiteProgramEnvironment());
    reportToolProcess->start(vorn::suiteProgram(QStringLiteral("kalvit/kalvit")), {QStringLiteral("-ipc")},
                             QIODevice::ReadWrite);
    reportToolProcess->waitForStarted(2000);
}

void MainWindow::on_action_ai_entry_triggered()
{
    runAiTool(false);
}

void MainWindow::on_action_ai_photo_triggered()
{
    runAiTool(true);
}

// Starts the tool's script (as "/bin/sh <script>", never through a command line) and waits,
// polling every 500 ms, until a window with the tool's title appears; "取消" or Escape ends the
// wait. A script that is not there is reported at once: no window could ever come.
void MainWindow::runAiTool(bool retouching)
{
    const AiToolSettings tool = aiToolSettings(retouching);
    const QString workDir = aiWorkDir();
    const QString script = QDir(workDir).absoluteFilePath(settingOr(tool.scriptKey, tool.scriptDefault));
    const QString windowTitle = settingOr(tool.titleKey, tool.titleDefault);

    if (!QFileInfo(script).isFile()) {
        qWarning() << "启动脚本不存在" << script;
        UiHelper::showToast(QStringLiteral("%1启动脚本不存在：%2").arg(tool.name, script), QStringLiteral("#FF0000"),
                            QStringLiteral("#FFFFFF"));
        return;
    }
    const bool started = vorn::startScriptDetached(script, QDir(workDir).exists() ? workDir : QString());
    qDebug() << "启动bat" << started;

    WaitingDlg waiting;
    connect(&waiting, &WaitingDlg::sigCancel, &waiting, &QDialog::reject);
    QTimer poll;
    poll.setInterval(500);
    connect(&poll, &QTimer::timeout, &waiting, [&waiting, &tool, windowTitle, retouching] {
        const WId window = vorn::findTopLevelWindowByTitle(windowTitle);
        if (!window) {
            waiting.processUpdate(tool.waitingText);
            return;
        }
        if (retouching)
            vorn::setTopLevelWindowTitle(window, QStringLiteral("AI修图"));
        waiting.accept();
    });
    poll.start();
    waiting.exec();
}
