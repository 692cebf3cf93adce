#include "batchrename.h"

#include "renamingchain.h"
#include "utils.h"

#include <QCollator>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QVector>

#include <algorithm>

namespace BatchRename {

namespace {

bool exists(const QString &path)
{
    // A dangling link holds its name too.
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

QString withTag(const QString &name, const QString &tag, int mode)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (mode != Files || dot < 0)
        return name + tag;
    return name.left(dot) + tag + name.mid(dot);
}

} // namespace

QString makeName(const NumberedNames::Series &series, qint64 code, const QString &oldName, int mode)
{
    const QString name = series.name(code);
    if (mode != Files || !oldName.contains(QLatin1Char('.')))
        return name;
    return name + QLatin1Char('.') + NumberedNames::suffixOf(oldName);
}

QList<Row> numberedRows(const QStringList &names, const NumberedNames::Series &series, int mode)
{
    QList<Row> rows;
    qint64 code = series.start;
    for (const QString &name : names)
        rows.append({name, makeName(series, code++, name, mode)});
    return rows;
}

QStringList naturalOrder(const QStringList &names)
{
    // Runs of digits compare by their value, the text between them by the collator of the default
    // locale, ignoring case. Qt's numeric collation is not used: the C locale has none.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto compareRuns = [&](const QString &a, const QString &b) {
        const QStringList runsA = Utils::splitDigitRuns(a);
        const QStringList runsB = Utils::splitDigitRuns(b);
        for (int i = 0; i < runsA.size() && i < runsB.size(); ++i) {
            const QString &x = runsA.at(i);
            const QString &y = runsB.at(i);
            int order = 0;
            if (Utils::isDigits(x) && Utils::isDigits(y)) {
                const QString valueX = x.mid(x.indexOf(QRegularExpression(QStringLiteral("[^0]|$"))));
                const QString valueY = y.mid(y.indexOf(QRegularExpression(QStringLiteral("[^0]|$"))));
                order = valueX.size() != valueY.size() ? (valueX.size() < valueY.size() ? -1 : 1)
                                                       : valueX.compare(valueY);
            } else {
                order = collator.compare(x, y);
                if (order == 0)
                    order = x.compare(y, Qt::CaseInsensitive);
            }
            if (order != 0)
                return order < 0;
        }
        return runsA.size() < runsB.size();
    };
    QStringList sorted = names;
    std::stable_sort(sorted.begin(), sorted.end(), compareRuns);
    return sorted;
}

QList<Row> replacementRows(const QStringList &names, const QString &find, const QString &replacement)
{
    QList<Row> rows;
    for (const QString &name : names) {
        if (!find.isEmpty() && !name.contains(find))
            continue;
        QString newName = name;
        if (!find.isEmpty() && !replacement.isEmpty())
            newName.replace(find, replacement);
        rows.append({name, newName});
    }
    return rows;
}

Report renameTwoPass(const QString &folder, const QList<Row> &rows, int mode)
{
    Report report;
    const QString base = folder + QLatin1Char('/');
    // A rename killed in this folder is finished first: the names planned below are those it left,
    // and the same rename started again is done by that.
    const QStringList job{QStringLiteral("batch-rename")};
    QStringList killedJob;
    report.takenUp = vorn::finishKilledChain(folder, &killedJob);
    if (!report.takenUp.isEmpty() && killedJob == job)
        return report;
    // The whole rename is one recorded chain: the first pass, each entry to its new name or, while
    // that is taken, to a temporary one, then the second pass from the temporary names. A kill in
    // the middle is finished by the next renaming in the folder or when the folder is opened.
    QList<vorn::RenameStep> first;
    QList<vorn::RenameStep> second;
    QList<int> rowOf; // the row of each step of the first pass
    QVector<QString> failures(rows.size());
    QSet<QString> claimed; // new names the first pass gives
    for (int r = 0; r < rows.size(); ++r) {
        const Row &row = rows.at(r);
        const QString oldPath = base + row.oldName;
        if (oldPath == base + row.newName)
            continue;
        if (!exists(oldPath)) {
            failures[r] = QStringLiteral("文件不存在");
            continue;
        }
        rowOf.append(r);
        if (!exists(base + row.newName) && !claimed.contains(row.newName)) {
            claimed.insert(row.newName);
            first.append({row.oldName, row.newName});
            continue;
        }
        QString temporary;
        do {
            temporary = withTag(row.newName, QLatin1Char('-') + Utils::randomString(8), mode);
        } while (exists(base + temporary) || claimed.contains(temporary));
        claimed.insert(temporary);
        first.append({row.oldName, temporary});
        second.append({temporary, row.newName});
    }
    const vorn::RenameReport done =
        vorn::runRenamingChain(folder, job, first + second, {}, vorn::OnFailure::GoOn);
    // Without failed steps a failed chain is one whose record could not be written: nothing was renamed.
    const bool recorded = done.ok || !done.failedSteps.isEmpty();
    int renamed = done.renamed;
    for (int i = 0; i < first.size(); ++i) {
        const vorn::RenameStep &step = first.at(i);
        const int failed = done.failedSteps.indexOf(step);
        if (!recorded || failed >= 0) {
            const QString message = QStringLiteral("%1重命名失败：%2")
                                        .arg(base + step.from, recorded ? done.errors.at(failed)
                                                                        : QStringLiteral("重命名记录无法写入"));
            qWarning().noquote() << message;
            failures[rowOf.at(i)] = message;
        } else if (step.to != rows.at(rowOf.at(i)).newName) {
            --renamed; // to a temporary name: counted when it gets its new name
        }
    }
    for (const vorn::RenameStep &step : second) {
        if (done.failedSteps.contains(step)) {
            qWarning().noquote() << base + step.to << "rename failed";
            report.leftTemporary.append({step.from, step.to});
        }
    }
    for (const QString &failure : failures) {
        if (!failure.isEmpty())
            report.failures.append(failure);
    }
    report.renamed = qMax(0, renamed);
    return report;
}

} // namespace BatchRename
