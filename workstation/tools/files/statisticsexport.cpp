/*
 * Turns the result of a statistics run into display texts and an Excel sheet. The sheet is laid
 * out as headers, totals, then the folder tree flattened by recursion. Cells are placed by
 * position alone, so the header list, the folder rows and the totals row must keep the same eleven
 * columns in the same order.
 */
#include "statisticsexport.h"

#include "xlsxdocument.h"

#include <QVariantList>

namespace StatisticsExport {

namespace {

const QString overA0 = QStringLiteral("超A0");

QVariantList folderRow(const stDirStatInfo &dir, bool gigabytes)
{
    // A negative total is raised to 0 first, because the cast to quint64 would turn it into an
    // enormous size.
    return {dir.name, dir.a4Equivalent, dir.a4Count, dir.a3Count, dir.a2Count, dir.a1Count, dir.a0Count,
            dir.overA0Count, dir.fileCount, sizeNumber(quint64(qMax<qint64>(0, dir.totalSize)), gigabytes), dir.path};
}

QVariantList totalRow(const FolderStatistics &run, bool gigabytes, const QString &pathText)
{
    return {QStringLiteral("统计"), FolderStatistics::a4Equivalent(run.pageTypeCounts),
            run.pageTypeCount(QStringLiteral("A4")), run.pageTypeCount(QStringLiteral("A3")),
            run.pageTypeCount(QStringLiteral("A2")), run.pageTypeCount(QStringLiteral("A1")),
            run.pageTypeCount(QStringLiteral("A0")), run.pageTypeCount(overA0), run.totalFileCount,
            sizeNumber(run.totalSize, gigabytes), pathText};
}

void writeRow(Xlsx::Document &book, int row, const QVariantList &cells, const Xlsx::Format &format = Xlsx::Format())
{
    // The list counts from 0 and the sheet from 1, so cell 0 lands in column 1.
    for (int column = 0; column < cells.size(); ++column)
        book.write(row, column + 1, cells.at(column), format);
}

// The folder's row, then its subfolders' rows, depth first.
void writeFolders(Xlsx::Document &book, int &row, const stDirStatInfo &dir, bool gigabytes)
{
    // The row counter is shared by reference through the recursion: on return it stands one past
    // the last descendant's row, where the next sibling goes.
    writeRow(book, row++, folderRow(dir, gigabytes));
    for (const stDirStatInfo &sub : dir.subDirs)
        writeFolders(book, row, sub, gigabytes);
}

} // namespace

QString sizeText(quint64 bytes, bool gigabytes)
{
    // The units are binary, 2^30 or 2^20 bytes, so 1572864 bytes come out as 1.50MB.
    const float value = float(bytes) * (gigabytes ? 1.0f / float(1 << 30) : 1.0f / float(1 << 20));
    return QString::number(double(value), 'f', 2) + (gigabytes ? QStringLiteral("GB") : QStringLiteral("MB"));
}

// Parses the text of sizeText after cutting its unit, so the unit there must stay two characters
// long.
double sizeNumber(quint64 bytes, bool gigabytes)
{
    // The rounding of the text, so that the sheet and the window agree to the last digit.
    return sizeText(bytes, gigabytes).chopped(2).toDouble();
}

QString countText(int count)
{
    return count == -1 ? QString() : QString::number(count);
}

bool writeWorkbook(const QString &path, const FolderStatistics &run, bool gigabytes, const QString &pathText,
                   QString *error)
{
    // Sizes are numbers; their unit is in the header.
    const QVariantList headers = {
        QStringLiteral("目录名"), QStringLiteral("折合A4"), QStringLiteral("A4"), QStringLiteral("A3"),
        QStringLiteral("A2"),     QStringLiteral("A1"),     QStringLiteral("A0"), overA0,
        QStringLiteral("文件个数"), gigabytes ? QStringLiteral("大小(GB)") : QStringLiteral("大小(MB)"),
        QStringLiteral("路径")};
    Xlsx::Document book;
    book.addSheet(QStringLiteral("幅面统计"));
    book.setColumnWidth(1, 1, 45);
    book.setColumnWidth(11, 11, 80);
    book.setRowHeight(1, 39);
    writeRow(book, 1, headers, Xlsx::Format::reportHeader());
    // Folders start at row 3, since row 2 is kept for the totals written after them.
    int row = 3;
    writeFolders(book, row, run.rootDir, gigabytes);
    writeRow(book, 2, totalRow(run, gigabytes, pathText), Xlsx::Format::header(Qt::black, QColor(255, 192, 0)));
    if (book.saveAs(path))
        return true;
    if (error)
        *error = book.errorString();
    return false;
}

} // namespace StatisticsExport
