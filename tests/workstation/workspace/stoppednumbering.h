#pragma once

#include "renamewalk.h"
#include "renamingchain.h"
#include "stepjournal.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

// A numbering run of the rename tool through A and then the folder itself ("v-00001" on through
// the walk), as a kill leaves it once the run took A's first rename and was told to stop at its
// second, which fails (A holds 0001.jpg, 0002.jpg, 0003.jpg and v-00002.jpg): the run's record
// with A's plan, and A's chain record, A's end not yet noted. With another sub-folder given (A/A1)
// the run walks it, then its folders up to the folder itself, and it is the one stopped in.
namespace StoppedNumbering {

inline RenameWalk::Job job()
{
    RenameWalk::Job job;
    job.pass = RenameWalk::Pass::Prefix;
    job.subfolders = true;
    job.prefix.head = QStringLiteral("v");
    job.prefix.codeNaming = true;
    job.prefix.codeLength = 5;
    job.prefix.cumulative = true;
    return job;
}

// Where in A the run was told to stop: at its second rename, the first one taken (as above), or
// at its first, none taken (A then holds 0001.jpg, 0002.jpg and v-00001.jpg).
enum class Stop { AtSecond, AtFirst };

// The pages A holds before the run, in the order of its list.
inline QStringList pages(Stop stop = Stop::AtSecond)
{
    if (stop == Stop::AtFirst)
        return {"0001.jpg", "0002.jpg", "v-00001.jpg"};
    return {"0001.jpg", "0002.jpg", "0003.jpg", "v-00002.jpg"};
}

// False when a record or the rename could not be made.
inline bool record(const QString &root, const QString &sub = QStringLiteral("A"), Stop stop = Stop::AtSecond)
{
    // A's plan, each rename with its file and its place in A's list, as the run recorded it.
    const QString a = root + QLatin1Char('/') + sub + QLatin1Char('/');
    QStringList folders{QStringLiteral("folders")};
    for (QString folder = sub; !folder.isEmpty(); folder = folder.section(QLatin1Char('/'), 0, -2))
        folders << folder;
    folders << QStringLiteral(".");
    const QStringList names = pages(stop);
    QList<QStringList> steps;
    for (int i = 0; i < names.size(); ++i)
        steps.append({names.at(i), QStringLiteral("v-%1.jpg").arg(i + 1, 5, 10, QLatin1Char('0'))});
    QStringList chainPlan{"plan", QString::number(steps.size())};
    QStringList folderPlan{"folder", "0", "0", QString::number(names.size())};
    for (int i = 0; i < steps.size(); ++i) {
        const QString identity = vorn::entryIdentity(a + steps.at(i).at(0));
        chainPlan << steps.at(i) << identity;
        folderPlan << steps.at(i) << identity << QString::number(i);
    }
    const QString failed = stop == Stop::AtFirst ? QStringLiteral("0") : QStringLiteral("1");
    const vorn::StepJournal run(root + QStringLiteral("/.rename-tool-journal"));
    const vorn::StepJournal chain(a + QStringLiteral(".renaming-journal"));
    return run.begin(job().fields()) && run.append(folders) && run.append(folderPlan)
           && chain.begin({"rename-tool", sub}) && chain.append(chainPlan)
           && (stop == Stop::AtFirst || QFile::rename(a + "0001.jpg", a + "v-00001.jpg"))
           && chain.append({"skipped", failed}) && chain.append({"stopped", failed});
}

} // namespace StoppedNumbering
