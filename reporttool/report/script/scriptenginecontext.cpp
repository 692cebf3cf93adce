#include "scriptenginecontext.h"

#include "banddesignintf.h"
#include "basedesignintf.h"
#include "pageitemdesignintf.h"
#include "scriptenginemanager.h"
#include "tabulondialogs.h"
#include "boundedxml.h"
#include "xmlreader.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QJSEngine>
#include <QMetaMethod>
#include <QQmlEngine>
#include <QUiLoader>
#include <QUrl>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace Tabulon {

namespace {

bool isDialogs(const QString &collectionName)
{
    return collectionName.compare(QLatin1String("dialogs"), Qt::CaseInsensitive) == 0;
}

QJSValue wrapKeptObject(QObject *object)
{
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return ScriptEngineManager::instance().jsEngine()->newQObject(object);
}

// What a form may ask of Qt's form reader beyond the bounds of its XML. The reader makes what the
// form says without a second look: a grid cell at row 100,000,000 (a crash), a table of a hundred
// million rows (gigabytes), custom classes that extend each other (the stack), a text browser
// reading a device (without end), a few thousand title bars of sub-windows or columns of a tree,
// a long chain of custom classes or a long date format (minutes), and an element without the
// part Qt takes for given (a null pointer followed: a crash).
class FormCheck
{
public:
    static constexpr int maxObjects = 500;   // widgets, layouts, spacers, actions and their groups, custom classes
    static constexpr int maxEntries = 5000;  // entries of lists, trees and tables, their columns and rows, actions added
    static constexpr int maxCells = 1000;    // a layout cell's row, column and spans; a table's or tree's rows and columns
    static constexpr int maxFormatLength = 1000; // of an input mask or a date and time format

    // Why the form is refused; empty when Qt may read it.
    QString refusal(const QByteArray &form)
    {
        Xlsx::BoundedXmlReader xml(form, XMLReader::bounds());
        while (!xml.atEnd() && m_refusal.isEmpty()) {
            switch (xml.readNext()) {
            case QXmlStreamReader::StartElement:
                started(xml.name(), xml.attributes());
                break;
            case QXmlStreamReader::Characters:
                m_text += xml.text();
                break;
            case QXmlStreamReader::EndElement:
                ended(xml.name());
                break;
            default:
                break;
            }
        }
        if (!xml.bounds().ok())
            refuse(xml.bounds().message());
        if (m_refusal.isEmpty())
            checkExtends();
        return m_refusal;
    }

private:
    static bool isOneOf(const QStringRef &name, std::initializer_list<const char *> names)
    {
        return std::any_of(names.begin(), names.end(), [&name](const char *one) { return name == QLatin1String(one); });
    }

    void started(const QStringRef &name, const QXmlStreamAttributes &attributes)
    {
        m_text.clear();
        if (!m_open.empty())
            m_open.back().children.insert(name.toString());
        m_open.push_back({name.toString(), required(name, attributes), {}});
        if (isOneOf(name, {"widget", "layout", "spacer", "action", "actiongroup", "customwidget"})) {
            if (++m_objects > maxObjects)
                refuse(QStringLiteral("对话框表单的控件过多（超过 %1 个）").arg(maxObjects));
            if (name == QLatin1String("widget"))
                m_headers.push_back({0, 0});
            if (name == QLatin1String("customwidget")) {
                m_inCustomWidget = true;
                m_customClass.clear();
            }
        } else if (isOneOf(name, {"item", "column", "row", "addaction"})) {
            if (++m_entries > maxEntries)
                refuse(QStringLiteral("对话框表单的条目过多（超过 %1 个）").arg(maxEntries));
            // A tree's or table's columns and rows given one by one count as its column and row count.
            if (!m_headers.empty() && name == QLatin1String("column"))
                checkCells(QString::number(++m_headers.back().first));
            if (!m_headers.empty() && name == QLatin1String("row"))
                checkCells(QString::number(++m_headers.back().second));
            for (const char *place : {"row", "column", "rowspan", "colspan"})
                checkCells(attributes.value(QLatin1String(place)).toString());
        } else if (name == QLatin1String("property")) {
            m_property = attributes.value(QLatin1String("name")).toString();
        }
    }

    // The part an element cannot go without, empty when there is none: Qt's reader takes the
    // part for given.
    static QString required(const QStringRef &name, const QXmlStreamAttributes &attributes)
    {
        if (name == QLatin1String("url"))
            return QStringLiteral("string");
        if (name == QLatin1String("gradientstop"))
            return QStringLiteral("color");
        if (name == QLatin1String("colorrole"))
            return QStringLiteral("brush");
        if (name == QLatin1String("attribute") && attributes.value(QLatin1String("name")) == QLatin1String("buttonGroup"))
            return QStringLiteral("string");
        if (name == QLatin1String("brush")) {
            const QStringRef style = attributes.value(QLatin1String("brushstyle"));
            if (style.isEmpty() || style == QLatin1String("TexturePattern"))
                return QString();
            return style.endsWith(QLatin1String("GradientPattern")) ? QStringLiteral("gradient") : QStringLiteral("color");
        }
        return QString();
    }

    // The checks of an element's own text and parts, once it is complete.
    void ended(const QStringRef &name)
    {
        if (!m_open.empty()) {
            const Open &element = m_open.back();
            if (!element.required.isEmpty() && !element.children.contains(element.required))
                refuse(QStringLiteral("对话框表单的 <%1> 缺少 <%2>").arg(element.name, element.required));
            m_open.pop_back();
        }
        if (name == QLatin1String("property")) {
            m_property.clear();
        } else if (name == QLatin1String("widget")) {
            if (!m_headers.empty())
                m_headers.pop_back();
        } else if (name == QLatin1String("customwidget")) {
            m_inCustomWidget = false;
        } else if (m_inCustomWidget && name == QLatin1String("class")) {
            m_customClass = m_text.trimmed();
        } else if (m_inCustomWidget && name == QLatin1String("extends")) {
            m_extends.insert(m_customClass, m_text.trimmed());
        } else if (name == QLatin1String("number")
                   && (m_property == QLatin1String("rowCount") || m_property == QLatin1String("columnCount"))) {
            checkCells(m_text);
        } else if (name == QLatin1String("string")
                   && (m_property == QLatin1String("inputMask") || m_property == QLatin1String("displayFormat"))) {
            if (m_text.size() > maxFormatLength)
                refuse(QStringLiteral("对话框表单的输入掩码或显示格式过长（超过 %1 个字符）").arg(maxFormatLength));
        } else if ((name == QLatin1String("string") && m_property == QLatin1String("source"))
                   || isOneOf(name, {"pixmap", "iconset", "normaloff", "normalon", "disabledoff", "disabledon",
                                     "activeoff", "activeon", "selectedoff", "selectedon"})) {
            checkFile(m_text);
        }
        m_text.clear();
    }

    void refuse(const QString &why)
    {
        if (m_refusal.isEmpty())
            m_refusal = why;
    }

    void checkCells(const QString &value)
    {
        // -1 stands for "to the last row or column".
        bool isNumber = false;
        const qint64 number = value.trimmed().toLongLong(&isNumber);
        if (isNumber && (number < -1 || number > maxCells))
            refuse(QStringLiteral("对话框表单的行列位置或数目超出范围（超过 %1）").arg(maxCells));
    }

    // A picture or page named by path is read when the form is made: one that names a device, a
    // pipe or a folder would be read without end, or wait for ever.
    void checkFile(const QString &text)
    {
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(':')) || trimmed.startsWith(QLatin1String("qrc:")))
            return;
        const QUrl url(trimmed);
        const QString path = url.isLocalFile() ? url.toLocalFile() : trimmed;
        const QFileInfo file(path);
        if (file.exists() && !file.isFile())
            refuse(QStringLiteral("对话框表单引用的不是普通文件：%1").arg(trimmed));
    }

    // Qt makes a custom class by making the class it extends first.
    void checkExtends()
    {
        for (auto it = m_extends.constBegin(); it != m_extends.constEnd(); ++it) {
            QString at = it.key();
            for (int steps = 0; m_extends.contains(at); ++steps) {
                at = m_extends.value(at);
                if (at == it.key() || steps > m_extends.size()) {
                    refuse(QStringLiteral("对话框表单的自定义控件互相扩展：%1").arg(it.key()));
                    return;
                }
            }
        }
    }

    struct Open
    {
        QString name;
        QString required; // the child it cannot go without
        QSet<QString> children;
    };
    std::vector<Open> m_open; // the elements open, the innermost last
    int m_objects = 0;
    int m_entries = 0;
    std::vector<std::pair<int, int>> m_headers; // columns and rows given so far, of each open widget
    QString m_text;     // of the innermost element, so far
    QString m_property; // the name of the property being read
    bool m_inCustomWidget = false;
    QString m_customClass;
    QMap<QString, QString> m_extends; // in order of the classes, so a refusal names the same one each time
    QString m_refusal;
};

} // namespace

std::unique_ptr<QWidget> loadDialogForm(const QByteArray &form, QString *error)
{
    const QString refusal = FormCheck().refusal(form);
    if (!refusal.isEmpty()) {
        if (error)
            *error = refusal;
        return nullptr;
    }
    QByteArray bytes = form;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QUiLoader loader;
    return std::unique_ptr<QWidget>(loader.load(&buffer));
}

ScriptEngineContext::ScriptEngineContext(QObject *parent)
    : QObject(parent), m_tableOfContents(new TableOfContents(this))
{
}

ScriptEngineContext::~ScriptEngineContext()
{
    if (ScriptEngineManager::instance().context() == this)
        ScriptEngineManager::instance().setContext(nullptr);
}

// ---- dialogs ----

void ScriptEngineContext::setCurrentBand(BandDesignIntf *band)
{
    m_currentBand = band;
}

BandDesignIntf *ScriptEngineContext::currentBand() const
{
    return static_cast<BandDesignIntf *>(m_currentBand.data());
}

void ScriptEngineContext::addDialog(const QString &name, const QByteArray &description)
{
    auto describer = DialogDescriber::Ptr::create();
    describer->setName(name);
    describer->setDescription(description);
    m_dialogs.append(describer);
    emit dialogAdded(name);
}

bool ScriptEngineContext::hasDialog(const QString &name) const
{
    return findDescriber(name, Qt::CaseSensitive) != nullptr;
}

QString ScriptEngineContext::nextFreeDialogName() const
{
    QString candidate = QStringLiteral("Dialog");
    for (int n = m_dialogs.size(); hasDialog(candidate); ++n)
        candidate = QStringLiteral("Dialog%1").arg(n);
    return candidate;
}

DialogDescriber *ScriptEngineContext::findDescriber(const QString &name, Qt::CaseSensitivity sensitivity) const
{
    for (const DialogDescriber::Ptr &describer : m_dialogs)
        if (describer->name().compare(name, sensitivity) == 0)
            return describer.data();
    return nullptr;
}

QDialog *ScriptEngineContext::findCreatedDialog(const QString &name) const
{
    for (const QSharedPointer<QDialog> &dialog : m_createdDialogs)
        if (dialog->objectName() == name)
            return dialog.data();
    return nullptr;
}

void ScriptEngineContext::dropCreatedDialogs(const QString &name)
{
    for (int i = m_createdDialogs.size() - 1; i >= 0; --i)
        if (m_createdDialogs.at(i)->objectName() == name)
            m_createdDialogs.removeAt(i);
}

void ScriptEngineContext::deleteDialog(const QString &name)
{
    for (int i = 0; i < m_dialogs.size();) {
        if (m_dialogs.at(i)->name() == name) {
            m_dialogs.removeAt(i);
            emit dialogDeleted(name);
        } else {
            ++i;
        }
    }
    dropCreatedDialogs(name);
}

bool ScriptEngineContext::replaceDialogDescription(const QString &name, const QByteArray &description)
{
    DialogDescriber *describer = findDescriber(name, Qt::CaseSensitive);
    if (!describer)
        return false;
    describer->setDescription(description);
    dropCreatedDialogs(name);
    return true;
}

bool ScriptEngineContext::renameDialogDescription(const QString &oldName, const QString &newName)
{
    DialogDescriber *describer = findDescriber(oldName, Qt::CaseSensitive);
    if (!describer)
        return false;
    describer->setName(newName);
    dropCreatedDialogs(oldName);
    return true;
}

QDialog *ScriptEngineContext::createDialogFromDescriber(DialogDescriber *describer)
{
    QString refused;
    std::unique_ptr<QWidget> widget = loadDialogForm(describer->description(), &refused);
    if (!qobject_cast<QDialog *>(widget.get())) {
        if (!refused.isEmpty())
            m_lastError = tr("The dialog \"%1\" cannot be made: %2").arg(describer->name(), refused);
        return nullptr;
    }
    auto *dialog = static_cast<QDialog *>(widget.release());
    m_createdDialogs.append(QSharedPointer<QDialog>(dialog));
    if (describer->name() != dialog->objectName()) {
        describer->setName(dialog->objectName());
        emit dialogNameChanged(dialog->objectName());
    }
    return dialog;
}

QDialog *ScriptEngineContext::obtainDialog(const QString &name)
{
    if (QDialog *dialog = findCreatedDialog(name))
        return dialog;
    if (DialogDescriber *describer = findDescriber(name, Qt::CaseInsensitive))
        return createDialogFromDescriber(describer);
    return nullptr;
}

bool ScriptEngineContext::buildDialogByName(const QString &name)
{
    m_lastError.clear();
    QDialog *dialog = obtainDialog(name);
    if (!dialog) {
        if (m_lastError.isEmpty())
            m_lastError = tr("Dialog with name: %1 can`t be created").arg(name);
        return false;
    }
    dialog->exec();
    return true;
}

// ---- rendering ----

void ScriptEngineContext::setInitScript(const QString &text)
{
    if (text == m_initScript)
        return;
    m_initScript = text;
    m_hasChanges = true;
}

bool ScriptEngineContext::runInitScript()
{
    ScriptEngineManager &manager = ScriptEngineManager::instance();
    manager.setContext(this);
    m_tableOfContents->clear();
    const QJSValue result = manager.evaluateLimited(m_initScript, tr("the report's init script"));
    if (result.isBool())
        return result.toBool();
    if (result.isError()) {
        Dialogs::critical(nullptr, tr("Error"),
                          tr("Line %1: %2 ")
                              .arg(result.property(QStringLiteral("lineNumber")).toString(), result.toString()));
        return false;
    }
    return true;
}

void ScriptEngineContext::exposeDialogs()
{
    QJSValue global = ScriptEngineManager::instance().jsEngine()->globalObject();
    for (const DialogDescriber::Ptr &describer : QVector<DialogDescriber::Ptr>(m_dialogs)) {
        m_lastError.clear();
        QDialog *dialog = obtainDialog(describer->name());
        // A form that cannot be made is told; the report goes on without it.
        if (!dialog && !m_lastError.isEmpty())
            Dialogs::critical(nullptr, tr("Error"), m_lastError);
        if (!dialog)
            continue;
        QJSValue wrapper = wrapKeptObject(dialog);
        for (QObject *child : dialog->findChildren<QObject *>()) {
            if (!child->objectName().isEmpty())
                wrapper.setProperty(child->objectName(), wrapKeptObject(child));
        }
        global.setProperty(describer->name(), wrapper);
    }
}

namespace {

// The script handler signals of a class, looked up by signature once: every copy of every band
// row is exposed.
const QVector<int> &handlerSignals(const QMetaObject *meta)
{
    static const char *const handlers[] = {"beforeRender()", "afterData()", "afterRender()"};
    thread_local QHash<const QMetaObject *, QVector<int>> classes;
    auto known = classes.constFind(meta);
    if (known == classes.cend()) {
        QVector<int> indexes;
        for (const char *signature : handlers) {
            const int index = meta->indexOfSignal(signature);
            if (index >= 0)
                indexes.append(index);
        }
        known = classes.insert(meta, indexes);
    }
    return *known;
}

// An item and every design object below it as globals named after the page and their sources.
void exposeItemTree(ScriptEngineManager &manager, const QString &pageName, QObject *item)
{
    const QMetaObject *meta = item->metaObject();
    auto *designItem = qobject_cast<BaseDesignIntf *>(item);
    for (int index : handlerSignals(meta)) {
        // Disconnecting a signal nothing listens to costs as much as one with handlers, and every
        // row's copy is fresh.
        const QMetaMethod handler = meta->method(index);
        if (!designItem || designItem->hasReceivers(handler))
            QObject::disconnect(item, handler, nullptr, QMetaMethod());
    }
    const QString sourceName = designItem ? designItem->sourceName() : item->objectName();
    manager.publishLater(sourceName == pageName ? pageName : pageName + QLatin1Char('_') + sourceName, item);
    if (designItem)
        for (BaseDesignIntf *child : designItem->childDesignItems())
            exposeItemTree(manager, pageName, child);
}

} // namespace

void ScriptEngineContext::exposeItemToScript(const QString &pageName, QObject *item)
{
    exposeItemTree(ScriptEngineManager::instance(), pageName, item);
}

void ScriptEngineContext::exposeGlobalObject(const QString &name, QObject *object)
{
    ScriptEngineManager::instance().jsEngine()->globalObject().setProperty(name, wrapKeptObject(object));
}

void ScriptEngineContext::setCurrentPage(PageItemDesignIntf *page)
{
    m_currentPage = page;
    m_currentBand = nullptr;
}

void ScriptEngineContext::clear()
{
    m_dialogs.clear();
    m_createdDialogs.clear();
    m_lastError.clear();
    m_initScript.clear();
    m_tableOfContents->clear();
}

// ---- ICollectionContainer ----

QObject *ScriptEngineContext::createCollectionItem(const QString &collectionName, const QString &)
{
    if (!isDialogs(collectionName))
        return nullptr;
    m_dialogs.append(DialogDescriber::Ptr::create());
    return m_dialogs.last().data();
}

int ScriptEngineContext::collectionItemCount(const QString &collectionName)
{
    return isDialogs(collectionName) ? m_dialogs.size() : 0;
}

QObject *ScriptEngineContext::collectionItemAt(const QString &collectionName, int index)
{
    if (!isDialogs(collectionName) || index < 0 || index >= m_dialogs.size())
        return nullptr;
    return m_dialogs.at(index).data();
}

// ---- the function tree ----

ScriptEngineNode::ScriptEngineNode(const QString &name, const QString &description, const QIcon &icon,
                                   NodeType type, ScriptEngineNode *parent)
    : m_name(name), m_description(description), m_icon(icon), m_type(type), m_parent(parent)
{
}

ScriptEngineNode *ScriptEngineNode::addChild(const QString &name, const QString &description, const QIcon &icon,
                                             NodeType type)
{
    m_children.push_back(std::make_unique<ScriptEngineNode>(name, description, icon, type, this));
    return m_children.back().get();
}

int ScriptEngineNode::row() const
{
    if (!m_parent)
        return 0;
    for (int i = 0; i < m_parent->childCount(); ++i)
        if (m_parent->child(i) == this)
            return i;
    return -1;
}

ScriptEngineModel::ScriptEngineModel(ScriptEngineManager *manager)
    : m_scriptEngineManager(manager),
      m_root(std::make_unique<ScriptEngineNode>(QString(), QString(), QIcon(), ScriptEngineNode::Root, nullptr))
{
}

ScriptEngineModel::~ScriptEngineModel() = default;

// Built when next looked at, at once while a view (or a proxy) shows it: a render without a
// designer never builds it.
void ScriptEngineModel::slotScriptEngineChanged()
{
    beginResetModel();
    m_stale = true;
    if (isSignalConnected(QMetaMethod::fromSignal(&QAbstractItemModel::modelReset)))
        buildTree();
    endResetModel();
}

void ScriptEngineModel::buildTree() const
{
    m_stale = false;
    m_root->clear();
    QHash<QString, ScriptEngineNode *> categories;
    const QIcon folder(QStringLiteral(":/report/images/folder"));
    const QIcon function(QStringLiteral(":/report/images/function"));
    for (const ScriptFunctionRecord &record : m_scriptEngineManager->functions()) {
        const QString category = record.category.isEmpty() ? QStringLiteral("NO CATEGORY") : record.category;
        ScriptEngineNode *&node = categories[category];
        if (!node)
            node = m_root->addChild(category, QString(), folder, ScriptEngineNode::Category);
        node->addChild(record.name, record.description, function, ScriptEngineNode::Function);
    }
}

ScriptEngineNode *ScriptEngineModel::nodeFromIndex(const QModelIndex &index) const
{
    if (m_stale)
        buildTree();
    return index.isValid() ? static_cast<ScriptEngineNode *>(index.internalPointer()) : m_root.get();
}

QModelIndex ScriptEngineModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!m_root || !hasIndex(row, column, parent))
        return QModelIndex();
    return createIndex(row, column, nodeFromIndex(parent)->child(row));
}

QModelIndex ScriptEngineModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return QModelIndex();
    ScriptEngineNode *parentNode = nodeFromIndex(child)->parent();
    if (!parentNode || parentNode == m_root.get())
        return QModelIndex();
    return createIndex(parentNode->row(), 0, parentNode);
}

int ScriptEngineModel::rowCount(const QModelIndex &parent) const
{
    return m_root ? nodeFromIndex(parent)->childCount() : 0;
}

int ScriptEngineModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant ScriptEngineModel::data(const QModelIndex &index, int role) const
{
    ScriptEngineNode *node = nodeFromIndex(index);
    if (role == Qt::DisplayRole)
        return node ? node->name() : QVariant();
    if (role == Qt::DecorationRole)
        return node ? node->icon() : QIcon();
    return QVariant();
}

} // namespace Tabulon
