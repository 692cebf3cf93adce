#include "batchrename.h"

#include "utils.h"

#include <QCollator>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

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

// QFile::rename refuses an existing target and renames folders as well as files.
bool renameEntry(const QString &from, const QString &to, QString *error)
{
    QFile entry(from);
    if (entry.rename(to))
        return true;
    *error = entry.errorString();
    return false;
}

struct Temporary
{
    QString path;
    QString tag;
    QString finalPath;
};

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
    QList<Temporary> temporaries;
    const QString base = folder + QLatin1Char('/');
    for (const Row &row : rows) {
        const QString oldPath = base + row.oldName;
        QString newPath = base + row.newName;
        if (oldPath == newPath)
            continue;
        if (!exists(oldPath)) {
            report.failures.append(QStringLiteral("文件不存在"));
            continue;
        }
        QString tag;
        if (exists(newPath)) {
            do {
                tag = QLatin1Char('-') + Utils::randomString(8);
                newPath = base + withTag(row.newName, tag, mode);
            } while (exists(newPath));
        }
        QString error;
        if (!renameEntry(oldPath, newPath, &error)) {
            const QString message = QStringLiteral("%1重命名失败：%2").arg(oldPath, error);
            qWarning().noquote() << message;
            report.failures.append(message);
            continue;
        }
        if (tag.isEmpty())
            ++report.renamed;
        else
            temporaries.append({newPath, tag, base + row.newName});
    }
    for (const Temporary &temporary : temporaries) {
        QString error;
        if (exists(temporary.path) && !exists(temporary.finalPath)
            && renameEntry(temporary.path, temporary.finalPath, &error)) {
            ++report.renamed;
            continue;
        }
        qWarning().noquote() << temporary.finalPath << "rename failed";
        report.leftTemporary.append({QFileInfo(temporary.path).fileName(), QFileInfo(temporary.finalPath).fileName()});
    }
    return report;
}

} // namespace BatchRename
