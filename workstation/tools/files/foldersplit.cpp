#include "foldersplit.h"

#include "durablefiles.h"
#include "numberednames.h"
#include "splitentries.h"
#include "xlsxcell.h"
#include "xlsxdocument.h"
#include "xlsxworksheet.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace FolderSplit {

namespace {

// Lies in a subfolder while the split fills it.
const char RowMark[] = ".folder-split";

// A cell as a number: 0 when absent or no integer.
int numberAt(const Xlsx::Worksheet &sheet, int row, int column)
{
    const Xlsx::Cell *cell = SplitEntries::valueCell(sheet, row, column);
    return cell ? cell->toInt() : 0;
}

// A range whose second number is not below its first.
bool forwardRange(const QString &text, int *first, int *last)
{
    return SplitEntries::rangeBounds(text, first, last) && *last >= *first;
}

QString fileNameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

class Job
{
public:
    Job(const Params &params, const std::function<void(const QString &)> &progress)
        : m_params(params), m_progress(progress)
    {
    }

    Report run()
    {
        const SplitEntries::OpenSheet open = SplitEntries::openSheet(m_params.workbookPath, m_params.sheetName);
        const Xlsx::Worksheet *sheet = open.sheet;
        if (!sheet) {
            m_report.endReason = open.loaded ? QStringLiteral("sheet页不存在：%1").arg(m_params.sheetName)
                                             : QStringLiteral("Excel文件加载失败");
            return m_report;
        }
        const int last = sheet->dimension().lastRow;
        qDebug() << "rowInfo：" << m_params.startRow << last;
        for (int row = m_params.startRow; row <= last && m_report.endReason.isEmpty(); ++row)
            splitRow(*sheet, row, last);
        return m_report;
    }

private:
    void end(int row, const QString &reason)
    {
        m_report.endRow = row;
        m_report.endReason = reason;
    }

    int pageCount(const Xlsx::Worksheet &sheet, int row, int last, bool *ok)
    {
        *ok = true;
        if (m_params.mode == Mode::PageCount)
            return numberAt(sheet, row, m_params.pageCountColumn);
        return pageNumberCount(sheet, row, m_params.pageNoColumn, last, ok);
    }

    void splitRow(const Xlsx::Worksheet &sheet, int row, int last)
    {
        const QString archiveNo = SplitEntries::cellText(sheet, row, m_params.archiveColumn);
        bool ok = true;
        const int count = pageCount(sheet, row, last, &ok);
        if (!ok) {
            end(row, QStringLiteral("页号范围不明确或格式不正确"));
            return;
        }
        if (count <= 0) {
            qWarning().noquote() << archiveNo << "页数为0";
            return;
        }
        if (m_used >= m_params.files.size()) {
            qWarning() << "超出文件数量.";
            end(row, QStringLiteral("超出文件数量"));
            return;
        }
        qDebug().noquote() << archiveNo << "page count is" << count;
        if (!QFileInfo(m_params.folder).isDir()) {
            qWarning().noquote() << m_params.folder << "is not exists";
            end(row, QStringLiteral("目录不存在：%1").arg(m_params.folder));
            return;
        }
        // The archive number becomes a folder inside the one being split: it must be one name.
        if (!NumberedNames::isEntryName(archiveNo)) {
            qWarning().noquote() << "archive number refused as a folder name at row" << row;
            end(row, QStringLiteral("档号“%1”不能用作文件夹名").arg(archiveNo));
            return;
        }
        QDir dir(m_params.folder);
        // A subfolder still marked was being filled by a split killed before the row was done: its
        // files are the row's first pages, and the row goes on after them. Any other existing
        // subfolder ends the job.
        int already = 0;
        const bool made = dir.mkdir(archiveNo);
        const bool resumed = !made && QFileInfo::exists(dir.filePath(archiveNo + QLatin1Char('/') + QLatin1String(RowMark)));
        if (resumed)
            already = QDir(dir.filePath(archiveNo)).entryList(QDir::Files).size();
        if ((!made && !resumed) || already > count || !dir.cd(archiveNo)) {
            qWarning().noquote() << dir.filePath(archiveNo);
            end(row, QStringLiteral("子文件夹已存在或无法创建：%1").arg(archiveNo));
            return;
        }
        const QString mark = dir.filePath(QLatin1String(RowMark));
        if (made && !vorn::writeWholeFile(mark, QByteArray())) {
            end(row, QStringLiteral("子文件夹已存在或无法创建：%1").arg(archiveNo));
            return;
        }
        if (m_progress)
            m_progress(QStringLiteral("正在分件：%1").arg(archiveNo));
        const int taken = already + moveFiles(dir.path(), count - already, already);
        m_used += count - already;
        vorn::syncFolder(dir.path());
        QFile::remove(mark);
        // A row that got fewer files than its pages used the last of them: nothing is left for
        // the rows below, so the job ends here.
        if (taken < count)
            end(row, QStringLiteral("超出文件数量：本行%1页只分到%2个文件").arg(count).arg(taken));
    }

    // Moves the row's files into target, numbered on after the first already there; returns how
    // many of its pages the list still held.
    int moveFiles(const QString &target, int count, int first)
    {
        for (int i = 1; i <= count; ++i) {
            if (m_used + i - 1 >= m_params.files.size()) {
                qWarning() << "超出文件数量..";
                return i - 1;
            }
            const int j = first + i;
            const QString source = m_params.files.at(m_used + i - 1);
            if (!QFileInfo::exists(source)) {
                qWarning().noquote() << source << "is not found";
                m_report.notMoved.append(source);
                continue;
            }
            const QString name = fileNameOf(source);
            const QString to = target + QLatin1Char('/') + (m_params.rename ? renumberedName(j, name) : name);
            QString error;
            if (vorn::renameNoReplace(source, to, &error, false)) {
                ++m_report.moved;
            } else {
                qWarning().noquote() << "move failed:" << error;
                m_report.notMoved.append(source);
            }
        }
        return count;
    }

    const Params &m_params;
    const std::function<void(const QString &)> &m_progress;
    Report m_report;
    int m_used = 0;
};

} // namespace

int pageNumberCount(const Xlsx::Worksheet &sheet, int row, int column, int lastRow, bool *ok)
{
    *ok = true;
    int first = 0;
    int last = 0;
    if (row == lastRow) {
        *ok = forwardRange(SplitEntries::cellText(sheet, row, column), &first, &last);
        qDebug() << "last of 1";
        return *ok ? last - first + 1 : 0;
    }
    const QString next = SplitEntries::cellText(sheet, row + 1, column);
    if (row == lastRow - 1 && next.contains(QLatin1Char('-'))) {
        *ok = forwardRange(next, &first, &last);
        qDebug() << "last of 2";
        return *ok ? first - numberAt(sheet, row, column) : 0;
    }
    return numberAt(sheet, row + 1, column) - numberAt(sheet, row, column);
}

QString renumberedName(int j, const QString &oldName)
{
    return NumberedNames::codeText(j, oldName.size()) + QLatin1Char('.') + NumberedNames::suffixOf(oldName);
}

Report run(const Params &params, const std::function<void(const QString &)> &progress)
{
    return Job(params, progress).run();
}

} // namespace FolderSplit
