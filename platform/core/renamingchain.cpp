#include "renamingchain.h"

#include "replacingfile.h"
#include "stepjournal.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace vorn {

namespace {

bool renameInFolder(const QDir &dir, const QString &from, const QString &to, QString *error = nullptr)
{
    // QFile::rename refuses an existing target, so no step can overwrite a page; it renames
    // folders as well as files.
    QFile entry(dir.filePath(from));
    if (entry.rename(dir.filePath(to)))
        return true;
    if (error)
        *error = entry.errorString();
    return false;
}

// The steps that a chain going on past failures leaves out: the failed ones and those moving
// what a left-out step was to have put in place.
QSet<int> leftOut(const QList<RenameStep> &steps, const QSet<int> &failed)
{
    QSet<int> out;
    QSet<QString> missing;
    for (int i = 0; i < steps.size(); ++i) {
        if (failed.contains(i) || missing.contains(steps.at(i).from)) {
            out.insert(i);
            missing.insert(steps.at(i).to);
        }
    }
    return out;
}

void undoSteps(const QDir &dir, const QList<RenameStep> &done, RenameReport *report)
{
    for (int i = done.size() - 1; i >= 0; --i) {
        const RenameStep &step = done.at(i);
        if (!renameInFolder(dir, step.to, step.from)) {
            qWarning() << "重命名还原失败:" << step.to << "->" << step.from;
            report->notRestored.prepend(step);
        }
    }
}

const char ChainJournalName[] = ".renaming-journal";

StepJournal chainJournal(const QString &folder)
{
    return StepJournal(QDir(folder).filePath(QLatin1String(ChainJournalName)));
}

// A copy into the folder that a chain ends with: from a path, to a name in the folder.
using CopyStep = RenameStep;

// The identity of the file each step moves: the one its name holds when the step is taken.
// Steps that each move a file of their own (ownFiles) are recorded with the file their name holds
// now: such a step from a name an earlier step moves to runs only once that earlier step failed.
QStringList identitiesOf(const QDir &dir, const QList<RenameStep> &steps, bool ownFiles = false)
{
    QStringList identities;
    QHash<QString, QString> identityAt; // the file each name holds when its step is taken
    for (const RenameStep &step : steps) {
        QString identity = identityAt.contains(step.from) && !ownFiles ? identityAt.take(step.from)
                                                                       : entryIdentity(dir.filePath(step.from));
        identities << identity;
        identityAt.insert(step.to, identity);
    }
    return identities;
}

// The plan of a chain: its renames, each with the identity of the file it moves, then the
// copies. One record holds the whole plan, so that a kill leaves either all of it or none.
QStringList planRecord(const QList<RenameStep> &steps, const QStringList &identities, const QList<CopyStep> &copies)
{
    QStringList plan{QStringLiteral("plan"), QString::number(steps.size())};
    for (int i = 0; i < steps.size(); ++i)
        plan << steps.at(i).from << steps.at(i).to << identities.value(i);
    for (const CopyStep &copy : copies)
        plan << copy.from << copy.to;
    return plan;
}

// Records the chain of job: its renames, each with the identity of the file it moves, and the
// copies after them. False when the record is not on the disk (then nothing may be done).
bool recordChain(const QDir &dir, const QStringList &job, const QList<RenameStep> &steps,
                 const QList<CopyStep> &copies, bool ownFiles = false)
{
    const StepJournal journal = chainJournal(dir.path());
    if (journal.begin(job) && journal.append(planRecord(steps, identitiesOf(dir, steps, ownFiles), copies)))
        return true;
    qWarning() << "重命名记录无法写入，未执行:" << journal.path();
    journal.remove();
    return false;
}

void endChain(const QDir &dir)
{
    const StepJournal journal = chainJournal(dir.path());
    journal.markDone();
    journal.remove();
}

// Runs a recorded chain's renames; a failure undoes them (recorded first, so that a kill while
// undoing is finished as an undo), or, going on, is recorded and leaves out the steps after it
// that depend on it. With calls, a failure is recorded as "skipped" and the caller decides
// whether the chain goes on; a stop is recorded before the chain ends.
RenameReport renameRecorded(const QDir &dir, const StepJournal &journal, const QList<RenameStep> &steps,
                            OnFailure onFailure, const ChainCalls *calls = nullptr)
{
    RenameReport report;
    QList<RenameStep> done;
    QSet<QString> missing;
    for (int i = 0; i < steps.size(); ++i) {
        const RenameStep &step = steps.at(i);
        if (missing.contains(step.from)) {
            missing.insert(step.to);
            report.leftOut.append(step);
            continue;
        }
        QString error;
        const bool renamed = renameInFolder(dir, step.from, step.to, &error);
        qDebug() << "重命名:" << step.from << "->" << step.to << "结果:" << renamed;
        if (!renamed && calls) {
            qWarning() << "重命名失败:" << step.from << "->" << step.to << error;
            journal.append({QStringLiteral("skipped"), QString::number(i)});
            report.ok = false;
            report.failedSteps.append(step);
            report.errors.append(error);
            if (calls->goOn && !calls->goOn(step, error)) {
                journal.append({QStringLiteral("stopped"), QString::number(i)});
                report.stoppedAt = i;
                return report;
            }
            continue;
        }
        if (!renamed && onFailure == OnFailure::GoOn) {
            qWarning() << "重命名失败:" << step.from << "->" << step.to << error;
            journal.append({QStringLiteral("failed"), QString::number(i)});
            report.ok = false;
            report.failedSteps.append(step);
            report.errors.append(error);
            missing.insert(step.to);
            continue;
        }
        if (!renamed) {
            report.ok = false;
            report.failedStep = step;
            journal.append({QStringLiteral("undo")});
            undoSteps(dir, done, &report);
            report.renamed = 0;
            return report;
        }
        done.append(step);
        ++report.renamed;
    }
    return report;
}

RenameReport unrecorded(const QList<RenameStep> &steps)
{
    RenameReport report;
    report.ok = false;
    report.failedStep = steps.value(0);
    return report;
}

// Finishes a killed chain from its records (those after its journal's head) as finishKilledChain
// says. Returns what it did, empty when the records hold no plan (a kill before it was on the
// disk: the job took no step); *undone, when given, tells whether the chain was being undone,
// *stopped the step a chain asking on failures was told to stop at (-1 when none).
QString takeUpChain(const QString &folder, const QList<QStringList> &records, bool *undone, int *stopped = nullptr,
                    const std::function<bool(const RenameStep &, const QString &)> &goOn = {})
{
    const QDir dir(folder);
    QList<RenameStep> steps;
    QStringList identities;
    QList<CopyStep> copies;
    QSet<int> failed;
    QSet<int> skipped;
    int stoppedAt = -1;
    bool undo = false;
    bool planned = false;
    for (const QStringList &record : records) {
        if (record.value(0) == QLatin1String("plan")) {
            planned = true;
            const int count = record.value(1).toInt();
            int i = 2;
            for (int k = 0; k < count && i + 2 < record.size(); ++k, i += 3) {
                steps.append({record.at(i), record.at(i + 1)});
                identities.append(record.at(i + 2));
            }
            for (; i + 1 < record.size(); i += 2)
                copies.append({record.at(i), record.at(i + 1)});
        } else if (record.value(0) == QLatin1String("undo")) {
            undo = true;
        } else if (record.value(0) == QLatin1String("failed")) {
            failed.insert(record.value(1).toInt());
        } else if (record.value(0) == QLatin1String("skipped")) {
            skipped.insert(record.value(1).toInt());
        } else if (record.value(0) == QLatin1String("stopped")) {
            stoppedAt = record.value(1).toInt();
        }
    }
    if (undone)
        *undone = undo;
    if (!planned) {
        if (stopped)
            *stopped = stoppedAt;
        return QString();
    }
    // Steps a chain going on past a failure left out are not taken now either; nor are those a
    // chain asking on failures skipped, or those after the step it was told to stop at.
    QSet<int> out = leftOut(steps, failed) + skipped;
    for (int i = stoppedAt; stoppedAt >= 0 && i < steps.size(); ++i)
        out.insert(i);
    // How many steps the killed run took: the count whose names hold what the disk holds (the
    // most of them when several do, as a sort that gives a page its own name back does).
    QHash<QString, QString> real;
    QHash<QString, QString> expected;
    for (int i = 0; i < steps.size(); ++i) {
        for (const QString &name : {steps.at(i).from, steps.at(i).to}) {
            if (!real.contains(name))
                real.insert(name, entryIdentity(dir.filePath(name)));
        }
    }
    for (int i = steps.size() - 1; i >= 0; --i)
        expected.insert(steps.at(i).to, QString());
    for (int i = steps.size() - 1; i >= 0; --i) {
        // A name a step moves from holds, before any step, the file of the first step from it.
        bool earlierTo = false;
        for (int j = 0; j < i && !earlierTo; ++j)
            earlierTo = steps.at(j).to == steps.at(i).from;
        if (!earlierTo)
            expected.insert(steps.at(i).from, identities.at(i));
    }
    int wrong = 0;
    for (auto it = real.cbegin(); it != real.cend(); ++it)
        wrong += expected.value(it.key()) != it.value();
    int taken = 0;
    int fewest = wrong;
    for (int i = 0; i < steps.size(); ++i) {
        const RenameStep &step = steps.at(i);
        if (out.contains(i))
            continue;
        for (const QString &name : {step.from, step.to}) {
            wrong -= expected.value(name) != real.value(name);
            expected.insert(name, name == step.to ? identities.at(i) : QString());
            wrong += expected.value(name) != real.value(name);
        }
        if (wrong <= fewest) {
            fewest = wrong;
            taken = i + 1;
        }
    }
    int renamed = 0;
    QStringList leftAlone;
    QStringList notRenamed; // still the recorded file, but its new name is taken (or the rename failed)
    if (undo) {
        for (int i = taken - 1; i >= 0; --i) {
            const RenameStep &step = steps.at(i);
            if (out.contains(i))
                continue;
            if (entryIdentity(dir.filePath(step.to)) == identities.at(i) && renameInFolder(dir, step.to, step.from))
                ++renamed;
            else if (entryIdentity(dir.filePath(step.from)) != identities.at(i))
                leftAlone.append(step.to);
        }
    } else {
        for (int i = taken; i < steps.size(); ++i) {
            const RenameStep &step = steps.at(i);
            if (out.contains(i))
                continue;
            QString error;
            if (entryIdentity(dir.filePath(step.from)) != identities.at(i)) {
                if (entryIdentity(dir.filePath(step.to)) != identities.at(i))
                    leftAlone.append(step.from);
            } else if (renameInFolder(dir, step.from, step.to, &error)) {
                ++renamed;
            } else {
                notRenamed.append(step.from);
                // A chain that asks on failures asks now, as the killed run would have.
                if (goOn) {
                    const StepJournal journal = chainJournal(folder);
                    journal.append({QStringLiteral("skipped"), QString::number(i)});
                    if (!goOn(step, error)) {
                        journal.append({QStringLiteral("stopped"), QString::number(i)});
                        stoppedAt = i;
                        break;
                    }
                }
            }
        }
    }
    if (stopped)
        *stopped = stoppedAt;
    int copied = 0;
    if (!undo && leftAlone.isEmpty() && notRenamed.isEmpty()) {
        ReplacingFile::removeLeftovers(folder);
        for (const CopyStep &copy : copies) {
            if (QFileInfo::exists(dir.filePath(copy.to)) || QFileInfo(dir.filePath(copy.to)).isSymLink())
                continue;
            if (ReplacingFile::copyInto(copy.from, dir.filePath(copy.to), false))
                ++copied;
            else
                leftAlone.append(copy.from);
        }
    }
    QString text = QStringLiteral("上次被中断的重命名已%1：%2 个文件已重命名")
                       .arg(undo ? QStringLiteral("撤销") : QStringLiteral("完成"))
                       .arg(renamed);
    if (copied > 0)
        text += QStringLiteral("，%1 个文件已插入").arg(copied);
    if (!notRenamed.isEmpty())
        text += QStringLiteral("；以下文件未能重命名：") + notRenamed.join(QStringLiteral("、"));
    if (!leftAlone.isEmpty())
        text += QStringLiteral("；以下文件已不是当时的文件，未动：") + leftAlone.join(QStringLiteral("、"));
    qInfo() << text;
    return text;
}

const char TreeRunFolderEnd[] = "ended";

// Notes, in the record of the run over a tree that a killed chain of job belongs to, where the
// chain ended; nothing when job is no such run's or the run is no longer recorded there.
void noteTreeRunFolderEnd(const QString &folder, const QStringList &job, int stoppedAt)
{
    if (job.size() != 2 || job.at(0).isEmpty())
        return;
    const QString &relative = job.at(1);
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (QDir::isAbsolutePath(relative) || parts.isEmpty() || parts.contains(QStringLiteral("..")))
        return;
    const int depth = relative == QLatin1String(".") ? 0 : parts.size();
    const QString here = QFileInfo(folder).canonicalFilePath();
    // The folder may be reached through a link; the run's top is above it as the run walked it.
    for (const QString &start : {QFileInfo(folder).absoluteFilePath(), here}) {
        if (start.isEmpty())
            continue;
        const QString top = QDir::cleanPath(start + QStringLiteral("/..").repeated(depth));
        const StepJournal run(QDir(top).filePath(treeRunJournalName(job.at(0))));
        const QList<QStringList> records = run.records();
        if (records.isEmpty() || records.first().value(1) != job.at(0) || run.done())
            continue;
        const bool listed = std::any_of(records.cbegin(), records.cend(), [&](const QStringList &record) {
            return record.value(0) == QLatin1String("folders") && record.mid(1).contains(relative);
        });
        if (!listed || QFileInfo(QDir(top).filePath(relative)).canonicalFilePath() != here)
            continue;
        if (!run.append({QLatin1String(TreeRunFolderEnd), relative, QString::number(stoppedAt)}))
            qWarning() << "重命名记录无法写入:" << run.path();
        return;
    }
}

} // namespace

QString treeRunJournalName(const QString &tag)
{
    return QLatin1Char('.') + tag + QStringLiteral("-journal");
}

bool isTreeRunFolderEnd(const QStringList &record, QString *relative, int *stoppedAt)
{
    if (record.size() != 3 || record.at(0) != QLatin1String(TreeRunFolderEnd))
        return false;
    bool number = false;
    const int stop = record.at(2).toInt(&number);
    if (!number)
        return false;
    *relative = record.at(1);
    *stoppedAt = stop;
    return true;
}

QString finishKilledChain(const QString &folder, QStringList *job)
{
    return finishKilledChain(folder, job, {});
}

QString finishKilledChain(const QString &folder, QStringList *job, const std::function<void(int stoppedAt)> &ending,
                          const std::function<bool(const RenameStep &, const QString &)> &goOn)
{
    const StepJournal journal = chainJournal(folder);
    const QList<QStringList> records = journal.records();
    if (records.isEmpty())
        return QString();
    if (job)
        *job = records.first().mid(1);
    if (journal.done()) {
        journal.remove();
        return QStringLiteral("上次的重命名已完成");
    }
    int stoppedAt = -1;
    const QString text = takeUpChain(folder, records.mid(1), nullptr, &stoppedAt, goOn);
    // A kill before the plan was on the disk: the job took no step.
    if (text.isEmpty()) {
        journal.remove();
    } else {
        noteTreeRunFolderEnd(folder, records.first().mid(1), stoppedAt);
        if (ending)
            ending(stoppedAt);
        endChain(QDir(folder));
    }
    return text;
}

namespace {

RenameReport runChain(const QString &folder, const QStringList &job, const QList<RenameStep> &steps,
                      const QList<RenameStep> &copies, OnFailure onFailure, const ChainCalls *calls)
{
    const QDir dir(folder);
    RenameReport report;
    QStringList killedJob;
    const QString takenUp = finishKilledChain(folder, &killedJob);
    // The same job started again after a kill: it is done now.
    if (!takenUp.isEmpty() && killedJob == job) {
        report.takenUp = takenUp;
        return report;
    }
    if (steps.isEmpty() && copies.isEmpty()) {
        report.takenUp = takenUp;
        return report;
    }
    if (!recordChain(dir, job, steps, copies, calls != nullptr)) {
        report = unrecorded(steps);
        report.takenUp = takenUp;
        return report;
    }
    report = renameRecorded(dir, chainJournal(folder), steps, onFailure, calls);
    report.takenUp = takenUp;
    if (report.ok || onFailure == OnFailure::GoOn) {
        for (const RenameStep &copy : copies) {
            if (ReplacingFile::copyInto(copy.from, dir.filePath(copy.to), false)) {
                qDebug() << "复制:" << copy.from << "->" << copy.to;
                report.copied.append(copy.to);
            } else {
                qWarning() << "复制失败:" << copy.from << "->" << copy.to;
                report.failedCopies.append(copy.from);
            }
        }
    }
    if (calls && calls->ending)
        calls->ending(report.stoppedAt);
    endChain(dir);
    return report;
}

} // namespace

RenameReport runRenamingChain(const QString &folder, const QStringList &job, const QList<RenameStep> &steps,
                              const QList<RenameStep> &copies, OnFailure onFailure)
{
    return runChain(folder, job, steps, copies, onFailure, nullptr);
}

RenameReport runRenamingChain(const QString &folder, const QStringList &job, const QList<RenameStep> &steps,
                              const ChainCalls &calls)
{
    return runChain(folder, job, steps, {}, OnFailure::GoOn, &calls);
}

QStringList renamingPlanRecord(const QList<RenameStep> &steps, const QStringList &identities)
{
    return planRecord(steps, identities, {});
}

bool isRenamingPlan(const QStringList &record)
{
    return record.value(0) == QLatin1String("plan");
}

RenameReport runRenamingChain(const StepJournal &journal, const QString &folder, const QList<RenameStep> &steps,
                              OnFailure onFailure)
{
    const QDir dir(folder);
    // A job that keeps no journal (a filing called on its own) records nothing.
    if (journal.exists() && !journal.append(planRecord(steps, identitiesOf(dir, steps), {}))) {
        qWarning() << "重命名记录无法写入，未执行:" << journal.path();
        return unrecorded(steps);
    }
    return renameRecorded(dir, journal, steps, onFailure);
}

QString finishKilledChain(const QString &folder, const QList<QStringList> &records, bool *renamesStand)
{
    bool undone = false;
    const QString text = takeUpChain(folder, records, &undone);
    if (renamesStand)
        *renamesStand = !text.isEmpty() && !undone;
    return text;
}

} // namespace vorn
