#include "tabledatasources.h"

#include "datadescriptors.h"
#include "reporthelpers.h"
#include "xlsxdocument.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>

namespace Tabulon {

namespace {

QString excelText(const char *text)
{
    return QCoreApplication::translate("ExcelHolder", text);
}

} // namespace

int TextTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int TextTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant TextTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const QStringList &row = m_rows.at(index.row());
    return index.column() < row.size() ? QVariant(row.at(index.column())) : QVariant();
}

bool TextTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    QStringList &row = m_rows[index.row()];
    while (row.size() <= index.column())
        row.append(QString());
    row[index.column()] = value.toString();
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags TextTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QVariant TextTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section < 0 || section >= (orientation == Qt::Horizontal ? m_columns : m_rows.size()))
        return QVariant();
    if (orientation == Qt::Horizontal && section < m_labels.size())
        return role == Qt::DisplayRole || role == Qt::EditRole ? QVariant(m_labels.at(section)) : QVariant();
    return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
}

void TextTableModel::setTable(QStringList labels, QVector<QStringList> rows)
{
    beginResetModel();
    m_labels = std::move(labels);
    m_rows = std::move(rows);
    m_columns = m_labels.size();
    for (const QStringList &row : qAsConst(m_rows))
        m_columns = qMax(m_columns, row.size());
    endResetModel();
}

CSVHolder::CSVHolder(const CSVDesc *descriptor, DataSourceManager *manager)
    : m_csvText(descriptor->csvText()),
      m_separator(descriptor->separator()),
      m_firstRowIsHeader(descriptor->firstRowIsHeader()),
      m_dataSource(std::make_shared<ModelToDataSource>(&m_model, false)),
      m_manager(manager)
{
    updateModel();
}

IDataSource *CSVHolder::dataSource(RenderMode)
{
    return m_dataSource.get();
}

void CSVHolder::setCSVText(const QString &text)
{
    m_csvText = text;
    updateModel();
}

// No quoting and no escaping: templates written so far rely on a separator inside quotation marks
// still separating, and on a carriage return staying at the end of a line's last field.
void CSVHolder::updateModel()
{
    if (m_csvText.isEmpty()) {
        m_model.clear();
        return;
    }
    const QString separator = m_separator == QLatin1String("\\t") ? QStringLiteral("\t") : m_separator;
    const QStringList lines = m_csvText.split(QLatin1Char('\n'));
    QStringList labels;
    QVector<QStringList> rows;
    rows.reserve(lines.size());
    for (int line = 0; line < lines.size(); ++line) {
        QStringList fields = lines[line].split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
        if (line == 0 && m_firstRowIsHeader)
            labels = std::move(fields);
        else
            rows.append(std::move(fields));
    }
    m_model.setTable(std::move(labels), std::move(rows));
}

ExcelHolder::ExcelHolder(const ExcelDesc *descriptor, DataSourceManager *manager)
    : m_filePath(descriptor->filePath()),
      m_sheetName(descriptor->sheetName()),
      m_firstRowIsHeader(descriptor->firstRowIsHeader()),
      m_manager(manager)
{
    updateModel();
    m_dataSource = std::make_unique<ModelToDataSource>(&m_model, false);
}

IDataSource *ExcelHolder::dataSource(RenderMode)
{
    return m_dataSource.get();
}

void ExcelHolder::clearErrors()
{
    if (m_loaded)
        m_lastError.clear();
}

void ExcelHolder::updateModel()
{
    m_model.clear();
    m_lastError.clear();
    m_loaded = readSheet();
}

bool ExcelHolder::readSheet()
{
    qCDebug(libraryTrace) << "ExcelHolder::updateModel - filePath:" << m_filePath << "sheetName:" << m_sheetName
             << "firstRowIsHeader:" << m_firstRowIsHeader;
    if (m_filePath.isEmpty()) {
        m_lastError = excelText("Excel file path is empty");
        return false;
    }
    if (!QFileInfo(m_filePath).isFile()) {
        m_lastError = excelText("Excel file \"%1\" not found").arg(m_filePath);
        return false;
    }
    Xlsx::Document workbook(m_filePath);
    if (!workbook.isLoaded()) {
        m_lastError = excelText("Failed to load Excel file \"%1\"").arg(m_filePath);
        return false;
    }
    qCDebug(libraryTrace) << "Available sheets:" << workbook.sheetNames();
    if (m_sheetName.isEmpty()) {
        qCDebug(libraryTrace) << "No sheet name specified, using default sheet";
    } else if (!workbook.selectSheet(m_sheetName)) {
        qCDebug(libraryTrace) << "Failed to select sheet:" << m_sheetName;
        m_lastError = excelText("Sheet \"%1\" not found in Excel file").arg(m_sheetName);
        return false;
    }
    const Xlsx::Worksheet *sheet = workbook.currentWorksheet();
    if (!sheet) {
        m_lastError = excelText("No active worksheet in Excel file");
        return false;
    }

    // The table always starts at A1, wherever the used range begins.
    const Xlsx::CellRange range = sheet->dimension();
    int rows = range.lastRow;
    int columns = range.lastColumn;
    if (rows < 1 || columns < 1) {
        qCDebug(libraryTrace) << "Invalid dimension, trying to detect size...";
        const auto filled = [sheet](int row, int column) { return !sheet->read(row, column).toString().isEmpty(); };
        rows = 1;
        while (rows < 10000 && filled(rows + 1, 1))
            ++rows;
        columns = 1;
        while (columns < 100 && filled(1, columns + 1))
            ++columns;
    }
    qCDebug(libraryTrace) << "ExcelHolder::updateModel - rowCount:" << rows << "colCount:" << columns;
    qCDebug(libraryTrace) << "Dimension range:" << range.firstRow << "-" << range.lastRow << "x" << range.firstColumn << "-"
             << range.lastColumn;

    int firstDataRow = 1;
    QStringList headers;
    if (m_firstRowIsHeader) {
        for (int column = 1; column <= columns; ++column) {
            const QVariant value = sheet->read(1, column);
            headers.append(value.toString());
            qCDebug(libraryTrace) << "  Header col" << column << ":" << headers.last() << "(type:" << value.typeName() << ")";
        }
        qCDebug(libraryTrace) << "Headers set:" << headers;
        firstDataRow = 2;
    }

    QVector<QStringList> rowTexts;
    rowTexts.reserve(qMax(0, rows - firstDataRow + 1));
    QStringList texts;
    for (int row = firstDataRow; row <= rows; ++row) {
        texts.clear();
        texts.reserve(columns);
        bool empty = true;
        for (int column = 1; column <= columns; ++column) {
            texts.append(sheet->read(row, column).toString());
            empty = empty && texts.last().isEmpty();
        }
        if (!empty)
            rowTexts.append(std::move(texts));
    }
    const int appended = rowTexts.size();
    m_model.setTable(std::move(headers), std::move(rowTexts));
    qCDebug(libraryTrace) << "Model loaded - rows:" << m_model.rowCount() << "cols:" << m_model.columnCount();
    qCDebug(libraryTrace) << "Rows loaded (excluding empty):" << appended;
    return true;
}

} // namespace Tabulon
