#pragma once

#include <QFileInfo>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class FolderWalk;

// The headless core of the rename tools window: the five naming rules and the walk that renames
// the image and document files of a folder in place, optionally with every folder below it.
// GUI-free: a failed rename is handed to the caller's decision.
namespace RenameWalk {

// The rules, each over a file's base (the name in front of its last ".") or its suffix.
QString fixedLength(const QString &base, int length);
QString extracted(const QString &base, bool fromRight, int start, int length);
QString replacedText(const QString &base, const QString &search, const QString &replacement);
QString suffixCase(const QString &suffix, bool toLower);
// head + join + body + nameSuffix, without a leading join symbol.
QString prefixedBase(const QString &head, const QString &join, const QString &body, const QString &nameSuffix);

// The parameters of one renaming run ("文件重命名").
struct PrefixParameters
{
    QString head;            // the prefix as typed
    bool useFolderName = false;
    QString join = QStringLiteral("-");
    QString nameSuffix;
    bool codeNaming = false;
    qint64 startCode = 1;
    int codeLength = 4;
    bool cumulative = false;
};

// What the operator decides when a rename fails.
enum Decision { Skip, Stop };

// The new base and suffix of a file.
using Rule = std::function<void(const QFileInfo &file, QString &base, QString &suffix)>;

// The five passes of the tool.
enum class Pass { FixedLength, Prefix, Replace, Extract, SuffixCase };

// One run of the tool: its pass with the parameters it copied from the form. Its fields are what
// the run's record keeps, so that a killed run is finished by its own rule and the same run
// started again is known as such.
struct Job
{
    Pass pass = Pass::FixedLength;
    bool subfolders = false;
    int fixedLength = 4;
    PrefixParameters prefix;
    QString search;
    QString replacement;
    bool fromRight = false;
    int startPosition = 1;
    int extractLength = 1;
    bool suffixToLower = false;

    // "RenameTools::fixFileName" and so on, for the debug lines.
    QString passName() const;
    QStringList fields() const;
    // False for fields that no job of this tool wrote.
    static bool fromFields(const QStringList &fields, Job *job);
    // The pass's rule, its running codes going on after the given number of files of the walk.
    Rule rule(qint64 visited = 0) const;
};

// One run of a job over a tree, every folder's renames one recorded chain of their own
// (vorn::runRenamingChain) and the run's progress over the folders recorded in the chosen folder
// (".rename-tool-journal"), so that a run killed at any moment is finished as it would have ended.
class Walker
{
public:
    using Rule = RenameWalk::Rule;
    using Decide = std::function<Decision(const QFileInfo &file)>;

    Walker(const Job &job, Decide decide);

    // Runs the job over folder: its sub-folders first (each completely), then its own files. Links
    // to folders outside the chosen folder, and folders already walked (a link loop), are skipped.
    // A run of the tool killed in the tree is finished first; when it was this very job (the same
    // fields, the same folder), that is all. Returns what finishing did (empty when nothing was
    // killed there), and anything the run could not record.
    QString run(const QFileInfo &folder);

    int renamed() const { return m_renamed; }
    int failed() const { return m_failed; }

    // The file names the walk takes in one folder, in walk order.
    static QFileInfoList filesOf(const QString &folder);

private:
    Job m_job;
    Decide m_decide;
    int m_renamed = 0;
    int m_failed = 0;
};

// Finishes the run of the tool that a kill left in folder (the folder it was started on), as that
// run would have ended: the folder it was in is finished from its chain's record (or goes on from
// the end noted in the run's record when that chain was finished on its own, as opening that
// folder does, or is known as done by its files' identities), the folders after it are renamed by
// the run's own rule, failures are skipped. Returns what it did, for the operator; empty when the
// folder holds no such run. Called where a folder is opened.
QString finishKilledWalk(const QString &folder);

// The renaming run's rule: per-folder codes start again at startCode in every folder, cumulative
// ones go on through the whole walk (after the files already visited, for a walk taken up);
// counters advance for every file, renamed or not.
class PrefixRule
{
public:
    explicit PrefixRule(const PrefixParameters &parameters, qint64 visited = 0);
    void operator()(const QFileInfo &file, QString &base, QString &suffix);

private:
    PrefixParameters m_parameters;
    qint64 m_cumulative;
    QString m_folder;
    qint64 m_folderCode = 0;
};

} // namespace RenameWalk
