/*
 * Keeps a report's data sources and variables and answers field, variable and group function
 * requests by name. A source that comes from the template has two parts: a descriptor with its
 * stored settings and a holder, filed under the lower-case name, that produces the cursor. The two
 * are added and removed together. Variables live in two holders, one for values set by the host
 * and one for system and template variables. A change to a variable or a query text invalidates
 * the queries concerned, so stale rows are not served. While a template is read, blank descriptors
 * are filled first and collectionLoadFinished then builds their holders.
 */
#include "datasourcemanager.h"

#include "callbackdatasource.h"
#include "modeldatasource.h"
#include "reporthelpers.h"
#include "sqldatasources.h"
#include "tabledatasources.h"

#include <QDebug>
#include <QSqlDatabase>

#include <QSet>

#include <algorithm>
#include <type_traits>

namespace Tabulon {

namespace {

// One name for the getter of each descriptor type, so the templates below can work on any of the
// lists. The QueryDesc overload also serves sub-queries, which derive from it.
QString descriptorName(const ConnectionDesc *descriptor)
{
    return descriptor->name();
}

QString descriptorName(const QueryDesc *descriptor)
{
    return descriptor->queryName();
}

QString descriptorName(const ProxyDesc *descriptor)
{
    return descriptor->name();
}

QString descriptorName(const CSVDesc *descriptor)
{
    return descriptor->name();
}

QString descriptorName(const ExcelDesc *descriptor)
{
    return descriptor->name();
}

// Position of the first descriptor of that name without regard to letter case, -1 when none.
template <typename Descriptor>
int indexByName(const std::vector<std::unique_ptr<Descriptor>> &descriptors, const QString &name)
{
    for (size_t index = 0; index < descriptors.size(); ++index) {
        if (descriptorName(descriptors[index].get()).compare(name, Qt::CaseInsensitive) == 0)
            return int(index);
    }
    // Callers must test for -1 before using the result as a vector position.
    return -1;
}

// The pointer still belongs to the list and dies when the descriptor is erased or the list is
// cleared.
template <typename Descriptor>
Descriptor *byName(const std::vector<std::unique_ptr<Descriptor>> &descriptors, const QString &name)
{
    const int index = indexByName(descriptors, name);
    return index == -1 ? nullptr : descriptors[size_t(index)].get();
}

template <typename Descriptor>
void eraseByName(std::vector<std::unique_ptr<Descriptor>> &descriptors, const QString &name)
{
    const int index = indexByName(descriptors, name);
    // Without this test a missing name would erase at begin() - 1, which is undefined.
    // eraseDatasource relies on it, because it tries the same name on five lists.
    if (index != -1)
        descriptors.erase(descriptors.begin() + index);
}

// An index outside the list gives null instead of undefined access: with 3 descriptors, 0 to 2
// give an object, -1 and 3 give null.
template <typename Descriptor>
QObject *objectAt(const std::vector<std::unique_ptr<Descriptor>> &descriptors, int index)
{
    return index >= 0 && index < int(descriptors.size()) ? descriptors[size_t(index)].get() : nullptr;
}

// The list owns the new object. The returned pointer survives later growth of the vector, since
// reallocation moves the unique_ptrs and not the objects they point to.
template <typename Descriptor>
Descriptor *appendNew(std::vector<std::unique_ptr<Descriptor>> &descriptors)
{
    descriptors.push_back(std::make_unique<Descriptor>());
    return descriptors.back().get();
}

} // namespace

DataSourceManager::DataSourceManager(QObject *parent) : QObject(parent)
{
    // The map takes ownership of the creators, so none of them is deleted here.
    registerGroupFunctionCreator(QStringLiteral("COUNT"),
                                 new ConstructorGroupFunctionCreator<CountGroupFunction>(QStringLiteral("COUNT")));
    registerGroupFunctionCreator(QStringLiteral("SUM"),
                                 new ConstructorGroupFunctionCreator<SumGroupFunction>(QStringLiteral("SUM")));
    registerGroupFunctionCreator(QStringLiteral("AVG"),
                                 new ConstructorGroupFunctionCreator<AvgGroupFunction>(QStringLiteral("AVG")));
    registerGroupFunctionCreator(QStringLiteral("MIN"),
                                 new ConstructorGroupFunctionCreator<MinGroupFunction>(QStringLiteral("MIN")));
    registerGroupFunctionCreator(QStringLiteral("MAX"),
                                 new ConstructorGroupFunctionCreator<MaxGroupFunction>(QStringLiteral("MAX")));

    // The system variables are filed before the holders' signals are connected at the end of this
    // constructor, so slotVariableHasBeenAdded does not run for them.
    addVariable(QStringLiteral("#PAGE"), 1, SystemVariable, SecondPass);
    addVariable(QStringLiteral("#PAGE_COUNT"), 0, SystemVariable, SecondPass);
    addVariable(QStringLiteral("#IS_LAST_PAGEFOOTER"), false, SystemVariable, FirstPass);
    addVariable(QStringLiteral("#IS_FIRST_PAGEFOOTER"), false, SystemVariable, FirstPass);

    // The model needs its manager before updateModel() is called, and the connection keeps it in
    // step with sources added later.
    m_datasourcesModel.setDataSourceManager(this);
    connect(this, &DataSourceManager::datasourcesChanged, &m_datasourcesModel,
            &DataSourceModel::slotDatasourcesChanged);
    m_datasourcesModel.updateModel();

    // Both holders report to the same slots, so a value set by the host invalidates dependent
    // queries just as a template variable does.
    for (VariablesHolder *holder : {&m_varHolder, &m_userVarHolder}) {
        connect(holder, &VariablesHolder::variableHasBeenAdded, this, &DataSourceManager::slotVariableHasBeenAdded);
        connect(holder, &VariablesHolder::variableHasBeenChanged, this,
                &DataSourceManager::slotVariableHasBeenChanged);
    }
}

DataSourceManager::~DataSourceManager()
{
    // Cut first, so that a datasourcesChanged raised during the clean-up below no longer reaches
    // the source model.
    disconnect(this, &DataSourceManager::datasourcesChanged, &m_datasourcesModel,
               &DataSourceModel::slotDatasourcesChanged);
    // Method 0 deletes every holder, including those not owned or not removable. Group functions
    // are not part of clear() and need their own call.
    clear(0);
    clearGroupFunction();
}

// ---- adding and removing ----

void DataSourceManager::throwIfExists(const QString &name)
{
    // Used before a descriptor is stored. putHolder makes the same test, but by then the
    // descriptor would already be in its list without a holder.
    if (containsDatasource(name))
        throw ReportError(tr("Datasource with name \"%1\" already exists!").arg(name));
}

void DataSourceManager::putHolder(const QString &name, std::unique_ptr<IDataSourceHolder> holder)
{
    qCDebug(libraryTrace) << "Tabulon::DataSourceManager::putHolder" << name << m_datasources.keys();
    // Names are folded to lower case for the key, so "Orders" and "orders" are the same source and
    // the second one is refused with a ReportError.
    if (m_datasources.contains(name.toLower()))
        throw ReportError(tr("Datasource with name \"%1\" already exists!").arg(name));
    // The map stores plain pointers and owns them from here on; deleteHolder is the counterpart
    // that frees them.
    m_datasources.insert(name.toLower(), holder.release());
}

void DataSourceManager::afterTemplateSourceAdded(bool isQuery)
{
    m_hasChanges = true;
    // A new query may refer to a variable whose list of users is already cached, and that list
    // would lack it. Dropping the cache makes the next change of a variable scan the query texts
    // again.
    if (isQuery)
        m_varToDataSource.clear();
    emit datasourcesChanged();
}

void DataSourceManager::connectDescriptor(QueryDesc *descriptor)
{
    // The holder receives the query text when it is created, so later edits of the descriptor
    // reach it through this signal.
    connect(descriptor, &QueryDesc::queryTextChanged, this, &DataSourceManager::slotQueryTextChanged);
}

void DataSourceManager::connectDescriptor(CSVDesc *descriptor)
{
    connect(descriptor, &CSVDesc::cvsTextChanged, this, &DataSourceManager::slotCSVTextChanged);
}

// Proxies and Excel sheets announce no changes.
void DataSourceManager::connectDescriptor(ProxyDesc *) {}
void DataSourceManager::connectDescriptor(ExcelDesc *) {}

std::unique_ptr<IDataSourceHolder> DataSourceManager::createHolder(QueryDesc *descriptor)
{
    // The overloads of createHolder let addTemplateSource and buildLoadedHolders pick the holder
    // type from the descriptor type at compile time.
    return std::make_unique<QueryHolder>(descriptor->queryText(), descriptor->connectionName(), this);
}

std::unique_ptr<IDataSourceHolder> DataSourceManager::createHolder(SubQueryDesc *descriptor)
{
    return std::make_unique<SubQueryHolder>(descriptor->queryText(), descriptor->connectionName(),
                                            descriptor->master(), this);
}

std::unique_ptr<IDataSourceHolder> DataSourceManager::createHolder(ProxyDesc *descriptor)
{
    // The holder is handed the descriptor itself, as the CSV and Excel holders are, so a holder
    // must be deleted before its descriptor.
    return std::make_unique<ProxyHolder>(descriptor, this);
}

std::unique_ptr<IDataSourceHolder> DataSourceManager::createHolder(CSVDesc *descriptor)
{
    return std::make_unique<CSVHolder>(descriptor, this);
}

std::unique_ptr<IDataSourceHolder> DataSourceManager::createHolder(ExcelDesc *descriptor)
{
    return std::make_unique<ExcelHolder>(descriptor, this);
}

// Files a new template-defined source: its descriptor, the descriptor's change signal and its holder.
template <typename Descriptor>
void DataSourceManager::addTemplateSource(std::vector<std::unique_ptr<Descriptor>> &descriptors,
                                          std::unique_ptr<Descriptor> descriptor, const QString &name)
{
    constexpr bool isExcel = std::is_same<Descriptor, ExcelDesc>::value;
    // This is an ordinary if, so its body is compiled for each descriptor type. Reading the path
    // through property() works for them all, where a getter found in one type alone would not
    // compile.
    if (isExcel)
        qCDebug(libraryTrace) << "putExcelDesc - name:" << name << "filePath:" << descriptor->property("filePath").toString();
    // The name is checked before anything is stored. If this throws, the descriptor is freed with
    // its unique_ptr and the lists stay as they were.
    throwIfExists(descriptorName(descriptor.get()));
    // Taken before the move, which empties the unique_ptr; the object itself stays where it is.
    Descriptor *added = descriptor.get();
    descriptors.push_back(std::move(descriptor));
    if (isExcel)
        qCDebug(libraryTrace) << "putExcelDesc - added to m_excels, count:" << descriptors.size();
    connectDescriptor(added);
    putHolder(name, createHolder(added));
    // True for QueryDesc itself and for SubQueryDesc, the two kinds whose text can refer to
    // variables.
    afterTemplateSourceAdded(std::is_base_of<QueryDesc, Descriptor>::value);
}

void DataSourceManager::addQuery(const QString &name, const QString &sqlText, const QString &connectionName)
{
    addTemplateSource(m_queries, std::make_unique<QueryDesc>(name, sqlText, connectionName), name);
}

void DataSourceManager::addSubQuery(const QString &name, const QString &sqlText, const QString &connectionName,
                                    const QString &masterDatasource)
{
    // The descriptor gets the name in lower case while the holder is filed under the name as
    // given. putHolder folds that too, so both end up with the same key.
    addTemplateSource(m_subqueries,
                      std::make_unique<SubQueryDesc>(name.toLower(), sqlText, connectionName, masterDatasource), name);
}

void DataSourceManager::addProxy(const QString &name, const QString &master, const QString &child,
                                 const QList<QPair<QString, QString>> &fields)
{
    // The proxy's links are set completely before the descriptor is filed, because filing it
    // creates the holder at once.
    auto descriptor = std::make_unique<ProxyDesc>();
    descriptor->setName(name);
    descriptor->setMaster(master);
    descriptor->setChildName(child);
    for (const auto &pair : fields)
        descriptor->addFieldsCorrelation(pair.first, pair.second);
    addTemplateSource(m_proxies, std::move(descriptor), name);
}

void DataSourceManager::addCSV(const QString &name, const QString &csvText, const QString &separator,
                               bool firstRowIsHeader)
{
    addTemplateSource(m_csvs, std::make_unique<CSVDesc>(name, csvText, separator, firstRowIsHeader), name);
}

// A workbook that cannot be read still adds the source: it is the holder that stays invalid and
// tells why when the source is asked for.
void DataSourceManager::addExcel(const QString &name, const QString &filePath, const QString &sheetName,
                                 bool firstRowIsHeader)
{
    qCDebug(libraryTrace) << "DataSourceManager::addExcel - name:" << name << "filePath:" << filePath
             << "sheetName:" << sheetName << "firstRowIsHeader:" << firstRowIsHeader;
    addTemplateSource(m_excels, std::make_unique<ExcelDesc>(name, filePath, sheetName, firstRowIsHeader), name);
}

bool DataSourceManager::addModel(const QString &name, QAbstractItemModel *model, bool owned)
{
    // Unlike the other ways of adding, a model replaces a source of the same name. Its holder
    // goes, and so does a template descriptor of that name.
    if (containsDatasource(name))
        eraseDatasource(name.toLower());
    try {
        auto holder = std::make_unique<ModelHolder>(model, owned);
        // Kept for the connection below, since the unique_ptr is empty once putHolder has taken
        // it.
        ModelHolder *modelHolder = holder.get();
        putHolder(name, std::move(holder));
        // A signal connected to a signal: a state change in the model is announced as a change of
        // the sources, with no slot in between.
        connect(modelHolder, &ModelHolder::modelStateChanged, this, &DataSourceManager::datasourcesChanged);
    } catch (const ReportError &error) {
        // The caller gets false instead of an exception. Both calls skip a text already in the
        // error list, so the message is listed once and also becomes the last error.
        putError(QString::fromUtf8(error.what()));
        setLastError(QString::fromUtf8(error.what()));
        return false;
    }
    emit datasourcesChanged();
    return true;
}

CallbackDatasource *DataSourceManager::createCallbackDatasource(const QString &name)
{
    auto *dataSource = new CallbackDatasource;
    // A name already in use throws ReportError here, whereas addModel would replace the source.
    putHolder(name, std::make_unique<CallbackDatasourceHolder>(dataSource, true));
    emit datasourcesChanged();
    // Stays set until updateDatasourceModel() has refreshed the source model.
    m_modelNeedsUpdate = true;
    return dataSource;
}

void DataSourceManager::removeDatasource(const QString &name)
{
    if (containsDatasource(name))
        eraseDatasource(name.toLower());
}

void DataSourceManager::deleteHolder(const QString &key)
{
    // take() removes the entry and returns null for an unknown key, and deleting null does
    // nothing.
    delete m_datasources.take(key);
}

void DataSourceManager::eraseDatasource(const QString &key)
{
    // The key must already be in lower case, because it is compared with the map's keys as it
    // stands; both callers fold it. The holder goes before the descriptors, since some holders
    // were given a pointer to theirs.
    if (m_datasources.contains(key))
        deleteHolder(key);
    eraseByName(m_queries, key);
    eraseByName(m_subqueries, key);
    eraseByName(m_proxies, key);
    eraseByName(m_csvs, key);
    eraseByName(m_excels, key);
    // The erased source is no longer in the map, so the loop in there visits just the sources that
    // remain.
    invalidateLinkedDatasources(key);
    m_hasChanges = true;
    emit datasourcesChanged();
}

void DataSourceManager::clear(int method)
{
    m_varToDataSource.clear();
    // keys() returns a copy, so entries can be deleted from the map while the loop runs.
    for (const QString &key : m_datasources.keys()) {
        IDataSourceHolder *holder = m_datasources.value(key);
        // Method 0 removes every holder; any other value removes just those that are both owned
        // and removable, leaving for example sources the report does not own.
        if (method == 0 || (holder->isOwned() && holder->isRemovable())) {
            invalidateLinkedDatasources(key);
            deleteHolder(key);
        }
    }
    for (const auto &connection : m_connections) {
        // Connections are removed after the holders, because Qt expects no query to be using a
        // connection when it is removed. One that is not internal stays registered with Qt, though
        // its descriptor is dropped.
        if (connection->isInternal())
            QSqlDatabase::removeDatabase(connection->name());
    }
    m_connections.clear();
    m_queries.clear();
    m_subqueries.clear();
    m_proxies.clear();
    m_csvs.clear();
    m_excels.clear();
    // This drops the variables declared in the template. Values set by the host are in
    // m_userVarHolder and survive; clearUserVariables() empties both.
    m_varHolder.clearUserVariables();
    emit cleared();
}

// ---- looking up ----

bool DataSourceManager::containsDatasource(const QString &name)
{
    return m_datasources.contains(name.toLower());
}

IDataSource *DataSourceManager::dataSource(const QString &name)
{
    // value() gives null for an unknown key, so a missing source and a broken one are told apart
    // below, each with its own error text.
    IDataSourceHolder *holder = m_datasources.value(name.toLower());
    if (!holder) {
        setLastError(tr("Datasource \"%1\" not found!").arg(name));
        return nullptr;
    }
    if (holder->isInvalid()) {
        // The source's name is put in front, so the entry in the error list shows which source
        // failed.
        setLastError(name + QLatin1String(" : ") + holder->lastError());
        return nullptr;
    }
    // The holder is asked in the manager's current mode, and its answer is passed on unchecked, so
    // callers must test for null.
    return holder->dataSource(mode());
}

IDataSourceHolder *DataSourceManager::dataSourceHolder(const QString &name)
{
    // Gives the holder even when it is invalid and records no error, unlike dataSource(). An
    // unknown name gives null.
    return m_datasources.value(name.toLower());
}

QStringList DataSourceManager::dataSourceNames()
{
    // These are the map's keys and therefore lower case, not the spelling used when the source was
    // added. Sorting makes the order of the loops that use this list predictable.
    QStringList names = m_datasources.keys();
    std::sort(names.begin(), names.end());
    return names;
}

QueryDesc *DataSourceManager::queryByName(const QString &name) const
{
    return byName(m_queries, name);
}

SubQueryDesc *DataSourceManager::subQueryByName(const QString &name) const
{
    return byName(m_subqueries, name);
}

ProxyDesc *DataSourceManager::proxyByName(const QString &name) const
{
    return byName(m_proxies, name);
}

CSVDesc *DataSourceManager::csvByName(const QString &name) const
{
    return byName(m_csvs, name);
}

ExcelDesc *DataSourceManager::excelByName(const QString &name) const
{
    return byName(m_excels, name);
}

QString DataSourceManager::queryText(const QString &name) const
{
    // Plain queries are looked up before sub-queries. A name found in neither list gives an empty
    // string, which cannot be told from a query with an empty text.
    if (QueryDesc *query = queryByName(name))
        return query->queryText();
    if (SubQueryDesc *query = subQueryByName(name))
        return query->queryText();
    return QString();
}

int DataSourceManager::connectionIndexByName(const QString &connectionName) const
{
    return indexByName(m_connections, connectionName);
}

ConnectionDesc *DataSourceManager::connectionByName(const QString &connectionName) const
{
    return byName(m_connections, connectionName);
}

int DataSourceManager::queryIndexByName(const QString &name) const
{
    return indexByName(m_queries, name);
}

int DataSourceManager::subQueryIndexByName(const QString &name) const
{
    return indexByName(m_subqueries, name);
}

int DataSourceManager::proxyIndexByName(const QString &name) const
{
    return indexByName(m_proxies, name);
}

int DataSourceManager::csvIndexByName(const QString &name) const
{
    return indexByName(m_csvs, name);
}

int DataSourceManager::excelIndexByName(const QString &name) const
{
    return indexByName(m_excels, name);
}

// ---- holder maintenance ----

void DataSourceManager::invalidateLinkedDatasources(const QString &name)
{
    // Looks at direct links: sub-queries fed by the named source and proxies that use it as master
    // or as child. Chains of sub-queries are followed by invalidateChildren instead.
    for (const QString &source : dataSourceNames()) {
        bool linked = false;
        if (SubQueryDesc *query = subQueryByName(source))
            linked = query->master() == name;
        if (ProxyDesc *proxy = proxyByName(source))
            linked = linked || proxy->master() == name || proxy->child() == name;
        // The flag gathers both tests first, so a source is invalidated once. The holder cannot be
        // null, as the name has just come from the map's keys.
        if (linked)
            dataSourceHolder(source)->invalidate(mode(), false);
    }
}

QStringList DataSourceManager::childDatasources(const QString &masterName)
{
    QStringList children;
    for (const QString &source : dataSourceNames()) {
        if (!isSubQuery(source))
            continue;
        // The master is read from the holder and not from the descriptor. A holder of another type
        // yields null and is passed over.
        auto *holder = dynamic_cast<SubQueryHolder *>(dataSourceHolder(source));
        if (holder && holder->masterDatasource().compare(masterName, Qt::CaseInsensitive) == 0)
            children.append(source);
    }
    return children;
}

// Master links may form a cycle; each sub-query is invalidated once.
void DataSourceManager::invalidateChildren(const QString &name)
{
    // Goes level by level from the named source, which is itself not invalidated. With b fed by a,
    // c by b and a by c, the queue handles b, then c, then meets a in the visited set and stops.
    QStringList pending{name};
    QSet<QString> visited{name.toLower()};
    while (!pending.isEmpty()) {
        for (const QString &child : childDatasources(pending.takeFirst())) {
            // childDatasources returns lower-case names and the start name was folded as well, so
            // a plain comparison is enough.
            if (visited.contains(child))
                continue;
            visited.insert(child);
            if (auto *holder = dynamic_cast<SubQueryHolder *>(dataSourceHolder(child)))
                holder->invalidate(mode(), false);
            pending.append(child);
        }
    }
}

void DataSourceManager::resetDependentSubQueries(const QString &masterName)
{
    // Sub-queries of this master are run again, while proxies just filter the data they have. Both
    // passes go by the master named in the descriptors and compare it without regard to case.
    for (const auto &query : m_subqueries) {
        if (query->master().compare(masterName, Qt::CaseInsensitive) != 0)
            continue;
        // Always runs in RunMode, whatever mode the manager is in.
        if (auto *holder = dynamic_cast<SubQueryHolder *>(dataSourceHolder(query->queryName())))
            holder->runQuery(RenderMode::RunMode);
    }
    for (const auto &proxy : m_proxies) {
        if (proxy->master().compare(masterName, Qt::CaseInsensitive) != 0)
            continue;
        if (auto *holder = dynamic_cast<ProxyHolder *>(dataSourceHolder(proxy->name())))
            holder->filterModel();
    }
}

void DataSourceManager::reopenDatasource(const QString &name)
{
    // Has no effect on sources whose holder is not a QueryHolder, such as models or CSV texts, nor
    // on unknown names. The children follow because their rows depend on this source.
    if (auto *holder = dynamic_cast<QueryHolder *>(dataSourceHolder(name))) {
        holder->invalidate(mode(), false);
        invalidateChildren(name);
    }
}

void DataSourceManager::rewindAllDataSources()
{
    for (IDataSourceHolder *holder : m_datasources) {
        // The holders are asked directly, so a source that gives no cursor is skipped without
        // adding to the error list.
        if (IDataSource *source = holder->dataSource(RenderMode::RunMode))
            source->first();
    }
}

void DataSourceManager::invalidateQueriesUsingVariable(const QString &name)
{
    // System variables do not invalidate queries, so a new value for #PAGE leaves the loaded rows
    // alone.
    if (variableIsSystem(name))
        return;
    // The cache maps a variable to the sources whose text mentions it. Adding a query, changing a
    // query text and clear() all empty it.
    const auto cached = m_varToDataSource.constFind(name);
    if (cached != m_varToDataSource.constEnd()) {
        for (const QString &source : cached.value()) {
            // A cached name may belong to a source removed since. Its holder is then null, the
            // cast gives null and the name is skipped.
            if (auto *holder = dynamic_cast<QueryHolder *>(dataSourceHolder(source)))
                holder->invalidate(mode(), false);
        }
        return;
    }
    QVector<QString> users;
    const QRegularExpression reference = namedVariableRegex(name);
    for (const QString &source : dataSourceNames()) {
        auto *holder = dynamic_cast<QueryHolder *>(dataSourceHolder(source));
        // Finds the queries by searching their text for a reference to the variable, which is slow
        // enough to be worth caching.
        if (holder && holder->queryText().contains(reference)) {
            holder->invalidate(mode(), false);
            users.append(source);
        }
    }
    // An empty list is stored too, so a variable no query uses does not cause a new scan each time
    // it changes.
    m_varToDataSource.insert(name, users);
}

void DataSourceManager::updateDatasourceModel()
{
    m_datasourcesModel.updateModel();
    emit datasourcesChanged();
    m_modelNeedsUpdate = false;
}

// ---- slots ----

void DataSourceManager::slotQueryTextChanged(const QString &queryName, const QString &queryText)
{
    // A name without a matching QueryHolder is ignored, but the cache below is dropped in either
    // case, since the new text may mention other variables.
    if (auto *holder = dynamic_cast<QueryHolder *>(dataSourceHolder(queryName)))
        holder->setQueryText(queryText);
    m_varToDataSource.clear();
}

void DataSourceManager::slotCSVTextChanged(const QString &csvName, const QString &csvText)
{
    if (auto *holder = dynamic_cast<CSVHolder *>(dataSourceHolder(csvName)))
        holder->setCSVText(csvText);
}

void DataSourceManager::slotVariableHasBeenAdded(const QString &variableName)
{
    invalidateQueriesUsingVariable(variableName);
    // variableType() gives ReportVariable for a name held just by the host's holder, so values set
    // by the host do not mark the report as changed.
    if (variableType(variableName) == UserVariable)
        m_hasChanges = true;
}

void DataSourceManager::slotVariableHasBeenChanged(const QString &variableName)
{
    slotVariableHasBeenAdded(variableName);
}

// ---- reading a template ----

QObject *DataSourceManager::createCollectionItem(const QString &collectionName, const QString &)
{
    qCDebug(libraryTrace) << "createElement - collectionName:" << collectionName;
    // Returns a blank object for the named collection, owned by its list. It has no name yet,
    // which is why no holder is made here but in collectionLoadFinished. The collection names must
    // match in all four methods that compare them.
    if (collectionName == QLatin1String("connections"))
        return appendNew(m_connections);
    if (collectionName == QLatin1String("queries"))
        return appendNew(m_queries);
    if (collectionName == QLatin1String("subqueries"))
        return appendNew(m_subqueries);
    if (collectionName == QLatin1String("subproxies"))
        return appendNew(m_proxies);
    // Loaded variables wait in a list of their own until their names are known and
    // addLoadedVariables can file them.
    if (collectionName == QLatin1String("variables"))
        return appendNew(m_loadedVariables);
    if (collectionName == QLatin1String("csvs"))
        return appendNew(m_csvs);
    if (collectionName == QLatin1String("excels")) {
        qCDebug(libraryTrace) << "createElement - creating ExcelDesc";
        return appendNew(m_excels);
    }
    return nullptr;
}

int DataSourceManager::collectionItemCount(const QString &collectionName)
{
    if (collectionName == QLatin1String("connections"))
        return int(m_connections.size());
    if (collectionName == QLatin1String("queries"))
        return int(m_queries.size());
    if (collectionName == QLatin1String("subqueries"))
        return int(m_subqueries.size());
    if (collectionName == QLatin1String("subproxies"))
        return int(m_proxies.size());
    // Counted in the variables holder, as collectionItemAt reads from there; the waiting list used
    // while loading is empty again afterwards.
    if (collectionName == QLatin1String("variables"))
        return m_varHolder.userVariablesCount();
    if (collectionName == QLatin1String("csvs"))
        return int(m_csvs.size());
    if (collectionName == QLatin1String("excels")) {
        qCDebug(libraryTrace) << "elementsCount for excels:" << m_excels.size();
        return int(m_excels.size());
    }
    return 0;
}

QObject *DataSourceManager::collectionItemAt(const QString &collectionName, int index)
{
    if (collectionName == QLatin1String("connections"))
        return objectAt(m_connections, index);
    if (collectionName == QLatin1String("queries"))
        return objectAt(m_queries, index);
    if (collectionName == QLatin1String("subqueries"))
        return objectAt(m_subqueries, index);
    if (collectionName == QLatin1String("subproxies"))
        return objectAt(m_proxies, index);
    if (collectionName == QLatin1String("variables"))
        return m_varHolder.userVariableAt(index);
    if (collectionName == QLatin1String("csvs"))
        return objectAt(m_csvs, index);
    if (collectionName == QLatin1String("excels"))
        return objectAt(m_excels, index);
    return nullptr;
}

// The first of two stored sources whose names differ only in letter case is kept.
template <typename Descriptor>
void DataSourceManager::buildLoadedHolders(std::vector<std::unique_ptr<Descriptor>> &descriptors)
{
    constexpr bool isExcel = std::is_same<Descriptor, ExcelDesc>::value;
    if (isExcel)
        qCDebug(libraryTrace) << "collectionLoadFinished - excels, count:" << descriptors.size();
    for (auto descriptor = descriptors.begin(); descriptor != descriptors.end();) {
        // The name is read now, after loading, since the descriptor was blank when it was created.
        const QString name = descriptorName(descriptor->get());
        if (isExcel)
            qCDebug(libraryTrace) << "collectionLoadFinished - processing excel:" << name << "filePath:"
                     << descriptor->get()->property("filePath").toString();
        // Also true when the host has already registered a source under this name: the existing
        // holder wins and the template's descriptor is dropped.
        if (m_datasources.contains(name.toLower())) {
            if (isExcel)
                qCDebug(libraryTrace) << "collectionLoadFinished - datasource already exists:" << name;
            // erase() returns the next element, so the loop must not advance again; the step
            // forward is taken at the end, for kept descriptors.
            descriptor = descriptors.erase(descriptor);
            continue;
        }
        connectDescriptor(descriptor->get());
        putHolder(name, createHolder(descriptor->get()));
        if (isExcel)
            qCDebug(libraryTrace) << "collectionLoadFinished - created ExcelHolder for:" << name;
        ++descriptor;
    }
}

void DataSourceManager::addLoadedVariables()
{
    for (const auto &loaded : m_loadedVariables) {
        // A variable already in this holder keeps its value, and the loaded one is discarded. The
        // host's holder is not consulted, so a name may end up in both, where variable() prefers
        // the host's value.
        if (m_varHolder.containsVariable(loaded->name()))
            continue;
        // Filed straight in the holder, past addVariable of this class, so the design-time signal
        // is not sent for each variable; collectionLoadFinished sends it once.
        m_varHolder.addVariable(loaded->name(), loaded->value(), UserVariable, FirstPass);
        VarDesc *variable = m_varHolder.variableByName(loaded->name());
        // Type and mandatory flag are not parameters of addVariable, so they are copied onto the
        // new entry afterwards.
        variable->setDataType(loaded->dataType());
        variable->setMandatory(loaded->isMandatory());
    }
    m_loadedVariables.clear();
}

void DataSourceManager::collectionLoadFinished(const QString &collectionName)
{
    if (collectionName == QLatin1String("connections")) {
        // Read connections are renamed in the designer like added ones: their queries follow.
        for (const auto &connection : m_connections)
            connectDescriptor(connection.get());
    } else if (collectionName == QLatin1String("queries"))
        buildLoadedHolders(m_queries);
    else if (collectionName == QLatin1String("subqueries"))
        buildLoadedHolders(m_subqueries);
    else if (collectionName == QLatin1String("subproxies"))
        buildLoadedHolders(m_proxies);
    else if (collectionName == QLatin1String("csvs"))
        buildLoadedHolders(m_csvs);
    else if (collectionName == QLatin1String("excels"))
        buildLoadedHolders(m_excels);
    else if (collectionName == QLatin1String("variables"))
        addLoadedVariables();
    // At design time the listeners refresh after each collection. The signal below goes out in
    // every mode, even for a collection name that is not known here.
    if (m_designTime)
        emit datasourcesChanged();
    emit loadCollectionFinished(collectionName);
}

// ---- errors ----

void DataSourceManager::setLastError(const QString &text)
{
    // An empty text resets the last error and leaves the list of messages untouched.
    m_lastError = text;
    if (!text.isEmpty() && !m_errorsList.contains(text))
        m_errorsList.append(text);
}

void DataSourceManager::putError(const QString &text)
{
    // Adds to the list without touching the last error, and skips a message that is already there.
    if (!m_errorsList.contains(text))
        m_errorsList.append(text);
}

// ---- variables ----

void DataSourceManager::addVariable(const QString &name, const QVariant &value, VariableKind kind, RenderPass pass)
{
    // Despite its name, m_userVarHolder keeps the ReportVariable values set by the host. Both
    // system variables and the template's UserVariable entries go to m_varHolder.
    if (kind == ReportVariable)
        m_userVarHolder.addVariable(name, value, kind, pass);
    else
        m_varHolder.addVariable(name, value, kind, pass);
    if (m_designTime)
        emit datasourcesChanged();
}

void DataSourceManager::deleteVariable(const QString &name)
{
    m_userVarHolder.deleteVariable(name);
    // A system variable passes the first test and fails the second, so it cannot be deleted this
    // way.
    if (m_varHolder.containsVariable(name) && m_varHolder.variableType(name) == UserVariable) {
        m_varHolder.deleteVariable(name);
        if (m_designTime) {
            m_hasChanges = true;
            emit datasourcesChanged();
        }
    }
}

void DataSourceManager::changeVariable(const QString &name, const QVariant &value)
{
    // A name may be in both holders, and both are updated so that they do not drift apart. A name
    // in neither is ignored.
    if (m_userVarHolder.containsVariable(name))
        m_userVarHolder.changeVariable(name, value);
    if (m_varHolder.containsVariable(name))
        m_varHolder.changeVariable(name, value);
}

void DataSourceManager::clearUserVariables()
{
    m_userVarHolder.clearUserVariables();
    m_varHolder.clearUserVariables();
}

QVariant DataSourceManager::variable(const QString &name)
{
    // The host's value hides the template's. If the host sets City to "Oslo" before a template
    // with City = "Rome" is loaded, both are kept and this returns "Oslo".
    if (m_userVarHolder.containsVariable(name))
        return m_userVarHolder.variable(name);
    return m_varHolder.variable(name);
}

VariableKind DataSourceManager::variableType(const QString &name)
{
    // Looks in m_varHolder alone, so a name found in both holders reports its template kind, and a
    // name found nowhere reports ReportVariable. Use containsVariable() to test for existence.
    return m_varHolder.containsVariable(name) ? m_varHolder.variableType(name) : ReportVariable;
}

RenderPass DataSourceManager::variablePass(const QString &name)
{
    // Same precedence as variable(), so the pass belongs to the value that is returned there.
    if (m_userVarHolder.containsVariable(name))
        return m_userVarHolder.variablePass(name);
    return m_varHolder.variablePass(name);
}

bool DataSourceManager::containsVariable(const QString &name)
{
    return m_userVarHolder.containsVariable(name) || m_varHolder.containsVariable(name);
}

QStringList DataSourceManager::variableNames()
{
    // Leaves out names known just to the host's holder; those come from userVariableNames(), which
    // despite its name lists the values set by the host.
    return m_varHolder.variableNames();
}

QStringList DataSourceManager::userVariableNames()
{
    return m_userVarHolder.variableNames();
}

QStringList DataSourceManager::variableNamesByRenderPass(RenderPass pass)
{
    QStringList names;
    // Covers system and template variables. With nothing but the built-in ones, SecondPass gives
    // #PAGE and #PAGE_COUNT.
    for (const QString &name : m_varHolder.variableNames()) {
        if (m_varHolder.variablePass(name) == pass)
            names.append(name);
    }
    return names;
}

bool DataSourceManager::variableIsSystem(const QString &name)
{
    return m_varHolder.containsVariable(name) && m_varHolder.variableType(name) == SystemVariable;
}

bool DataSourceManager::variableIsMandatory(const QString &name)
{
    // The mandatory flag and the data type are read and written in m_varHolder, so they concern
    // system and template variables and not the host's own entries.
    return m_varHolder.variableIsMandatory(name);
}

void DataSourceManager::setVariableMandatory(const QString &name, bool value)
{
    m_varHolder.setVariableMandatory(name, value);
}

int DataSourceManager::variableDataType(const QString &name)
{
    return m_varHolder.variableDataType(name);
}

void DataSourceManager::setVariableDataType(const QString &name, Enums::VariableDataType type)
{
    m_varHolder.setVariableDataType(name, type);
}

void DataSourceManager::setReportVariable(const QString &name, const QVariant &value)
{
    // Changes the value in place when the name is known, so a variable declared in the template
    // keeps its kind. A new name becomes a ReportVariable in the host's holder.
    if (containsVariable(name))
        changeVariable(name, value);
    else
        addVariable(name, value, ReportVariable, FirstPass);
}

// ---- fields ----

QString DataSourceManager::extractFieldName(const QString &fieldName)
{
    // Splits at the first dot, so "orders.customer.name" gives the column "customer.name". Without
    // a dot the whole name is returned.
    const int dot = fieldName.indexOf(QLatin1Char('.'));
    return dot == -1 ? fieldName : fieldName.mid(dot + 1);
}

namespace {

// What precedes the first ".", the whole name without one (QString::section splits the whole name).
QString datasourcePart(const QString &fieldName)
{
    const int dot = fieldName.indexOf(QLatin1Char('.'));
    return dot == -1 ? fieldName : fieldName.left(dot);
}

} // namespace

bool DataSourceManager::containsField(const QString &fieldName)
{
    // A missing or invalid source is also recorded as an error by dataSource(), while a missing
    // column just gives false.
    IDataSource *source = dataSource(datasourcePart(fieldName));
    return source && source->columnIndexByName(extractFieldName(fieldName)) != -1;
}

QVariant DataSourceManager::fieldData(const QString &fieldName)
{
    QVariant value;
    // The result is ignored here, so an unknown field and a field holding an invalid value look
    // the same. Call readField() to tell them apart.
    readField(fieldName, value);
    return value;
}

bool DataSourceManager::readField(const QString &fieldName, QVariant &value)
{
    // One look-up of the source and the column: every text of every row asks for its fields.
    IDataSource *source = dataSource(datasourcePart(fieldName));
    const QString field = extractFieldName(fieldName);
    // On failure the caller's value is left as it was.
    if (!source || source->columnIndexByName(field) == -1)
        return false;
    value = source->data(field);
    return true;
}

QVariant DataSourceManager::fieldDataByRowIndex(const QString &fieldName, int rowIndex)
{
    // This test also makes sure the second look-up of the source below does not yield null. The
    // other row and header getters depend on it in the same way.
    if (!containsField(fieldName))
        return QVariant();
    return dataSource(datasourcePart(fieldName))->dataByRowIndex(extractFieldName(fieldName), rowIndex);
}

QVariant DataSourceManager::fieldDataByRowIndexAndRole(const QString &fieldName, int rowIndex, int role)
{
    if (!containsField(fieldName))
        return QVariant();
    return dataSource(datasourcePart(fieldName))->dataByRowIndex(extractFieldName(fieldName), rowIndex, role);
}

QVariant DataSourceManager::fieldDataByRowIndexAndRoleName(const QString &fieldName, int rowIndex,
                                                           const QString &roleName)
{
    if (!containsField(fieldName))
        return QVariant();
    return dataSource(datasourcePart(fieldName))->dataByRowIndex(extractFieldName(fieldName), rowIndex, roleName);
}

QVariant DataSourceManager::headerData(const QString &fieldName, const QString &roleName)
{
    if (!containsField(fieldName))
        return QVariant();
    return dataSource(datasourcePart(fieldName))->headerData(extractFieldName(fieldName), roleName);
}

QVariant DataSourceManager::fieldDataByKey(const QString &datasourceName, const QString &valueFieldName,
                                           const QString &keyFieldName, const QVariant &keyValue)
{
    IDataSource *source = dataSource(datasourceName);
    // The columns are not checked here; the source itself has to deal with a name it does not
    // have.
    return source ? source->dataByKeyField(valueFieldName, keyFieldName, keyValue) : QVariant();
}

QStringList DataSourceManager::fieldNames(const QString &datasourceName)
{
    QStringList names;
    IDataSource *source = dataSource(datasourceName);
    if (!source || source->isInvalid())
        return names;
    for (int column = 0; column < source->columnCount(); ++column)
        names.append(source->columnNameByIndex(column));
    // The names come back sorted, so a position in this list is not a column index. The order is
    // case-sensitive: "Name" comes before "id".
    std::sort(names.begin(), names.end());
    return names;
}

int DataSourceManager::dataSourceColumnCount(const QString &datasourceName)
{
    IDataSource *source = dataSource(datasourceName);
    // -1 stands for a missing or invalid source, which keeps it apart from a valid one with 0
    // columns.
    return source && !source->isInvalid() ? source->columnCount() : -1;
}

QString DataSourceManager::columnNameByIndex(const QString &datasourceName, int index)
{
    IDataSource *source = dataSource(datasourceName);
    // Indexes start at 0: with 3 columns, index 2 gives the last name and 3 gives "unknown". The
    // same word is returned for a missing source, so it cannot be taken for a real column name.
    if (!source || source->isInvalid() || index >= source->columnCount())
        return QStringLiteral("unknown");
    return source->columnNameByIndex(index);
}

// ---- group functions ----

void DataSourceManager::registerGroupFunctionCreator(const QString &functionName, GroupFunctionCreator *creator)
{
    // Takes ownership of the creator. Registering a name a second time deletes the earlier
    // creator.
    m_groupFunctionCreators[functionName].reset(creator);
}

QStringList DataSourceManager::groupFunctionNames() const
{
    QStringList names;
    for (const auto &creator : m_groupFunctionCreators)
        names.append(creator.first);
    return names;
}

GroupFunction *DataSourceManager::addGroupFunction(const QString &functionName, const QString &expression,
                                                   const QString &bandName, const QString &dataBandName)
{
    const auto creator = m_groupFunctionCreators.find(functionName);
    // An unregistered function name gives null, and nothing is filed.
    if (creator == m_groupFunctionCreators.end())
        return nullptr;
    GroupFunction *function = creator->second->createFunction(expression, dataBandName, this);
    // Filed under the band that shows the result, while the data band goes to the function itself.
    // One band can have several functions, and a repeated call adds another, so look with
    // groupFunction() first. The manager owns the result until clearGroupFunction().
    m_groupFunctions.insert(bandName, function);
    return function;
}

QList<GroupFunction *> DataSourceManager::groupFunctionsByBand(const QString &bandName) const
{
    return m_groupFunctions.values(bandName);
}

GroupFunction *DataSourceManager::groupFunction(const QString &functionName, const QString &expression,
                                                const QString &bandName) const
{
    for (GroupFunction *function : m_groupFunctions.values(bandName)) {
        // Function name and expression are compared without regard to case, but the band name has
        // to match exactly.
        if (function->name().compare(functionName, Qt::CaseInsensitive) == 0
            && function->data().compare(expression, Qt::CaseInsensitive) == 0)
            return function;
    }
    return nullptr;
}

void DataSourceManager::clearGroupFunction()
{
    // qDeleteAll deletes the objects and leaves their pointers in the container, so it must be
    // emptied right after.
    qDeleteAll(m_groupFunctions);
    m_groupFunctions.clear();
}

void DataSourceManager::clearGroupFunctionValues(const QString &bandName)
{
    // Resets the collected values and keeps the functions, so they can start again for the next
    // group.
    for (GroupFunction *function : m_groupFunctions.values(bandName))
        function->clearValues();
}

QString DataSourceManager::addGroupFunctionExpression(const QString &expression)
{
    auto filed = m_groupFunctionsExpressionsMap.constFind(expression);
    // An expression is stored once and its key is its position in the list. The first gets "0", a
    // second one "1", and asking for the first again returns "0".
    if (filed == m_groupFunctionsExpressionsMap.constEnd()) {
        m_groupFunctionsExpressions.append(expression);
        filed = m_groupFunctionsExpressionsMap.insert(expression, m_groupFunctionsExpressions.size() - 1);
    }
    return QString::number(filed.value());
}

QString DataSourceManager::groupFunctionExpression(const QString &key) const
{
    bool ok = false;
    const int index = key.toInt(&ok);
    // Reverses addGroupFunctionExpression. A key that is not a number or lies outside the list
    // gives an empty string: with 2 expressions, "1" is valid and "2" is not.
    if (!ok || index < 0 || index >= m_groupFunctionsExpressions.size())
        return QString();
    return m_groupFunctionsExpressions.at(index);
}

void DataSourceManager::clearGroupFunctionsExpressions()
{
    // The map holds positions in the list, so the two must be emptied together. Keys handed out
    // earlier lose their meaning, as numbering starts again at "0".
    m_groupFunctionsExpressionsMap.clear();
    m_groupFunctionsExpressions.clear();
}

} // namespace Tabulon
