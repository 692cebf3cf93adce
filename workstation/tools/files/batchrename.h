#pragma once

#include "numberednames.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The headless core of the batch rename and name replacement dialogs: the new names they propose
// and the two-pass rename that gives a folder's entries their new names without overwriting
// anything, so names can be exchanged among the entries. GUI-free.
namespace BatchRename {

enum Mode { Files = 1, Folders = 2 };

// One preview row: an entry of the folder and the name it is to get.
struct Row
{
    QString oldName;
    QString newName;
};

// The new name of one entry: prefix + code + suffix, and for a file with a "." the text after its
// last "." (an entry without "." keeps no extension: it gets prefix + code + suffix).
QString makeName(const NumberedNames::Series &series, qint64 code, const QString &oldName, int mode);

// The rows of the batch rename preview: names in order, codes from the series' start.
QList<Row> numberedRows(const QStringList &names, const NumberedNames::Series &series, int mode);

// The names ascending in natural order, ignoring case (file2 before file10, a beside A).
QStringList naturalOrder(const QStringList &names);

// The rows of the find-and-replace preview: every name holding find (all names when find is
// empty), with every occurrence of find replaced when find and replacement are both non-empty.
QList<Row> replacementRows(const QStringList &names, const QString &find, const QString &replacement);

// An entry that could not reach its new name and keeps a temporary one.
struct LeftOver
{
    QString temporaryName;
    QString finalName;
};

// What a two-pass rename did. failures are the texts the operator is shown, in row order.
struct Report
{
    QStringList failures;
    QList<LeftOver> leftTemporary;
    int renamed = 0;
    // What the start finished of a rename a killed run left in the folder (empty when none).
    QString takenUp;
};

// Renames folder/oldName to folder/newName for every row in order. A row whose target is taken
// goes to a temporary name first (its tag, "-" and eight letters or digits, before the last "."
// in file mode, at the end for folders) and to its new name in a second pass, once the rows
// before have freed it. Rows whose names are equal are left alone; nothing is ever overwritten,
// and at every moment each entry holds its old, its new or its temporary name. The whole rename is
// recorded before its first step (vorn::runRenamingChain): one killed in the middle is finished by
// the next rename in the folder (the same rename started again ends there) or when the folder is
// opened.
Report renameTwoPass(const QString &folder, const QList<Row> &rows, int mode);

} // namespace BatchRename
