/*
 * Turns the calls of report scripts into calls on the data source manager, the script context,
 * Qt's formatting classes and dialog widgets, and hands the results back as values a script can
 * use. The data source manager and the context are fetched from the script engine manager anew in
 * each method that needs them, and either may be null. Group functions and line numbers report
 * failure as text in the result; elsewhere a missing object gives an undefined value, 0, -1 or no
 * action. The one table kept here maps class names to wrapper creators, which must be registered
 * before a script asks for a wrapper.
 */
#include "scriptfunctionsmanager.h"

#include "banddesignintf.h"
#include "datasourcefunctions.h"
#include "datasourcemanager.h"
#include "groupfunctions.h"
#include "pageitemdesignintf.h"
#include "scriptenginecontext.h"
#include "scriptenginemanager.h"
#include "storedpages.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QJSEngine>
#include <QLocale>
#include <QQmlEngine>

namespace Tabulon {

namespace {

// Null for a value that holds no QObject as well as for an object of another class, so one check
// in the caller covers both.
QComboBox *comboBoxOf(const QJSValue &object)
{
    return qobject_cast<QComboBox *>(object.toQObject());
}

// Every run of `width` letters `letter` becomes the number, padded to that width with zeros.
void putNumber(QString &text, QChar letter, int width, int number)
{
    // The width is a minimum: with "hh", 5 gives "05" and 123 gives "123". A run longer than the
    // width is replaced piece by piece, so "hhhh" with 5 gives "0505".
    text.replace(QString(width, letter), QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0')));
}

} // namespace

ScriptFunctionsManager::ScriptFunctionsManager(ScriptEngineManager *parent)
    : QObject(parent), m_scriptEngineManager(parent)
{
}

ScriptFunctionsManager::~ScriptFunctionsManager() = default;

void ScriptFunctionsManager::addWrapperCreator(const QString &className, std::unique_ptr<IWrapperCreator> creator)
{
    // Registering a class name again replaces the earlier creator and destroys it.
    m_wrapperCreators[className] = std::move(creator);
}

// ---- group functions and rows ----

QVariant ScriptFunctionsManager::calcGroupFunction(QString name, QString expressionID, QString bandName,
                                                   QObject *currentPage)
{
    DataSourceManager *manager = m_scriptEngineManager->dataManager();
    // Each failure is returned as the value itself, so the message appears where the script uses
    // the result, and a script cannot tell it from a text result by type.
    if (!manager)
        return tr("Datasource manager not found");
    // The script passes only an ID for the expression; the manager holds the text that the
    // function is looked up by.
    const QString expression = manager->groupFunctionExpression(expressionID);
    GroupFunction *function = manager->groupFunction(name, expression, bandName);
    if (!function)
        return tr("Function %1 not found or have wrong arguments").arg(name);
    if (!function->isValid())
        return function->error();
    // The cast gives null both for a missing page and for an object that is not a page, so
    // calculate must accept null; the overload without a page relies on this.
    return function->calculate(qobject_cast<PageItemDesignIntf *>(currentPage));
}

QVariant ScriptFunctionsManager::calcGroupFunction(QString name, QString expressionID, QString bandName)
{
    return calcGroupFunction(name, expressionID, bandName, nullptr);
}

QVariant ScriptFunctionsManager::line(QString bandName)
{
    DataSourceManager *manager = m_scriptEngineManager->dataManager();
    // The band name is lowered before the lookup, so "DataBand1" reads the variable
    // "line_databand1". Whatever sets these variables must use the lowered form too.
    const QVariant value = manager ? manager->variable(QStringLiteral("line_") + bandName.toLower()) : QVariant();
    if (value.isValid())
        return value;
    return QStringLiteral("Variable line for band %1 not found").arg(bandName);
}

// ---- formatting ----

QVariant ScriptFunctionsManager::numberFormat(QVariant value, QString format, int precision, QString locale)
{
    // Only the first character counts, and an empty format means fixed notation.
    const char letter = format.isEmpty() ? 'f' : format.at(0).toLatin1();
    const double number = value.toDouble();
    // Without a locale the number is written in the C locale, not the default one: 1234.5 with
    // precision 2 gives "1234.50", while "de_DE" gives "1.234,50".
    if (locale.isEmpty())
        return QString::number(number, letter, precision);
    return QLocale(locale).toString(number, letter, precision);
}

QVariant ScriptFunctionsManager::dateFormat(QVariant value, QString format, QString locale)
{
    // An empty locale means the application's default QLocale here, unlike numberFormat, so month
    // and day names follow that default.
    return (locale.isEmpty() ? QLocale() : QLocale(locale)).toString(value.toDate(), format);
}

QVariant ScriptFunctionsManager::timeFormat(QVariant value, QString format)
{
    return QLocale().toString(value.toTime(), format);
}

QVariant ScriptFunctionsManager::dateTimeFormat(QVariant value, QString format, QString locale)
{
    return (locale.isEmpty() ? QLocale() : QLocale(locale)).toString(value.toDateTime(), format);
}

// Writes a count of seconds as a duration, not a time of day, so hours may pass 23. The largest
// unit in the format takes the whole count: 3725 gives "01:02:05" for "hh:mm:ss", "62:05" for
// "mm:ss" and "3725" for "ss".
QVariant ScriptFunctionsManager::sectotimeFormat(QVariant value, QString format)
{
    const int seconds = value.toInt();
    // Both flags are read from the format before any replacement, because the letters are gone
    // from the result after the first pass.
    const bool hasHours = format.contains(QLatin1Char('h'));
    const bool hasMinutes = format.contains(QLatin1Char('m'));
    QString result = format;
    // Double letters must go before single ones: with width 1 first, "hh" for one hour would
    // become "11" instead of "01". The second pass finds only the letters left over, so "h:mm" for
    // 3725 gives "1:02".
    for (int width = 2; width >= 1; --width) {
        int secondsLeft = seconds;
        if (hasHours)
            putNumber(result, QLatin1Char('h'), width, seconds / 3600);
        if (hasMinutes) {
            // With hours shown, only the minutes beyond the full hours remain: for 3725 that is 62
            // - 60 = 2.
            const int minutes = hasHours ? seconds / 60 - (seconds / 3600) * 60 : seconds / 60;
            putNumber(result, QLatin1Char('m'), width, minutes);
            // Seconds are cut to the part below a minute only when the format shows minutes to
            // carry the rest.
            secondsLeft = seconds % 60;
        }
        putNumber(result, QLatin1Char('s'), width, secondsLeft);
    }
    return result;
}

QVariant ScriptFunctionsManager::date()
{
    return QDate::currentDate();
}

QVariant ScriptFunctionsManager::now()
{
    return QDateTime::currentDateTime();
}

QVariant ScriptFunctionsManager::currencyFormat(QVariant value, QString locale)
{
    // The system locale is rebuilt from its name, so Qt's own data for that locale applies rather
    // than formats the user has customised in the operating system.
    const QLocale chosen(locale.isEmpty() ? QLocale::system().name() : locale);
    return chosen.toCurrencyString(value.toDouble());
}

QVariant ScriptFunctionsManager::currencyUSBasedFormat(QVariant value, QString currencySymbol)
{
    // The amount is laid out the US way first and only the sign is swapped afterwards: 1234.5 with
    // "EUR" gives "EUR1,234.50", whatever the system's separators are.
    QString text = QLocale(QLocale::English, QLocale::UnitedStates).toCurrencyString(value.toDouble());
    const QString symbol = currencySymbol.isEmpty() ? QLocale::system().currencySymbol() : currencySymbol;
    // If neither the script nor the system supplies a symbol, the dollar sign stays.
    if (!symbol.isEmpty())
        text.replace(QLatin1Char('$'), symbol);
    return text;
}

// ---- variables and fields ----

void ScriptFunctionsManager::setVariable(QString name, QVariant value)
{
    DataSourceManager *manager = m_scriptEngineManager->dataManager();
    if (!manager)
        return;
    // Only a new name is given a variable type and a pass here; for an existing one just the value
    // is handed on.
    if (manager->containsVariable(name))
        manager->changeVariable(name, value);
    else
        manager->addVariable(name, value, ReportVariable, FirstPass);
}

QVariant ScriptFunctionsManager::getVariable(QString name)
{
    DataSourceManager *manager = m_scriptEngineManager->dataManager();
    // Without a data source manager the invalid variant reaches the script as undefined; the field
    // getters below do the same.
    return manager ? manager->variable(name) : QVariant();
}

QVariant ScriptFunctionsManager::getField(QString field)
{
    DataSourceManager *manager = m_scriptEngineManager->dataManager();
    return manager ? manager->fieldData(field) : QVariant();
}

QVariant ScriptFunctionsManager::getFieldByKeyField(QString datasourceName, QString valueFieldName,
                                                    QString keyFieldName, QVariant keyValue)
{
    DataSourceManager *manager = m_scriptEngineManager->dataManager();
    return manager ? manager->fieldDataByKey(datasourceName, valueFieldName, keyFieldName, keyValue) : QVariant();
}

QVariant ScriptFunctionsManager::getFieldByRowIndex(QString fieldName, int rowIndex)
{
    DataSourceManager *manager = m_scriptEngineManager->dataManager();
    return manager ? manager->fieldDataByRowIndex(fieldName, rowIndex) : QVariant();
}

void ScriptFunctionsManager::reopenDatasource(QString datasourceName)
{
    if (DataSourceManager *manager = m_scriptEngineManager->dataManager())
        manager->reopenDatasource(datasourceName);
}

QVariant ScriptFunctionsManager::getFieldByRowIndexEx(QString fieldName, int rowIndex, int role)
{
    DataSourceManager *manager = m_scriptEngineManager->dataManager();
    return manager ? manager->fieldDataByRowIndexAndRole(fieldName, rowIndex, role) : QVariant();
}

QVariant ScriptFunctionsManager::getFieldByRowIndexEx2(QString fieldName, int rowIndex, QString roleName)
{
    DataSourceManager *manager = m_scriptEngineManager->dataManager();
    return manager ? manager->fieldDataByRowIndexAndRoleName(fieldName, rowIndex, roleName) : QVariant();
}

QVariant ScriptFunctionsManager::getHeaderData(QString fieldName, QString roleName)
{
    DataSourceManager *manager = m_scriptEngineManager->dataManager();
    return manager ? manager->headerData(fieldName, roleName) : QVariant();
}

QVariant ScriptFunctionsManager::getHeaderColumnNameByIndex(QString datasourceName, int columnIndex)
{
    DataSourceManager *manager = m_scriptEngineManager->dataManager();
    return manager ? QVariant(manager->columnNameByIndex(datasourceName, columnIndex)) : QVariant();
}

int ScriptFunctionsManager::getColumnCount(QString datasourceName)
{
    DataSourceManager *manager = m_scriptEngineManager->dataManager();
    // Without a manager the count is 0, so a script's loop over the columns simply does not run.
    return manager ? manager->dataSourceColumnCount(datasourceName) : 0;
}

// ---- fonts and colours ----

QVariant ScriptFunctionsManager::color(QString color)
{
    // A name QColor cannot parse yields an invalid colour inside a valid variant, so the script
    // does not get undefined for it.
    return QColor(color);
}

QFont ScriptFunctionsManager::font(QString family, int pointSize, bool bold, bool italic, bool underLine)
{
    // A size of zero or less, such as the declared default of -1, makes QFont choose its default
    // size.
    QFont result(family, pointSize);
    // 75 and 50 are QFont's bold and normal weights on the Qt 5 scale.
    result.setWeight(bold ? 75 : 50);
    result.setItalic(italic);
    result.setUnderline(underLine);
    return result;
}

QFont ScriptFunctionsManager::font(QVariantMap params)
{
    // The family is required: without it the other keys are ignored and the default font is
    // returned.
    if (!params.contains(QStringLiteral("family")))
        return QFont();
    QFont result(params.value(QStringLiteral("family")).toString());
    // Each further key is applied only when present, so an absent one leaves QFont's own default.
    // Keys are case-sensitive: it is "pointSize" but "underline".
    if (params.contains(QStringLiteral("pointSize")))
        result.setPointSize(params.value(QStringLiteral("pointSize")).toInt());
    if (params.contains(QStringLiteral("bold")))
        result.setWeight(params.value(QStringLiteral("bold")).toBool() ? 75 : 50);
    if (params.contains(QStringLiteral("italic")))
        result.setItalic(params.value(QStringLiteral("italic")).toBool());
    if (params.contains(QStringLiteral("underline")))
        result.setUnderline(params.value(QStringLiteral("underline")).toBool());
    return result;
}

// ---- bookmarks and the table of contents ----

void ScriptFunctionsManager::addBookmark(QString uniqKey, QString content)
{
    ScriptEngineContext *context = m_scriptEngineManager->context();
    if (!context)
        return;
    // The band being handled takes precedence; the page gets the bookmark only when there is no
    // current band. With neither, the call does nothing.
    if (BandDesignIntf *band = context->currentBand())
        band->addBookmark(uniqKey, content);
    else if (PageItemDesignIntf *page = context->currentPage())
        page->addBookmark(uniqKey, content);
}

int ScriptFunctionsManager::findPageIndexByBookmark(QString uniqKey)
{
    ScriptEngineContext *context = m_scriptEngineManager->context();
    // The pages can be missing even when a context exists, so both are checked; -1 stands for no
    // page.
    if (!context || !context->reportPages())
        return -1;
    return context->reportPages()->pageWithBookmark(uniqKey);
}

void ScriptFunctionsManager::addTableOfContentsItem(QString uniqKey, QString content, int indent)
{
    ScriptEngineContext *context = m_scriptEngineManager->context();
    if (!context)
        return;
    // The contents entry and the bookmark share one key, which is what ties the entry to a place
    // in the report. Changing the key for one of them would break that link.
    context->tableOfContents()->putEntry(uniqKey, content, 0, indent);
    addBookmark(uniqKey, content);
}

void ScriptFunctionsManager::clearTableOfContents()
{
    // Only the entries are removed; the bookmarks added along with them are not touched here.
    if (ScriptEngineContext *context = m_scriptEngineManager->context())
        context->tableOfContents()->clear();
}

// ---- combo boxes of report dialogs ----

void ScriptFunctionsManager::addItemsToComboBox(QJSValue object, QStringList values)
{
    // An object that is not a combo box is ignored without an error to the script.
    if (QComboBox *comboBox = comboBoxOf(object))
        comboBox->addItems(values);
}

void ScriptFunctionsManager::addItemToComboBox(QJSValue object, QString value)
{
    if (QComboBox *comboBox = comboBoxOf(object))
        comboBox->addItem(value);
}

QJSValue ScriptFunctionsManager::createComboBoxWrapper(QJSValue comboBox)
{
    QComboBox *box = comboBoxOf(comboBox);
    if (!box)
        return QJSValue();
    // newQObject leaves an object without a parent to the engine's garbage collector, so no
    // pointer to the wrapper is kept here.
    return m_scriptEngineManager->jsEngine()->newQObject(new ComboBoxWrapper(box));
}

QJSValue ScriptFunctionsManager::createWrapper(QJSValue item)
{
    QObject *object = item.toQObject();
    if (!object)
        return QJSValue();
    // The lookup uses the exact class name, including its namespace, and does not try base
    // classes: a subclass of a registered class needs a creator of its own.
    const auto creator = m_wrapperCreators.find(QString::fromLatin1(object->metaObject()->className()));
    if (creator == m_wrapperCreators.end())
        return QJSValue();
    QObject *wrapper = creator->second->makeWrapper(object);
    // A creator may decline by returning null, which the script sees as undefined, just as for an
    // unregistered class.
    return wrapper ? m_scriptEngineManager->jsEngine()->newQObject(wrapper) : QJSValue();
}

// ---- page space ----

int ScriptFunctionsManager::getPageFreeSpace(QObject *page)
{
    // Estimates the space from the bands' present heights and row counts. For a page of 1000 with
    // a header of 100, a data band of 50 over 10 rows and a footer of 50, it gives 1000 - 100 -
    // 500 - 50 = 350.
    auto *pageItem = qobject_cast<PageItemDesignIntf *>(page);
    if (!pageItem)
        return -1;
    DataSourceManager *manager = m_scriptEngineManager->dataManager();
    qreal used = 0;
    for (BandDesignIntf *band : pageItem->bands()) {
        if (band->bandType() != BandDesignIntf::Data) {
            used += band->height();
            continue;
        }
        IDataSource *source = manager ? manager->dataSource(band->datasourceName()) : nullptr;
        QAbstractItemModel *model = source ? source->model() : nullptr;
        // A data band is taken to repeat once per row at its present height. Without a manager,
        // source or model it counts as having no rows and uses no space.
        used += band->geometry().height() * (model ? model->rowCount() : 0);
    }
    if (BandDesignIntf *footer = pageItem->pageFooter())
        used += footer->height();
    // The result drops the fraction and goes below zero when the bands need more than the page
    // has, so a negative value does not by itself mean that the page was missing.
    return int(pageItem->height() - used);
}

} // namespace Tabulon
