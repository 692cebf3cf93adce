#pragma once

#include "folderstatistics.h"

#include <QString>

// Texts and the workbook of the statistics tool, GUI-free.
namespace StatisticsExport {

// A byte count in GB (two decimals, "1.50GB") or in MB ("1536.00MB"), as single precision.
QString sizeText(quint64 bytes, bool gigabytes);
// The same size as a number of GB or MB rounded to two decimals, for a sheet that sums it.
double sizeNumber(quint64 bytes, bool gigabytes);
// A count as the tree shows it: empty for -1 (not counted), else its decimal value.
QString countText(int count);

// Writes the sheet "幅面统计" of a run to path: the header, the run's totals (pathText in its last
// column) and one row per folder of the tree, the root first, each folder followed by its
// subfolders. Sizes are numbers in GB or MB, the unit named in the header. False, with error set, when the workbook was not written.
bool writeWorkbook(const QString &path, const FolderStatistics &run, bool gigabytes, const QString &pathText,
                   QString *error = nullptr);

} // namespace StatisticsExport
