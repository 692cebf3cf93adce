#pragma once

#include <QFutureWatcher>
#include <QString>

#include <atomic>
#include <functional>

class QObject;
class WaitingDlg;

// Raised by the main window's waiting dialog (its cancel button, or Escape) and cleared when one of
// the main window's tasks starts. Jobs read it between their units of work and return early once it
// is set; the GUI thread writes it while a worker reads it. Tools keep cancel flags of their own.
extern std::atomic<bool> taskCancelled;

// Long jobs leave the GUI thread only through here: the job runs on the global thread pool while a
// modal WaitingDlg shows the texts it emits and offers cancel.
namespace BackgroundTask {

// The main window's runner. Runs job and returns once it has finished and the dialog has closed.
// The watcher is created with watcherParent, stored in watcher and fully connected before the job
// starts, so a job may emit progress at once; it is cleared again only after the job has returned.
// When the job was not cancelled and finishText is not empty, the information box "提示" shows
// finishText. An exception escaping the job, or an empty job, ends it as finished. GUI thread only.
void run(QObject *watcherParent, QFutureWatcher<void> *&watcher, std::function<void()> job,
         const QString &finishText);

// Runs dialog modally until finished() holds. A dialog closed any other way (Escape) while the job
// still runs counts as a cancel request (the dialog's sigCancel) and is shown again, so the caller
// never goes on while its job, and whatever the job reports through, are still in use.
void execUntilFinished(WaitingDlg &dialog, const std::function<bool()> &finished);

// Starts job on the global thread pool under watcher, whose progress text reaches the dialog, and
// runs dialog until the job has returned: the dialog closes when, and only when, the job has ended,
// also when the job throws or ends before the dialog is on screen. The dialog's cancel is the
// caller's to connect. GUI thread only.
void execWhileRunning(WaitingDlg &dialog, QFutureWatcher<void> &watcher, std::function<void()> job);

// A tool's cancel: the dialog's cancel (its button, or Escape) raises cancelled, and the dialog
// says "正在取消，请等待..." until the job has returned. GUI thread only.
void cancelInto(WaitingDlg &dialog, std::atomic<bool> &cancelled);

// Shows text in the dialog the watcher's job runs behind; callable from the job's thread.
void reportProgress(QFutureWatcher<void> *watcher, const QString &text);

} // namespace BackgroundTask
