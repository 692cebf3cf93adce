#pragma once
// The row cursor that every table-like source shares (a cursor over any item model), and the
// holder of a model handed in by the host.

#include "datasourceintf.h"

#include <QHash>
#include <QObject>

namespace Tabulon {

// Its cursor rules are relied on by the renderer (which always calls first() before reading):
// from the start position next() goes to row 1 and data() reads row 0; on an empty model the
// first next() still returns true.
class ModelToDataSource : public QObject, public IDataSource
{
    Q_OBJECT
public:
    ModelToDataSource(QAbstractItemModel *model, bool owned);
    ~ModelToDataSource() override;

    bool next() override;
    bool hasNext() override;
    bool prior() override;
    void first() override;
    void last() override;
    bool bof() override;
    bool eof() override;
    QVariant data(const QString &columnName) override;
    QVariant dataByRowIndex(const QString &columnName, int rowIndex, const QString &roleName) override;
    QVariant dataByRowIndex(const QString &columnName, int rowIndex, int role) override;
    QVariant dataByRowIndex(const QString &columnName, int rowIndex) override;
    QVariant dataByKeyField(const QString &columnName, const QString &keyColumnName,
                            const QVariant &keyValue) override;
    int columnCount() override;
    QString columnNameByIndex(int index) override;
    QVariant headerData(const QString &columnName, const QString &roleName) override;
    int columnIndexByName(const QString &name) override;
    bool isInvalid() const override;
    QString lastError() override;
    QAbstractItemModel *model() override;

    int currentRow() const { return m_currentRow; }

signals:
    void modelStateChanged();

private slots:
    void slotModelDestroed();

private:
    int rowCount() const;
    int roleByName(const QString &roleName) const;
    QVariant displayValue(int row, const QString &columnName);

    QAbstractItemModel *m_model;
    bool m_owned;
    int m_currentRow = -1;
    QString m_lastError;
    // Column names as asked, with the column found (-1 for none), until columns or headers change.
    QHash<QString, int> m_columnsByName;
};

// The holder of a source that comes from outside the template (a host's model, a callback
// source): it hands out the one cursor it owns whatever the mode, and has nothing to edit,
// remove, rebuild or clear.
class OutsideSourceHolder : public QObject, public IDataSourceHolder
{
    Q_OBJECT
public:
    OutsideSourceHolder(IDataSource *dataSource, bool owned) : m_dataSource(dataSource), m_owned(owned) {}
    ~OutsideSourceHolder() override;
    IDataSource *dataSource(RenderMode = RenderMode::RunMode) override { return m_dataSource; }
    QString lastError() const override { return m_dataSource->lastError(); }
    bool isInvalid() const override { return m_dataSource->isInvalid(); }
    bool isOwned() const override { return m_owned; }
    bool isEditable() const override { return false; }
    bool isRemovable() const override { return false; }
    void invalidate(RenderMode, bool = false) override {}
    void update() override {}
    void clearErrors() override {}

private:
    IDataSource *m_dataSource;
    bool m_owned;
};

class ModelHolder : public OutsideSourceHolder
{
    Q_OBJECT
public:
    ModelHolder(QAbstractItemModel *model, bool owned);

signals:
    void modelStateChanged();
};

} // namespace Tabulon
