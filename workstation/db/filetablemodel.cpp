/*
 * Lists the files of one folder with check marks and carries deletions and reorderings through to
 * the disk. Loading replaces all rows, and a map from full path to row number is kept beside them
 * so that a file can be checked by path; code that removes rows or changes a path must keep that
 * map in step. Check changes pass through one method that signals only real changes. A drop is
 * confirmed by the operator, turned into a chain of renames and followed by a fresh load from
 * disk.
 */
#include "filetablemodel.h"

#include "renamingchain.h"

#include "modelsupport.h"
#include "staticdata.h"
#include "uihelper.h"
#include "utils.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMessageBox>
#include <QMimeData>
#include <utility>

namespace {

// Integer division drops the remainder: 1536 bytes show as "1kb" and 1023 bytes as "0kb".
QString sizeTextOf(qint64 bytes)
{
    return QString::number(bytes / 1024) + QStringLiteral("kb");
}

// The trailing run of ASCII digits of a name as a number; 0 without digits or when too long.
int tailNumber(const QString &name)
{
    // First skips everything after the last digit, normally the extension, then walks back over
    // the digits. For "page012.jpg" the end settles behind the 2 and the beginning before the 0,
    // so "012" gives 12.
    int end = name.size();
    while (end > 0 && !(name.at(end - 1) >= QLatin1Char('0') && name.at(end - 1) <= QLatin1Char('9')))
        --end;
    int begin = end;
    while (begin > 0 && name.at(begin - 1) >= QLatin1Char('0') && name.at(begin - 1) <= QLatin1Char('9'))
        --begin;
    bool ok = false;
    // toInt fails on empty text and on numbers beyond the int range; both come out as 0.
    const int value = name.mid(begin, end - begin).toInt(&ok);
    return ok ? value : 0;
}

void showRenameFailure(const QString &from, const QString &to)
{
    Utils::showToast(QStringLiteral("重命名失败:%1 -> %2").arg(from, to),
                     QStringLiteral("#FF0000"), QStringLiteral("#FFFFFF"));
}

} // namespace

// The header count is also the column count, and the first, untitled column holds the check box.
// The column numbers in data() must match this order.
FileTableModel::FileTableModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_headers({QString(), QStringLiteral("文件名"), QStringLiteral("大小")})
{
}

QStringList FileTableModel::imageFilters()
{
    // Built on the first call and reused afterwards, so the image formats are asked for once per
    // process.
    static const QStringList filters = [] {
        QStringList list;
        for (const QByteArray &format : QImageReader::supportedImageFormats())
            list.append(QStringLiteral("*.") + QString::fromLatin1(format));
        return list;
    }();
    return filters;
}

QStringList FileTableModel::filtersOfKind(int fileKind)
{
    switch (fileKind) {
    case 0:
        return imageFilters();
    case 1:
        return pdfFileFilters;
    case 2:
        return ofdFileFilters;
    default:
        return imageFilters() + pdfFileFilters + ofdFileFilters;
    }
}

void FileTableModel::loadDirFiles(const QString &dirPath, int fileKind)
{
    // Remembered so that the reload after a drop can show the same kind again.
    m_fileKind = fileKind;
    // A link to a page is listed as a page (its edits go to the page it leads to); a link that leads
    // nowhere or to a folder is not a file.
    const QFileInfoList entries = QDir(dirPath).entryInfoList(
        filtersOfKind(fileKind), QDir::Files, QDir::Name | QDir::IgnoreCase);
    beginResetModel();
    m_rows.clear();
    m_pathIndex.clear();
    m_rows.reserve(entries.size());
    // Rows are built anew, so check marks from the previous listing are lost, without
    // sigFileCheckStateChanged being emitted for them.
    for (const QFileInfo &entry : entries) {
        stFileModelInfo info;
        info.fileName = entry.fileName();
        info.dirPath = entry.path();
        info.sizeText = sizeTextOf(entry.size());
        appendFileModelInfo(info);
    }
    endResetModel();
    // Emitted after the reset has ended, so listeners already see the new rows.
    emit currentDirPathChanged(dirPath, 0);
}

void FileTableModel::appendFileModelInfo(const stFileModelInfo &info)
{
    // The size before the append is the row number the new entry is about to get, so the insert
    // must come first.
    m_pathIndex.insert(info.filePath(), m_rows.size());
    m_rows.append(info);
}

// Needed after a removal, because every row behind the removed one moves up and its stored number
// no longer fits.
void FileTableModel::rebuildPathIndex()
{
    m_pathIndex.clear();
    for (int row = 0; row < m_rows.size(); ++row)
        m_pathIndex.insert(m_rows.at(row).filePath(), row);
}

QList<stFileModelInfo> FileTableModel::getAllFiles() const
{
    return m_rows;
}

QStringList FileTableModel::getAllFilePaths() const
{
    QStringList paths;
    paths.reserve(m_rows.size());
    for (const stFileModelInfo &info : m_rows)
        paths.append(info.filePath());
    return paths;
}

QList<stFileModelInfo> FileTableModel::getCheckedFiles() const
{
    QList<stFileModelInfo> checked;
    for (const stFileModelInfo &info : m_rows) {
        if (info.checked)
            checked.append(info);
    }
    return checked;
}

QStringList FileTableModel::getCheckedFilePaths() const
{
    QStringList paths;
    for (const stFileModelInfo &info : m_rows) {
        if (info.checked)
            paths.append(info.filePath());
    }
    return paths;
}

stFileModelInfo FileTableModel::getFileModelInfo(int row) const
{
    return isRow(row) ? m_rows.at(row) : stFileModelInfo();
}

// The highest number found in the file names, 0 for an empty list or names without digits.
// "a003.jpg" and "a010.jpg" give 10.
int FileTableModel::getMaxFileTailNo() const
{
    int result = 0;
    for (const stFileModelInfo &info : m_rows) {
        if (!info.fileName.isEmpty())
            result = qMax(result, tailNumber(info.fileName));
    }
    return result;
}

// Changes only the list, not the disk. The old path leaves the index before the row is
// overwritten; afterwards it could no longer be derived, and a renamed file would stay reachable
// under its former path.
void FileTableModel::updateFileModelInfo(int row, const stFileModelInfo &info)
{
    if (!isRow(row))
        return;
    beginResetModel();
    m_pathIndex.remove(m_rows.at(row).filePath());
    m_rows[row] = info;
    m_pathIndex.insert(info.filePath(), row);
    endResetModel();
}

// The row must be valid; the callers see to that. A file that no longer exists counts as not
// deleted, so its row stays in the list.
bool FileTableModel::deleteRowFile(int row)
{
    const QString path = m_rows.at(row).filePath();
    return QFile::exists(path) && QFile::remove(path);
}

void FileTableModel::removeFile(int row)
{
    if (!isRow(row))
        return;
    beginResetModel();
    if (deleteRowFile(row)) {
        m_rows.removeAt(row);
        rebuildPathIndex();
    }
    endResetModel();
}

// Stops at the first file that cannot be deleted and returns false; files deleted before it stay
// deleted, and checked rows after it stay listed and checked. With nothing checked it returns
// true.
bool FileTableModel::removeCheckedFiles()
{
    beginResetModel();
    bool removedAll = true;
    int row = 0;
    while (row < m_rows.size()) {
        if (!m_rows.at(row).checked) {
            ++row;
            continue;
        }
        if (!deleteRowFile(row)) {
            qWarning() << "remove file failed" << m_rows.at(row).filePath();
            removedAll = false;
            break;
        }
        // The row number is not advanced here, because the next file has just moved into this
        // position.
        m_rows.removeAt(row);
    }
    // One rebuild after the loop is enough, since the loop works by row number and does not read
    // the index. It also runs after a failure, when earlier rows may already be gone.
    rebuildPathIndex();
    endResetModel();
    return removedAll;
}

// Every check change goes through here, so sigFileCheckStateChanged is emitted only when the state
// really flips. The row must be valid, and telling the views is left to the caller:
// notifyCheckState for single rows, a model reset for all.
void FileTableModel::updateCheckState(int row, bool checked)
{
    stFileModelInfo &info = m_rows[row];
    if (info.checked == checked)
        return;
    info.checked = checked;
    emit sigFileCheckStateChanged(info.filePath(), checked);
}

void FileTableModel::notifyCheckState(int row)
{
    const QModelIndex cell = index(row, 0);
    emit dataChanged(cell, cell, {Qt::CheckStateRole});
}

void FileTableModel::setChecked(int rowIndex, bool isChecked)
{
    if (!isRow(rowIndex))
        return;
    updateCheckState(rowIndex, isChecked);
    notifyCheckState(rowIndex);
}

// The path must be spelled as filePath() builds it, folder, slash and name; an unknown path is
// ignored.
void FileTableModel::setChecked(QString file, bool isChecked)
{
    const auto found = m_pathIndex.constFind(file);
    if (found != m_pathIndex.constEnd())
        setChecked(found.value(), isChecked);
}

void FileTableModel::toggleChecked(int row)
{
    if (!isRow(row))
        return;
    updateCheckState(row, !m_rows.at(row).checked);
    notifyCheckState(row);
}

void FileTableModel::setCheckedRows(const QVector<int> &rows, bool checked)
{
    // Rows outside the list are skipped one by one, so a selection that is partly out of date
    // still takes effect for the rest.
    for (int row : rows) {
        if (!isRow(row))
            continue;
        updateCheckState(row, checked);
        notifyCheckState(row);
    }
}

void FileTableModel::checkAll()
{
    // A single reset refreshes the views for all rows, in place of one dataChanged per row.
    beginResetModel();
    for (int row = 0; row < m_rows.size(); ++row)
        updateCheckState(row, true);
    endResetModel();
}

void FileTableModel::uncheckAll()
{
    beginResetModel();
    for (int row = 0; row < m_rows.size(); ++row)
        updateCheckState(row, false);
    endResetModel();
}

int FileTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent means a row of this flat list, and rows have no children.
    return parent.isValid() ? 0 : m_rows.size();
}

int FileTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant FileTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !isRow(index.row()))
        return QVariant();
    const stFileModelInfo &info = m_rows.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        case 0:
            return QString();
        case 1:
            return info.fileName;
        case 2:
            return info.sizeText;
        default:
            return QVariant();
        }
    }
    if (role == Qt::CheckStateRole && index.column() == 0)
        return ModelSupport::checkState(info.checked);
    return QVariant();
}

QVariant FileTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return ModelSupport::numberedHeader(m_headers, section, orientation, role);
}

QMimeData *FileTableModel::mimeData(const QModelIndexList &indexes) const
{
    return ModelSupport::withDragPosition(QAbstractTableModel::mimeData(indexes), indexes);
}

// The drop position passed in is not used; rowMoveDrop supplies the dragged row and the target row
// instead.
bool FileTableModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row,
                                  int column, const QModelIndex &parent)
{
    Q_UNUSED(row)
    Q_UNUSED(column)
    int startRow = -1;
    int targetRow = -1;
    if (!ModelSupport::rowMoveDrop(this, data, action, parent, &startRow, &targetRow))
        return false;

    // Both names are filled in by one arg() call, so a file name containing "%2" is not expanded.
    const QString question = QStringLiteral("将%1移动到%2位置，是否确认")
                                 .arg(m_rows.at(startRow).fileName, m_rows.at(targetRow).fileName);
    if (UiHelper::showQuestionBox(QStringLiteral("提示"), question) == QMessageBox::Cancel)
        return false;

    // Copied before the reload, which clears the rows: loadDirFiles still uses its path argument
    // after that.
    const QString dirPath = m_rows.first().dirPath;
    // The result is not needed here, because the reload shows the names actually on disk whether
    // the renames succeeded or were undone.
    moveFile(startRow, targetRow);
    // The kind shown before stays: the operator's kind choice must keep matching the list.
    loadDirFiles(dirPath, m_fileKind);
    return true;
}

Qt::DropActions FileTableModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

Qt::ItemFlags FileTableModel::flags(const QModelIndex &index) const
{
    return ModelSupport::dragRowFlags(index);
}

// Puts a dash and random text before the last dot, so "003.jpg" becomes "003-", the random text
// and ".jpg", and the extension is kept. A name without a dot gets them at its end. Repeats until
// no file has that path.
QString FileTableModel::temporaryPathFor(const stFileModelInfo &info) const
{
    const int dot = info.fileName.lastIndexOf(QLatin1Char('.'));
    const int at = dot < 0 ? info.fileName.size() : dot;
    QString path;
    do {
        QString name = info.fileName;
        name.insert(at, QLatin1Char('-') + Utils::randomString(8));
        path = info.dirPath + QLatin1Char('/') + name;
    } while (QFile::exists(path));
    return path;
}

// Gives the dragged file the name of the target row and shifts the names in between by one
// towards the place it left, as one recorded renaming chain: when one rename fails, the renames
// already done are undone in reverse order, so the folder keeps its old order and no file keeps a
// temporary name, and the operator is told which rename failed; a kill in the middle is finished
// when the folder is opened again.
bool FileTableModel::moveFile(int startRow, int targetRow)
{
    if (startRow == targetRow)
        return true;
    const QString folder = m_rows.at(startRow).dirPath;
    const QString sourceName = m_rows.at(startRow).fileName;
    const QString targetName = m_rows.at(targetRow).fileName;
    const QString tempName = QFileInfo(temporaryPathFor(m_rows.at(startRow))).fileName();

    // Every step renames a file to a name that the step before it has just freed, so no rename
    // meets an existing file of the list. For rows a, b, c, d and a dragged to c, the steps are a
    // to temporary, b to a, c to b, temporary to c.
    QList<vorn::RenameStep> steps; // in order
    // Dragging upwards runs the same loop backwards: c dropped on a gives c to temporary, b to c,
    // a to b, temporary to a.
    const int direction = startRow < targetRow ? 1 : -1;
    for (int i = startRow; i != targetRow; i += direction)
        steps.append({m_rows.at(i + direction).fileName, m_rows.at(i).fileName});
    // Must come first: the dragged file has to leave its name before its neighbour can take it.
    steps.prepend({sourceName, tempName});
    steps.append({tempName, targetName});

    const vorn::RenameReport report =
        vorn::runRenamingChain(folder, {QStringLiteral("move"), sourceName, targetName}, steps);
    if (report.ok)
        return true;
    qWarning() << "rename failed" << report.failedStep.from << report.failedStep.to;
    // These are steps whose undoing failed as well, so the names are logged in the direction of
    // the undo, from the new name back to the old one.
    for (const vorn::RenameStep &step : report.notRestored)
        qWarning() << "rename back failed" << step.to << step.from;
    showRenameFailure(folder + QLatin1Char('/') + report.failedStep.from, folder + QLatin1Char('/') + report.failedStep.to);
    return false;
}
