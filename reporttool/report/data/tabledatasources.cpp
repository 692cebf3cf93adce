#include "tabledatasources.h"

#include "datadescriptors.h"
#include "reporthelpers.h"
#include "xlsxdocument.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>

namespace Tabulon {

namespace {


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

namespace {

// The records of a CSV text. A field that starts with a quotation mark and has its closing one is
// read as RFC 4180 has it: separators and line breaks inside are part of it, a doubled mark is one
// mark, and a carriage return before the line feed that ends its record is dropped. Every other
// field is read as it stands, up to the next separator or line feed (a carriage return stays at the
// end of a line's last field, a lone quotation mark stays in the text), as templates written so far
// expect.
QVector<QStringList> csvRecords(const QString &text, const QString &separator)
{
    QVector<QStringList> records;
    if (separator.isEmpty()) {
        for (const QString &line : text.split(QLatin1Char('\n')))
            records.append(QStringList{line});
        return records;
    }
    const QChar quote = QLatin1Char('"');
    const int n = text.size();
    QStringList fields;
    QString field;
    bool atFieldStart = true;
    int i = 0;
    for (;;) {
        if (atFieldStart && i < n && text.at(i) == quote) {
            QString quoted;
            int j = i + 1;
            bool closed = false;
            while (j < n) {
                if (text.at(j) == quote) {
                    if (j + 1 < n && text.at(j + 1) == quote) {
                        quoted += quote;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                quoted += text.at(j++);
            }
            atFieldStart = false;
            if (closed) {
                field = quoted;
                i = j;
                if (i + 1 < n && text.at(i) == QLatin1Char('\r') && text.at(i + 1) == QLatin1Char('\n'))
                    ++i;
                continue;
            }
        }
        atFieldStart = false;
        if (i >= n) {
            fields.append(field);
            records.append(fields);
            return records;
        }
        if (text.midRef(i, separator.size()) == separator) {
            fields.append(field);
            field.clear();
            i += separator.size();
            atFieldStart = true;
        } else if (text.at(i) == QLatin1Char('\n')) {
            fields.append(field);
            records.append(fields);
            fields.clear();
            field.clear();
            ++i;
            atFieldStart = true;
        } else {
            field += text.at(i++);
        }
    }
}

} // namespace

void CSVHolder::updateModel()
{
    if (m_csvText.isEmpty()) {
        m_model.clear();
        return;
    }
    const QString separator = m_separator == QLatin1String("\\t") ? QStringLiteral("\t") : m_separator;
    QVector<QStringList> records = csvRecords(m_csvText, separator);
    QStringList labels;
    if (m_firstRowIsHeader && !records.isEmpty())
        labels = records.takeFirst();
    m_model.setTable(std::move(labels), std::move(records));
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
        m_lastError = QCoreApplication::translate("ExcelHolder", "Excel file path is empty");
        return false;
    }
    if (!QFileInfo(m_filePath).isFile()) {
        m_lastError = QCoreApplication::translate("ExcelHolder", "Excel file \"%1\" not found").arg(m_filePath);
        return false;
    }
    Xlsx::Document workbook(m_filePath);
    if (!workbook.isLoaded()) {
        m_lastError = QCoreApplication::translate("ExcelHolder", "Failed to load Excel file \"%1\"").arg(m_filePath);
        return false;
    }
    qCDebug(libraryTrace) << "Available sheets:" << workbook.sheetNames();
    if (m_sheetName.isEmpty()) {
        qCDebug(libraryTrace) << "No sheet name specified, using default sheet";
    } else if (!workbook.selectSheet(m_sheetName)) {
        qCDebug(libraryTrace) << "Failed to select sheet:" << m_sheetName;
        m_lastError = QCoreApplication::translate("ExcelHolder", "Sheet \"%1\" not found in Excel file").arg(m_sheetName);
        return false;
    }
    const Xlsx::Worksheet *sheet = workbook.currentWorksheet();
    if (!sheet) {
        m_lastError = QCoreApplication::translate("ExcelHolder", "No active worksheet in Excel file");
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
