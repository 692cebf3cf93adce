#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace Xlsx {
class Worksheet;
}

// The main window's split panel, headless: one folder is split in place by an Excel list with a
// row per item. Each row gets a subfolder named by its archive number, and the row's share of the
// folder's files (in list order) is moved into it, optionally renumbered. GUI-free; runs on a
// worker with its own copy of the parameters.
namespace FolderSplit {

enum class Mode { PageCount, PageNumbers };

struct Params
{
    QString workbookPath;
    QString sheetName;
    int archiveColumn = 1;
    int pageNoColumn = 1;
    int pageCountColumn = 1;
    int startRow = 1;
    bool rename = false;
    Mode mode = Mode::PageCount;
    QString folder;    // the folder split in place
    QStringList files; // folder + "/" + name of every file of the list, in list order
};

// What the job did: the files moved, those that could not be moved (missing or refused), and
// why and at which row it ended early (empty when it ran to the last row).
struct Report
{
    int moved = 0;
    QStringList notMoved;
    int endRow = 0;
    QString endReason;
    bool clean() const { return notMoved.isEmpty() && endReason.isEmpty(); }
};

// The page count of a sheet row by page numbers (column): the distance to the next row's start
// page, and the range's length in the last row. ok is false where the job ends: the last row, or
// the row below the next-to-last one, holds no range (two integers, the second not below the first).
int pageNumberCount(const Xlsx::Worksheet &sheet, int row, int column, int lastRow, bool *ok);

// Rename target of the j-th file (from 1) of a row: j as wide as the whole old name (its suffix
// included, 0001.jpg gives 8 digits), and the old suffix.
QString renumberedName(int j, const QString &oldName);

// progress gets "正在分件：<档号>" for each row; it is called on the job's thread.
Report run(const Params &params, const std::function<void(const QString &)> &progress);

} // namespace FolderSplit
