/*
 * Expands the references in a report's texts, $D{...} for fields, $V{...} for variables and
 * $S{...} for scripts, and runs the scripts in one shared QJSEngine. The constructor registers the
 * built-in functions and setDataManager adds the group functions, each as a JavaScript wrapper
 * that forwards to an object held in the engine's global object. Expansion splits a text into a
 * tree of script blocks, fills in fields and variables, and evaluates inner blocks before the one
 * around them. lastValue is handed along that whole path, so the caller gets the last value read
 * or computed as well as the text. Scripts of report texts run under a watchdog, and one that
 * exceeds the time limit ends in a ReportError.
 */
#include "scriptenginemanager.h"

#include "datasourcefunctions.h"
#include "datasourcemanager.h"
#include "librarysettings.h"
#include "reporthelpers.h"
#include "reportsettings.h"
#include "scriptenginecontext.h"
#include "scriptfunctionsmanager.h"
#include "scriptwatchdog.h"
#include "tabulonconstants.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJSEngine>
#include <QPair>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QStringList>
#include <QVector>

#include <functional>

namespace Tabulon {

namespace {

// Numbers and booleans go into a script as they are; every other value becomes a string literal,
// so no value can become code.
bool insertsAsCode(const QVariant &value)
{
    // The stored type decides, not what the value could be converted to: a text field holding 12
    // is still a string and goes in as "12", while an integer 12 goes in bare.
    switch (value.userType()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// Gives a template in which %1 is the function's name and %2 the library object; the caller fills
// in both. A call without pageitem is forwarded with two arguments after the name instead of
// passing an undefined third one.
QString groupFunctionWrapper(const QString &name)
{
    return QStringLiteral("function %1(fieldName, bandName, pageitem){") + QString(36, QLatin1Char(' '))
           + QStringLiteral("if (typeof pageitem == 'undefined') return %2.calcGroupFunction(\"%1\", "
                            "fieldName, bandName);")
           + QString(102, QLatin1Char(' '))
           + QStringLiteral("else return %2.calcGroupFunction(\"%1\", fieldName, bandName, pageitem);}");
}

// One row of the table below. registerBuiltIns turns it into a ScriptFunctionDescriptor,
// translating the category and the labels in the description at that moment.
struct BuiltIn
{
    const char *category;
    // Key of the function in m_functions. It has to equal the name the wrapper declares, because
    // that declaration is what scripts call.
    const char *name;
    const char *description;
    // JavaScript source declaring one global function. Defaults for left-out arguments are set in
    // it: numberFormat(3) is forwarded as value 3, format "f", precision 2 and an empty locale.
    const char *wrapper;
};

// The functions report scripts call as plain globals, each forwarding to the global object of the
// library; %1 is the library's name.
const BuiltIn builtIns[] = {
    {QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "SYSTEM"), "line", "line(\"BandName\")",
     "function line(bandName){ return %1.line(bandName);}"},
    {QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "NUMBER"), "numberFormat",
     "numberFormat(\"Value\",\"Format\",\"Precision\",\"Locale\")",
     "function numberFormat(value, format, precision, locale){ if(typeof(format)==='undefined') format = "
     "\"f\";  if(typeof(precision)==='undefined') precision=2;  if(typeof(locale)==='undefined') locale=\"\"; "
     "return %1.numberFormat(value,format,precision,locale);}"},
    {QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "DATE&TIME"), "dateFormat",
     "dateFormat(\"Value\",\"Format\", \"Locale\")",
     "function dateFormat(value, format, locale){ if(typeof(format)==='undefined') format = \"dd.MM.yyyy\"; "
     "return %1.dateFormat(value,format, locale);}"},
    {QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "DATE&TIME"), "timeFormat", "timeFormat(\"Value\",\"Format\")",
     "function timeFormat(value, format){ if(typeof(format)==='undefined') format = \"hh:mm\"; return "
     "%1.timeFormat(value,format);}"},
    {QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "DATE&TIME"), "dateTimeFormat", "dateTimeFormat(\"Value\",\"Format\", \"Locale\")",
     "function dateTimeFormat(value, format, locale){ if(typeof(format)==='undefined') format = \"dd.MM.yyyy "
     "hh:mm\"; return %1.dateTimeFormat(value, format, locale);}"},
    {QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "DATE&TIME"), "sectotimeFormat", "sectotimeFormat(\"Value\",\"Format\")",
     "function sectotimeFormat(value, format){ if(typeof(format)==='undefined') format = \"hh:mm:ss\"; return "
     "%1.sectotimeFormat(value,format);}"},
    {QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "DATE&TIME"), "date", "date()", "function date(){return %1.date();}"},
    {QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "DATE&TIME"), "now", "now()", "function now(){return %1.now();}"},
    {QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "NUMBER"), "currencyFormat", "currencyFormat(\"Value\",\"Locale\")",
     "function currencyFormat(value, locale){ if(typeof(locale)==='undefined') locale = \"\"; return "
     "%1.currencyFormat(value,locale);}"},
    {QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "NUMBER"), "currencyUSBasedFormat", "currencyUSBasedFormat(\"Value,\"CurrencySymbol\")",
     "function currencyUSBasedFormat(value, currencySymbol){ if(typeof(currencySymbol)==='undefined') "
     "currencySymbol = \"\"; return %1.currencyUSBasedFormat(value,currencySymbol);}"},
    {QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "GENERAL"), "setVariable",
     "setVariable(\"Name\",\"Value\")", "function setVariable(name, value){return %1.setVariable(name,value);}"},
    {QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "GENERAL"), "getField", "getField(\"Name\")", "function getField(name){return %1.getField(name);}"},
    {QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "GENERAL"), "getFieldByRowIndex", "getFieldByRowIndex(\"FieldName\", \"RowIndex\")",
     "function getFieldByRowIndex(fieldName, rowIndex){return %1.getFieldByRowIndex(fieldName, rowIndex);}"},
    {QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "GENERAL"), "getFieldByKeyField", "getFieldByKeyField(\"Datasource\", \"ValueField\",\"KeyField\", \"KeyFieldValue\")",
     "function getFieldByKeyField(datasource, valueFieldName, keyFieldName, keyValue){return "
     "%1.getFieldByKeyField(datasource, valueFieldName, keyFieldName, keyValue);}"},
    {QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "GENERAL"), "getVariable", "getVariable(\"Name\")", "function getVariable(name){return %1.getVariable(name);}"},
    {QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "GENERAL"), "addBookmark", "addBookmark(\"Unique identifier \"Content\")",
     "function addBookmark(uniqKey, content){return %1.addBookmark(uniqKey, content);}"},
    {QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "GENERAL"), "findPageIndexByBookmark", "findPageIndexByBookmark(\"Unique identifier\")",
     "function findPageIndexByBookmark(uniqKey){return %1.findPageIndexByBookmark(uniqKey);}"},
    {QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "GENERAL"), "addTableOfContentsItem", "addTableOfContentsItem(\"Unique identifier \"Content\", \"Indent\")",
     "function addTableOfContentsItem(uniqKey, content, indent){return %1.addTableOfContentsItem(uniqKey, "
     "content, indent);}"},
    {QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "GENERAL"), "clearTableOfContents", "clearTableOfContents()",
     "function clearTableOfContents(){return %1.clearTableOfContents();}"},
    {QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "GENERAL"), "reopenDatasource", "reopenDatasource(\"datasourceName\")",
     "function reopenDatasource(datasourceName){return %1.reopenDatasource(datasourceName);}"},
    {QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "GENERAL"), "getFieldByRowIndexEx", "getFieldByRowIndexEx(\"FieldName\", \"RowIndex\", \"RoleIndex\")",
     "function getFieldByRowIndexEx(fieldName, rowIndex, role){return %1.getFieldByRowIndexEx(fieldName, "
     "rowIndex, role);}"},
    {QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "GENERAL"), "getFieldByRowIndexEx2", "getFieldByRowIndexEx2(\"FieldName\", \"RowIndex\", \"RoleName\")",
     "function getFieldByRowIndexEx2(fieldName, rowIndex, role){return %1.getFieldByRowIndexEx2(fieldName, "
     "rowIndex, role);}"},
    {QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "GENERAL"), "getHeaderData", "getHeaderData(\"FieldName\", \"RoleName\")",
     "function getHeaderData(fieldName, role){return %1.getHeaderData(fieldName, role);}"},
    {QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "GENERAL"), "getHeaderColumnNameByIndex", "getHeaderColumnNameByIndex(\"datasourceName\", \"columnIndex\")",
     "function getHeaderColumnNameByIndex(datasourceName, columnIndex){return "
     "%1.getHeaderColumnNameByIndex(datasourceName, columnIndex);}"},
    {QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "GENERAL"), "getColumnCount", "getColumnCount(\"datasourceName\")",
     "function getColumnCount(datasourceName){return %1.getColumnCount(datasourceName);}"},
};

// The argument labels of the descriptions, translated one by one.
[[maybe_unused]] const char *const argumentLabels[] = {
    QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "BandName"),
    QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "CurrencySymbol"),
    QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "Datasource"),
    QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "FieldName"),
    QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "Format"),
    QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "Indent"),
    QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "KeyFieldValue"),
    QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "KeyField"),
    QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "Locale"),
    QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "Name"),
    QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "Precision"),
    QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "RoleIndex"),
    QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "RoleName"),
    QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "RowIndex"),
    QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "Unique identifier"),
    QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "Unique identifier "),
    QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "ValueField"),
    QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "Value"),
    QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "columnIndex"),
    QT_TRANSLATE_NOOP("Tabulon::ScriptEngineManager", "datasourceName"),
};

// Translates just the quoted argument labels, one by one, and keeps the function name and
// punctuation as they are. A label needs an entry in argumentLabels for the translation tools to
// pick it up; one without a translation comes back unchanged from tr.
QString translatedDescription(const char *description)
{
    QString text = QString::fromLatin1(description);
    static const QRegularExpression label(QStringLiteral("\"([^\"(),]+)\""));
    QString result;
    int from = 0;
    for (auto matches = label.globalMatch(text); matches.hasNext();) {
        const QRegularExpressionMatch match = matches.next();
        // Group 1 excludes the quotes, so they are copied with the surrounding text. In
        // line("BandName") the label spans 6 to 14: the first six characters go over, then the
        // translated label, and the closing quote and bracket follow from position 14.
        result += text.mid(from, match.capturedStart(1) - from)
                  + ScriptEngineManager::tr(match.captured(1).toUtf8().constData());
        from = match.capturedEnd(1);
    }
    return result + text.mid(from);
}

} // namespace

// The order matters: registerBuiltIns needs the engine and the functions manager, and it runs
// before the model exists so that registerFunction does not refresh the tree for every built-in.
// The single refresh at the end covers them all.
ScriptEngineManager::ScriptEngineManager()
{
    m_jsEngine = new QJSEngine;
    m_heldGlobal = m_jsEngine->globalObject();
    m_watchdog = std::make_unique<ScriptWatchdog>(m_jsEngine);
    // Five seconds when the setting is absent. Zero, a negative number or a value that does not
    // read as an integer leaves m_timeLimit at the value it already had.
    const int seconds = openLibrarySettings()->value(QStringLiteral("ScriptTimeLimitSeconds"), 5).toInt();
    if (seconds > 0)
        m_timeLimit = std::chrono::seconds(seconds);
    m_functionsManager = new ScriptFunctionsManager(this);
    m_functionsManager->addWrapperCreator(QStringLiteral("QComboBox"), std::make_unique<ComboBoxWrapperCreator>());
    registerBuiltIns();
    m_model = new ScriptEngineModel(this);
    m_model->slotScriptEngineChanged();
}

// Takes things down in dependency order: the model first, then what refers to the engine, then the
// engine, and last the data source functions object that its global object exposed.
ScriptEngineManager::~ScriptEngineManager()
{
    delete m_model;
    m_model = nullptr;
    // Fetched while the engine still exists, since its global object is where the pointer is
    // looked up. The object was exposed with C++ ownership, so the engine will not delete it. When
    // setDataManager never ran, the property is undefined, the pointer is null and the delete does
    // nothing.
    QObject *datasourceFunctions =
        m_jsEngine->globalObject().property(QLatin1String(datasourceFunctionsObjectName)).toQObject();
    // The watchdog was built on the engine pointer and m_heldGlobal is a value of that engine, so
    // both are let go before the engine is deleted.
    m_watchdog.reset();
    m_heldGlobal = QJSValue();
    delete m_jsEngine;
    delete datasourceFunctions;
}

// Hands out the engine after publishing the globals still waiting, so code that gets the engine
// here sees them. Use this instead of m_jsEngine wherever a script is about to run.
QJSEngine *ScriptEngineManager::jsEngine()
{
    if (!m_pendingGlobals.isEmpty())
        publishPendingGlobals();
    return m_jsEngine;
}

// Works on m_jsEngine directly: jsEngine() would call back into this method, as the pending list
// is not emptied until the end.
void ScriptEngineManager::publishPendingGlobals()
{
    QJSValue global = m_jsEngine->globalObject();
    for (auto it = m_pendingGlobals.cbegin(); it != m_pendingGlobals.cend(); ++it) {
        if (QObject *object = it.value().data()) {
            // newQObject may otherwise give the engine ownership of an object without a parent,
            // and garbage collection would then delete something the C++ side still uses.
            QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
            global.setProperty(it.key(), m_jsEngine->newQObject(object));
        } else {
            // An entry whose object is null is still published, as null. The name then exists for
            // scripts and no longer refers to an earlier object.
            global.setProperty(it.key(), QJSValue(QJSValue::NullValue));
        }
    }
    m_pendingGlobals.clear();
}

// Registers the table's rows under the library's name, all with the same functions manager. The
// first row exposes that manager in the global object and the later ones find it there.
void ScriptEngineManager::registerBuiltIns()
{
    const QString library = QLatin1String(libraryName);
    for (const BuiltIn &builtIn : builtIns) {
        ScriptFunctionDescriptor descriptor;
        descriptor.name = QLatin1String(builtIn.name);
        descriptor.category = tr(builtIn.category);
        descriptor.description = translatedDescription(builtIn.description);
        descriptor.managerName = library;
        descriptor.manager = m_functionsManager;
        // Replaces each %1 of the wrapper with the library's name, so the forwarding call reaches
        // the object registered under managerName. The two have to be the same name.
        descriptor.scriptWrapper = QString::fromLatin1(builtIn.wrapper).arg(library);
        registerFunction(descriptor);
    }
}

// Declares a function that forwards to a manager object, and records it for the function tree. The
// first registration of a name wins: a repeat returns false and leaves m_lastFunctionError as it
// was, while the two other failures set it.
bool ScriptEngineManager::registerFunction(const ScriptFunctionDescriptor &descriptor)
{
    if (m_functions.contains(descriptor.name))
        return false;
    QJSValue global = jsEngine()->globalObject();
    // The manager is exposed on the first function that names it; later functions with the same
    // managerName reuse that object.
    if (global.property(descriptor.managerName).isUndefined()) {
        QQmlEngine::setObjectOwnership(descriptor.manager, QQmlEngine::CppOwnership);
        global.setProperty(descriptor.managerName, jsEngine()->newQObject(descriptor.manager));
    }
    // Catches a global name already held by something else, be it another manager or a plain
    // script value, for which toQObject gives null. Without this the wrapper would forward to the
    // wrong object.
    if (global.property(descriptor.managerName).toQObject() != descriptor.manager) {
        m_lastFunctionError = tr("Function manager with name \"%1\" already exists!").arg(descriptor.managerName);
        return false;
    }
    // Evaluating the wrapper is what creates the global function; the result is looked at just for
    // a syntax or run-time error.
    const QJSValue result = jsEngine()->evaluate(descriptor.scriptWrapper, QString(), 1);
    if (result.isError()) {
        m_lastFunctionError = result.toString();
        return false;
    }
    // The empty QJSValue and the false flag set these entries apart from those of
    // addScriptFunction, which stores the evaluated result and true. The entry is made after the
    // evaluation succeeded, so a failed wrapper can be registered again.
    m_functions.insert(descriptor.name,
                       {QJSValue(), descriptor.name, descriptor.description, descriptor.category, false});
    if (m_model)
        m_model->slotScriptEngineChanged();
    return true;
}

// Registers a function given as script source, with no manager behind it. Unlike registerFunction
// it does not refuse a known name: the script is evaluated again and the new entry replaces the
// old one. On an error nothing is recorded and the message is left in m_lastFunctionError.
bool ScriptEngineManager::addScriptFunction(const QString &name, const QString &script, const QString &category,
                                            const QString &description)
{
    const QJSValue result = jsEngine()->evaluate(script, QString(), 1);
    if (result.isError()) {
        m_lastFunctionError = result.toString();
        return false;
    }
    m_functions.insert(name, {result, name, description, category, true});
    if (m_model)
        m_model->slotScriptEngineChanged();
    return true;
}

// Puts an object into the global object under a name and deletes the different QObject that held
// the name before. Pass only objects that may be deleted this way later, and do not keep pointers
// to one that is about to be replaced.
QJSValue ScriptEngineManager::exposeObject(QObject *object, const QString &name)
{
    QJSValue global = jsEngine()->globalObject();
    const QJSValue old = global.property(name);
    if (!old.isNull() && old.isQObject()) {
        QObject *previous = old.toQObject();
        // Exposing the same object again must not destroy it; it just gets a new wrapper.
        if (previous != object)
            delete previous;
    }
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    const QJSValue wrapper = jsEngine()->newQObject(object);
    global.setProperty(name, wrapper);
    return wrapper;
}

// Connects the engine to the report's data. Null or the manager already in use changes nothing.
// For another manager, group functions whose names are known keep their wrappers, which still work
// because they name the library object and not the data manager.
void ScriptEngineManager::setDataManager(DataSourceManager *manager)
{
    if (!manager || manager == m_dataManager)
        return;
    m_dataManager = manager;
    const QString library = QLatin1String(libraryName);
    QStringList names = manager->groupFunctionNames();
    // Sorted so that the functions are registered in the same order whatever order the manager
    // lists them in.
    names.sort();
    for (const QString &name : names) {
        ScriptFunctionDescriptor descriptor;
        descriptor.name = name;
        descriptor.category = tr("GROUP FUNCTIONS");
        descriptor.description = name + QStringLiteral("(\"") + tr("FieldName") + QStringLiteral("\",\"")
                                 + tr("BandName") + QStringLiteral("\")");
        descriptor.managerName = library;
        descriptor.manager = m_functionsManager;
        // The two-argument form of arg fills in both places in one pass, so a percent sign
        // followed by a digit in the function's name is not taken for a placeholder.
        descriptor.scriptWrapper = groupFunctionWrapper(name).arg(name, library);
        registerFunction(descriptor);
    }
    // exposeObject deletes the DatasourceFunctions of the previous manager here; the last one is
    // deleted in the destructor.
    exposeObject(new DatasourceFunctions(manager), QLatin1String(datasourceFunctionsObjectName));
}

// ---- expansion ----

QString ScriptEngineManager::insertedValue(const QVariant &value, int mode, bool quoteTexts) const
{
    // In a script, with quoteTexts set, the text abc becomes "abc" and the number 5 stays 5.
    // Without quoteTexts the text is escaped but gets no quotes of its own.
    switch (mode) {
    case ScriptEscape: {
        // Tested before the type: a null of a number type becomes an empty string literal, not a
        // bare number that the script would take for real data.
        if (value.isNull() && quoteTexts)
            return QStringLiteral("\"\"");
        const QString escaped = escapeScriptString(value.toString());
        return quoteTexts && !insertsAsCode(value) ? QLatin1Char('"') + escaped + QLatin1Char('"') : escaped;
    }
    case HtmlEscape:
        return escapeHtmlAngleBrackets(valueText(value));
    default:
        return valueText(value);
    }
}

// What an unresolved reference becomes: nothing when the report suppresses these errors, else
// the message, which the report's error list gets once.
QString ScriptEngineManager::missingReference(const QString &message)
{
    // With no data manager there is neither an error list nor a setting to ask, so the message
    // itself stands in the text.
    if (!m_dataManager)
        return message;
    // An empty message marks a reference that is to vanish silently, so it is kept out of the
    // error list.
    if (!message.isEmpty())
        m_dataManager->putError(message);
    const ReportSettings *settings = m_dataManager->reportSettings();
    return settings && settings->suppressFieldAndVarError ? QString() : message;
}

namespace {

// A field or variable reference of a text: where it starts, its length and the name it reads.
struct PlainReference
{
    // Position of the '$' in the searched text; together with length it covers the whole
    // reference, so the text after it resumes at their sum.
    int at;
    int length;
    bool field;
    QString name;
};

// The references of a text in order: at every '$' a field reference when fields are read, else a
// variable reference when variables are, each pattern anchored there.
QVector<PlainReference> findPlainReferences(const QString &text, bool fields, bool variables)
{
    const QRegularExpression fieldReference = fieldReferenceRegex();
    const QRegularExpression variableReference = variableReferenceRegex();
    QVector<PlainReference> references;
    for (int at = text.indexOf(QLatin1Char('$')); at >= 0; at = text.indexOf(QLatin1Char('$'), at)) {
        QRegularExpressionMatch match;
        bool field = false;
        if (fields && (match = fieldReference.match(text, at, QRegularExpression::NormalMatch,
                                                    QRegularExpression::AnchoredMatchOption))
                          .hasMatch()) {
            field = true;
        } else if (!variables || !(match = variableReference.match(text, at, QRegularExpression::NormalMatch,
                                                                    QRegularExpression::AnchoredMatchOption))
                                          .hasMatch()) {
            // A '$' that starts no wanted reference is ordinary text. Stepping one character past
            // it is enough, and without the step the loop would find the same '$' forever.
            ++at;
            continue;
        }
        references.append({at, match.capturedLength(0), field, match.captured(1)});
        at += match.capturedLength(0);
    }
    return references;
}

// A template's texts are expanded again for every row: each text is searched once. Texts made of
// data can be many, so the memory is emptied when it holds too many.
QVector<PlainReference> plainReferences(const QString &text, bool fields, bool variables)
{
    // The kinds are part of the key, as bit 1 for fields and bit 2 for variables: the same text
    // searched for fields alone has a different list from a search for both, which is stored under
    // 3. One store per thread needs no lock.
    thread_local QHash<QPair<QString, int>, QVector<PlainReference>> known;
    return keptValue(known, 4096, qMakePair(text, (fields ? 1 : 0) | (variables ? 2 : 0)),
                     [&] { return findPlainReferences(text, fields, variables); });
}

} // namespace

// Fills in the field and variable references in one pass, copying the text between them unchanged.
// What is inserted is never searched again, so a field value that reads $V{x} stays as it is.
// lastValue ends as the last value read and is untouched when the text holds no references.
QString ScriptEngineManager::substitutePlainReferences(const QString &text, int kinds, int mode,
                                                      QVariant &lastValue, QObject *item,
                                                      const FieldReader &readField)
{
    const bool fields = (kinds & FieldReferences) && mayHoldReference(text, 'D');
    const bool variables = (kinds & VariableReferences) && mayHoldReference(text, 'V');
    if (!fields && !variables)
        return text;
    // A copy: reading a field may expand other texts.
    const QVector<PlainReference> references = plainReferences(text, fields, variables);
    if (references.isEmpty())
        return text;
    QString result;
    result.reserve(text.size());
    int copied = 0;
    for (const PlainReference &reference : references) {
        const QString &name = reference.name;
        QString value;
        if (reference.field) {
            // A caller's reader takes the place of the data manager altogether: when it does not
            // find the field, the manager is not asked.
            const bool found = readField ? readField(name, lastValue)
                                         : (m_dataManager && m_dataManager->readField(name, lastValue));
            if (found) {
                value = insertedValue(lastValue, mode, true);
            } else {
                // Cleared so that the caller does not take the value of an earlier reference for
                // this field's. The message needs the item's name; without an item the reference
                // is replaced by nothing and no error is listed.
                lastValue = QVariant();
                value = missingReference(item ? tr("Field %1 not found in %2!").arg(name, item->objectName())
                                              : QString());
            }
        } else {
            try {
                if (m_dataManager && m_dataManager->containsVariable(name)) {
                    lastValue = m_dataManager->variable(name);
                    // Variables go in without added quotes, unlike fields. A script that wants a
                    // variable as text writes the quotes around the reference itself.
                    value = insertedValue(lastValue, mode, false);
                } else {
                    value = missingReference(tr("Variable %1 not found").arg(name));
                }
            } catch (const ReportError &error) {
                // A variable that fails to evaluate is treated like a missing one, so the rest of
                // the text is still expanded.
                value = missingReference(QString::fromUtf8(error.what()));
            }
        }
        result += text.midRef(copied, reference.at - copied);
        result += value;
        copied = reference.at + reference.length;
    }
    result += text.midRef(copied);
    return result;
}

// Alternates between plain text and script blocks: each stretch between blocks is expanded in the
// caller's mode, each block is evaluated to a result. The stretches are cut out first, so a
// script's result is never searched for references.
QString ScriptEngineManager::expandReferences(const QString &text, int kinds, int mode, QVariant &lastValue,
                                              QObject *item, const FieldReader &readField)
{
    if (!holdsBracedText(text))
        return text;
    QVector<std::shared_ptr<ScriptBlock>> blocks;
    if (mayHoldReference(text, 'S'))
        blocks = parseScriptBlocks(text)->children;
    // Without a complete script block the whole text is one plain stretch. This also covers an
    // unclosed block, whose field and variable references are still filled in.
    if (blocks.isEmpty())
        return substitutePlainReferences(text, kinds, mode, lastValue, item, readField);
    // Scripts reach the item as THIS, so it has to be set before the first block is evaluated.
    if (kinds & ScriptReferences)
        bindThis(item);
    QString result;
    int copied = 0;
    for (const std::shared_ptr<ScriptBlock> &block : blocks) {
        result += substitutePlainReferences(text.mid(copied, block->start - copied), kinds, mode, lastValue,
                                            item, readField);
        // A block whose kind is not expanded now stays whole, its references too.
        result += (kinds & ScriptReferences) ? evaluateBlock(*block, lastValue, item, readField)
                                             : text.mid(block->start, block->end - block->start);
        copied = block->end;
    }
    result += substitutePlainReferences(text.mid(copied), kinds, mode, lastValue, item, readField);
    return result;
}

// Does not look for script blocks: a field reference inside one is replaced as well, in the given
// mode.
QString ScriptEngineManager::substituteFieldReferences(QString text, int mode, QVariant &lastValue, QObject *item)
{
    return substitutePlainReferences(text, FieldReferences, mode, lastValue, item, FieldReader());
}

QString ScriptEngineManager::substituteVariableReferences(QString text, int mode, QVariant &lastValue)
{
    return substitutePlainReferences(text, VariableReferences, mode, lastValue, nullptr, FieldReader());
}

// Finds the complete script blocks and returns them as children of a root whose own fields stay at
// their defaults. For a$S{1+$S{2}} the root has one child, start 1, end 12 and body 1+$S{2}, which
// itself has a child with start 6, end 11 and body 2. Positions count from the start of the whole
// text and end is one past the closing brace.
std::shared_ptr<ScriptBlock> ScriptEngineManager::parseScriptBlocks(const QString &text)
{
    const int n = text.size();
    // Scans from i into node; inside a block it returns the position of the block's closing brace,
    // -1 when the text ends first.
    std::function<int(int, ScriptBlock &, bool)> scan = [&](int i, ScriptBlock &node, bool inside) -> int {
        while (i < n) {
            const QChar c = text.at(i);
            if (inside && c == QLatin1Char('}'))
                return i;
            // Braces of the script itself, such as a function body or an object literal, are
            // matched in pairs so that their closing brace does not end the block. Blocks found
            // between them are still added to the same node.
            if (inside && c == QLatin1Char('{')) {
                const int end = scan(i + 1, node, true);
                if (end < 0)
                    return -1;
                i = end + 1;
                continue;
            }
            if (c != QLatin1Char('$')) {
                ++i;
                continue;
            }
            // Spaces are accepted after the '$' and after the letter, so $ S { opens a block too.
            // This is why a block's lead has no fixed length.
            int letter = i + 1;
            while (letter < n && text.at(letter) == QLatin1Char(' '))
                ++letter;
            int brace = letter + 1;
            while (brace < n && text.at(brace) == QLatin1Char(' '))
                ++brace;
            const QChar kind = letter < n ? text.at(letter) : QChar();
            if (brace >= n || text.at(brace) != QLatin1Char('{')
                || (kind != QLatin1Char('S') && kind != QLatin1Char('D') && kind != QLatin1Char('V'))) {
                ++i;
                continue;
            }
            // A field or variable reference is skipped up to its first closing brace; otherwise
            // that brace would be taken for the end of the block around it. With no closing brace
            // left in the text, no open block can end either, so the scan stops.
            if (kind != QLatin1Char('S')) {
                const int close = text.indexOf(QLatin1Char('}'), brace + 1);
                if (close < 0)
                    return -1;
                i = close + 1;
                continue;
            }
            auto child = std::make_shared<ScriptBlock>();
            child->start = i;
            child->lead = text.mid(i, brace - i + 1);
            const int end = scan(brace + 1, *child, true);
            // An unclosed block is not added, nor are the blocks found inside it, and the scan
            // ends there. Complete blocks before it are kept: $S{1} $S{2 yields one child.
            if (end < 0)
                return -1;
            child->end = end + 1;
            child->body = text.mid(brace + 1, end - brace - 1);
            node.children.append(child);
            i = end + 1;
        }
        // For the root this is the ordinary end of the text and the result is ignored; for a block
        // it means that its closing brace is missing.
        return -1;
    };
    auto root = std::make_shared<ScriptBlock>();
    scan(0, *root, false);
    return root;
}

// The block's own text has its field and variable references filled in in one walk and each inner
// block replaced by its result: no value put in and no inner result is read for references again,
// so a value that looks like a reference prints as written. An inner result goes in as a field's
// value does (a number as itself, text as a string literal): what a script made of data never
// becomes code.
QString ScriptEngineManager::evaluateBlock(const ScriptBlock &block, QVariant &lastValue, QObject *item,
                                           const FieldReader &readField)
{
    const QJSValue result = blockValue(block, lastValue, item, readField);
    // A number is formatted by numberText, anything else by the engine's own conversion. For a
    // script that failed this is the error's text, which therefore appears in the output in place
    // of the result.
    return result.isNumber() ? numberText(result.toNumber()) : result.toString();
}

// Builds the program of one block and runs it, inner blocks first and from left to right. It
// returns the engine's value and not text, so that the block around it can still tell a number or
// boolean from a string.
QJSValue ScriptEngineManager::blockValue(const ScriptBlock &block, QVariant &lastValue, QObject *item,
                                         const FieldReader &readField)
{
    // Children are positioned in the whole text while body starts after the lead, so this offset
    // is subtracted. In a$S{1+$S{2}} it is 1 + 3 = 4: the inner block begins at 6 - 4 = 2 in the
    // body, and copying resumes at 11 - 4 = 7.
    const int bodyStart = block.start + block.lead.size();
    const int kinds = FieldReferences | VariableReferences;
    QString body;
    int copied = 0;
    for (const std::shared_ptr<ScriptBlock> &child : block.children) {
        const int childAt = child->start - bodyStart;
        body += substitutePlainReferences(block.body.mid(copied, childAt - copied), kinds, ScriptEscape, lastValue,
                                          item, readField);
        const QJSValue inner = blockValue(*child, lastValue, item, readField);
        // A boolean is wrapped as such, so it goes in as a bare true or false; other results
        // become string literals. An inner script that failed passes on its error text as such a
        // literal, and the outer block still runs.
        body += inner.isNumber() ? numberText(inner.toNumber())
                                 : insertedValue(inner.isBool() ? QVariant(inner.toBool()) : QVariant(inner.toString()),
                                                 ScriptEscape, true);
        copied = child->end - bodyStart;
    }
    body += substitutePlainReferences(block.body.mid(copied), kinds, ScriptEscape, lastValue, item, readField);
    const QJSValue result = evaluateLimited(body, item ? item->objectName() : QString());
    // After an error lastValue keeps what was read or computed before, for instance the last field
    // put into this block.
    if (!result.isError())
        lastValue = result.toVariant();
    return result;
}

// Runs a program under the time limit. Script errors come back as an error value for the caller to
// test, but running out of time throws ReportError. owner is used only to name the item in that
// message.
QJSValue ScriptEngineManager::evaluateLimited(const QString &program, const QString &owner)
{
    // Taken before the watchdog is armed, so publishing waiting globals does not count against the
    // script's time.
    QJSEngine *engine = jsEngine();
    // A script that calls back into a report text evaluates again inside: the outer one holds the watch.
    const bool outermost = m_evaluationDepth++ == 0;
    if (outermost)
        m_watchdog->arm(m_timeLimit);
    const QJSValue result = engine->evaluate(program, QString(), 1);
    // Lowered before the throw below; otherwise the next script would count as an inner one and
    // run unwatched.
    --m_evaluationDepth;
    // The test of outermost comes first, so an inner evaluation does not disarm the watch that the
    // outer one still relies on.
    if (outermost && m_watchdog->disarm()) {
        const QString seconds = QString::number(m_timeLimit.count() / 1000.0);
        // The message shows the program with its values already filled in, cut to 200 characters
        // because a script or its data can be long.
        const QString script = program.size() > 200 ? program.left(200) + QStringLiteral("…") : program;
        const QString message = owner.isEmpty()
            ? tr("A script ran longer than %1 s and was stopped: %2").arg(seconds, script)
            : tr("The script of %1 ran longer than %2 s and was stopped: %3").arg(owner, seconds, script);
        throw ReportError(message);
    }
    return result;
}

// Makes the item available to scripts as the global THIS. A null item leaves the current binding
// in place.
void ScriptEngineManager::bindThis(QObject *item)
{
    if (!item)
        return;
    // The report item belongs to the C++ side; the engine's garbage collection must not delete it
    // when THIS is bound to something else.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    jsEngine()->globalObject().setProperty(QStringLiteral("THIS"), jsEngine()->newQObject(item));
}

// Expands script blocks and nothing else: field and variable references inside a block are filled
// in for the script, those outside stay as written for a later step. A text without a script
// reference is returned before any parsing.
QString ScriptEngineManager::evaluateScriptReferences(QString text, QVariant &lastValue, QObject *item)
{
    if (!mayHoldReference(text, 'S') || !text.contains(scriptReferenceRegex()))
        return text;
    return expandReferences(text, ScriptReferences, ScriptEscape, lastValue, item);
}

// Gives the result as a typed value instead of text. Only the first block counts and the text
// around it is ignored: $S{1+2} kg gives the number 3. The result is an invalid QVariant when
// there is no script or it fails, while running out of time still throws.
QVariant ScriptEngineManager::evaluateScriptExpression(const QString &text)
{
    if (!mayHoldReference(text, 'S') || !text.contains(scriptReferenceRegex()))
        return QVariant();
    const std::shared_ptr<ScriptBlock> root = parseScriptBlocks(text);
    // The pattern may match where no block is complete, so the list has to be tested before its
    // first element is taken.
    if (root->children.isEmpty())
        return QVariant();
    QVariant lastValue;
    // Fields and variables in one walk: a field's value is never read for a variable reference.
    const QString body = substitutePlainReferences(root->children.first()->body, FieldReferences | VariableReferences,
                                                   ScriptEscape, lastValue, nullptr, FieldReader());
    const QJSValue result = evaluateLimited(body, QString());
    return result.isError() ? QVariant() : result.toVariant();
}

} // namespace Tabulon
