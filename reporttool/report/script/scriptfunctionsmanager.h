/*
 * Declares the object through which a script reaches the library: the methods marked Q_INVOKABLE
 * are callable by name, with Qt's meta-object system converting the arguments. Renaming one, or
 * changing its parameters, therefore changes what existing report scripts can call, without a
 * compile error. The object holds little state of its own, a pointer to the engine manager and the
 * wrapper creators, and works through what that manager supplies at the time of a call.
 */
#pragma once
// The functions the library offers report scripts, as methods of the global object "Tabulon":
// formatting, fields and rows of data sources, variables, group functions, bookmarks and the table
// of contents, fonts and colours, the combo boxes of report dialogs and the free space of a page.

#include <QFont>
#include <QJSValue>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <map>
#include <memory>

namespace Tabulon {

class IWrapperCreator;
class ScriptEngineManager;

class ScriptFunctionsManager : public QObject
{
    Q_OBJECT
public:
    // The parent is both the QObject owner and the manager that the methods query without a null
    // check, so it must not be null.
    explicit ScriptFunctionsManager(ScriptEngineManager *parent);
    // Defined in the source file because the map's unique_ptr needs the complete IWrapperCreator
    // to delete it, and this header only declares that class.
    ~ScriptFunctionsManager() override;
    // For C++ callers only, since it is not invokable; takes ownership of the creator.
    void addWrapperCreator(const QString &className, std::unique_ptr<IWrapperCreator> creator);

    // The page is a plain QObject here and is cast inside, so a script can pass an object of
    // another class and it counts as no page.
    Q_INVOKABLE QVariant calcGroupFunction(QString name, QString expressionID, QString bandName,
                                           QObject *currentPage);
    Q_INVOKABLE QVariant calcGroupFunction(QString name, QString expressionID, QString bandName);
    Q_INVOKABLE QVariant line(QString bandName);
    // The format letter comes as text: a script's "e" or "g" would reach a char as 0.
    Q_INVOKABLE QVariant numberFormat(QVariant value, QString format, int precision, QString locale);
    Q_INVOKABLE QVariant dateFormat(QVariant value, QString format, QString locale);
    Q_INVOKABLE QVariant timeFormat(QVariant value, QString format);
    Q_INVOKABLE QVariant dateTimeFormat(QVariant value, QString format, QString locale);
    // Understands only the letters h, m and s, singly or in pairs; other characters are kept as
    // they are.
    Q_INVOKABLE QVariant sectotimeFormat(QVariant value, QString format);
    Q_INVOKABLE QVariant date();
    Q_INVOKABLE QVariant now();
    Q_INVOKABLE QVariant currencyFormat(QVariant value, QString locale);
    Q_INVOKABLE QVariant currencyUSBasedFormat(QVariant value, QString currencySymbol);
    Q_INVOKABLE void setVariable(QString name, QVariant value);
    Q_INVOKABLE QVariant getVariable(QString name);
    Q_INVOKABLE QVariant getField(QString field);
    Q_INVOKABLE QVariant getFieldByKeyField(QString datasourceName, QString valueFieldName,
                                            QString keyFieldName, QVariant keyValue);
    Q_INVOKABLE QVariant getFieldByRowIndex(QString fieldName, int rowIndex);
    Q_INVOKABLE void reopenDatasource(QString datasourceName);
    Q_INVOKABLE QVariant color(QString color);
    Q_INVOKABLE void addBookmark(QString uniqKey, QString content);
    Q_INVOKABLE int findPageIndexByBookmark(QString uniqKey);
    Q_INVOKABLE void addTableOfContentsItem(QString uniqKey, QString content, int indent = 0);
    Q_INVOKABLE void clearTableOfContents();
    // Scripts can also use the overload taking a map, so the engine chooses between the two by the
    // arguments: font("Arial", 10, true) comes here, font({family: "Arial", bold: true}) goes
    // there.
    Q_INVOKABLE QFont font(QString family, int pointSize = -1, bool bold = false, bool italic = false,
                           bool underLine = false);
    Q_INVOKABLE QVariant getFieldByRowIndexEx(QString fieldName, int rowIndex, int role);
    Q_INVOKABLE QVariant getFieldByRowIndexEx2(QString fieldName, int rowIndex, QString roleName);
    Q_INVOKABLE QVariant getHeaderData(QString fieldName, QString roleName);
    Q_INVOKABLE QVariant getHeaderColumnNameByIndex(QString datasourceName, int columnIndex);
    Q_INVOKABLE int getColumnCount(QString datasourceName);
    Q_INVOKABLE void addItemsToComboBox(QJSValue object, QStringList values);
    Q_INVOKABLE void addItemToComboBox(QJSValue object, QString value);
    Q_INVOKABLE QJSValue createComboBoxWrapper(QJSValue comboBox);
    Q_INVOKABLE QJSValue createWrapper(QJSValue item);
    Q_INVOKABLE QFont font(QVariantMap params);
    // Gives -1 when the object is not a page.
    Q_INVOKABLE int getPageFreeSpace(QObject *page);

private:
    // Not owned; as the QObject parent it deletes this object.
    ScriptEngineManager *m_scriptEngineManager;
    // Keyed by the full C++ class name, as the meta-object reports it.
    std::map<QString, std::unique_ptr<IWrapperCreator>> m_wrapperCreators;
};

} // namespace Tabulon
