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

// False when a record or the rename could not be made.
inline bool record(const QString &root, const QString &sub = QStringLiteral("A"))
{
    // A's plan, each rename with its file and its place in A's list, as the run recorded it.
    const QString a = root + QLatin1Char('/') + sub + QLatin1Char('/');
    QStringList folders{QStringLiteral("folders")};
    for (QString folder = sub; !folder.isEmpty(); folder = folder.section(QLatin1Char('/'), 0, -2))
        folders << folder;
    folders << QStringLiteral(".");
    const QList<QStringList> steps{{"0001.jpg", "v-00001.jpg"}, {"0002.jpg", "v-00002.jpg"},
                                   {"0003.jpg", "v-00003.jpg"}, {"v-00002.jpg", "v-00004.jpg"}};
    QStringList chainPlan{"plan", "4"};
    QStringList folderPlan{"folder", "0", "0", "4"};
    for (int i = 0; i < steps.size(); ++i) {
        const QString identity = vorn::entryIdentity(a + steps.at(i).at(0));
        chainPlan << steps.at(i) << identity;
        folderPlan << steps.at(i) << identity << QString::number(i);
    }
    const vorn::StepJournal run(root + QStringLiteral("/.rename-tool-journal"));
    const vorn::StepJournal chain(a + QStringLiteral(".renaming-journal"));
    return run.begin(job().fields()) && run.append(folders) && run.append(folderPlan)
           && chain.begin({"rename-tool", sub}) && chain.append(chainPlan)
           && QFile::rename(a + "0001.jpg", a + "v-00001.jpg") && chain.append({"skipped", "1"})
           && chain.append({"stopped", "1"});
}

} // namespace StoppedNumbering
