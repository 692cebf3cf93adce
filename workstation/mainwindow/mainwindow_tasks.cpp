// The background task runner of the main window.
#include "backgroundtask.h"
#include "mainwindow.h"

#include "uihelper.h"
#include "waitingdlg.h"

#include <QDebug>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

std::atomic<bool> taskCancelled{false};

namespace BackgroundTask {

void execUntilFinished(WaitingDlg &dialog, const std::function<bool()> &finished)
{
    // A reopened dialog raises the flag itself, also where its cancel is not connected to it.
    QObject::connect(&dialog, &WaitingDlg::sigCancel, &dialog, [] { taskCancelled = true; },
                     Qt::DirectConnection);
    dialog.execUntil(finished);
}

void run(QObject *watcherParent, QFutureWatcher<void> *&watcher, std::function<void()> job,
         const QString &finishText)
{
    taskCancelled = false;
    WaitingDlg dialog;
    bool finished = false;

    // Everything a job reaches is in place before it starts: it reports through this watcher.
    watcher = new QFutureWatcher<void>(watcherParent);
    QFutureWatcher<void> *const current = watcher;
    QObject::connect(current, &QFutureWatcherBase::finished, &dialog, [&] {
        qDebug() << "finished";
        finished = true;
        dialog.accept();
        if (!finishText.isEmpty() && !taskCancelled)
            UiHelper::showInfoBox(QStringLiteral("提示"), finishText);
    }, Qt::DirectConnection);
    QObject::connect(current, &QFutureWatcherBase::progressTextChanged, &dialog, &WaitingDlg::processUpdate);
    QObject::connect(&dialog, &WaitingDlg::sigCancel, &dialog, [] { taskCancelled = true; },
                     Qt::DirectConnection);

    // The pool task calls the job through a reference to the runner's copy, which outlives the
    // job because the runner does not return before the job has finished. An empty function
    // throws, which the pool task takes as the end of the job.
    const std::function<void()> &jobRef = job;
    QFuture<void> future = QtConcurrent::run(QThreadPool::globalInstance(), [&jobRef] { jobRef(); });
    current->setFuture(future);

    execUntilFinished(dialog, [&finished] { return finished; });

    current->disconnect();
    current->deleteLater();
    watcher = nullptr;
}

} // namespace BackgroundTask

void MainWindow::runTaskWithWaitingDlg(std::function<void()> job, const QString &finishText)
{
    BackgroundTask::run(this, taskWatcher, std::move(job), finishText);
}
