#include "tabledatasources.h"

#include "datadescriptors.h"
#include "xlsxdocument.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>

namespace Tabulon {

namespace {

QList<QStandardItem *> textItems(const QStringList &texts)
{
    QList<QStandardItem *> items;
    items.reserve(texts.size());
    for (const QString &text : texts)
        items.append(new QStandardItem(text));
    return items;
}

QString excelText(const char *text)
{
    return QCoreApplication::translate("ExcelHolder", text);
}

} // namespace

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
    m_model.clear();
    if (m_csvText.isEmpty())
        return;
    const QString separator = m_separator == QLatin1String("\\t") ? QStringLiteral("\t") : m_separator;
    const QStringList lines = m_csvText.split(QLatin1Char('\n'));
    for (int line = 0; line < lines.size(); ++line) {
        const QStringList fields = lines[line].split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
        if (line == 0 && m_firstRowIsHeader)
            m_model.setHorizontalHeaderLabels(fields);
        else
            m_model.appendRow(textItems(fields));
    }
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
    qDebug() << "ExcelHolder::updateModel - filePath:" << m_filePath << "sheetName:" << m_sheetName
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
    qDebug() << "Available sheets:" << workbook.sheetNames();
    if (m_sheetName.isEmpty()) {
        qDebug() << "No sheet name specified, using default sheet";
    } else if (!workbook.selectSheet(m_sheetName)) {
        qDebug() << "Failed to select sheet:" << m_sheetName;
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
        qDebug() << "Invalid dimension, trying to detect size...";
        const auto filled = [sheet](int row, int column) { return !sheet->read(row, column).toString().isEmpty(); };
        rows = 1;
        while (rows < 10000 && filled(rows + 1, 1))
            ++rows;
        columns = 1;
        while (columns < 100 && filled(1, columns + 1))
            ++columns;
    }
    qDebug() << "ExcelHolder::updateModel - rowCount:" << rows << "colCount:" << columns;
    qDebug() << "Dimension range:" << range.firstRow << "-" << range.lastRow << "x" << range.firstColumn << "-"
             << range.lastColumn;

    int firstDataRow = 1;
    if (m_firstRowIsHeader) {
        QStringList headers;
        for (int column = 1; column <= columns; ++column) {
            const QVariant value = sheet->read(1, column);
            headers.append(value.toString());
            qDebug() << "  Header col" << column << ":" << headers.last() << "(type:" << value.typeName() << ")";
        }
        m_model.setHorizontalHeaderLabels(headers);
        qDebug() << "Headers set:" << headers;
        firstDataRow = 2;
    }

    int appended = 0;
    QStringList texts;
    for (int row = firstDataRow; row <= rows; ++row) {
        texts.clear();
        bool empty = true;
        for (int column = 1; column <= columns; ++column) {
            texts.append(sheet->read(row, column).toString());
            empty = empty && texts.last().isEmpty();
        }
        if (empty)
            continue;
        m_model.appendRow(textItems(texts));
        ++appended;
    }
    qDebug() << "Model loaded - rows:" << m_model.rowCount() << "cols:" << m_model.columnCount();
    qDebug() << "Rows loaded (excluding empty):" << appended;
    return true;
}

} // namespace Tabulon
