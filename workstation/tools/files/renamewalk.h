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

// One pass over a tree. The rule gives the new base and suffix of a file; folderCode is the
// running code of the file within its folder (from 0).
class Walker
{
public:
    using Rule = std::function<void(const QFileInfo &file, QString &base, QString &suffix)>;
    using Decide = std::function<Decision(const QFileInfo &file)>;

    Walker(const QString &passName, bool subfolders, Decide decide);

    // Runs rule over folder: its sub-folders first (each completely), then its own files. Links
    // to folders outside the chosen folder, and folders already walked (a link loop), are skipped.
    void run(const QFileInfo &folder, const Rule &rule);

    int renamed() const { return m_renamed; }
    int failed() const { return m_failed; }

    // The file names the walk takes in one folder, in walk order.
    static QFileInfoList filesOf(const QString &folder);

private:
    void walk(FolderWalk &tree, const QFileInfo &folder, const Rule &rule);

    QString m_passName;
    bool m_subfolders;
    Decide m_decide;
    int m_renamed = 0;
    int m_failed = 0;
};

// The renaming run's rule: per-folder codes start again at startCode in every folder, cumulative
// ones go on through the whole walk; counters advance for every file, renamed or not.
class PrefixRule
{
public:
    explicit PrefixRule(const PrefixParameters &parameters);
    void operator()(const QFileInfo &file, QString &base, QString &suffix);

private:
    PrefixParameters m_parameters;
    qint64 m_cumulative;
    QString m_folder;
    qint64 m_folderCode = 0;
};

} // namespace RenameWalk
