/*
 * Drives a forward-only supplier as a cursor, putting every question to it through a signal.
 * first() goes to row 0 and learns the row count if the supplier gives one; next() and hasNext()
 * then go by that count, or ask row by row while it is unknown. Column names are cached, and the
 * row just left is stored so that prior() can step back without the supplier. The look-ups by row
 * and by key move this same cursor, so they send position changes too.
 */
#include "callbackdatasource.h"

namespace Tabulon {

// The answer passed in stands when no slot changes it, so it is the default for a silent supplier:
// false for HasNext, true for IsEmpty, invalid where silence must differ from an answer.
QVariant CallbackDatasource::ask(CallbackInfo::DataType type, int index, const QString &columnName,
                                 const QVariant &answer)
{
    CallbackInfo info;
    info.dataType = type;
    info.index = index;
    info.columnName = columnName;
    QVariant data = answer;
    emit getCallbackData(info, data);
    return data;
}

bool CallbackDatasource::checkIfEmpty()
{
    if (m_rowCountCache == 0)
        return true;
    // A count below 1 does not settle the matter: IsEmpty then decides.
    const int rows = ask(CallbackInfo::RowCount, 0, QString(), 0).toInt();
    if (rows >= 1) {
        m_rowCountCache = rows;
        return false;
    }
    return ask(CallbackInfo::IsEmpty, 0, QString(), true).toBool();
}

bool CallbackDatasource::hasNextRow(int row)
{
    if (bof())
        checkIfEmpty(); // only for what it learns of the row count
    // With 3 rows, row 1 has a next one (1 < 2) and row 2 has none.
    if (m_rowCountCache > 0)
        return row < m_rowCountCache - 1;
    return ask(CallbackInfo::HasNext, row, QString(), false).toBool();
}

QVariant CallbackDatasource::value(const QString &columnName, int row)
{
    return ask(CallbackInfo::ColumnData, row, columnName, QVariant());
}

void CallbackDatasource::first()
{
    m_currentRow = 0;
    m_priorMode = false;
    m_eof = checkIfEmpty();
    // Asked with an invalid default, so that silence leaves the cache alone while an answered 0 is
    // stored.
    const QVariant rows = ask(CallbackInfo::RowCount, 0, QString(), QVariant());
    if (rows.isValid())
        m_rowCountCache = rows.toInt();
    bool result = false;
    emit changePos(CallbackInfo::First, result);
    // Without a positive count the supplier must set result to true, or the source ends here.
    m_eof = m_rowCountCache <= 0 && !result;
}

bool CallbackDatasource::next()
{
    if (m_eof)
        return false;
    const bool more = hasNextRow(m_currentRow);
    if (!more) {
        m_eof = true;
        return false;
    }
    // Must run before the row number moves, since data() reads the current row. Until the columns
    // have been asked for, the cached count is -1 and nothing is stored.
    if (m_currentRow >= 0 && !m_priorMode) {
        // Kept so that prior() can step back one row.
        for (int column = 0; column < m_columnCountCache; ++column) {
            const QString name = columnNameByIndex(column);
            m_previousRow[name] = data(name);
        }
    }
    ++m_currentRow;
    bool result = true;
    // After prior() the supplier still stands on the later row, so it is not told to move again.
    if (!m_priorMode)
        emit changePos(CallbackInfo::Next, result);
    m_priorMode = false;
    if (m_rowCountCache == -1) {
        m_eof = !result;
        return result;
    }
    m_eof = !(m_rowCountCache > 0 && m_currentRow < m_rowCountCache);
    return !m_eof;
}

bool CallbackDatasource::prior()
{
    if (m_currentRow == -1 || m_priorMode || m_previousRow.isEmpty())
        return false;
    m_priorMode = true;
    // Stepping from row 5 back to row 4 changes only the number here; data() then reads the stored
    // row 4.
    --m_currentRow;
    m_eof = false;
    return true;
}

bool CallbackDatasource::hasNext()
{
    return !m_eof && hasNextRow(m_currentRow);
}

QVariant CallbackDatasource::data(const QString &columnName)
{
    if (bof())
        return QVariant();
    if (m_priorMode)
        return m_previousRow.value(columnName);
    return value(columnName, m_currentRow);
}

QVariant CallbackDatasource::dataByRowIndex(const QString &columnName, int rowIndex, const QString &)
{
    return dataByRowIndex(columnName, rowIndex);
}

QVariant CallbackDatasource::dataByRowIndex(const QString &columnName, int rowIndex, int)
{
    return dataByRowIndex(columnName, rowIndex);
}

// The supplier only walks forwards, so the row is reached from the first one and the old position
// is walked to again afterwards.
QVariant CallbackDatasource::dataByRowIndex(const QString &columnName, int rowIndex)
{
    const int remembered = m_currentRow;
    first();
    // A row past the end stops the walk at eof() and gives an invalid value.
    for (int step = 0; step < rowIndex && !eof(); ++step)
        next();
    const QVariant answer = eof() ? QVariant() : value(columnName, rowIndex);
    first();
    for (int step = 0; step < remembered; ++step)
        next();
    return answer;
}

// Checks the current row and moves on until the key matches, next() fails or window rows were
// checked (a window of 0 is unbounded).
bool CallbackDatasource::matchFrom(const QString &columnName, const QString &keyColumnName, const QVariant &keyValue,
                                   int window, int restoreRow, QVariant *answer)
{
    for (int checked = 0; window == 0 || checked < window; ++checked) {
        if (value(keyColumnName, m_currentRow) == keyValue) {
            *answer = value(columnName, m_currentRow);
            // The hit is where the next look-up starts; the row number is put back without telling
            // the supplier.
            m_keySearchRow = m_currentRow;
            m_currentRow = restoreRow;
            return true;
        }
        if (!next())
            break;
    }
    return false;
}

QVariant CallbackDatasource::dataByKeyField(const QString &columnName, const QString &keyColumnName,
                                            const QVariant &keyValue)
{
    const int remembered = m_currentRow;
    // next() steps off the last hit before comparing: after a hit on row 7 the window covers rows
    // 8 to 17. A repeated key is thus found by the scan from the top, unless a duplicate lies in
    // the window.
    m_currentRow = m_keySearchRow;
    QVariant answer;
    // A look-up that follows the previous one in the data costs at most ten requests.
    if (next() && matchFrom(columnName, keyColumnName, keyValue, 10, remembered, &answer))
        return answer;
    first();
    if (!checkIfEmpty() && matchFrom(columnName, keyColumnName, keyValue, 0, remembered, &answer))
        return answer;
    m_currentRow = remembered;
    return QVariant();
}

int CallbackDatasource::columnCount()
{
    if (m_columnCountCache == -1) {
        const QVariant count = ask(CallbackInfo::ColumnCount, 0, QString(), QVariant());
        if (count.isValid())
            m_columnCountCache = count.toInt();
        // Without a count, names are asked for until one comes back invalid, so the supplier has
        // to refuse some index.
        if (m_columnCountCache == -1) {
            for (int index = 0;; ++index) {
                const QVariant name = ask(CallbackInfo::ColumnHeaderData, index, QString(), QVariant());
                if (!name.isValid())
                    break;
                m_columnNames.append(name.toString());
            }
        } else {
            for (int index = 0; index < m_columnCountCache; ++index) {
                const QVariant name = ask(CallbackInfo::ColumnHeaderData, index, QString(), QVariant());
                if (name.isValid())
                    m_columnNames.append(name.toString());
            }
        }
        // The names received settle the count: 4 announced with one unanswered gives 3. With no
        // answers at all it stays -1 and is asked for again next time.
        if (!m_columnNames.isEmpty())
            m_columnCountCache = m_columnNames.size();
    }
    return m_columnCountCache;
}

// The names are asked for once, by whoever needs them first: a render reads its fields by name
// with no view of the data having asked for the columns before.
QString CallbackDatasource::columnNameByIndex(int index)
{
    columnCount();
    return m_columnNames.value(index);
}

int CallbackDatasource::columnIndexByName(const QString &name)
{
    columnCount();
    for (int index = 0; index < m_columnNames.size(); ++index) {
        if (m_columnNames[index].compare(name, Qt::CaseInsensitive) == 0)
            return index;
    }
    return -1;
}

QVariant CallbackDatasource::headerData(const QString &columnName, const QString &)
{
    return columnName;
}

} // namespace Tabulon
