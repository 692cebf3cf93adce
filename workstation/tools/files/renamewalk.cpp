#include "renamewalk.h"

#include "folderwalk.h"
#include "numberednames.h"
#include "renamingchain.h"
#include "stepjournal.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <optional>

namespace RenameWalk {

QString fixedLength(const QString &base, int length)
{
    if (base.size() > length)
        return base.right(length);
    return base.rightJustified(length, QLatin1Char('0'));
}

QString extracted(const QString &base, bool fromRight, int start, int length)
{
    // The range in positions of the base, from 0; only its part inside the base remains.
    qint64 first = fromRight ? qint64(base.size()) - start - length + 1 : qint64(start) - 1;
    qint64 last = first + length; // one past the end
    first = qBound<qint64>(0, first, base.size());
    last = qBound<qint64>(0, last, base.size());
    return last > first ? base.mid(int(first), int(last - first)) : QString();
}

QString replacedText(const QString &base, const QString &search, const QString &replacement)
{
    QString text = base;
    return text.replace(search, replacement);
}

QString suffixCase(const QString &suffix, bool toLower)
{
    return toLower ? suffix.toLower() : suffix.toUpper();
}

QString prefixedBase(const QString &head, const QString &join, const QString &body, const QString &nameSuffix)
{
    QString base = head + join + body + nameSuffix;
    if (!join.isEmpty() && base.startsWith(join))
        base.remove(0, join.size());
    return base;
}

namespace {

// The tag of the run's jobs: its record in the folder it was started on is ".rename-tool-journal".
const char JobTag[] = "rename-tool";

const QStringList passKeys = {QStringLiteral("fix"), QStringLiteral("prefix"), QStringLiteral("replace"),
                              QStringLiteral("cut"), QStringLiteral("suffix")};

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

vorn::StepJournal walkJournal(const QString &folder)
{
    return vorn::StepJournal(QDir(folder).filePath(vorn::treeRunJournalName(QLatin1String(JobTag))));
}

// The folders of a walk over root in the order their files are renamed (each folder's sub-folders
// before it), relative to root ("." is root); each one's debug line is written as the walk enters it.
QStringList walkOrder(const QString &passName, const QString &root, bool subfolders)
{
    FolderWalk tree(root);
    const QDir top(root);
    QStringList order;
    std::function<void(const QString &)> enter = [&](const QString &folder) {
        qDebug() << passName << folder;
        if (subfolders) {
            for (const QFileInfo &sub : tree.subfolders(folder))
                enter(sub.absoluteFilePath());
        }
        order << top.relativeFilePath(folder);
    };
    enter(root);
    return order;
}

// One folder's renames as the walk's record keeps them: each with the identity of its file and
// the file's place in the folder's list (the codes after a stop go on from it).
struct FolderPlan
{
    int folder = -1;
    qint64 visitedBefore = 0;
    int files = 0;
    QList<vorn::RenameStep> steps;
    QStringList identities;
    QList<int> places;

    QStringList record() const
    {
        QStringList fields{QStringLiteral("folder"), QString::number(folder), QString::number(visitedBefore),
                           QString::number(files)};
        for (int i = 0; i < steps.size(); ++i)
            fields << steps.at(i).from << steps.at(i).to << identities.at(i) << QString::number(places.at(i));
        return fields;
    }

    static FolderPlan of(const QStringList &record)
    {
        FolderPlan plan;
        plan.folder = record.value(1).toInt();
        plan.visitedBefore = record.value(2).toLongLong();
        plan.files = record.value(3).toInt();
        for (int i = 4; i + 3 < record.size(); i += 4) {
            plan.steps.append({record.at(i), record.at(i + 1)});
            plan.identities.append(record.at(i + 2));
            plan.places.append(record.at(i + 3).toInt());
        }
        return plan;
    }

    // The files of the walk visited once this folder's list ends (or stops at a step).
    qint64 visitedAfter(int stoppedAt) const
    {
        return visitedBefore + (stoppedAt >= 0 && stoppedAt < places.size() ? places.at(stoppedAt) + 1 : files);
    }

    // How many of the renames lie done in folder (the file recorded under its new name).
    int taken(const QString &path) const
    {
        int count = 0;
        for (int i = 0; i < steps.size(); ++i)
            count += vorn::entryIdentity(path + QLatin1Char('/') + steps.at(i).to) == identities.at(i);
        return count;
    }
};

// A run of a job over the folders of a tree, in order, from a given folder on.
class TreeRun
{
public:
    TreeRun(const QString &root, const Job &job, const QStringList &folders, const Walker::Decide &decide)
        : m_root(root)
        , m_job(job)
        , m_folders(folders)
        , m_journal(walkJournal(root))
        , m_decide(decide)
    {
    }

    QString path(int folder) const { return QDir::cleanPath(m_root + QLatin1Char('/') + m_folders.at(folder)); }
    QStringList chainJob(int folder) const { return {QLatin1String(JobTag), m_folders.at(folder)}; }

    // Plans and renames one folder, the run's codes going on after visited files.
    qint64 runFolder(int folder, qint64 visited)
    {
        const QString folderPath = path(folder);
        // A job killed in this folder is finished first: the names planned here are those it left.
        note(vorn::finishKilledChain(folderPath));
        const QFileInfoList files = Walker::filesOf(folderPath);
        const Rule rule = m_job.rule(visited);
        FolderPlan plan;
        plan.folder = folder;
        plan.visitedBefore = visited;
        plan.files = files.size();
        for (int i = 0; i < files.size(); ++i) {
            const QFileInfo &file = files.at(i);
            const QString name = file.fileName();
            QString base = NumberedNames::baseOf(name);
            QString suffix = NumberedNames::suffixOf(name);
            rule(file, base, suffix);
            const QString newName = base + QLatin1Char('.') + suffix;
            qDebug() << file.absoluteFilePath() << folderPath + QLatin1Char('/') + newName;
            if (newName == name)
                continue;
            plan.steps.append({name, newName});
            plan.identities.append(vorn::entryIdentity(file.absoluteFilePath()));
            plan.places.append(i);
        }
        if (plan.steps.isEmpty()) {
            leave(folder, plan.visitedAfter(-1));
            return plan.visitedAfter(-1);
        }
        // Without the plan on the disk a kill could not be told from a folder not yet begun.
        if (!m_journal.append(plan.record())) {
            qWarning() << "重命名记录无法写入，未执行:" << m_journal.path();
            m_failed += plan.steps.size();
            note(QStringLiteral("重命名记录无法写入，未重命名：") + folderPath);
            leave(folder, plan.visitedAfter(-1));
            return plan.visitedAfter(-1);
        }
        return renamePlanned(plan);
    }

    // Takes up the folder whose plan the killed run recorded: its chain's record finishes it, or
    // its chain was finished elsewhere (endedAt: the step it stopped at, noted then in the run's
    // record; -1 for none; absent in records of older runs) or its files show it was, or no step
    // was taken and it is run now.
    qint64 takeUp(const FolderPlan &plan, const std::optional<int> &endedAt)
    {
        const QString folderPath = path(plan.folder);
        const int takenBefore = plan.taken(folderPath);
        bool left = false;
        qint64 visitedAfter = plan.visitedAfter(-1);
        QStringList killedJob;
        const QString text = vorn::finishKilledChain(folderPath, &killedJob, [&](int stoppedAt) {
            if (killedJob != chainJob(plan.folder))
                return;
            visitedAfter = plan.visitedAfter(stoppedAt);
            leave(plan.folder, visitedAfter);
            left = true;
        }, [&](const vorn::RenameStep &step, const QString &) {
            // A rename the killed run had not reached fails now: asked as the run would have.
            return killedJob != chainJob(plan.folder)
                || m_decide(QFileInfo(folderPath + QLatin1Char('/') + step.from)) == Skip;
        });
        if (!text.isEmpty() && !left)
            note(text);
        const int takenAfter = plan.taken(folderPath);
        m_renamed += takenAfter - takenBefore;
        if (left)
            return visitedAfter;
        if (endedAt) {
            visitedAfter = plan.visitedAfter(*endedAt);
            leave(plan.folder, visitedAfter);
            return visitedAfter;
        }
        if (takenAfter > 0) {
            leave(plan.folder, visitedAfter);
            return visitedAfter;
        }
        return renamePlanned(plan);
    }

    // Closes the chain of a folder the killed run had left: the kill came after the run noted the
    // folder's end (the chain's end does that while its record is still on the disk) and before
    // that record went, so every step it was to take is taken (or stopped at). Its record must go
    // here: a later run would take it for a chain of its own still to be done.
    void close(int folder)
    {
        QStringList killedJob;
        const QString text = vorn::finishKilledChain(path(folder), &killedJob);
        if (killedJob != chainJob(folder))
            note(text);
    }

    void note(const QString &text)
    {
        if (!text.isEmpty())
            m_notes << text;
    }

    int renamed() const { return m_renamed; }
    int failed() const { return m_failed; }
    const QStringList &notes() const { return m_notes; }

private:
    qint64 renamePlanned(const FolderPlan &plan)
    {
        const QString folderPath = path(plan.folder);
        qint64 visitedAfter = plan.visitedAfter(-1);
        bool left = false;
        vorn::ChainCalls calls;
        calls.goOn = [&](const vorn::RenameStep &step, const QString &) {
            return m_decide(QFileInfo(folderPath + QLatin1Char('/') + step.from)) == Skip;
        };
        calls.ending = [&](int stoppedAt) {
            visitedAfter = plan.visitedAfter(stoppedAt);
            leave(plan.folder, visitedAfter);
            left = true;
        };
        const vorn::RenameReport report = vorn::runRenamingChain(folderPath, chainJob(plan.folder), plan.steps, calls);
        m_renamed += report.renamed;
        m_failed += report.failedSteps.size();
        note(report.takenUp);
        if (!left) {
            // The chain's record could not be written: nothing was renamed in the folder.
            m_failed += plan.steps.size();
            note(QStringLiteral("重命名记录无法写入，未重命名：") + folderPath);
            leave(plan.folder, visitedAfter);
        }
        return visitedAfter;
    }

    void leave(int folder, qint64 visitedAfter)
    {
        m_journal.append({QStringLiteral("left"), QString::number(folder), QString::number(visitedAfter)});
    }

    QString m_root;
    Job m_job;
    QStringList m_folders;
    vorn::StepJournal m_journal;
    Walker::Decide m_decide;
    int m_renamed = 0;
    int m_failed = 0;
    QStringList m_notes;
};

// What finishing a killed run of the tool did; empty text when folder holds none.
struct Finished
{
    QString text;
    QStringList job;
    int renamed = 0;
    int failed = 0;
};

Finished finishWalk(const QString &root, const Walker::Decide &decide)
{
    Finished finished;
    const vorn::StepJournal journal = walkJournal(root);
    const QList<QStringList> records = journal.records();
    if (records.isEmpty())
        return finished;
    finished.job = records.first().mid(1);
    if (journal.done()) {
        journal.remove();
        finished.text = QStringLiteral("上次的批量命名已完成");
        return finished;
    }
    Job job;
    QStringList folders;
    for (const QStringList &record : records.mid(1)) {
        if (record.value(0) == QLatin1String("folders"))
            folders = record.mid(1);
    }
    // A kill before the folders were on the disk: the run renamed nothing.
    if (!Job::fromFields(finished.job, &job) || folders.isEmpty()) {
        if (!folders.isEmpty())
            qWarning() << "重命名记录无法读取，已删除:" << journal.path();
        journal.remove();
        finished.job.clear();
        return finished;
    }
    QHash<int, qint64> visitedAfter;
    QHash<QString, int> endedAt; // folders whose chain was finished outside the run
    FolderPlan pending;
    for (const QStringList &record : records.mid(1)) {
        QString relative;
        int stoppedAt = -1;
        if (record.value(0) == QLatin1String("left"))
            visitedAfter.insert(record.value(1).toInt(), record.value(2).toLongLong());
        else if (record.value(0) == QLatin1String("folder"))
            pending = FolderPlan::of(record);
        else if (vorn::isTreeRunFolderEnd(record, &relative, &stoppedAt))
            endedAt.insert(relative, stoppedAt);
    }
    TreeRun run(root, job, folders, decide);
    int folder = 0;
    qint64 visited = 0;
    for (; folder < folders.size() && visitedAfter.contains(folder); ++folder) {
        visited = visitedAfter.value(folder);
        run.close(folder);
    }
    if (folder < folders.size() && pending.folder == folder) {
        const QString relative = folders.at(folder);
        visited = run.takeUp(pending, endedAt.contains(relative) ? std::optional<int>(endedAt.value(relative))
                                                                 : std::nullopt);
        ++folder;
    }
    for (; folder < folders.size(); ++folder)
        visited = run.runFolder(folder, visited);
    journal.markDone();
    journal.remove();
    finished.renamed = run.renamed();
    finished.failed = run.failed();
    finished.text = QStringLiteral("上次被中断的批量命名已完成：%1 个文件已重命名").arg(run.renamed());
    if (run.failed() > 0)
        finished.text += QStringLiteral("，%1 个文件未能重命名").arg(run.failed());
    if (!run.notes().isEmpty())
        finished.text += QStringLiteral("；") + run.notes().join(QStringLiteral("；"));
    qInfo() << finished.text;
    return finished;
}

} // namespace

QString Job::passName() const
{
    static const char *const names[] = {"RenameTools::fixFileName", "RenameTools::addPrefix", "RenameTools::replaceName",
                                        "RenameTools::cutFileName", "RenameTools::replaceSuffix"};
    return QString::fromLatin1(names[int(pass)]);
}

QStringList Job::fields() const
{
    QStringList fields{QLatin1String(JobTag), passKeys.at(int(pass)), flag(subfolders)};
    switch (pass) {
    case Pass::FixedLength:
        fields << QString::number(fixedLength);
        break;
    case Pass::Prefix:
        fields << prefix.head << flag(prefix.useFolderName) << prefix.join << prefix.nameSuffix
               << flag(prefix.codeNaming) << QString::number(prefix.startCode) << QString::number(prefix.codeLength)
               << flag(prefix.cumulative);
        break;
    case Pass::Replace:
        fields << search << replacement;
        break;
    case Pass::Extract:
        fields << flag(fromRight) << QString::number(startPosition) << QString::number(extractLength);
        break;
    case Pass::SuffixCase:
        fields << flag(suffixToLower);
        break;
    }
    return fields;
}

bool Job::fromFields(const QStringList &fields, Job *job)
{
    static const int sizes[] = {4, 11, 5, 6, 4};
    const int pass = passKeys.indexOf(fields.value(1));
    if (fields.value(0) != QLatin1String(JobTag) || pass < 0 || fields.size() != sizes[pass])
        return false;
    const auto on = [&](int i) { return fields.at(i) == QLatin1String("1"); };
    Job read;
    read.pass = Pass(pass);
    read.subfolders = on(2);
    switch (read.pass) {
    case Pass::FixedLength:
        read.fixedLength = fields.at(3).toInt();
        break;
    case Pass::Prefix:
        read.prefix.head = fields.at(3);
        read.prefix.useFolderName = on(4);
        read.prefix.join = fields.at(5);
        read.prefix.nameSuffix = fields.at(6);
        read.prefix.codeNaming = on(7);
        read.prefix.startCode = fields.at(8).toLongLong();
        read.prefix.codeLength = fields.at(9).toInt();
        read.prefix.cumulative = on(10);
        break;
    case Pass::Replace:
        read.search = fields.at(3);
        read.replacement = fields.at(4);
        break;
    case Pass::Extract:
        read.fromRight = on(3);
        read.startPosition = fields.at(4).toInt();
        read.extractLength = fields.at(5).toInt();
        break;
    case Pass::SuffixCase:
        read.suffixToLower = on(3);
        break;
    }
    *job = read;
    return true;
}

Rule Job::rule(qint64 visited) const
{
    switch (pass) {
    case Pass::FixedLength: {
        const int length = fixedLength;
        return [length](const QFileInfo &, QString &base, QString &) { base = RenameWalk::fixedLength(base, length); };
    }
    case Pass::Prefix:
        return PrefixRule(prefix, visited);
    case Pass::Replace: {
        const QString from = search;
        const QString to = replacement;
        return [from, to](const QFileInfo &, QString &base, QString &) { base = RenameWalk::replacedText(base, from, to); };
    }
    case Pass::Extract: {
        const bool right = fromRight;
        const int start = startPosition;
        const int length = extractLength;
        return [=](const QFileInfo &, QString &base, QString &) { base = RenameWalk::extracted(base, right, start, length); };
    }
    case Pass::SuffixCase: {
        const bool lower = suffixToLower;
        return [lower](const QFileInfo &, QString &, QString &suffix) { suffix = RenameWalk::suffixCase(suffix, lower); };
    }
    }
    return {};
}

Walker::Walker(const Job &job, Decide decide)
    : m_job(job)
    , m_decide(std::move(decide))
{
}

QFileInfoList Walker::filesOf(const QString &folder)
{
    static const QStringList patterns = {
        QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png"), QStringLiteral("*.tif"),
        QStringLiteral("*.tiff"), QStringLiteral("*.bmp"), QStringLiteral("*.pdf"), QStringLiteral("*.ofd"),
        QStringLiteral("*.JPG"), QStringLiteral("*.JPEG"), QStringLiteral("*.PNG"), QStringLiteral("*.TIF"),
        QStringLiteral("*.TIFF"), QStringLiteral("*.BMP"), QStringLiteral("*.PDF"), QStringLiteral("*.OFD")};
    return FolderWalk::filesOf(folder, patterns);
}

QString Walker::run(const QFileInfo &folder)
{
    if (folder.canonicalFilePath().isEmpty())
        return QString();
    const QString root = folder.absoluteFilePath();
    const QStringList folders = walkOrder(m_job.passName(), root, m_job.subfolders);
    // Runs of the tool killed in the tree are finished first, inner ones before the folders
    // around them (as the walk goes); the same job killed in this folder is done by that.
    QStringList notes;
    bool sameJob = false;
    for (const QString &relative : folders) {
        const Finished finished = finishWalk(QDir::cleanPath(root + QLatin1Char('/') + relative), m_decide);
        m_renamed += finished.renamed;
        m_failed += finished.failed;
        if (!finished.text.isEmpty())
            notes << finished.text;
        if (relative == QLatin1String("."))
            sameJob = !finished.text.isEmpty() && finished.job == m_job.fields();
    }
    if (sameJob)
        return notes.join(QLatin1Char('\n'));
    const vorn::StepJournal journal = walkJournal(root);
    if (!journal.begin(m_job.fields()) || !journal.append(QStringList{QStringLiteral("folders")} + folders)) {
        qWarning() << "重命名记录无法写入，未执行:" << journal.path();
        journal.remove();
        notes << QStringLiteral("重命名记录无法写入，未重命名：") + root;
        return notes.join(QLatin1Char('\n'));
    }
    TreeRun run(root, m_job, folders, m_decide);
    qint64 visited = 0;
    for (int i = 0; i < folders.size(); ++i)
        visited = run.runFolder(i, visited);
    journal.markDone();
    journal.remove();
    m_renamed += run.renamed();
    m_failed += run.failed();
    notes << run.notes();
    return notes.join(QLatin1Char('\n'));
}

QString finishKilledWalk(const QString &folder)
{
    return finishWalk(folder, [](const QFileInfo &) { return Skip; }).text;
}

PrefixRule::PrefixRule(const PrefixParameters &parameters, qint64 visited)
    : m_parameters(parameters)
    , m_cumulative(parameters.startCode + visited)
{
}

void PrefixRule::operator()(const QFileInfo &file, QString &base, QString &)
{
    const QString folder = file.absolutePath();
    if (folder != m_folder) {
        m_folder = folder;
        m_folderCode = m_parameters.startCode;
    }
    const QString head = m_parameters.useFolderName ? file.dir().dirName() : m_parameters.head;
    QString body = base;
    if (m_parameters.codeNaming) {
        const qint64 code = m_parameters.cumulative ? m_cumulative++ : m_folderCode;
        body = NumberedNames::codeText(code, m_parameters.codeLength);
    }
    ++m_folderCode;
    base = prefixedBase(head, m_parameters.join, body, m_parameters.nameSuffix);
}

} // namespace RenameWalk
