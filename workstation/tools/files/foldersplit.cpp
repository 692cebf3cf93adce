#include "foldersplit.h"

#include "durablefiles.h"
#include "numberednames.h"
#include "splitentries.h"
#include "stepjournal.h"
#include "xlsxcell.h"
#include "xlsxdocument.h"
#include "xlsxworksheet.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace FolderSplit {

namespace {

// The job's journal lies in the folder split while the job runs.
const char JournalName[] = ".folder-split-journal";
// A subfolder marked by an earlier version of the program, killed while it filled the subfolder.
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

// What makes a job this job: its parameters and the list it reads (the files it is given change
// as it moves them).
QString jobDigest(const Params &p)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << p.workbookPath << p.sheetName << p.archiveColumn << p.pageNoColumn << p.pageCountColumn << p.startRow
        << p.rename << int(p.mode) << p.folder;
    hash.addData(bytes);
    QFile workbook(p.workbookPath);
    if (workbook.open(QIODevice::ReadOnly))
        hash.addData(&workbook);
    return QString::fromLatin1(hash.result().toHex());
}

class Job
{
public:
    Job(const Params &params, const std::function<void(const QString &)> &progress)
        : m_params(params), m_progress(progress)
    {
    }

    // A journal this job left when it was killed is taken up: its finished rows are passed over,
    // a row it had begun goes on in the subfolder it made, and the files it moved are no longer
    // the folder's to hand out. The journal goes when the job returns.
    Report run()
    {
        const SplitEntries::OpenSheet open = SplitEntries::openSheet(m_params.workbookPath, m_params.sheetName);
        const Xlsx::Worksheet *sheet = open.sheet;
        if (!sheet) {
            m_report.endReason = open.loaded ? QStringLiteral("sheet页不存在：%1").arg(m_params.sheetName)
                                             : QStringLiteral("Excel文件加载失败");
            return m_report;
        }
        if (!takeUpJournal())
            return m_report;
        const int last = sheet->dimension().lastRow;
        qDebug() << "rowInfo：" << m_params.startRow << last;
        for (int row = m_params.startRow; row <= last && m_report.endReason.isEmpty(); ++row)
            splitRow(*sheet, row, last);
        m_journal.remove();
        return m_report;
    }

private:
    bool takeUpJournal()
    {
        m_files = m_params.files;
        m_journal = vorn::StepJournal(m_params.folder + QLatin1Char('/') + QLatin1String(JournalName));
        const QStringList identity{QStringLiteral("folder-split"), jobDigest(m_params)};
        if (m_journal.head() != identity) {
            if (QFileInfo(m_params.folder).isDir() && m_journal.begin(identity))
                return true;
            end(0, QStringLiteral("分件记录无法写入：%1").arg(m_journal.path()));
            return false;
        }
        for (const QStringList &record : m_journal.records()) {
            const QString kind = record.value(0);
            const int row = record.value(1).toInt();
            if (kind == QLatin1String("begin"))
                m_begun.insert(row);
            else if (kind == QLatin1String("made"))
                m_made.insert(row);
            else if (kind == QLatin1String("done"))
                m_done.insert(row);
        }
        m_files.erase(std::remove_if(m_files.begin(), m_files.end(),
                                     [](const QString &path) { return !QFileInfo::exists(path); }),
                      m_files.end());
        qInfo() << "分件续做：" << m_done.size() << "行已完成";
        return true;
    }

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
        // A row the killed run finished took its files with it.
        if (m_done.contains(row))
            return;
        if (m_used >= m_files.size()) {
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
        const QString subfolder = dir.filePath(archiveNo);
        const QString mark = subfolder + QLatin1Char('/') + QLatin1String(RowMark);
        const bool legacyMark = QFileInfo::exists(mark);
        const bool begun = m_begun.contains(row) || legacyMark;
        if (!begun && !m_journal.append({QStringLiteral("begin"), QString::number(row)})) {
            end(row, QStringLiteral("分件记录无法写入：%1").arg(m_journal.path()));
            return;
        }
        // A link put under the name (to another user's folder) is no subfolder of this job's.
        bool made = false;
        QString why;
        const bool folder = vorn::makeFolderBelow(m_params.folder, subfolder, &why, &made);
        if (made)
            m_journal.append({QStringLiteral("made"), QString::number(row)});
        // A subfolder this job made for a row it had begun when it was killed (also an empty one it
        // made just before the kill) holds the row's first pages, and the row goes on after them.
        // Any other existing subfolder ends the job.
        int already = 0;
        if (folder && !made && begun
            && (m_made.contains(row) || legacyMark || QDir(subfolder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot)))
            already = QDir(subfolder).entryList(QDir::Files).size();
        else if (!made)
            already = -1;
        if (already < 0 || already > count || !dir.cd(archiveNo)) {
            qWarning().noquote() << subfolder << why;
            end(row, QStringLiteral("子文件夹已存在或无法创建：%1").arg(archiveNo));
            return;
        }
        if (m_progress)
            m_progress(QStringLiteral("正在分件：%1").arg(archiveNo));
        const int taken = already + moveFiles(dir.path(), count - already, already);
        m_used += count - already;
        vorn::syncFolder(dir.path());
        QFile::remove(mark);
        m_journal.append({QStringLiteral("done"), QString::number(row)});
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
            if (m_used + i - 1 >= m_files.size()) {
                qWarning() << "超出文件数量..";
                return i - 1;
            }
            const int j = first + i;
            const QString source = m_files.at(m_used + i - 1);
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
    // The files to hand out: those of the list, less those a killed run moved already.
    QStringList m_files;
    vorn::StepJournal m_journal;
    QSet<int> m_begun;
    QSet<int> m_made;
    QSet<int> m_done;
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
