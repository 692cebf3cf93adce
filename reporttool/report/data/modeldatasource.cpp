/*
 * Turns a Qt item model into a row cursor that is read by column name. The position runs from -1,
 * before the rows, to rowCount(), after them, and data() reads the nearest real row from either
 * end. A read goes from the column name through a cached column number to the model's cell. Once
 * the model is gone, isInvalid() is true and reads give empty values instead of touching it.
 */
#include "modeldatasource.h"

#include <QAbstractItemModel>

namespace Tabulon {

ModelToDataSource::ModelToDataSource(QAbstractItemModel *model, bool owned) : m_model(model), m_owned(owned)
{
    if (!m_model)
        return;
    // Every row is there before the first read, so the renderer's moves never fetch.
    while (m_model->canFetchMore(QModelIndex())) {
        m_model->fetchMore(QModelIndex());
        // A model that promises more rows but still has none after a fetch could keep this loop
        // running without end.
        if (m_model->rowCount() < 1)
            break;
    }
    connect(m_model, &QObject::destroyed, this, &ModelToDataSource::slotModelDestroed);
    connect(m_model, &QAbstractItemModel::modelReset, this, &ModelToDataSource::modelStateChanged);
    // A remembered number goes stale with any of these changes: after a column is inserted at 0,
    // the name found at 2 sits at 3.
    const auto forgetColumns = [this] { m_columnsByName.clear(); };
    connect(m_model, &QAbstractItemModel::modelReset, this, forgetColumns);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, forgetColumns);
    connect(m_model, &QAbstractItemModel::headerDataChanged, this, forgetColumns);
    connect(m_model, &QAbstractItemModel::columnsInserted, this, forgetColumns);
    connect(m_model, &QAbstractItemModel::columnsRemoved, this, forgetColumns);
    connect(m_model, &QAbstractItemModel::columnsMoved, this, forgetColumns);
}

ModelToDataSource::~ModelToDataSource()
{
    // Disconnecting first keeps the model's destroyed() from calling slotModelDestroed() on a
    // cursor that is itself being torn down. A model deleted earlier has already left m_model
    // null, so it is not deleted twice.
    if (m_owned && m_model) {
        QAbstractItemModel *model = m_model;
        disconnect(model, nullptr, this, nullptr);
        m_model = nullptr;
        delete model;
    }
}

void ModelToDataSource::slotModelDestroed()
{
    // The model is already inside its QObject destructor, so nothing may be asked of it. The
    // pointer is cleared before the signal because listeners may call back into the cursor.
    m_model = nullptr;
    m_lastError = tr("model is destroyed");
    emit modelStateChanged();
}

int ModelToDataSource::rowCount() const
{
    return m_model ? m_model->rowCount() : 0;
}

bool ModelToDataSource::isInvalid() const
{
    return !m_model;
}

bool ModelToDataSource::bof()
{
    // An empty model is at both ends at once, whatever the position.
    return isInvalid() || m_currentRow == -1 || rowCount() == 0;
}

bool ModelToDataSource::eof()
{
    return isInvalid() || m_currentRow == rowCount() || rowCount() == 0;
}

void ModelToDataSource::first()
{
    m_currentRow = 0;
}

void ModelToDataSource::last()
{
    // On an empty model this gives -1, the start position.
    m_currentRow = isInvalid() ? 0 : rowCount() - 1;
}

bool ModelToDataSource::next()
{
    if (isInvalid() || m_currentRow >= rowCount())
        return false;
    // At -1 data() already shows row 0, so one step would repeat it; two steps lead to row 1. With
    // 3 rows, next() from row 2 still returns true and leaves the position at 3, and the call
    // after that returns false.
    if (bof())
        ++m_currentRow;
    ++m_currentRow;
    return true;
}

bool ModelToDataSource::prior()
{
    if (isInvalid() || m_currentRow < 0)
        return false;
    // The mirror of next(): with 3 rows, position 3 already reads row 2, so prior() goes on to row
    // 1.
    if (eof())
        --m_currentRow;
    --m_currentRow;
    return true;
}

bool ModelToDataSource::hasNext()
{
    return !isInvalid() && m_currentRow < rowCount() - 1;
}

QVariant ModelToDataSource::displayValue(int row, const QString &columnName)
{
    const QModelIndex index = m_model->index(row, columnIndexByName(columnName));
    return index.isValid() ? m_model->data(index) : QVariant();
}

QVariant ModelToDataSource::data(const QString &columnName)
{
    if (isInvalid())
        return QVariant();
    int row = m_currentRow;
    if (eof())
        row = m_currentRow - 1;
    else if (bof())
        row = m_currentRow + 1;
    return displayValue(row, columnName);
}

int ModelToDataSource::roleByName(const QString &roleName) const
{
    if (roleName.isEmpty())
        return Qt::DisplayRole;
    const QByteArray name = roleName.toUtf8();
    const QHash<int, QByteArray> roles = m_model->roleNames();
    // Role names must match exactly, case included, unlike column names. An unknown name falls
    // back to the display role without an error.
    for (auto role = roles.cbegin(); role != roles.cend(); ++role) {
        if (role.value() == name)
            return role.key();
    }
    return Qt::DisplayRole;
}

QVariant ModelToDataSource::dataByRowIndex(const QString &columnName, int rowIndex, const QString &roleName)
{
    if (isInvalid() || rowIndex >= rowCount())
        return QVariant();
    const QModelIndex index = m_model->index(rowIndex, columnIndexByName(columnName));
    return index.isValid() ? m_model->data(index, roleByName(roleName)) : QVariant();
}

QVariant ModelToDataSource::dataByRowIndex(const QString &columnName, int rowIndex, int)
{
    return dataByRowIndex(columnName, rowIndex);
}

QVariant ModelToDataSource::dataByRowIndex(const QString &columnName, int rowIndex)
{
    if (isInvalid() || rowIndex >= rowCount())
        return QVariant();
    return displayValue(rowIndex, columnName);
}

QVariant ModelToDataSource::dataByKeyField(const QString &columnName, const QString &keyColumnName,
                                           const QVariant &keyValue)
{
    if (isInvalid())
        return QVariant();
    // The first row with an equal key wins, and the cursor stays where it is. Each call scans from
    // the top.
    for (int row = 0; row < rowCount(); ++row) {
        if (displayValue(row, keyColumnName) == keyValue)
            return displayValue(row, columnName);
    }
    return QVariant();
}

int ModelToDataSource::columnCount()
{
    return isInvalid() ? 0 : m_model->columnCount();
}

QString ModelToDataSource::columnNameByIndex(int index)
{
    if (isInvalid())
        return QString();
    // A name under Qt::UserRole wins over the displayed title, so the two may differ.
    const QVariant user = m_model->headerData(index, Qt::Horizontal, Qt::UserRole);
    return user.isValid() ? user.toString() : m_model->headerData(index, Qt::Horizontal).toString();
}

int ModelToDataSource::columnIndexByName(const QString &name)
{
    if (isInvalid())
        return 0;
    // Every text of every row asks for its columns by name.
    constexpr int keptNames = 1024;
    auto known = m_columnsByName.constFind(name);
    if (known != m_columnsByName.cend())
        return *known;
    // The first of several columns with the same name wins. A miss is remembered as -1 too, so an
    // unknown name is not searched for again.
    int found = -1;
    for (int column = 0; column < m_model->columnCount(); ++column) {
        if (columnNameByIndex(column).compare(name, Qt::CaseInsensitive) == 0) {
            found = column;
            break;
        }
    }
    // With 1024 names kept, the next new one empties the table and is then stored alone.
    if (m_columnsByName.size() >= keptNames)
        m_columnsByName.clear();
    m_columnsByName.insert(name, found);
    return found;
}

QVariant ModelToDataSource::headerData(const QString &columnName, const QString &roleName)
{
    if (isInvalid())
        return QVariant();
    return m_model->headerData(columnIndexByName(columnName), Qt::Horizontal, roleByName(roleName));
}

QString ModelToDataSource::lastError()
{
    return m_lastError;
}

QAbstractItemModel *ModelToDataSource::model()
{
    return m_model;
}

OutsideSourceHolder::~OutsideSourceHolder()
{
    // The cursor is deleted whatever m_owned says; that flag is only reported by isOwned().
    delete m_dataSource;
}

ModelHolder::ModelHolder(QAbstractItemModel *model, bool owned)
    : OutsideSourceHolder(new ModelToDataSource(model, owned), owned)
{
    // The cast holds because the base class was given a ModelToDataSource just above.
    connect(static_cast<ModelToDataSource *>(dataSource()), &ModelToDataSource::modelStateChanged, this,
            &ModelHolder::modelStateChanged);
}

} // namespace Tabulon
