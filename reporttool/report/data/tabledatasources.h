#pragma once
// Sources of tabular text without a database: CSV text kept in the template, and one sheet of an
// .xlsx file. Both fill a table of texts that the holder owns and hand out one cursor over it.

#include "compactcells.h"
#include "datasourceintf.h"
#include "modeldatasource.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

#include <memory>

namespace Tabulon {

// Rows of texts under optional column labels, read (and, in the designer's table window, edited)
// as a list of plain text items: a cell reads its text for the display and the edit role, a cell a
// short row lacks reads nothing, a column without a label is headed by its number, and the table
// is as wide as its widest row or its labels. The texts are held compactly (a table of a sheet may
// have hundreds of thousands of rows).
class TextTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Replaces everything at once: one reset for the readers.
    void setTable(QStringList labels, QVector<QStringList> rows);
    // The same from rows already held compactly; a row shorter than paddedWidth reads empty texts
    // up to it, as if it had been filled with them.
    void setTable(QStringList labels, CompactCells rows, int paddedWidth);
    void clear() { setTable({}, {}); }

private:
    QStringList m_labels;
    CompactCells m_rows;
    int m_columns = 0;
    int m_paddedWidth = 0;
};

class CSVDesc;
class ExcelDesc;
class DataSourceManager;

class CSVHolder : public IDataSourceHolder
{
public:
    CSVHolder(const CSVDesc *descriptor, DataSourceManager *manager);
    IDataSource *dataSource(RenderMode mode = RenderMode::RunMode) override;
    QString lastError() const override { return m_lastError; }
    bool isInvalid() const override { return !m_lastError.isEmpty(); }
    bool isOwned() const override { return true; }
    bool isEditable() const override { return true; }
    bool isRemovable() const override { return true; }
    void invalidate(RenderMode, bool = false) override { updateModel(); }
    void update() override { updateModel(); }
    void clearErrors() override {}
    void setCSVText(const QString &text);

    // A text is read within these; past one the source stays empty and invalid, the bound named.
    static constexpr int maxSeparatorLength = 16;
    static constexpr qint64 maxFields = 4000000;

private:
    void updateModel();

    QString m_csvText;
    QString m_lastError;
    QString m_separator;
    bool m_firstRowIsHeader;
    TextTableModel m_model;
    std::shared_ptr<ModelToDataSource> m_dataSource;
    DataSourceManager *m_manager;
};

// A failed read (no path, no file, not a workbook, no such sheet, a chart sheet) leaves the model
// empty and the source invalid with one of five texts; only a later successful read makes it valid
// again, so clearing errors (as opening a connection does for every holder) cannot turn a missing
// workbook into an empty report.
class ExcelHolder : public IDataSourceHolder
{
public:
    ExcelHolder(const ExcelDesc *descriptor, DataSourceManager *manager);
    IDataSource *dataSource(RenderMode mode = RenderMode::RunMode) override;
    QString lastError() const override { return m_lastError; }
    bool isInvalid() const override { return !m_loaded; }
    bool isOwned() const override { return true; }
    bool isEditable() const override { return true; }
    bool isRemovable() const override { return true; }
    void invalidate(RenderMode, bool = false) override { updateModel(); }
    void update() override { updateModel(); }
    void clearErrors() override;
    void updateModel();

private:
    bool readSheet();

    QString m_filePath;
    QString m_sheetName;
    bool m_firstRowIsHeader;
    TextTableModel m_model;
    std::unique_ptr<ModelToDataSource> m_dataSource;
    DataSourceManager *m_manager;
    QString m_lastError;
    bool m_loaded = false;
};

} // namespace Tabulon
