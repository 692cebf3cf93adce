#include "tabledatasources.h"

#include "datadescriptors.h"
#include "reporthelpers.h"
#include "xlsxdocument.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>

namespace Tabulon {

namespace {

// A sheet's cells as the table's texts, taken a row at a time as the workbook reads them: the
// table starts at A1 wherever the used range begins, every row is as wide as the widest of the
// sheet (the first row, as labels, too), and rows without a text are left out.
class SheetTexts : public Xlsx::RowReader
{
public:
    explicit SheetTexts(bool firstRowIsHeader) : m_header(firstRowIsHeader) {}

    void row(int number, const std::vector<Xlsx::Cell> &cells) override
    {
        m_lastColumn = qMax(m_lastColumn, cells.back().column());
        if (m_header && number == 1) {
            m_labels.clear();
            forEachText(cells, [this](const QString &text) { m_labels.append(text); });
            return;
        }
        m_rows.startRow();
        bool empty = true;
        forEachText(cells, [&](const QString &text) {
            empty = empty && text.isEmpty();
            m_rows.appendText(text);
        });
        if (empty)
            m_rows.dropLastRow();
    }

    void restart() override
    {
        m_labels.clear();
        m_rows.clear();
        m_lastColumn = 0;
    }

    // A sheet without cells makes a table of one column.
    int columns() const { return qMax(1, m_lastColumn); }
    QStringList takeLabels()
    {
        if (!m_header)
            return {};
        while (m_labels.size() < columns())
            m_labels.append(QString());
        return std::move(m_labels);
    }
    CompactCells takeRows()
    {
        return std::move(m_rows);
    }

private:
    // The texts of columns 1 up to the last cell, a column without a cell giving a null text.
    template <typename Take>
    static void forEachText(const std::vector<Xlsx::Cell> &cells, Take take)
    {
        int column = 1;
        for (const Xlsx::Cell &cell : cells) {
            for (; column < cell.column(); ++column)
                take(QString());
            take(cell.readValue().toString());
            ++column;
        }
    }

    bool m_header;
    QStringList m_labels;
    CompactCells m_rows;
    int m_lastColumn = 0;
};

} // namespace

int TextTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.rowCount();
}

int TextTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant TextTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    if (index.column() < m_rows.cellCount(index.row()))
        return QVariant(m_rows.text(index.row(), index.column()));
    return index.column() < m_paddedWidth ? QVariant(QString()) : QVariant();
}

bool TextTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    m_rows.setValue(index.row(), index.column(), QVariant(value.toString()));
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
    if (section < 0 || section >= (orientation == Qt::Horizontal ? m_columns : m_rows.rowCount()))
        return QVariant();
    if (orientation == Qt::Horizontal && section < m_labels.size())
        return role == Qt::DisplayRole || role == Qt::EditRole ? QVariant(m_labels.at(section)) : QVariant();
    return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
}

void TextTableModel::setTable(QStringList labels, QVector<QStringList> rows)
{
    CompactCells cells;
    for (QStringList &row : rows) {
        cells.startRow();
        for (const QString &text : qAsConst(row))
            cells.appendText(text);
        row = QStringList();
    }
    setTable(std::move(labels), std::move(cells), 0);
}

void TextTableModel::setTable(QStringList labels, CompactCells rows, int paddedWidth)
{
    beginResetModel();
    m_labels = std::move(labels);
    m_rows = std::move(rows);
    m_paddedWidth = paddedWidth;
    // Padding makes every row that is there as wide; the labels count either way.
    m_columns = m_rows.rowCount() > 0 ? qMax(m_labels.size(), paddedWidth) : m_labels.size();
    for (int row = 0; row < m_rows.rowCount(); ++row)
        m_columns = qMax(m_columns, m_rows.cellCount(row));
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
// False, leaving records as read so far, past maxFields.
bool csvRecords(const QString &text, const QString &separator, QVector<QStringList> &records)
{
    if (separator.isEmpty()) {
        qint64 lines = 0;
        for (int at = 0; at <= text.size(); ++lines) {
            if (lines >= CSVHolder::maxFields)
                return false;
            int end = text.indexOf(QLatin1Char('\n'), at);
            if (end < 0)
                end = text.size();
            records.append(QStringList{text.mid(at, end - at)});
            at = end + 1;
        }
        return true;
    }
    const QChar quote = QLatin1Char('"');
    const int n = text.size();
    qint64 count = 0; // fields made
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
            if (++count > CSVHolder::maxFields)
                return false;
            fields.append(field);
            records.append(fields);
            return true;
        }
        if (text.midRef(i, separator.size()) == separator) {
            // A text of nothing but separators makes millions of fields.
            if (++count > CSVHolder::maxFields)
                return false;
            fields.append(field);
            field.clear();
            i += separator.size();
            atFieldStart = true;
        } else if (text.at(i) == QLatin1Char('\n')) {
            if (++count > CSVHolder::maxFields)
                return false;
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
    m_lastError.clear();
    if (m_csvText.isEmpty()) {
        m_model.clear();
        return;
    }
    const QString separator = m_separator == QLatin1String("\\t") ? QStringLiteral("\t") : m_separator;
    // The separator is compared at every character of the text: a long one would take the square.
    if (separator.size() > maxSeparatorLength) {
        m_lastError = QCoreApplication::translate("CSVHolder", "The CSV separator is longer than %1 characters")
                          .arg(maxSeparatorLength);
        m_model.clear();
        return;
    }
    QVector<QStringList> records;
    if (!csvRecords(m_csvText, separator, records)) {
        m_lastError = QCoreApplication::translate("CSVHolder", "The CSV text holds more than %1 fields")
                          .arg(maxFields);
        m_model.clear();
        return;
    }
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
    SheetTexts texts(m_firstRowIsHeader);
    if (!workbook.readCurrentRows(texts)) {
        m_lastError = QCoreApplication::translate("ExcelHolder", "No active worksheet in Excel file");
        return false;
    }
    const int columns = texts.columns();
    qCDebug(libraryTrace) << "ExcelHolder::updateModel - colCount:" << columns;
    m_model.setTable(texts.takeLabels(), texts.takeRows(), columns);
    qCDebug(libraryTrace) << "Model loaded - rows:" << m_model.rowCount() << "cols:" << m_model.columnCount();
    return true;
}

} // namespace Tabulon
