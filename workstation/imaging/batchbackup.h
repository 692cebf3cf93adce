#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include "stepjournal.h"

// The copies a batch run keeps of the pages it is about to change, in one folder, with a small
// journal beside them: which copy belongs to which page, which page each pass of the run has begun
// and finished, and whether the run came to its end. Copies and journal lines are on disk before
// the page is touched, so a run killed halfway leaves everything a later start of the program needs
// to put every page back, or to go on where the run stopped.
class BatchBackup
{
public:
    // Reads the journal the folder holds.
    explicit BatchBackup(QString folder);

    QString folder() const { return m_folder; }

    // Reads what the journal of the folder says (nothing there: no copies, no run).
    void load();
    // Page path -> path of its copy, for every page copied and not yet put back.
    const QMap<QString, QString> &copies() const { return m_copies; }
    // A run was begun and never came to its end (killed, or the machine stopped).
    bool unfinished() const { return m_started && !m_finished; }
    // One-click undo of the run was begun and some pages are not back yet (the program was killed
    // while it put them back): their copies stay until the undo is taken up again or given up.
    bool undoUnfinished() const { return m_undoing && !m_copies.isEmpty(); }
    // One-click undo was begun and every page is back: only the journal is left of the run (the
    // program was killed before the undo dropped it).
    bool undoDone() const { return m_undoing && m_copies.isEmpty(); }
    // Records that one-click undo begins. Undo goes on when the record cannot be written (a full
    // disk): it needs no room.
    void beginUndo();

    // Deletes the copies and the journal. False when a file of the folder could not be removed.
    bool clear();
    // Begins a new run: the folder emptied and made, a new journal. False when it cannot be written.
    bool start();
    // Copies the page into the folder, synced, and records it. A page already copied in this run
    // keeps its first copy. False when the copy or its record is not on disk.
    bool backUp(const QString &page);
    // A pass of the run begins or has finished a page. A page begun but not finished counts as
    // finished when its bytes are no longer those it had at the beginning (the save went through
    // just before a kill).
    bool begin(const QString &pass, const QString &page);
    bool finish(const QString &pass, const QString &page);
    bool isDone(const QString &pass, const QString &page) const;
    // The run came to its end (finished or cancelled by the operator). Needs no room on the disk.
    bool markFinished();

    enum class Restore {
        Restored,     // the copy is the page again
        NeverChanged, // the page holds the copy's bytes: nothing to put back, the copy is gone
        NotRestored   // page and copy as they were
    };
    // Puts the copy (the one recorded for the page) back over the page: renamed when both lie on
    // one disk, else brought beside the page under a name of its own first and renamed over it, so
    // the page is replaced in one step and never missing. A page the run never changed is left as
    // it is, and only its copy goes. Each page is recorded before it is put back, so that an undo
    // killed halfway knows the pages it put back from the copies it had not yet.
    Restore restore(const QString &page, const QString &copy);

private:
    bool append(const QStringList &fields);
    void forgetRestored(const QString &page);

    QString m_folder;
    vorn::StepJournal m_journal;
    QMap<QString, QString> m_copies;
    // "pass\npage" -> digest at the beginning; and the ones finished.
    QMap<QString, QByteArray> m_begun;
    QSet<QString> m_done;
    // Page -> identity of its copy, for the pages an undo began to put back.
    QMap<QString, QString> m_restoring;
    bool m_started = false;
    bool m_finished = false;
    bool m_undoing = false;
};
