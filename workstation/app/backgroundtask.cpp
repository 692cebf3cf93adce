// The background task runner: a job on the pool behind the modal waiting dialog.
#include "backgroundtask.h"

#include "ocrengine.h"
#include "uihelper.h"
#include "waitingdlg.h"

#include <QDebug>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <malloc.h>

std::atomic<bool> taskCancelled{false};

namespace BackgroundTask {

void execUntilFinished(WaitingDlg &dialog, const std::function<bool()> &finished)
{
    dialog.execUntil(finished);
}

void execWhileRunning(WaitingDlg &dialog, QFutureWatcher<void> &watcher, std::function<void()> job)
{
    bool finished = false;
    // Everything a job reaches is in place before it starts: it reports through this watcher.
    const QMetaObject::Connection ended = QObject::connect(&watcher, &QFutureWatcherBase::finished, &dialog, [&] {
        qDebug() << "finished";
        finished = true;
        dialog.accept();
    }, Qt::DirectConnection);
    const QMetaObject::Connection progress =
        QObject::connect(&watcher, &QFutureWatcherBase::progressTextChanged, &dialog, &WaitingDlg::processUpdate);

    // The pool task calls the job through a reference to this copy, which outlives the job because
    // nothing here returns before the job has finished. An empty function throws, which the pool
    // task takes as the end of the job.
    const std::function<void()> &jobRef = job;
    watcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [&jobRef] { jobRef(); }));

    execUntilFinished(dialog, [&finished] { return finished; });
    QObject::disconnect(ended);
    QObject::disconnect(progress);
    // A job's pages are freed by now, and the text recognisers its threads opened are idle: they are
    // closed, and the allocator's arenas, which keep what is freed until trimmed, give it back.
    releaseIdleOcrEngines();
    malloc_trim(0);
}

void cancelInto(WaitingDlg &dialog, std::atomic<bool> &cancelled)
{
    QObject::connect(&dialog, &WaitingDlg::sigCancel, &dialog, [&dialog, &cancelled] {
        cancelled = true;
        dialog.processUpdate(QStringLiteral("正在取消，请等待..."));
    }, Qt::DirectConnection);
}

void reportProgress(QFutureWatcher<void> *watcher, const QString &text)
{
    if (watcher)
        emit watcher->progressTextChanged(text);
}

void run(QObject *watcherParent, QFutureWatcher<void> *&watcher, std::function<void()> job,
         const QString &finishText)
{
    taskCancelled = false;
    WaitingDlg dialog;
    QObject::connect(&dialog, &WaitingDlg::sigCancel, &dialog, [] { taskCancelled = true; },
                     Qt::DirectConnection);

    watcher = new QFutureWatcher<void>(watcherParent);
    QFutureWatcher<void> *const current = watcher;
    execWhileRunning(dialog, *current, std::move(job));
    if (!finishText.isEmpty() && !taskCancelled)
        UiHelper::showInfoBox(QStringLiteral("提示"), finishText);

    current->disconnect();
    current->deleteLater();
    watcher = nullptr;
}

} // namespace BackgroundTask
