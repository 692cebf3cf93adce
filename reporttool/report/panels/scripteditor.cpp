/*
 * Provides a script editing widget with code completion and two side trees to insert names from. A
 * completer keeps a tree of CompletionEntry nodes behind an item model and fills it from the
 * report's pages and items, the data manager and the global object of the script engine. The
 * editor gets its source through setReport or setPage; both lead to bindDataManager, which refills
 * the completer and attaches the models of the side trees. Double clicks in those trees end in
 * insertAtCursor, which also returns the focus to the text.
 */
#include "scripteditor.h"

#include "banddesignintf.h"
#include "basedesignintf.h"
#include "codeeditor.h"
#include "datasourcemanager.h"
#include "datasourcemodel.h"
#include "pagedesignintf.h"
#include "pageitemdesignintf.h"
#include "reportengineprivateinterface.h"
#include "scriptenginecontext.h"
#include "scriptenginemanager.h"

#include <QJSEngine>
#include <QJSValueIterator>
#include <QLabel>
#include <QMetaMethod>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace Tabulon {

namespace {

// Every signal of the object's class and its bases, by name only, sorted; overloads repeat.
QStringList signalNames(const QObject *object)
{
    QStringList names;
    const QMetaObject *meta = object->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i)
        if (meta->method(i).methodType() == QMetaMethod::Signal)
            names << QString::fromLatin1(meta->method(i).name());
    names.sort(Qt::CaseSensitive);
    return names;
}

// Covers inherited properties as well. The sort is case sensitive, so names starting with a
// capital come before those starting with a small letter.
QStringList propertyNames(const QObject *object)
{
    QStringList names;
    const QMetaObject *meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i)
        names << QString::fromLatin1(meta->property(i).name());
    names.sort(Qt::CaseSensitive);
    return names;
}

// A method as a script calls it: "name(type parameter,type parameter)".
QString methodSignature(const QMetaMethod &method)
{
    QStringList parameters;
    const QList<QByteArray> types = method.parameterTypes();
    const QList<QByteArray> names = method.parameterNames();
    // For an invokable add(int a, int b) the parts are "int a" and "int b", giving "add(int a,int
    // b)". value() yields an empty name where at() would assert on a missing one.
    for (int i = 0; i < types.size(); ++i)
        parameters << QString::fromLatin1(types.at(i) + ' ' + names.value(i));
    return QString::fromLatin1(method.name()) + QLatin1Char('(') + parameters.join(QLatin1Char(','))
           + QLatin1Char(')');
}

} // namespace

// ---- CompletionEntry, CompleterModel ----

CompletionEntry *CompletionEntry::appendChild(const QString &childText, const QIcon &childIcon)
{
    auto child = std::make_shared<CompletionEntry>();
    // The back pointer is a plain one while the parent owns the child, so an entry must keep its
    // address for as long as it has children.
    child->parent = this;
    // The model is passed down from parent to child. An entry built outside a model has null here,
    // and its children are then added without an announcement.
    child->model = model;
    child->text = childText;
    child->icon = childIcon;
    children.push_back(child);
    // The new child is the last one, so its row is the size less one: the third child is announced
    // as row 2.
    if (model)
        model->announce(child.get(), int(children.size()) - 1);
    // The children list still owns the entry. The pointer survives later appends, since growing
    // the list moves the shared pointers and not the entries, but it dies with clear().
    return child.get();
}

// Searches the parent's list, so the cost grows with the number of siblings. An entry without a
// parent reports row 0.
int CompletionEntry::row() const
{
    if (!parent)
        return 0;
    for (size_t i = 0; i < parent->children.size(); ++i)
        if (parent->children[i].get() == this)
            return int(i);
    return 0;
}

// Setting the model on the root is enough, because appendChild copies it to each new descendant.
CompleterModel::CompleterModel(QObject *parent) : QAbstractItemModel(parent) { root.model = this; }

QModelIndex CompleterModel::index(int row, int column, const QModelIndex &parent) const
{
    // An invalid parent index stands for the invisible root. For a valid one the internal pointer
    // is the entry itself, as createIndex stores it below.
    const CompletionEntry *entry =
        parent.isValid() ? static_cast<const CompletionEntry *>(parent.internalPointer()) : &root;
    // Views and the completer may ask for positions that do not exist; they get an invalid index
    // and no access outside the list.
    if (row < 0 || column != 0 || row >= int(entry->children.size()))
        return QModelIndex();
    return createIndex(row, column, entry->children[size_t(row)].get());
}

QModelIndex CompleterModel::parent(const QModelIndex &index) const
{
    if (!index.isValid())
        return QModelIndex();
    const CompletionEntry *parentEntry = static_cast<const CompletionEntry *>(index.internalPointer())->parent;
    // The root has no index of its own, so entries directly below it must report an invalid
    // parent. Upward walks such as the one in pathFromIndex stop because of this.
    if (!parentEntry || parentEntry == &root || !parentEntry->parent)
        return QModelIndex();
    // createIndex takes a non-const pointer, hence the cast; the entry is not changed here.
    return createIndex(parentEntry->row(), 0, const_cast<CompletionEntry *>(parentEntry));
}

int CompleterModel::rowCount(const QModelIndex &parent) const
{
    const CompletionEntry *entry =
        parent.isValid() ? static_cast<const CompletionEntry *>(parent.internalPointer()) : &root;
    return int(entry->children.size());
}

int CompleterModel::columnCount(const QModelIndex &) const { return 1; }

QVariant CompleterModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const auto *entry = static_cast<const CompletionEntry *>(index.internalPointer());
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return index.column() == 0 ? entry->text : QString();
    if (role == Qt::DecorationRole)
        return index.column() == 0 ? entry->icon : QIcon();
    return QVariant();
}

void CompleterModel::clear()
{
    beginResetModel();
    // Frees the whole tree but keeps the root and its model pointer. It has to happen between the
    // two reset calls, so that views drop their indexes, which point at these entries. Pointers
    // returned earlier by appendChild or findItems are invalid afterwards.
    root.children.clear();
    endResetModel();
}

QList<CompletionEntry *> CompleterModel::findItems(const QString &text, Qt::MatchFlags flags, int column) const
{
    QList<CompletionEntry *> found;
    // With no rows there is no index (0, column) to start the match from.
    if (root.children.empty())
        return found;
    // The limit of -1 asks for all hits. The search covers the siblings of the start index, so
    // without Qt::MatchRecursive in the flags only top-level entries are compared.
    for (const QModelIndex &hit : match(index(0, column), Qt::DisplayRole, text, -1, flags))
        found << static_cast<CompletionEntry *>(hit.internalPointer());
    return found;
}

void CompleterModel::announce(CompletionEntry *entry, int row)
{
    const QModelIndex at = createIndex(row, 0, entry);
    // An empty role list means that any role may have changed.
    emit dataChanged(at, at, {});
}

// ---- ReportStructureCompleater ----

ReportStructureCompleater::ReportStructureCompleater(QObject *parent)
    : QCompleter(parent),
      objectIcon(QStringLiteral(":/report/images/object")),
      signalIcon(QStringLiteral(":/report/images/signal")),
      propertyIcon(QStringLiteral(":/report/images/property"))
{
    setModel(&entryModel);
}

// Walks from the entry up to the top and puts each text in front, so the field "name" below the
// source "orders" becomes "orders.name". This must stay the inverse of splitPath.
QString ReportStructureCompleater::pathFromIndex(const QModelIndex &index) const
{
    QStringList parts;
    for (QModelIndex at = index; at.isValid(); at = at.parent())
        parts.prepend(at.data(Qt::DisplayRole).toString());
    return parts.join(QLatin1Char('.'));
}

QStringList ReportStructureCompleater::splitPath(const QString &path) const
{
    // Empty parts are kept on purpose: "orders." splits into "orders" and "", and the empty last
    // part matches each child of orders. Dropped, it would leave the completer at the top level.
    return path.split(QLatin1Char('.'), Qt::KeepEmptyParts, Qt::CaseSensitive);
}

void ReportStructureCompleater::fillFromReport(ReportEnginePrivateInterface *report)
{
    // Returning before the clear means that a null report leaves the present entries as they are.
    if (!report)
        return;
    entryModel.clear();
    for (int i = 0; i < report->pageCount(); ++i) {
        BaseDesignIntf *pageItem = report->pageAt(i) ? report->pageAt(i)->pageItem() : nullptr;
        if (!pageItem)
            continue;
        // The page's own entry follows the entries of its items.
        CompletionEntry pageEntry;
        pageEntry.text = pageItem->objectName();
        pageEntry.icon = objectIcon;
        // The page's children are collected in a local entry first, while the loop below already
        // appends the items to the real root.
        addSignalsAndProperties(&pageEntry, pageItem);
        for (BaseDesignIntf *item : pageItem->childDesignItems())
            addItemEntries(item, pageEntry.text);
        CompletionEntry *appended = entryModel.rootEntry()->appendChild(pageEntry.text, pageEntry.icon);
        // The children are created again under the appended entry and not moved, because their
        // parent pointer refers to pageEntry, which ends with this pass.
        for (const auto &child : pageEntry.children)
            appended->appendChild(child->text, child->icon);
    }
    // Runs after the pages so that the script engine objects, added last of all, can be checked
    // against the names already present.
    addDataManagerEntries(report->dataManager());
}

// The name lists are gathered once per class and reused, so fifty items of one class cost a single
// walk over the meta object. They hold what the class declares; dynamic properties of a single
// object do not appear. Signals are listed ahead of properties.
void ReportStructureCompleater::addSignalsAndProperties(CompletionEntry *entry, QObject *object)
{
    const QString className = QString::fromLatin1(object->metaObject()->className());
    if (!signalsByClass.contains(className))
        signalsByClass.insert(className, signalNames(object));
    for (const QString &name : signalsByClass.value(className))
        entry->appendChild(name, signalIcon);
    if (!propertiesByClass.contains(className))
        propertiesByClass.insert(className, propertyNames(object));
    for (const QString &name : propertiesByClass.value(className))
        entry->appendChild(name, propertyIcon);
}

// Puts nested items at the top level too, named after the page and not after their parent. A band
// DataBand1 on page1 that holds TextItem2 gives "page1_DataBand1" and "page1_TextItem2", side by
// side.
void ReportStructureCompleater::addItemEntries(BaseDesignIntf *item, const QString &pageName)
{
    CompletionEntry *entry =
        entryModel.rootEntry()->appendChild(pageName + QLatin1Char('_') + item->objectName(), objectIcon);
    addSignalsAndProperties(entry, item);
    for (BaseDesignIntf *child : item->childDesignItems())
        addItemEntries(child, pageName);
}

// Only appends, so a caller that wants a fresh list clears first. A null manager also leaves out
// the script engine entries, because they are added from here.
void ReportStructureCompleater::addDataManagerEntries(DataSourceManager *dm)
{
    if (!dm)
        return;
    for (const QString &name : dm->dataSourceNames()) {
        CompletionEntry *source = entryModel.rootEntry()->appendChild(name);
        for (const QString &field : dm->fieldNames(name))
            source->appendChild(field);
    }
    // The loop variable is a copy because remove() changes it in place. A variable listed as
    // "#PAGE" is offered as "PAGE".
    for (QString name : dm->variableNames())
        entryModel.rootEntry()->appendChild(name.remove(QLatin1Char('#')));
    addScriptEngineEntries();
}

void ReportStructureCompleater::addScriptEngineEntries()
{
    QJSValueIterator it(ScriptEngineManager::instance().jsEngine()->globalObject());
    while (it.hasNext()) {
        // The iterator starts in front of the first property, so next() has to come before name()
        // and value().
        it.next();
        const QJSValue value = it.value();
        if (value.isCallable())
            entryModel.rootEntry()->appendChild(it.name() + QStringLiteral("()"));
        QObject *object = value.isQObject() ? value.toQObject() : nullptr;
        // An object whose name is already taken at the top level is skipped whole, its methods
        // included. Callable values above are added without this check.
        if (!object || !entryModel.findItems(it.name(), Qt::MatchExactly, 0).isEmpty())
            continue;
        CompletionEntry *entry = entryModel.rootEntry()->appendChild(it.name(), objectIcon);
        const QMetaObject *meta = object->metaObject();
        for (int i = 0; i < meta->methodCount(); ++i)
            if (meta->method(i).methodType() == QMetaMethod::Method)
                entry->appendChild(methodSignature(meta->method(i)));
    }
}

// ---- ScriptEditor ----

struct ScriptEditor::Ui
{
    QVBoxLayout *verticalLayout;
    QSplitter *splitter;
    CodeEditor *textEdit;
    QTabWidget *tabWidget;
    QTreeView *twData;
    QTreeView *twScriptEngine;
    QLabel *lblDescription;

    // The order of creation matters: a widget constructed with a splitter as parent becomes its
    // next pane, so the editor stands left of the tabs, and the function tree above its
    // description.
    explicit Ui(ScriptEditor *form)
    {
        form->setObjectName(QStringLiteral("Tabulon__ScriptEditor"));
        form->resize(706, 541);
        form->setWindowTitle(ScriptEditor::tr("Form"));
        verticalLayout = new QVBoxLayout(form);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        splitter = new QSplitter(Qt::Horizontal, form);
        splitter->setObjectName(QStringLiteral("splitter"));
        splitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        verticalLayout->addWidget(splitter);
        textEdit = new CodeEditor(splitter);
        textEdit->setObjectName(QStringLiteral("textEdit"));
        textEdit->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        QFont font = textEdit->font();
        font.setPointSize(12);
        textEdit->setFont(font);
        tabWidget = new QTabWidget(splitter);
        tabWidget->setObjectName(QStringLiteral("tabWidget"));
        tabWidget->setTabPosition(QTabWidget::South);
        // addTree adds its page to tabWidget, which therefore has to exist already. The tree name
        // must match on_twData_doubleClicked.
        twData = addTree(QStringLiteral("tab"), ScriptEditor::tr("Data"), QStringLiteral("verticalLayout_3"),
                         QStringLiteral("twData"));
        auto *functions = new QWidget;
        functions->setObjectName(QStringLiteral("tab_2"));
        auto *functionsLayout = new QVBoxLayout(functions);
        functionsLayout->setObjectName(QStringLiteral("verticalLayout_4"));
        auto *splitter2 = new QSplitter(Qt::Vertical, functions);
        splitter2->setObjectName(QStringLiteral("splitter_2"));
        functionsLayout->addWidget(splitter2);
        twScriptEngine = new QTreeView(splitter2);
        twScriptEngine->setObjectName(QStringLiteral("twScriptEngine"));
        twScriptEngine->setHeaderHidden(true);
        lblDescription = new QLabel(splitter2);
        lblDescription->setObjectName(QStringLiteral("lblDescription"));
        tabWidget->addTab(functions, ScriptEditor::tr("Functions"));
        tabWidget->setCurrentIndex(0);
        // Focus given to the whole widget goes on to the text editor.
        form->setFocusProxy(textEdit);
    }

    QTreeView *addTree(const QString &tabName, const QString &title, const QString &layoutName,
                       const QString &treeName)
    {
        auto *tab = new QWidget;
        tab->setObjectName(tabName);
        auto *layout = new QVBoxLayout(tab);
        layout->setObjectName(layoutName);
        layout->setSpacing(3);
        layout->setContentsMargins(3, 3, 3, 3);
        auto *tree = new QTreeView(tab);
        tree->setObjectName(treeName);
        tree->setHeaderHidden(true);
        layout->addWidget(tree);
        tabWidget->addTab(tab, title);
        return tree;
    }
};

ScriptEditor::ScriptEditor(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui>(this)), structureCompleter(new ReportStructureCompleater(this))
{
    // Connects the two doubleClicked slots through the object names of the trees, so Ui must have
    // been built before.
    QMetaObject::connectSlotsByName(this);
    ui->textEdit->setCompleter(structureCompleter);
    // The distance is in pixels, so it is worked out from the font in use: with a "0" measuring 8
    // pixels, a tab is 32 wide.
    ui->textEdit->setTabStopDistance(4 * QFontMetrics(ui->textEdit->font()).boundingRect(QLatin1Char('0')).width());
    connect(ui->splitter, &QSplitter::splitterMoved, this, &ScriptEditor::splitterMoved);
    connect(ui->textEdit, &QPlainTextEdit::textChanged, this, &ScriptEditor::textChanged);
}

ScriptEditor::~ScriptEditor() = default;

CodeEditor *ScriptEditor::codeEditor() const { return ui->textEdit; }

// Accepts null. Without a data manager there is nothing to list, so the tabs with both trees are
// hidden.
void ScriptEditor::setReport(ReportEnginePrivateInterface *value)
{
    report = value;
    if (DataSourceManager *dm = report ? report->dataManager() : nullptr)
        bindDataManager(dm);
    else
        ui->tabWidget->hide();
}

// If a report has been set as well, the completer is still filled from the report; fillCompleter
// uses the page only in its absence.
void ScriptEditor::setPage(PageDesignIntf *value)
{
    page = value;
    if (DataSourceManager *dm = page ? page->datasourceManager() : nullptr)
        bindDataManager(dm);
    else
        ui->tabWidget->hide();
}

void ScriptEditor::bindDataManager(DataSourceManager *dm)
{
    ScriptEngineManager &manager = ScriptEngineManager::instance();
    manager.setDataManager(dm);
    fillCompleter();
    // Brings the data source model up to date before the view gets it.
    if (dm->modelNeedsUpdate())
        dm->updateDatasourceModel();
    ui->twData->setModel(dm->datasourcesModel());
    ui->twScriptEngine->setModel(manager.model());
    // The selection model comes into being with setModel, so this connection cannot be made any
    // earlier.
    connect(ui->twScriptEngine->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &ScriptEditor::slotOnCurrentChanged);
}

// Unfolds the band's data source in the data tree. It needs the model attached by bindDataManager
// and does nothing before that, nor for a band without a data source.
void ScriptEditor::setPageBand(BandDesignIntf *band)
{
    if (!band || !ui->twData->model() || band->datasourceName().isEmpty())
        return;
    QAbstractItemModel *model = ui->twData->model();
    const QModelIndexList hits = model->match(model->index(0, 0), Qt::DisplayRole, band->datasourceName(), 2,
                                              Qt::MatchExactly | Qt::MatchRecursive);
    if (hits.isEmpty())
        return;
    // The parent is expanded so that the source row becomes visible, and the row itself so that
    // its children show.
    ui->twData->expand(hits.first().parent());
    ui->twData->expand(hits.first());
}

void ScriptEditor::fillCompleter()
{
    if (report) {
        // fillFromReport clears the old entries itself, whereas addDataManagerEntries only
        // appends, which is why the page branch calls clear() first.
        structureCompleter->fillFromReport(report);
    } else if (page) {
        structureCompleter->clear();
        structureCompleter->addDataManagerEntries(page->datasourceManager());
    }
}

void ScriptEditor::setPlainText(const QString &text) { ui->textEdit->setPlainText(text); }

QString ScriptEditor::toPlainText() const { return ui->textEdit->toPlainText(); }

void ScriptEditor::setCodeFont(const QFont &font) { ui->textEdit->setFont(font); }

void ScriptEditor::setTabIndention(int n)
{
    // An unchanged value returns early and leaves the present tab distance alone. Otherwise the
    // distance is n widths of "W": 4 with a width of 11 gives 44 pixels.
    if (n == tabIndention)
        return;
    ui->textEdit->setTabStopDistance(n * QFontMetrics(ui->textEdit->font()).boundingRect(QLatin1Char('W')).width());
    tabIndention = n;
}

QByteArray ScriptEditor::saveState() const { return ui->splitter->saveState(); }

void ScriptEditor::restoreState(const QByteArray &state) { ui->splitter->restoreState(state); }

// Empty text inserts nothing but still moves the focus to the editor, which the double-click slots
// rely on for rows that have nothing to insert. Selected text is replaced by the insertion.
void ScriptEditor::insertAtCursor(const QString &text)
{
    if (!text.isEmpty())
        ui->textEdit->insertPlainText(text);
    ui->textEdit->setFocus(Qt::OtherFocusReason);
}

void ScriptEditor::on_twData_doubleClicked(const QModelIndex &index)
{
    auto *model = qobject_cast<DataSourceModel *>(ui->twData->model());
    if (!index.isValid() || !model)
        return;
    const DataNode *node = model->nodeFromIndex(index);
    QString text;
    // A field "name" of the source "orders" is inserted as $D{orders.name}, a variable "total" as
    // $V{total}. Both names go through one arg() call, so a "%2" within the first is not replaced.
    // Other nodes leave the text empty.
    if (node->type() == DataNode::Field && node->parent())
        text = QStringLiteral("$D{%1.%2}").arg(node->parent()->name(), node->name());
    else if (node->type() == DataNode::Variable)
        text = QStringLiteral("$V{%1}").arg(node->name());
    insertAtCursor(text);
}

void ScriptEditor::on_twScriptEngine_doubleClicked(const QModelIndex &index)
{
    // The cast gives null while no model is attached, which covers a click before a data manager
    // has been bound.
    auto *model = qobject_cast<ScriptEngineModel *>(ui->twScriptEngine->model());
    if (!index.isValid() || !model)
        return;
    const ScriptEngineNode *node = model->nodeFromIndex(index);
    // Functions are inserted with empty parentheses; for other nodes the empty string just brings
    // the focus back.
    insertAtCursor(node && node->type() == ScriptEngineNode::Function ? node->name() + QStringLiteral("()")
                                                                       : QString());
}

void ScriptEditor::slotOnCurrentChanged(const QModelIndex &to, const QModelIndex &)
{
    auto *model = qobject_cast<ScriptEngineModel *>(ui->twScriptEngine->model());
    const ScriptEngineNode *node = model && to.isValid() ? model->nodeFromIndex(to) : nullptr;
    // Moving to a row that is not a function leaves the last description on the label.
    if (node && node->type() == ScriptEngineNode::Function)
        ui->lblDescription->setText(node->description());
}

} // namespace Tabulon
