/*
 * Shows a report's connections, data sources and variables in two trees and turns the buttons into
 * calls on the report's DataSourceManager. The manager is looked up through the design widget for
 * each action and can be null. Changes go to the manager first; the trees are then cleared and
 * rebuilt from it, and the selected data row is found again by name, so no item pointer survives a
 * refill. Connection and data-source dialogs open without blocking and report back later, the
 * first through the IConnectionController methods, the second through a signal. Windows with a
 * source's rows are kept in a map by source name until they are destroyed.
 */
#include "databrowser.h"

#include "datadescriptors.h"
#include "datasourcemanager.h"
#include "namedwidget.h"
#include "reportdesignwidget.h"
#include "reporthelpers.h"
#include "tabulondialogs.h"
#include "variabledialog.h"

#include <QDebug>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMimeData>
#include <QSettings>
#include <QSpacerItem>
#include <QSqlDatabase>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <iterator>

namespace Tabulon {

namespace {

using Row = DataBrowserTree::Row;

const QString imagesPath = QStringLiteral(":/databrowser/images/");

QIcon browserIcon(const QString &name)
{
    return QIcon(imagesPath + name);
}

QString defaultConnectionName()
{
    return QString::fromLatin1(QSqlDatabase::defaultConnection);
}

// The first item of the kind at or above item.
QTreeWidgetItem *connectionItem(QTreeWidgetItem *item)
{
    // Starts with the item itself. A null item, or a row with no connection above it, ends the
    // loop and gives null.
    for (; item; item = item->parent()) {
        if (item->type() == Row::Connection)
            return item;
    }
    return nullptr;
}

// A variable row shows its value after two blanks; a system variable shows its bare name.
QString variableText(const QString &name, const QVariant &value)
{
    // A variable total with the value 12 reads "total  [12]". That text is for display; the bare
    // name is kept in column 1 of the row.
    return name + QStringLiteral("  [") + value.toString() + QLatin1Char(']');
}

// Runs one change of the manager; what it refuses is only written to the debug output, since the
// data-source dialog has checked its input already.
void logRefusal(const char *where, const std::function<void()> &change)
{
    // ReportError alone is stopped here; other exceptions pass on. The change ends at the call
    // that threw.
    try {
        change();
    } catch (const ReportError &error) {
        qCDebug(libraryTrace) << where << error.what();
    }
}

// Deleting asks first in a critical box titled "Attention": Ok deletes, the other button (the
// default, and what Escape gives) keeps.
bool confirmDeletion(QWidget *parent, const QString &question, QMessageBox::StandardButton keep)
{
    // The keep button is passed both as the default and as the Escape button, so neither a hasty
    // Enter nor closing the box deletes anything.
    return Dialogs::question(parent, DataBrowser::tr("Attention"), question, QMessageBox::Ok | keep, keep, keep,
                             QMessageBox::Critical)
        == QMessageBox::Ok;
}

// The kind of source a name stands for, in the numbering of the dialog's result modes; 5 for a
// source the template does not define.
int datasourceMode(const DataSourceManager &manager, const QString &name)
{
    // The checks run from top to bottom and the first that agrees decides the kind.
    if (manager.isQuery(name))
        return QueryMode;
    if (manager.isSubQuery(name))
        return SubQueryMode;
    if (manager.isProxy(name))
        return ProxyMode;
    if (manager.isCSV(name))
        return CSVMode;
    if (manager.isExcel(name))
        return ExcelMode;
    return 5;
}

} // namespace

// ---- the trees' drag source ----

DataBrowserTree::DataBrowserTree(QWidget *parent) : QTreeWidget(parent)
{
    // Rows can be dragged out to the report, but nothing can be dropped on or moved within the
    // tree.
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
}

// Adds a text form of the dragged row to the data the base class builds. A field price below the
// source orders becomes "field:$D{orders.price}", so the drop target learns the kind of row and
// the expression to insert. Connection, source and folder rows get no text.
QMimeData *DataBrowserTree::mimeData(const QList<QTreeWidgetItem *> items) const
{
    QMimeData *data = QTreeWidget::mimeData(items);
    if (!data || items.isEmpty())
        return data;
    // With several rows dragged, the first one alone decides the text.
    const QTreeWidgetItem *item = items.first();
    switch (item->type()) {
    case Field:
        // The name of the source comes from the parent row, so a field without one gets no text.
        if (item->parent())
            data->setText(QStringLiteral("field:$D{") + item->parent()->text(0) + QLatin1Char('.')
                          + item->text(0) + QLatin1Char('}'));
        break;
    case Variable:
    case ExternalVariable:
        data->setText(QStringLiteral("variable:$V{") + item->text(0) + QLatin1Char('}'));
        break;
    default:
        break;
    }
    return data;
}

// ---- the form ----

struct DataBrowser::Form
{
    QVBoxLayout *verticalLayout;
    QTabWidget *tabWidget;
    QToolButton *addConnection, *changeConnection, *deleteConection, *pbConnect;
    QToolButton *addDataSource, *viewDataSource, *editDataSource, *deleteDataSource, *errorMessage;
    DataBrowserTree *dataTree;
    QToolButton *addVariable, *editVariable, *deleteVariable, *varToReport;
    DataBrowserTree *variablesTree;

    // Builds the whole widget tree. It runs while the browser's members are being initialised,
    // before the body of its constructor, so it may use the browser as a QWidget but none of its
    // later set-up.
    explicit Form(DataBrowser *form)
    {
        using Panels::named;
        form->setObjectName(QStringLiteral("Tabulon__DataBrowser"));
        form->resize(400, 300);
        verticalLayout = new QVBoxLayout(form);
        verticalLayout->setSpacing(1);
        tabWidget = named<QTabWidget>(form, "tabWidget");
        tabWidget->setTabPosition(QTabWidget::South);
        verticalLayout->addWidget(tabWidget);

        // The page is created without a parent; addTab further down hands it to the tab widget,
        // which then owns it and all that is on it.
        auto *datasources = named<QWidget>(nullptr, "datasourcesTab");
        auto *datasourcesLayout = new QVBoxLayout(datasources);
        auto *row = buttonRow(datasourcesLayout);
        addConnection = button(datasources, row, "addConnection", "database_add", DataBrowser::tr("Add database connection"));
        // Buttons that act on a row start disabled, since no row is current yet; the
        // currentItemChanged slots enable them.
        changeConnection = button(datasources, row, "changeConnection", "database_edit", DataBrowser::tr("Change connection"), false);
        deleteConection = button(datasources, row, "deleteConection", "database_delete", DataBrowser::tr("Delete connection"), false);
        pbConnect = button(datasources, row, "pbConnect", "plug-connect.png", DataBrowser::tr("Connect"), false);
        auto *line = named<QLabel>(datasources, "label");
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        row->addWidget(line);
        addDataSource = button(datasources, row, "addDataSource", "table_add", DataBrowser::tr("Add new datasource"));
        viewDataSource = button(datasources, row, "viewDataSource", "table_view", DataBrowser::tr("View data"), false);
        editDataSource = button(datasources, row, "editDataSource", "table_edit", DataBrowser::tr("Change datasource"), false);
        deleteDataSource = button(datasources, row, "deleteDataSource", "table_delete", DataBrowser::tr("Delete datasource"), false);
        // The names given to these widgets are also what connectSlotsByName looks for:
        // on_errorMessage_clicked is found through "errorMessage", the tree slots through
        // "dataTree" and "variablesTree".
        errorMessage = button(datasources, row, "errorMessage", "error_message_2.png", DataBrowser::tr("Show error"), false);
        row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        dataTree = named<DataBrowserTree>(datasources, "dataTree");
        dataTree->setHeaderHidden(true);
        dataTree->setHeaderLabels({DataBrowser::tr("Datasources")});
        datasourcesLayout->addWidget(dataTree);
        tabWidget->addTab(datasources, DataBrowser::tr("Datasources"));

        auto *variables = named<QWidget>(nullptr, "variablesTab");
        auto *variablesLayout = new QVBoxLayout(variables);
        row = buttonRow(variablesLayout);
        addVariable = button(variables, row, "addVariable", "value_add", DataBrowser::tr("Add new variable"));
        editVariable = button(variables, row, "editVariable", "value_edit", DataBrowser::tr("Edit variable"), false);
        deleteVariable = button(variables, row, "deleteVariable", "value_delete", DataBrowser::tr("Delete variable"), false);
        varToReport = button(variables, row, "varToReport", "varToReport", DataBrowser::tr("Grab variable"), false);
        // An invalid size drops the 16 by 16 pixels set in button() and leaves the icon size to
        // the style.
        varToReport->setIconSize(QSize());
        row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        variablesTree = named<DataBrowserTree>(variables, "variablesTree");
        variablesTree->setHeaderHidden(true);
        // One column is shown. The rows still store a second text, the variable's bare name, which
        // the tree never displays.
        variablesTree->setColumnCount(1);
        variablesTree->setRootIsDecorated(true);
        variablesLayout->addWidget(variablesTree);
        tabWidget->addTab(variables, DataBrowser::tr("Variables"));

        // Sets the keyboard order pair by pair, each tree before its buttons. It runs after both
        // pages are in the tab widget, because setTabOrder needs its widgets in the same window.
        QWidget *order[] = {dataTree, addConnection, changeConnection, deleteConection, pbConnect,
                            addDataSource, viewDataSource, editDataSource, deleteDataSource, errorMessage,
                            variablesTree, addVariable, editVariable, deleteVariable, varToReport, tabWidget};
        for (size_t i = 1; i < std::size(order); ++i)
            QWidget::setTabOrder(order[i - 1], order[i]);
    }

    // The new layout is added to the page's layout, which owns it from then on; the caller fills
    // it with buttons.
    static QHBoxLayout *buttonRow(QVBoxLayout *tab)
    {
        auto *row = new QHBoxLayout;
        row->setSpacing(2);
        row->setContentsMargins(2, 2, 2, 2);
        tab->addLayout(row);
        return row;
    }

    // Creates one flat icon button and appends it to the row, so the order of the calls is the
    // order on screen.
    static QToolButton *button(QWidget *tab, QHBoxLayout *row, const char *name, const char *icon,
                               const QString &toolTip, bool enabled = true)
    {
        auto *button = Panels::named<QToolButton>(tab, name, QStringLiteral("..."));
        button->setIcon(browserIcon(QLatin1String(icon)));
        button->setIconSize(QSize(16, 16));
        button->setAutoRaise(true);
        button->setToolTip(toolTip);
        button->setEnabled(enabled);
        row->addWidget(button);
        return button;
    }
};

DataBrowser::DataBrowser(QWidget *parent) : QWidget(parent), m_form(std::make_unique<Form>(this))
{
    Form &f = *m_form;
    // The slots named slot... are connected by hand; those named on_... are found by
    // connectSlotsByName below. A slot handled in both ways would run twice for one click.
    connect(f.addConnection, &QToolButton::clicked, this, &DataBrowser::slotAddConnection);
    connect(f.deleteConection, &QToolButton::clicked, this, &DataBrowser::slotDeleteConnection);
    connect(f.addDataSource, &QToolButton::clicked, this, &DataBrowser::slotAddDataSource);
    connect(f.viewDataSource, &QToolButton::clicked, this, &DataBrowser::slotViewDatasource);
    connect(f.editDataSource, &QToolButton::clicked, this, &DataBrowser::slotEditDatasource);
    connect(f.deleteDataSource, &QToolButton::clicked, this, &DataBrowser::slotDeleteDatasource);
    connect(f.changeConnection, &QToolButton::clicked, this, &DataBrowser::slotChangeConnection);
    connect(f.pbConnect, &QToolButton::clicked, this, &DataBrowser::slotChangeConnectionState);
    QMetaObject::connectSlotsByName(this);
    f.verticalLayout->setContentsMargins(4, 4, 4, 4);
}

// Defined here, where Form is complete, so that the unique_ptr can delete it.
DataBrowser::~DataBrowser() = default;

// Moves the browser to another report, or to none when widget is null. The trees are refilled in
// both cases, which empties them when there is no manager.
void DataBrowser::setDesignWidget(ReportDesignWidget *widget)
{
    if (m_designWidget)
        disconnect(m_designWidget, nullptr, this, nullptr);
    // Has to run before m_designWidget changes: manager() goes through that pointer, and
    // afterwards the old manager could no longer be reached to be disconnected. Its signals would
    // then go on refilling the trees.
    if (DataSourceManager *previous = manager())
        disconnect(previous, nullptr, this, nullptr);
    m_designWidget = widget;
    if (widget)
        connect(widget, &ReportDesignWidget::cleared, this, &DataBrowser::slotClear);
    // From here on manager() answers for the new widget.
    if (DataSourceManager *current = manager())
        connect(current, &DataSourceManager::datasourcesChanged, this, &DataBrowser::slotDatasourcesChanged);
    fillDataSourcesTree();
    fillVariablesTree();
}

void DataBrowser::setSettings(QSettings *settings, bool owned)
{
    m_settings.set(settings, owned);
}

QSettings *DataBrowser::settings()
{
    return m_settings.get();
}

// Gives null without a design widget, and also when the widget's manager is not a
// DataSourceManager. Slots test for that before they act; addDatasourceItem, changeDatasource and
// removeDatasource count on their callers having done so.
DataSourceManager *DataBrowser::manager() const
{
    return m_designWidget ? qobject_cast<DataSourceManager *>(m_designWidget->datasourcesManager()) : nullptr;
}

// ---- lookups ----

QTreeWidgetItem *DataBrowser::findItem(const QString &text, int type) const
{
    // An empty name is what the lookups of the current row give for "nothing", so it finds nothing
    // here.
    if (text.isEmpty())
        return nullptr;
    // The whole name: a part of it would file a query of "b" under a connection "ab".
    const auto found = m_form->dataTree->findItems(text, Qt::MatchFixedString | Qt::MatchRecursive, 0);
    // A connection and a source can have the same text, so the kind of the row decides among the
    // matches. The comparison ignores case, as MatchFixedString does unless told otherwise.
    for (QTreeWidgetItem *item : found) {
        if (item->type() == type)
            return item;
    }
    return nullptr;
}

void DataBrowser::makeCurrent(QTreeWidgetItem *item)
{
    // Null is accepted so that the result of findItem can be passed on directly; a row that is
    // gone leaves the selection alone.
    if (!item)
        return;
    item->setSelected(true);
    item->treeWidget()->setCurrentItem(item);
}

void DataBrowser::selectConnection(const QString &connectionName)
{
    // The tree shows display names, so the internal name is converted before it is searched for.
    // The callers that read a name from the tree convert it back with toSqlConnectionName.
    makeCurrent(findItem(ConnectionDesc::toDisplayConnectionName(connectionName), Row::Connection));
}

void DataBrowser::selectDatasource(const QString &name)
{
    makeCurrent(findItem(name, Row::Datasource));
}

// Gives the display name of the connection that the current row is or belongs to. For a source or
// field below a connection it climbs up; a source at the top level gives an empty string.
QString DataBrowser::currentConnectionName() const
{
    QTreeWidgetItem *current = m_form->dataTree->currentItem();
    if (!current)
        return QString();
    if (current->type() == Row::Connection)
        return current->text(0);
    QTreeWidgetItem *connection = connectionItem(current->parent());
    return connection ? connection->text(0) : QString();
}

// A field row stands for its source, so the source buttons also work while one of its fields is
// current. Connection rows give an empty string.
QString DataBrowser::currentDatasourceName() const
{
    QTreeWidgetItem *current = m_form->dataTree->currentItem();
    if (!current)
        return QString();
    if (current->type() == Row::Datasource)
        return current->text(0);
    if (current->type() == Row::Field && current->parent())
        return current->parent()->text(0);
    return QString();
}

QString DataBrowser::currentVariableName() const
{
    QTreeWidgetItem *current = m_form->variablesTree->currentItem();
    if (!current || (current->type() != Row::Variable && current->type() != Row::ExternalVariable))
        return QString();
    // Column 1 is read because column 0 may carry the value as well.
    return current->text(1);
}

// ---- filling the trees ----

void DataBrowser::fillConnectionsTree()
{
    // Lists the connections as top-level rows, sorted by name. The tree is cleared before the
    // manager is tested, so closing a report leaves no old rows behind.
    DataBrowserTree *tree = m_form->dataTree;
    tree->clear();
    DataSourceManager *dm = manager();
    if (!dm)
        return;
    // Joins the names registered with Qt and those the report defines. A connection of the report
    // that was never opened may be missing from the first list, and one of the host program from
    // the second; a name in both gets one row.
    QStringList names = QSqlDatabase::connectionNames();
    for (const QString &name : dm->connectionNames()) {
        if (!names.contains(name))
            names.append(name);
    }
    std::sort(names.begin(), names.end());
    QList<QTreeWidgetItem *> items;
    for (const QString &name : names) {
        auto *item = new QTreeWidgetItem(Row::Connection);
        item->setText(0, ConnectionDesc::toDisplayConnectionName(name));
        // One the host program registered itself is open as far as the report can tell.
        const bool connected = !dm->connectionByName(name) || dm->isConnected(name);
        item->setIcon(0, browserIcon(connected ? QStringLiteral("database_connected")
                                               : QStringLiteral("database_disconnected")));
        items.append(item);
    }
    tree->addTopLevelItems(items);
}

// Adds one source with its fields. It needs a manager and expects the connection rows to be there
// already, because it looks up its parent among them.
QTreeWidgetItem *DataBrowser::addDatasourceItem(const QString &name)
{
    DataSourceManager *dm = manager();
    auto *item = new QTreeWidgetItem(Row::Datasource);
    item->setText(0, name);
    QTreeWidgetItem *connection =
        findItem(ConnectionDesc::toDisplayConnectionName(dm->connectionName(name)), Row::Connection);
    // A source whose connection has no row, or that has no connection, is placed at the top level.
    if (connection) {
        connection->addChild(item);
        connection->setExpanded(true);
    } else {
        m_form->dataTree->addTopLevelItem(item);
    }
    // Stays false when the source is null, throws or calls itself invalid. The row is added in all
    // these cases and gets the error icon, so a broken source can still be selected, edited or
    // deleted.
    bool good = false;
    try {
        if (IDataSource *source = dm->dataSource(name)) {
            for (int i = 0; i < source->columnCount(); ++i) {
                auto *field = new QTreeWidgetItem(item, Row::Field);
                field->setText(0, source->columnNameByIndex(i));
                field->setIcon(0, browserIcon(QStringLiteral("field")));
            }
            // Sorts the field rows by name, so their order in the tree is not the column order of
            // the source.
            item->sortChildren(0, Qt::AscendingOrder);
            good = !source->isInvalid();
        }
    } catch (const ReportError &error) {
        // Caught for each source by itself, so one that fails does not keep the following ones out
        // of the tree.
        qCDebug(libraryTrace) << "Tabulon::DataBrowser: datasource" << name << "not obtained:" << error.what();
    }
    item->setIcon(0, browserIcon(good ? QStringLiteral("table_good") : QStringLiteral("table_error")));
    return item;
}

// Rebuilds the data tree and restores the selection. The selected row is noted as texts first,
// since clearing the tree deletes its item.
void DataBrowser::fillDataSourcesTree()
{
    DataBrowserTree *tree = m_form->dataTree;
    // What was selected is found again by kind and name; a field by its source's name as well.
    int selectedType = -1;
    QString selectedText, selectedParent;
    const QList<QTreeWidgetItem *> selected = tree->selectedItems();
    // Nothing is restored unless exactly one row was selected; the type -1 stands for that case.
    if (selected.size() == 1) {
        selectedType = selected.first()->type();
        selectedText = selected.first()->text(0);
        if (selected.first()->parent())
            selectedParent = selected.first()->parent()->text(0);
    }

    // The connections come first, because addDatasourceItem hangs each source below its
    // connection's row.
    fillConnectionsTree();
    if (!manager())
        return;
    QStringList names = m_designWidget->dataSourceNames();
    std::sort(names.begin(), names.end());
    for (const QString &name : names)
        addDatasourceItem(name);

    // A field name such as id can occur in several sources, so the source is found first and the
    // field is then searched among its children alone. If the source is gone, the loop does not
    // start.
    if (selectedType == Row::Field) {
        QTreeWidgetItem *source = findItem(selectedParent, Row::Datasource);
        for (int i = 0; source && i < source->childCount(); ++i) {
            if (source->child(i)->text(0) == selectedText) {
                makeCurrent(source->child(i));
                break;
            }
        }
    } else if (selectedType != -1) {
        makeCurrent(findItem(selectedText, selectedType));
    }
}

// Rebuilds the variables tree below three fixed folders: 0 for the report's, 1 for system and 2
// for external variables. No selection is restored here; slotVariableEditorAccept does that for
// the variable just edited.
void DataBrowser::fillVariablesTree()
{
    DataBrowserTree *tree = m_form->variablesTree;
    tree->clear();
    DataSourceManager *dm = manager();
    if (!dm)
        return;
    QTreeWidgetItem *folders[3];
    const QString folderTexts[] = {tr("Report variables"), tr("System variables"), tr("External variables")};
    for (int i = 0; i < 3; ++i) {
        // Folder rows get no text in column 1. The slots take an empty name there as "no
        // variable", which keeps the folders out of editing and deleting.
        folders[i] = new QTreeWidgetItem(Row::VariableFolder);
        folders[i]->setText(0, folderTexts[i]);
        folders[i]->setIcon(0, QIcon(QStringLiteral(":/report/images/folder")));
    }
    tree->addTopLevelItems({folders[0], folders[1], folders[2]});

    const QIcon value = browserIcon(QStringLiteral("value"));
    const QStringList reportNames = dm->variableNames();
    for (const QString &name : reportNames) {
        // Both kinds come from the same list of the manager; this flag picks the folder and
        // decides whether the value is shown after the name.
        const bool system = dm->variableIsSystem(name);
        auto *item = new QTreeWidgetItem(folders[system ? 1 : 0], Row::Variable);
        item->setText(0, system ? name : variableText(name, dm->variable(name)));
        item->setText(1, name);
        item->setIcon(0, value);
    }
    for (const QString &name : dm->userVariableNames()) {
        // A name already listed as a report or system variable is not repeated under the external
        // ones.
        if (reportNames.contains(name))
            continue;
        auto *item = new QTreeWidgetItem(folders[2], Row::ExternalVariable);
        item->setText(0, variableText(name, dm->variable(name)));
        item->setText(1, name);
        item->setIcon(0, value);
    }
    for (QTreeWidgetItem *folder : folders)
        folder->setExpanded(true);
}

void DataBrowser::slotDatasourcesChanged()
{
    fillDataSourcesTree();
}

void DataBrowser::slotClear()
{
    m_form->dataTree->clear();
    // Each window deletes itself and leaves the map through slotDataWindowClosed.
    const QList<QDockWidget *> windows = m_dataWindows.values();
    for (QDockWidget *window : windows)
        window->close();
    fillDataSourcesTree();
    fillVariablesTree();
}

// ---- the buttons follow the current row ----

void DataBrowser::on_dataTree_currentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *)
{
    // Enables the buttons that fit the new current row. A connection row turns the source buttons
    // off, any other row the connection buttons.
    Form &f = *m_form;
    DataSourceManager *dm = manager();
    if (current && current->type() == Row::Connection) {
        const QString name = ConnectionDesc::toSqlConnectionName(current->text(0));
        // Just connections the report has a descriptor for can be changed, deleted or switched.
        // One registered by the host program has none, so its buttons stay off.
        const bool owned = dm && dm->connectionByName(name);
        const bool connected = dm && dm->isConnected(name);
        f.pbConnect->setIcon(browserIcon(connected ? QStringLiteral("plug-connect.png")
                                                   : QStringLiteral("plug-disconnect.png")));
        // The tool tip names what a click will do, so it reads "Disconnect" while the connection
        // is open.
        f.pbConnect->setToolTip(connected ? tr("Disconnect") : tr("Connect"));
        for (QToolButton *button : {f.editDataSource, f.deleteDataSource, f.viewDataSource, f.errorMessage})
            button->setEnabled(false);
        for (QToolButton *button : {f.pbConnect, f.changeConnection, f.deleteConection})
            button->setEnabled(owned);
        return;
    }
    for (QToolButton *button : {f.changeConnection, f.deleteConection, f.pbConnect})
        button->setEnabled(false);
    // For a field row the name is that of its source, so moving between a source and its fields
    // keeps the same buttons enabled.
    IDataSourceHolder *holder = dm ? dm->dataSourceHolder(currentDatasourceName()) : nullptr;
    if (!holder)
        return;
    // The holder decides each action by itself: an invalid source cannot be viewed, but it may
    // still be edited, and its error can be shown as long as there is one.
    f.viewDataSource->setEnabled(!holder->isInvalid());
    f.editDataSource->setEnabled(holder->isEditable());
    f.deleteDataSource->setEnabled(holder->isRemovable());
    f.errorMessage->setEnabled(!holder->lastError().isEmpty());
}

void DataBrowser::on_variablesTree_currentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *)
{
    if (!current)
        return;
    Form &f = *m_form;
    DataSourceManager *dm = manager();
    const QString name = current->text(1);
    const bool variable = dm && !name.isEmpty() && dm->containsVariable(name);
    // The type is asked for known variables alone; for other rows SystemVariable is used, which
    // enables none of the three buttons.
    const VariableKind kind = variable ? dm->variableType(name) : SystemVariable;
    // Variables of kind UserVariable can be edited and deleted. One of kind ReportVariable can
    // instead be grabbed, which on_varToReport_clicked does by registering it as a UserVariable.
    f.editVariable->setEnabled(variable && kind == UserVariable);
    f.deleteVariable->setEnabled(variable && kind == UserVariable);
    f.varToReport->setEnabled(variable && kind == ReportVariable);
}

// ---- connections ----

void DataBrowser::openConnectionDialog(ConnectionDesc *connection)
{
    // Delete-on-close and application-modal by itself.
    auto *dialog = new ConnectionDialog(this, connection, this);
    // show() returns at once. The browser is both parent and controller of the dialog, so the
    // outcome arrives later through addConnectionDesc or changeConnectionDesc.
    dialog->show();
}

void DataBrowser::slotAddConnection()
{
    if (manager())
        openConnectionDialog(nullptr);
}

void DataBrowser::slotChangeConnection()
{
    const QString name = currentConnectionName();
    DataSourceManager *dm = manager();
    // A connection without a descriptor in the report gives null, and no dialog opens. That
    // matters because a null descriptor would put the dialog into its adding mode.
    ConnectionDesc *connection =
        name.isEmpty() || !dm ? nullptr : dm->connectionByName(ConnectionDesc::toSqlConnectionName(name));
    if (connection)
        openConnectionDialog(connection);
}

void DataBrowser::slotDeleteConnection()
{
    const QString name = currentConnectionName();
    DataSourceManager *dm = manager();
    if (name.isEmpty() || !dm)
        return;
    // The question shows the display name, while the manager is given the internal one.
    if (!confirmDeletion(this, tr("Do you really want to delete \"%1\" connection?").arg(name),
                         QMessageBox::No))
        return;
    dm->removeConnection(ConnectionDesc::toSqlConnectionName(name));
    fillDataSourcesTree();
}

// Closes an open connection and opens a closed one. Both ways end with a refill, as the state of a
// connection can change the icons of its sources too.
void DataBrowser::slotChangeConnectionState()
{
    const QString name = ConnectionDesc::toSqlConnectionName(currentConnectionName());
    DataSourceManager *dm = manager();
    if (name.isEmpty() || !dm)
        return;
    if (dm->isConnected(name)) {
        dm->disconnectConnection(name);
        fillDataSourcesTree();
        return;
    }
    // Opening a connection blocks until the driver answers, which can take a while; the arrow
    // returns after the refill.
    setCursor(Qt::WaitCursor);
    bool opened = false;
    QString error;
    // A failure can come as a false result with lastError() or as an exception. Both end up in
    // error, so one message box serves them and the cursor is reset on either path.
    try {
        opened = dm->openConnection(name);
        error = dm->lastError();
    } catch (const ReportError &refused) {
        error = QString::fromUtf8(refused.what());
    }
    if (!opened)
        Dialogs::critical(this, tr("Attention"), error);
    fillDataSourcesTree();
    setCursor(Qt::ArrowCursor);
}

void DataBrowser::addConnectionDesc(ConnectionDesc *connection)
{
    DataSourceManager *dm = manager();
    if (!dm) {
        // The caller has given the descriptor away, and by the interface's rule it is discarded
        // when this throws. slotAccept then shows the message and stays open.
        delete connection;
        throw ReportError(tr("No report is open"));
    }
    dm->addConnection(connection); // a refusal reaches the dialog, which shows it
    fillDataSourcesTree();
    // The row exists only after the refill, so selecting comes last. The descriptor may still be
    // read here because the report now owns it.
    selectConnection(connection->name());
}

// The dialog has written the new values into the report's descriptor already, so what remains is
// to open the connection if wanted and to redraw. A ReportError thrown here reaches slotAccept,
// which shows it and keeps the dialog open.
void DataBrowser::changeConnectionDesc(ConnectionDesc *connection)
{
    DataSourceManager *dm = manager();
    if (!dm)
        return;
    if (connection->autoconnect())
        dm->openConnection(connection->name());
    fillDataSourcesTree();
    selectConnection(connection->name());
}

bool DataBrowser::checkConnectionDesc(ConnectionDesc *connection)
{
    DataSourceManager *dm = manager();
    if (!dm) {
        // The reason is kept in m_lastError, because the dialog gets just true or false from here
        // and asks for the text afterwards.
        m_lastError = tr("No report is open");
        return false;
    }
    const bool connected = dm->checkConnectionDesc(connection);
    if (!connected)
        m_lastError = dm->lastError();
    return connected;
}

bool DataBrowser::containsDefaultConnection()
{
    DataSourceManager *dm = manager();
    // Two places are asked: the report may define a default connection that is not registered with
    // Qt yet, and the host program may have registered one the report does not know.
    if (dm && dm->connectionByName(defaultConnectionName()))
        return true;
    return QSqlDatabase::contains(defaultConnectionName());
}

bool DataBrowser::containsConnection(const QString &name, const ConnectionDesc *except)
{
    DataSourceManager *dm = manager();
    const ConnectionDesc *found = dm ? dm->connectionByName(name) : nullptr;
    // Compares addresses, not names: a connection that keeps its name finds itself, which is no
    // clash. Without a report nothing is found and the answer is false.
    return found && found != except;
}

// ---- data sources ----

void DataBrowser::openDatasourceDialog(int mode, const QString &name)
{
    DataSourceManager *dm = manager();
    auto *dialog = new SQLEditDialog(this, dm, SQLEditDialog::SQLDialogMode(mode));
    // The dialog outlives this method and deletes itself when closed, so no pointer to it is kept.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setSettings(settings());
    // The name is empty when a source is added; when one is edited it tells the dialog which
    // definition to load.
    dialog->setDataSources(dm, name);
    // A new source is offered the connection of the current row, so adding one while standing on a
    // connection or its sources needs no further choice.
    if (mode == SQLEditDialog::AddMode)
        dialog->setDefaultConnection(ConnectionDesc::toSqlConnectionName(currentConnectionName()));
    connect(dialog, &SQLEditDialog::signalSqlEditingFinished, this, &DataBrowser::slotSQLEditingFinished);
    dialog->show();
}

void DataBrowser::slotAddDataSource()
{
    if (manager())
        openDatasourceDialog(SQLEditDialog::AddMode, QString());
}

void DataBrowser::slotEditDatasource()
{
    const QString name = currentDatasourceName();
    if (name.isEmpty() || !manager())
        return;
    // An open window shows the model of this source, and changing a source erases its old
    // definition, so the window is closed before editing starts.
    closeDataWindow(name);
    openDatasourceDialog(SQLEditDialog::EditMode, name);
}

void DataBrowser::slotSQLEditingFinished(const SQLEditResult &result)
{
    if (!manager())
        return;
    // The mode travels with the result, because the dialog answers long after openDatasourceDialog
    // has returned.
    if (result.dialogMode == SQLEditDialog::EditMode)
        changeDatasource(result);
    else
        addDatasource(result);
    fillDataSourcesTree();
}

void DataBrowser::addDatasource(const SQLEditResult &result)
{
    DataSourceManager *dm = manager();
    // Each kind reads its own part of the result: a query its text and connection, a proxy its two
    // sources and the field map, a file source its header flag. An unknown mode adds nothing.
    logRefusal("Tabulon::DataBrowser: datasource not added:", [&] {
        switch (result.resultMode) {
        case QueryMode:
            dm->addQuery(result.datasourceName, result.sql, result.connectionName);
            break;
        case SubQueryMode:
            dm->addSubQuery(result.datasourceName, result.sql, result.connectionName, result.masterDatasource);
            break;
        case ProxyMode:
            dm->addProxy(result.datasourceName, result.masterDatasource, result.childDatasource, result.fieldMap);
            break;
        case CSVMode:
            dm->addCSV(result.datasourceName, result.csvText, result.separator, result.firstRowIsHeader);
            break;
        case ExcelMode:
            dm->addExcel(result.datasourceName, result.excelFilePath, result.excelSheetName,
                         result.firstRowIsHeader);
            break;
        default:
            break;
        }
    });
    // Selects the new source if the tree already lists it and does nothing otherwise. The refill
    // in slotSQLEditingFinished then finds this selection again.
    selectDatasource(result.datasourceName);
}

// Replaces a source by erasing the old definition and adding the new one, after making sure that
// the new name is free.
void DataBrowser::changeDatasource(const SQLEditResult &result)
{
    DataSourceManager *dm = manager();
    const QString &oldName = result.oldDatasourceName;
    // The old definition is erased before the new one is added: a rename onto another source's
    // name would lose it, so it is refused while the old one still stands.
    if (oldName.compare(result.datasourceName, Qt::CaseInsensitive) != 0
        && dm->containsDatasource(result.datasourceName)) {
        Dialogs::critical(this, tr("Error"),
                          tr("Datasource with name \"%1\" already exists!").arg(result.datasourceName));
        return;
    }
    // A source that keeps its kind is erased and added directly. One that changes its kind goes
    // through removeDatasource, which also closes a window still showing the old rows.
    if (datasourceMode(*dm, oldName) == result.resultMode) {
        dm->eraseDatasource(oldName.toLower());
        addDatasource(result);
    } else {
        removeDatasource(oldName);
        addDatasource(result);
    }
}

// Needs a manager. The window goes first, since its view holds the model of the source that is
// about to be erased.
void DataBrowser::removeDatasource(const QString &name)
{
    closeDataWindow(name);
    manager()->eraseDatasource(name.toLower());
}

void DataBrowser::slotDeleteDatasource()
{
    const QString name = currentDatasourceName();
    // With an empty name findItem gives null, so this one test also covers the case that no source
    // is current.
    if (!manager() || !findItem(name, Row::Datasource))
        return;
    if (confirmDeletion(this, tr("Do you really want to delete \"%1\" datasource?").arg(name),
                        QMessageBox::No))
        removeDatasource(name);
}

void DataBrowser::on_errorMessage_clicked()
{
    DataSourceManager *dm = manager();
    const QString name = currentDatasourceName();
    // The holder is asked and not the source itself, because a source that failed may have no data
    // to give while its holder still knows the reason.
    IDataSourceHolder *holder = dm && !name.isEmpty() ? dm->dataSourceHolder(name) : nullptr;
    if (holder)
        Dialogs::critical(this, tr("Error"), holder->lastError());
}

// ---- data windows ----

QDockWidget *DataBrowser::createDataWindow(const QString &name)
{
    // Created without a parent. With a main window it is docked there and gets that as its parent;
    // without one it stays a window of its own.
    auto *window = new QDockWidget(QStringLiteral("Table: ") + name);
    auto *view = new QTableView(window);
    window->setWidget(view);
    DataSourceManager *dm = manager();
    // The source is updated first and its model taken afterwards. If either step throws, the view
    // stays empty, but the window still opens.
    try {
        if (IDataSourceHolder *holder = dm->dataSourceHolder(name))
            holder->update();
        if (IDataSource *source = dm->dataSource(name))
            view->setModel(source->model());
    } catch (const ReportError &error) {
        qCDebug(libraryTrace) << "Tabulon::DataBrowser: rows of" << name << "not shown:" << error.what();
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    // This connection takes the window out of the map again. Without it the map would keep a
    // dangling pointer, and the next view of the same source would use it.
    connect(window, &QObject::destroyed, this, &DataBrowser::slotDataWindowClosed);
    if (m_mainWindow) {
        // The first window is docked at the bottom; later ones join it as tabs instead of dividing
        // the space.
        if (!m_dataWindows.isEmpty())
            m_mainWindow->tabifyDockWidget(m_dataWindows.first(), window);
        else
            m_mainWindow->addDockWidget(Qt::BottomDockWidgetArea, window);
    }
    m_dataWindows.insert(name, window);
    return window;
}

void DataBrowser::slotViewDatasource()
{
    const QString name = currentDatasourceName();
    if (name.isEmpty() || !manager())
        return;
    // value() gives null for a name not in the map, so a source has at most one window; viewing it
    // again brings that one to the front.
    QDockWidget *window = m_dataWindows.value(name);
    if (!window)
        window = createDataWindow(name);
    window->show();
    window->raise();
}

void DataBrowser::closeDataWindow(const QString &name)
{
    // Closing also deletes the window, as it has the delete-on-close attribute, and its map entry
    // goes when destroyed is emitted. A source without a window is passed over.
    if (QDockWidget *window = m_dataWindows.value(name))
        window->close();
}

void DataBrowser::slotDataWindowClosed()
{
    // closeDataWindows is walking the map at that moment, and erasing an entry here would break
    // its loop.
    if (m_closingWindows)
        return;
    // Only the address is compared: the window is being destroyed.
    QObject *window = sender();
    // erase() returns the entry after the removed one, so the iterator is advanced in the other
    // branch alone.
    for (auto entry = m_dataWindows.begin(); entry != m_dataWindows.end();) {
        if (entry.value() == window)
            entry = m_dataWindows.erase(entry);
        else
            ++entry;
    }
}

// Closes and deletes all data windows at once instead of leaving the deletion to the event loop.
void DataBrowser::closeDataWindows()
{
    m_closingWindows = true;
    for (QDockWidget *window : m_dataWindows) {
        window->close();
        // Closing merely schedules the deletion; deleting right here makes sure the window is gone
        // on return, and Qt drops the scheduled one. The destroyed signal arrives during this
        // line, which is what the flag is for.
        delete window;
    }
    // The entries now point to deleted windows and have to go before the slot is allowed to look
    // at the map again.
    m_dataWindows.clear();
    m_closingWindows = false;
}

// ---- variables ----

void DataBrowser::openVariableDialog(const QString &name)
{
    // This dialog lives on the stack: exec() blocks until it is closed, and the signal for an
    // accepted variable is delivered meanwhile.
    TBVariableDialog dialog(this);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setVariableContainer(manager());
    // Without a name the dialog starts with a new variable, with one it edits the variable of that
    // name.
    if (!name.isEmpty())
        dialog.setVariableName(name);
    connect(&dialog, &TBVariableDialog::signalVariableAccepted, this, &DataBrowser::slotVariableEditorAccept);
    dialog.exec();
}

void DataBrowser::on_addVariable_clicked()
{
    if (manager())
        openVariableDialog(QString());
}

void DataBrowser::on_editVariable_clicked()
{
    const QString name = currentVariableName();
    if (!name.isEmpty() && manager())
        openVariableDialog(name);
}

void DataBrowser::on_variablesTree_itemDoubleClicked(QTreeWidgetItem *item, int)
{
    DataSourceManager *dm = manager();
    const QString name = item ? item->text(1) : QString();
    // Follows the same rule as the edit button: folders have no name in column 1, and other kinds
    // than UserVariable do not open.
    if (dm && !name.isEmpty() && dm->variableType(name) == UserVariable)
        openVariableDialog(name);
}

void DataBrowser::on_deleteVariable_clicked()
{
    const QString name = currentVariableName();
    DataSourceManager *dm = manager();
    if (name.isEmpty() || !dm)
        return;
    // Cancel is the button that keeps here, where the other deletions use No.
    if (!confirmDeletion(this, tr("Do you really want to delete variable \"%1\"?").arg(name),
                         QMessageBox::Cancel))
        return;
    dm->deleteVariable(name);
    fillVariablesTree();
}

void DataBrowser::on_varToReport_clicked()
{
    const QString name = currentVariableName();
    DataSourceManager *dm = manager();
    if (name.isEmpty() || !dm)
        return;
    // Registers the variable again under its name with its present value, now as a UserVariable,
    // so it can be edited and deleted like the others of that kind.
    dm->addVariable(name, dm->variable(name), UserVariable, FirstPass);
    // Set by hand because the refill clears the current row, and
    // on_variablesTree_currentItemChanged returns on a null row without touching the buttons.
    m_form->varToReport->setEnabled(false);
    fillVariablesTree();
}

void DataBrowser::slotVariableEditorAccept(const QString &variable)
{
    // The refill comes first: it deletes the old rows and shows the new value, and the loop then
    // looks for the variable among the new ones.
    fillVariablesTree();
    // Column 1, never shown, holds the bare name; column 0 carries the value as well.
    for (QTreeWidgetItemIterator item(m_form->variablesTree); *item; ++item) {
        if ((*item)->text(1) == variable) {
            // Making the row current also runs on_variablesTree_currentItemChanged, which sets the
            // buttons for the variable.
            m_form->variablesTree->setCurrentItem(*item);
            return;
        }
    }
}

} // namespace Tabulon
