/*
 * Descriptors that hold what they are given without checking it. They refer to each other by name
 * only: a query names its connection, a sub-query and a link name their master, so renaming one
 * here does not change the others. A connection's rename and a new query or CSV text are announced
 * by signals; the other setters are silent. Values that are not declared as properties, such as a
 * variable's kind and pass, live only in memory.
 */
#pragma once
// The stored forms of a report's connections, data sources and variables: their Qt properties are
// exactly what the template keeps of them, in declaration order (the order is the file format).

#include "basedesignintf.h"
#include "collectioncontainer.h"
#include "datasourceintf.h"
#include "propertymarkers.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class QSqlDatabase;

namespace Tabulon {

// One database connection.
class ConnectionDesc : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString driver READ driver WRITE setDriver)
    Q_PROPERTY(QString databaseName READ databaseName WRITE setDatabaseName)
    Q_PROPERTY(QString userName READ userName WRITE setUserName)
    Q_PROPERTY(QString password READ password WRITE setPassword)
    Q_PROPERTY(QString host READ host WRITE setHost)
    Q_PROPERTY(bool autoconnect READ autoconnect WRITE setAutoconnect)
    Q_PROPERTY(bool keepDBCredentials READ keepDBCredentials WRITE setKeepDBCredentials)
    Q_PROPERTY(QString port READ port WRITE setPort)
public:
    // Leaves the texts empty, for the setters to fill.
    explicit ConnectionDesc(QObject *parent = nullptr);
    QString name() const { return m_name; }
    void setName(const QString &name);
    QString driver() const { return m_driver; }
    void setDriver(const QString &driver) { m_driver = driver; }
    QString databaseName() const { return m_databaseName; }
    void setDatabaseName(const QString &name) { m_databaseName = name; }
    QString userName() const { return m_userName; }
    void setUserName(const QString &name) { m_userName = name; }
    QString password() const { return m_password; }
    void setPassword(const QString &password) { m_password = password; }
    QString host() const { return m_host; }
    void setHost(const QString &host) { m_host = host; }
    bool autoconnect() const { return m_autoconnect; }
    void setAutoconnect(bool value) { m_autoconnect = value; }
    bool keepDBCredentials() const { return m_keepDBCredentials; }
    // Only the flag changes: user name and password stay in this object when it is turned off.
    void setKeepDBCredentials(bool value) { m_keepDBCredentials = value; }
    QString port() const { return m_port; }
    // Kept as text and not checked to be a number.
    void setPort(const QString &port) { m_port = port; }

    // Set when the manager registered the Qt database connection of this descriptor itself.
    bool isInternal() const { return m_internal; }
    // Not a property, so it starts as false in every new descriptor and has to be set again after
    // a load.
    void setInternal(bool value) { m_internal = value; }

    // Gives the name Qt knows the connection by; only the displayed default name is changed.
    static QString toSqlConnectionName(const QString &name);
    // The reverse of toSqlConnectionName(), for showing a name to the operator.
    static QString toDisplayConnectionName(const QString &name);

signals:
    // Carries both names, so a receiver that keeps connections by name can move its entry.
    void nameChanged(const QString &oldName, const QString &newName);

private:
    QString m_name, m_driver, m_databaseName, m_userName, m_password, m_host;
    bool m_autoconnect = false;
    // On from the start, unlike autoconnect.
    bool m_keepDBCredentials = true;
    QString m_port;
    bool m_internal = false;
};

// Whether an existing Qt connection may serve the descriptor (the port is not compared).
bool isSameConnection(const ConnectionDesc *connection, const QSqlDatabase &database);

// One SQL query on a named connection.
class QueryDesc : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString queryName READ queryName WRITE setQueryName)
    Q_PROPERTY(QString queryText READ queryText WRITE setQueryText)
    Q_PROPERTY(QString connectionName READ connectionName WRITE setConnectionName)
public:
    explicit QueryDesc(QObject *parent = nullptr) : QObject(parent) {}
    // Sets the fields directly, so no queryTextChanged is sent; the object has no parent, and its
    // creator has to see to its lifetime.
    QueryDesc(const QString &queryName, const QString &queryText, const QString &connectionName);
    QString queryName() const { return m_queryName; }
    // Sends no signal, unlike setQueryText(); a holder that keeps queries by name has to be told
    // separately.
    void setQueryName(const QString &name) { m_queryName = name; }
    QString queryText() const { return m_queryText; }
    void setQueryText(const QString &text);
    QString connectionName() const { return m_connectionName; }
    // A name, not a pointer: the connection need not exist when this is set.
    void setConnectionName(const QString &name) { m_connectionName = name; }

signals:
    // The first argument tells a receiver serving several queries which of them changed.
    void queryTextChanged(const QString &queryName, const QString &queryText);

private:
    QString m_queryName, m_queryText, m_connectionName;
};

// A query whose parameters come from the current row of a master source.
class SubQueryDesc : public QueryDesc
{
    Q_OBJECT
    Q_PROPERTY(QString master READ master WRITE setMaster)
public:
    explicit SubQueryDesc(QObject *parent = nullptr) : QueryDesc(parent) {}
    // The query part goes to the base constructor; only the master is kept here.
    SubQueryDesc(const QString &queryName, const QString &queryText, const QString &connectionName,
                 const QString &master);
    QString master() const { return m_master; }
    // Names the source whose current row supplies the parameters; the name is not looked up here.
    void setMaster(const QString &master) { m_master = master; }

private:
    QString m_master;
};

// One pair of a master-detail link: a column of the master and one of the child.
class FieldMapDesc : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString master READ master WRITE setMaster)
    Q_PROPERTY(QString detail READ detail WRITE setDetail)
public:
    explicit FieldMapDesc(QObject *parent = nullptr) : QObject(parent) {}
    // Both are column names. Which sources they belong to is told by the ProxyDesc that holds the
    // pair.
    FieldMapDesc(const QString &master, const QString &detail);
    QString master() const { return m_master; }
    void setMaster(const QString &master) { m_master = master; }
    QString detail() const { return m_detail; }
    void setDetail(const QString &detail) { m_detail = detail; }

private:
    QString m_master, m_detail;
};

// A master-detail filter over two existing sources.
class ProxyDesc : public QObject, public ICollectionContainer
{
    Q_OBJECT
    Q_PROPERTY(ACollectionProperty fields READ fakeCollectionReader)
    Q_PROPERTY(QString master READ master WRITE setMaster)
    Q_PROPERTY(QString child READ child WRITE setChildName)
    Q_PROPERTY(QString name READ name WRITE setName)
public:
    explicit ProxyDesc(QObject *parent = nullptr) : QObject(parent) {}
    ~ProxyDesc() override;
    // Returns an empty marker: the property only makes "fields" known, while the pairs are reached
    // through the collection methods below.
    ACollectionProperty fakeCollectionReader() const { return ACollectionProperty(); }
    QString master() const { return m_master; }
    void setMaster(const QString &master) { m_master = master; }
    QString child() const { return m_child; }
    // The property is called child although its setter is not called setChild; the Q_PROPERTY line
    // ties the two together.
    void setChildName(const QString &child) { m_child = child; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    // Adds without looking for an equal pair, so calling it twice stores the pair twice.
    void addFieldsCorrelation(const QString &master, const QString &detail);
    // A reference to the list itself, not a copy: adding a pair while walking through it can
    // invalidate the iterators.
    const std::vector<std::unique_ptr<FieldMapDesc>> &fieldsMap() const { return m_fields; }

    // typeName is not used, as the list holds one type only.
    QObject *createCollectionItem(const QString &collectionName, const QString &typeName) override;
    int collectionItemCount(const QString &collectionName) override;
    QObject *collectionItemAt(const QString &collectionName, int index) override;
    void collectionLoadFinished(const QString &collectionName) override;

private:
    // The only owner of the pairs, which have no QObject parent; they go when the descriptor goes.
    // Their order is the order in which they were added.
    std::vector<std::unique_ptr<FieldMapDesc>> m_fields;
    QString m_master, m_child, m_name;
};

// CSV text kept inside the template.
class CSVDesc : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString csvText READ csvText WRITE setCsvText)
    Q_PROPERTY(QString separator READ separator WRITE setSeparator)
    Q_PROPERTY(bool firstRowIsHeader READ firstRowIsHeader WRITE setFirstRowIsHeader)
public:
    explicit CSVDesc(QObject *parent = nullptr) : QObject(parent) {}
    // Sets the text directly, without sending cvsTextChanged.
    CSVDesc(const QString &name, const QString &csvText, const QString &separator, bool firstRowIsHeader);
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString csvText() const { return m_csvText; }
    // Replaces the whole text and announces it; nothing is parsed here.
    void setCsvText(const QString &text);
    QString separator() const { return m_separator; }
    // Silent, as is setFirstRowIsHeader(): a receiver of cvsTextChanged does not hear that the
    // same text is to be read differently.
    void setSeparator(const QString &separator) { m_separator = separator; }
    bool firstRowIsHeader() const { return m_firstRowIsHeader; }
    void setFirstRowIsHeader(bool value) { m_firstRowIsHeader = value; }

signals:
    // Connections have to use this spelling, cvs, although the property is csvText.
    void cvsTextChanged(const QString &cvsName, const QString &cvsText);

private:
    QString m_name, m_csvText, m_separator;
    // The first line is taken as column names unless this is turned off.
    bool m_firstRowIsHeader = true;
};

// One sheet of an .xlsx file named by path (used as it is, not resolved against the template).
class ExcelDesc : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString filePath READ filePath WRITE setFilePath)
    Q_PROPERTY(QString sheetName READ sheetName WRITE setSheetName)
    Q_PROPERTY(bool firstRowIsHeader READ firstRowIsHeader WRITE setFirstRowIsHeader)
public:
    explicit ExcelDesc(QObject *parent = nullptr) : QObject(parent) {}
    // Only stores the values; the file is not opened and need not exist yet.
    ExcelDesc(const QString &name, const QString &filePath, const QString &sheetName, bool firstRowIsHeader);
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString filePath() const { return m_filePath; }
    // Sends no signal, so a source already read from the old path has to be refreshed by whoever
    // changes it.
    void setFilePath(const QString &path) { m_filePath = path; }
    QString sheetName() const { return m_sheetName; }
    // Not checked against the sheets of the file.
    void setSheetName(const QString &name) { m_sheetName = name; }
    bool firstRowIsHeader() const { return m_firstRowIsHeader; }
    void setFirstRowIsHeader(bool value) { m_firstRowIsHeader = value; }

private:
    QString m_name, m_filePath, m_sheetName;
    bool m_firstRowIsHeader = true;
};

// One variable; its kind and pass are set when it is created and never stored.
class VarDesc : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QVariant value READ value WRITE setValue)
    Q_PROPERTY(bool isMandatory READ isMandatory WRITE setMandatory)
    Q_PROPERTY(int dataType READ dataType WRITE setDataType)
public:
    explicit VarDesc(QObject *parent = nullptr) : QObject(parent) {}
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QVariant value() const { return m_value; }
    // Stored as given: the value is not converted to dataType, and setting the type later does not
    // convert it either.
    void setValue(const QVariant &value) { m_value = value; }
    bool isMandatory() const { return m_mandatory; }
    // Only a mark; an empty value is still accepted by setValue().
    void setMandatory(bool value) { m_mandatory = value; }
    int dataType() const { return m_dataType; }
    // A plain int, so that the property can be stored as a number; it starts as Enums::Undefined.
    void setDataType(int type) { m_dataType = type; }
    VariableKind varType() const { return m_kind; }
    // Not a property, so whoever creates a variable that is not a user variable has to call this.
    void setVarType(VariableKind kind) { m_kind = kind; }
    RenderPass renderPass() const { return m_pass; }
    // Likewise kept out of the template: a variable meant for another pass than the first needs
    // this call each time it is created.
    void setRenderPass(RenderPass pass) { m_pass = pass; }

private:
    QString m_name;
    QVariant m_value;
    bool m_mandatory = false;
    int m_dataType = Enums::Undefined;
    // The defaults fit a variable loaded from a template, which brings neither kind nor pass with
    // it.
    VariableKind m_kind = UserVariable;
    RenderPass m_pass = FirstPass;
};

} // namespace Tabulon
