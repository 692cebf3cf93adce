#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace vorn {

// One rename inside a folder (for the copies a chain ends with: from a path, to a name in the folder).
struct RenameStep
{
    QString from;
    QString to;
    bool operator==(const RenameStep &other) const { return from == other.from && to == other.to; }
};

// What a renaming chain did. On failure, failedStep names the step that could not be done; the
// steps before it were undone, except those listed in notRestored (their files keep the new name:
// nothing is lost either way). takenUp says what the chain's start finished of a chain that a
// killed run left in the folder (empty when there was none). failedCopies are the sources of
// the copies that could not be made.
struct RenameReport
{
    bool ok = true;
    RenameStep failedStep;
    QList<RenameStep> notRestored;
    int renamed = 0;
    QString takenUp;
    QStringList copied;
    QStringList failedCopies;
    // A chain going on past failures: the steps that failed (with the system's reason, in
    // errors) and the steps left out because they would have moved what a failed one was to
    // put in place.
    QList<RenameStep> failedSteps;
    QStringList errors;
    QList<RenameStep> leftOut;
    // A chain asking on failures (ChainCalls::goOn): the step at which it was told to stop, -1
    // when it was not.
    int stoppedAt = -1;
};

// What a chain does when a step fails: undo the steps done (the chain is all or nothing), or
// go on with the steps that do not depend on the failed one.
enum class OnFailure { UndoAll, GoOn };

// Every chain of renames inside a folder that must not stop half way goes through here. The
// chain is recorded in the folder's journal (".renaming-journal"), each rename with the identity of
// the file it moves, before its first step; the journal goes after its last. The steps run in
// order and never overwrite; when one fails the steps done are undone (or, with OnFailure::GoOn,
// the steps that do not depend on it go on). When the renames are done,
// the copies (from a path to a name in the folder, never over a file) are made. When the record
// cannot be written nothing is done (ok is false, failedStep the first step).
// The start of a chain first finishes one a killed run left in the folder; when that one was
// this very job (the same job fields), it is not run a second time.
RenameReport runRenamingChain(const QString &folder, const QStringList &job, const QList<RenameStep> &steps,
                              const QList<RenameStep> &copies = {}, OnFailure onFailure = OnFailure::UndoAll);

// A chain whose every step moves a file of its own (a rename tool's pass over a folder) asks its
// caller instead of following an OnFailure.
struct ChainCalls
{
    // Asked when a step fails, with the system's reason: true goes on with the next step (no other
    // step depends on the failed one), false takes no further step. The failure is recorded before
    // the question, so a run killed while asking is finished as one that went on.
    std::function<bool(const RenameStep &step, const QString &error)> goOn;
    // Called when the chain has taken its last step (with the step it stopped at, or -1), while its
    // record is still on the disk: a caller keeping a record of its own over several folders notes
    // the folder's end there, so that a kill leaves at least one of the two records. Also called by
    // finishKilledChain when it finishes such a chain.
    std::function<void(int stoppedAt)> ending;
};

// As above, but a failed step is handed to calls.goOn; the steps are renames only.
RenameReport runRenamingChain(const QString &folder, const QStringList &job, const QList<RenameStep> &steps,
                              const ChainCalls &calls);

// Finishes the chain a killed run left in folder, as that run would have ended: the steps not yet
// taken are taken (or, for a chain that was being undone, the steps taken are undone), each only
// while the file it moves is still the one recorded (by its identity, which a rename keeps) and
// never over another file; the copies not yet made are made. Returns what it did, for the
// operator (empty when the folder holds no such chain); *job, when given, gets the chain's job.
// Called where a folder is opened and at the start of every chain.
QString finishKilledChain(const QString &folder, QStringList *job = nullptr);
// As above; ending is called (as ChainCalls::ending) once the chain is finished, before its record goes.
// goOn, when given, is asked (as ChainCalls::goOn) when a step the killed run had not taken fails
// now: the failure is recorded, and false takes no further step (the stop is recorded too).
QString finishKilledChain(const QString &folder, QStringList *job, const std::function<void(int stoppedAt)> &ending,
                          const std::function<bool(const RenameStep &step, const QString &error)> &goOn = {});

// A chain of a run over the folders of a tree (the rename tool's) has the job {tag, the folder's
// path relative to the run's top folder}; the run keeps a record of its own, named
// treeRunJournalName(tag), in that top folder, headed by a job whose first field is tag and
// listing its folders in a record "folders". Whoever finishes such a chain after a kill (opening
// its folder, another job's chain started there) notes its end in the run's record while the
// chain's own record is still on the disk: {"ended", relative path, the step it stopped at or -1}.
// The run, finished later, then goes on from where that folder's renames ended, not from the
// folder's end.
QString treeRunJournalName(const QString &tag);
// Whether record is such a note of a folder's end; *relative and *stoppedAt get what it says.
bool isTreeRunFolderEnd(const QStringList &record, QString *relative, int *stoppedAt);

class StepJournal;

// A chain whose job keeps a journal of its own for more than its renames (as the scan server's
// filing job does): the plan goes into that journal, begun by the job, as one more of its
// records, and so do the records of failures and of an undo; the folder's journal is not used.
// The job records the chain's end in its own terms, takes the chain up after a kill
// (finishKilledChain with the journal's records) and removes the journal. When the plan cannot
// be recorded nothing is done (ok is false, failedStep the first step); a job that keeps no
// journal (journal is not there) records nothing.
RenameReport runRenamingChain(const StepJournal &journal, const QString &folder, const QList<RenameStep> &steps,
                              OnFailure onFailure = OnFailure::UndoAll);

// Finishes, as finishKilledChain above does, the chain a killed job recorded in its own journal:
// records are that journal's (the chain passes over the job's other records). Writes no record.
// Returns what it did, empty when the records hold no plan; *renamesStand, when given, tells
// whether the chain's renames are made (false when it was undone or never planned).
QString finishKilledChain(const QString &folder, const QList<QStringList> &records, bool *renamesStand = nullptr);

// The record of a chain's plan, as the chain writes it, of renames whose files' identities the
// job took before the first of them: for a job that kept a plan in a form of its own, to take it
// up through finishKilledChain.
QStringList renamingPlanRecord(const QList<RenameStep> &steps, const QStringList &identities);
// Whether a record of a job's journal is a chain's plan.
bool isRenamingPlan(const QStringList &record);

} // namespace vorn
