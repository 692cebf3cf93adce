/*
 * Declares the questions a supplier can be asked and the cursor that asks them. One signal carries
 * a CallbackInfo with the answer written back into its second parameter, the other reports moves.
 * A new cursor stands before the first row until first() or next() is called, and the caches fill
 * as answers come in.
 */
#pragma once
// A source whose rows come from outside code on demand: the cursor asks for every count, column
// name and value through a signal and tells the supplier when it moves. Suppliers connect
// directly and answer through the reference parameters.

#include "datasourceintf.h"
#include "modeldatasource.h"

#include <QHash>
#include <QMetaType>
#include <QObject>

namespace Tabulon {

struct CallbackInfo
{
    // index is the row for HasNext and ColumnData and the column for ColumnHeaderData; the other
    // questions send 0.
    enum DataType { IsEmpty = 0, HasNext, ColumnHeaderData, ColumnData, ColumnCount, RowCount };
    enum ChangePosType { First = 0, Next };
    DataType dataType = IsEmpty;
    int index = 0;
    QString columnName;
};

class ICallbackDatasource : public QObject
{
    Q_OBJECT
signals:
    void getCallbackData(const Tabulon::CallbackInfo &info, QVariant &data);
    // result arrives as false for First and as true for Next, so a supplier that leaves it alone
    // refuses the first and accepts the second.
    void changePos(Tabulon::CallbackInfo::ChangePosType type, bool &result);
};

class CallbackDatasource : public ICallbackDatasource, public IDataSource
{
    Q_OBJECT
public:
    CallbackDatasource() = default;
    bool next() override;
    bool hasNext() override;
    bool prior() override;
    void first() override;
    // Leaves the cursor where it is.
    void last() override {}
    bool bof() override { return m_currentRow == -1; }
    bool eof() override { return m_eof; }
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
    bool isInvalid() const override { return false; }
    QString lastError() override { return QString(); }
    QAbstractItemModel *model() override { return nullptr; }

private:
    QVariant ask(CallbackInfo::DataType type, int index, const QString &columnName, const QVariant &answer);
    bool checkIfEmpty();
    bool hasNextRow(int row);
    QVariant value(const QString &columnName, int row);
    bool moveTo(CallbackInfo::ChangePosType type, bool result);
    bool matchFrom(const QString &columnName, const QString &keyColumnName, const QVariant &keyValue,
                   int window, int restoreRow, QVariant *answer);

    QStringList m_columnNames;
    int m_currentRow = -1;
    bool m_eof = false;
    // -1 means not learned yet, which differs from an answered 0.
    int m_columnCountCache = -1;
    int m_rowCountCache = -1;
    // Values by column name of the row that next() left last.
    QHash<QString, QVariant> m_previousRow;
    // True after prior(), until next() or first(): data() then reads m_previousRow.
    bool m_priorMode = false;
    // Row of the last key hit; the next key look-up starts after it.
    int m_keySearchRow = 0;
};

class CallbackDatasourceHolder : public OutsideSourceHolder
{
    Q_OBJECT
public:
    CallbackDatasourceHolder(CallbackDatasource *dataSource, bool owned) : OutsideSourceHolder(dataSource, owned) {}
};

} // namespace Tabulon

// Lets the signal parameter types be held in a QVariant and used by Qt's meta-type system.
Q_DECLARE_METATYPE(Tabulon::CallbackInfo)
Q_DECLARE_METATYPE(Tabulon::CallbackInfo::ChangePosType)
