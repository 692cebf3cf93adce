/*
 * Lets scripts move data source cursors by name, grow a table from a layout, collect a table of
 * contents and fill combo boxes. The cursor functions share one lookup and turn a missing source
 * into a harmless answer. The table builder uses the given layout as the first row and clones
 * further rows from a copy taken beforehand. Contents entries are written by key and read back by
 * row through a callback slot.
 */
#include "datasourcefunctions.h"

#include "datasourcemanager.h"
#include "layoutdesignintf.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QUuid>

namespace Tabulon {

// ---- DatasourceFunctions ----

IDataSource *DatasourceFunctions::source(const QString &datasourceName) const
{
    // The manager pointer is guarded, so a manager that has been destroyed gives null like a
    // missing one.
    return m_dataManager ? m_dataManager->dataSource(datasourceName) : nullptr;
}

bool DatasourceFunctions::first(const QString &datasourceName)
{
    IDataSource *dataSource = source(datasourceName);
    if (!dataSource)
        return false;
    // The cursor's own answer is dropped: true means that the source exists, not that it has a
    // row.
    dataSource->first();
    return true;
}

bool DatasourceFunctions::next(const QString &datasourceName)
{
    IDataSource *dataSource = source(datasourceName);
    // False stands both for a missing source and for no further row.
    return dataSource && dataSource->next();
}

bool DatasourceFunctions::prior(const QString &datasourceName)
{
    IDataSource *dataSource = source(datasourceName);
    return dataSource && dataSource->prior();
}

bool DatasourceFunctions::isEOF(const QString &datasourceName)
{
    IDataSource *dataSource = source(datasourceName);
    // A missing source counts as finished, so a script looping until the end stops at once.
    return !dataSource || dataSource->eof();
}

int DatasourceFunctions::rowCount(const QString &datasourceName)
{
    IDataSource *dataSource = source(datasourceName);
    QAbstractItemModel *model = dataSource ? dataSource->model() : nullptr;
    return model ? model->rowCount() : 0;
}

bool DatasourceFunctions::invalidate(const QString &datasourceName)
{
    // Also covers a null manager, which the next step dereferences.
    if (!source(datasourceName))
        return false;
    IDataSourceHolder *holder = m_dataManager->dataSourceHolder(datasourceName);
    if (!holder)
        return false;
    holder->invalidate(RenderMode::RunMode, false);
    return true;
}

QObject *DatasourceFunctions::createTableBuilder(QObject *horizontalLayout)
{
    auto *layout = qobject_cast<HorizontalLayout *>(horizontalLayout);
    // The builder gets no parent, so when a script makes the call, the script engine owns the
    // result and collects it.
    return layout ? new TableBuilder(layout, m_dataManager) : nullptr;
}

// ---- TableBuilder ----

TableBuilder::TableBuilder(HorizontalLayout *layout, DataSourceManager *dataManager)
    : m_horizontalLayout(layout), m_dataManager(dataManager)
{
    // Copied before any row is filled, because the original becomes the first row and its items
    // then take on data. The cast relies on cloneItem() returning the same kind of layout.
    m_patternLayout.reset(static_cast<HorizontalLayout *>(layout->cloneItem(layout->itemMode())));
}

TableBuilder::~TableBuilder() = default;

// Finds or makes the column that stacks the rows, once per builder. A layout already inside a
// vertical layout uses that one; otherwise a new one is put in its place.
void TableBuilder::ensureVerticalLayout()
{
    if (m_verticalLayout)
        return;
    if (auto *parentLayout = dynamic_cast<VerticalLayout *>(m_horizontalLayout->parentItem())) {
        m_verticalLayout = parentLayout;
        return;
    }
    auto *layout = new VerticalLayout(m_horizontalLayout->parent(), m_horizontalLayout->parentItem());
    // Place and width are taken over before addChild() brings the horizontal layout inside.
    layout->setItemLocation(m_horizontalLayout->itemLocation());
    layout->setPos(m_horizontalLayout->pos());
    layout->setWidth(m_horizontalLayout->width());
    layout->setHeight(0);
    layout->addChild(m_horizontalLayout);
    // A fresh UUID keeps two such columns from sharing a name.
    layout->setObjectName(QUuid::createUuid().toString());
    layout->setTypeKey(QStringLiteral("VerticalLayout"));
    m_verticalLayout = layout;
}

QObject *TableBuilder::addRow()
{
    ensureVerticalLayout();
    if (!m_verticalLayout || !m_patternLayout)
        return nullptr;
    auto *row = new HorizontalLayout(m_verticalLayout, m_verticalLayout);
    row->setLayoutSpacing(m_horizontalLayout->layoutSpacing());
    // The index runs over the original's children but reads the pattern's, so both must keep the
    // same children in the same order.
    for (int i = 0; i < m_horizontalLayout->childrenCount(); ++i) {
        auto *pattern = qobject_cast<BaseDesignIntf *>(m_patternLayout->at(i));
        if (pattern)
            row->addChild(pattern->cloneItem(pattern->itemMode(), row, row));
    }
    m_verticalLayout->addChild(row);
    return row;
}

QObject *TableBuilder::currentRow()
{
    ensureVerticalLayout();
    if (!m_verticalLayout || m_verticalLayout->childrenCount() == 0)
        return nullptr;
    // The last child is the current row: with three children, index 2.
    return m_verticalLayout->at(m_verticalLayout->childrenCount() - 1);
}

void TableBuilder::fillInRowData(QObject *row)
{
    // The cast gives null for null, so the result of addRow() can be passed in unchecked.
    auto *layout = qobject_cast<HorizontalLayout *>(row);
    if (!layout || !m_dataManager)
        return;
    // No record is named here, so the cursor must already stand on the wanted one.
    for (BaseDesignIntf *item : layout->childDesignItems())
        item->updateItemSize(m_dataManager, FirstPass, 0);
}

// Three records give three rows: the first fills the original layout, and the loop adds and fills
// two more. With no records nothing is filled or added.
void TableBuilder::buildTable(const QString &datasourceName)
{
    ensureVerticalLayout();
    if (!m_dataManager)
        return;
    IDataSourceHolder *holder = m_dataManager->dataSourceHolder(datasourceName);
    if (!holder)
        return;
    holder->invalidate(RenderMode::RunMode, false);
    // Fetched after the invalidation, so the loop does not hold a pointer from before it. Reading
    // starts where the cursor then stands.
    IDataSource *source = m_dataManager->dataSource(datasourceName);
    if (!source || source->eof())
        return;
    fillInRowData(m_horizontalLayout);
    source->next();
    while (!source->eof()) {
        fillInRowData(addRow());
        source->next();
    }
}

// ---- TableOfContents ----

TableOfContents::~TableOfContents() = default;

void TableOfContents::putEntry(const QString &uniqKey, const QString &content, int pageNumber, int indent)
{
    // A known key is updated in place and keeps its row. An indent of 0 leaves the old one: a key
    // put with indent 4 and page 0, then with page 7 and indent 0, ends with page 7 and indent 4.
    if (TableOfContentsEntry *entry = m_index.value(uniqKey)) {
        entry->content = content;
        entry->pageNumber = pageNumber;
        if (indent > 0)
            entry->indent = indent;
        return;
    }
    // The values follow the order of the struct's fields, not that of the parameters.
    m_entries.push_back(std::make_unique<TableOfContentsEntry>(TableOfContentsEntry{content, indent, pageNumber, uniqKey}));
    m_index.insert(uniqKey, m_entries.back().get());
}

void TableOfContents::clear()
{
    // The index goes first, so it never points at deleted entries.
    m_index.clear();
    m_entries.clear();
}

// Answers through data, which stays untouched for an unknown request, an unknown column or an
// index out of range.
void TableOfContents::slotOneSlotDS(const CallbackInfo &info, QVariant &data)
{
    static const QStringList columns = {QStringLiteral("Content"), QStringLiteral("Page number"),
                                        QStringLiteral("Content Key")};
    switch (info.dataType) {
    case CallbackInfo::ColumnHeaderData:
        if (info.index >= 0 && info.index < columns.size())
            data = columns.at(info.index);
        break;
    case CallbackInfo::ColumnCount:
        data = columns.size();
        break;
    case CallbackInfo::RowCount:
        data = count();
        break;
    case CallbackInfo::ColumnData: {
        if (info.index < 0 || info.index >= count())
            break;
        const TableOfContentsEntry &entry = entryAt(info.index);
        // Pads on the left with spaces: "Intro" with indent 3 is justified to width 8 and gets
        // three spaces in front.
        if (info.columnName.compare(columns.at(0), Qt::CaseInsensitive) == 0)
            data = entry.content.rightJustified(entry.content.size() + entry.indent);
        else if (info.columnName.compare(columns.at(1), Qt::CaseInsensitive) == 0)
            data = QString::number(entry.pageNumber);
        else if (info.columnName.compare(columns.at(2), Qt::CaseInsensitive) == 0)
            data = entry.uniqKey;
        break;
    }
    default:
        break;
    }
}

// ---- combo-box wrappers ----

QObject *ComboBoxWrapperCreator::makeWrapper(QObject *object)
{
    // Anything but a combo box, null included, gets no wrapper.
    auto *comboBox = qobject_cast<QComboBox *>(object);
    return comboBox ? new ComboBoxWrapper(comboBox) : nullptr;
}

void ComboBoxWrapper::addItems(const QStringList &texts)
{
    m_comboBox->addItems(texts);
}

void ComboBoxWrapper::addItem(const QString &text)
{
    m_comboBox->addItem(text);
}

} // namespace Tabulon
