/*
 * Declares objects that scripts call through invokable methods, together with the storage behind
 * the table of contents. The data source functions hand their manager on to each table builder
 * they create. The contents object owns its entries and finds them by key for writing and by row
 * for reading. Wrapper creators turn a dialog's widget into an object with script-callable
 * methods.
 */
#pragma once
// What scripts use besides the built-in functions: the object "DatasourceFunctions" that moves
// the cursors of data sources, the builder that grows a table out of a horizontal layout, the
// table of contents, and the wrappers through which scripts fill combo boxes of report dialogs.

#include "callbackdatasource.h"
#include "datasourcemanager.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class QComboBox;

namespace Tabulon {

class DataSourceManager;
class HorizontalLayout;
class VerticalLayout;

class DatasourceFunctions : public QObject
{
    Q_OBJECT
public:
    explicit DatasourceFunctions(DataSourceManager *dataManager) : m_dataManager(dataManager) {}
    DataSourceManager *dataManager() const { return m_dataManager; }
    Q_INVOKABLE bool first(const QString &datasourceName);
    Q_INVOKABLE bool next(const QString &datasourceName);
    Q_INVOKABLE bool prior(const QString &datasourceName);
    Q_INVOKABLE bool isEOF(const QString &datasourceName);
    Q_INVOKABLE int rowCount(const QString &datasourceName);
    Q_INVOKABLE bool invalidate(const QString &datasourceName);
    Q_INVOKABLE QObject *createTableBuilder(QObject *horizontalLayout);

private:
    IDataSource *source(const QString &datasourceName) const;
    // Guarded, so it reads as null once the manager is gone; the lookup in source() tests it.
    QPointer<DataSourceManager> m_dataManager;
};

class TableBuilder : public QObject
{
    Q_OBJECT
public:
    // The layout must not be null, since it is cloned at once; createTableBuilder() checks that
    // before.
    TableBuilder(HorizontalLayout *layout, DataSourceManager *dataManager);
    ~TableBuilder() override;
    Q_INVOKABLE QObject *addRow();
    Q_INVOKABLE QObject *currentRow();
    Q_INVOKABLE void fillInRowData(QObject *row);
    Q_INVOKABLE void buildTable(const QString &datasourceName);

private:
    void ensureVerticalLayout();

    // Not owned. It serves as the table's first row.
    HorizontalLayout *m_horizontalLayout;
    // Owned by the builder and never filled with data; new rows are cloned from its children.
    std::unique_ptr<HorizontalLayout> m_patternLayout;
    // Null until ensureVerticalLayout() first runs.
    VerticalLayout *m_verticalLayout = nullptr;
    // May be null; then rows can still be added, but filling and building do nothing.
    DataSourceManager *m_dataManager;
};

struct TableOfContentsEntry
{
    QString content;
    // Counted in spaces, put in front of the content when it is read.
    int indent = 0;
    int pageNumber = 0;
    QString uniqKey;
};

class TableOfContents : public QObject
{
    Q_OBJECT
public:
    explicit TableOfContents(QObject *parent = nullptr) : QObject(parent) {}
    ~TableOfContents() override;
    void putEntry(const QString &uniqKey, const QString &content, int pageNumber, int indent);
    void clear();
    int count() const { return int(m_entries.size()); }
    // The row must lie between 0 and count() - 1. Any other value throws, a negative one too, as
    // it turns into a huge unsigned index.
    const TableOfContentsEntry &entryAt(int row) const { return *m_entries.at(size_t(row)); }

public slots:
    // Answers the callback data source "tableofcontents".
    void slotOneSlotDS(const Tabulon::CallbackInfo &info, QVariant &data);

private:
    // Each entry is allocated on its own, so its address holds when the vector grows; the index
    // relies on that.
    std::vector<std::unique_ptr<TableOfContentsEntry>> m_entries;
    // Points into m_entries without owning, so both must change together.
    QHash<QString, TableOfContentsEntry *> m_index;
};

class IWrapperCreator
{
public:
    // The creator below answers null for an object of the wrong type, so callers have to test the
    // result.
    virtual QObject *makeWrapper(QObject *object) = 0;
    virtual ~IWrapperCreator() = default;
};

class ComboBoxWrapperCreator : public IWrapperCreator
{
public:
    QObject *makeWrapper(QObject *object) override;
};

class ComboBoxWrapper : public QObject
{
    Q_OBJECT
public:
    explicit ComboBoxWrapper(QComboBox *comboBox) : m_comboBox(comboBox) {}
    Q_INVOKABLE void addItems(const QStringList &texts);
    Q_INVOKABLE void addItem(const QString &text);

private:
    // Not owned; it must outlive the wrapper's calls, which use it without a test.
    QComboBox *m_comboBox;
};

} // namespace Tabulon
