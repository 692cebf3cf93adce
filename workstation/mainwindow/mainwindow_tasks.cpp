// The main window's background tasks run through the frame's runner.
#include "backgroundtask.h"
#include "mainwindow.h"

void MainWindow::runTaskWithWaitingDlg(std::function<void()> job, const QString &finishText)
{
    BackgroundTask::run(this, taskWatcher, std::move(job), finishText);
}
