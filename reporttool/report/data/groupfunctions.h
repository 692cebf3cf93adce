#pragma once
// The aggregates a report prints in footers: COUNT, SUM, AVG, MIN and MAX over the values one
// expression takes each time one data band is rendered.

#include <QHash>
#include <QObject>
#include <QVariant>
#include <QVector>

#include "compactcells.h"

namespace Tabulon {

class BandDesignIntf;
class DataSourceManager;

class GroupFunction : public QObject
{
    Q_OBJECT
public:
    enum DataType { Variable = 0, Field, Script, ContentItem };

    GroupFunction(const QString &expression, const QString &dataBandName, DataSourceManager *manager);

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString data() const { return m_data; }
    DataType dataType() const { return m_dataType; }
    QString dataBandName() const { return m_dataBandName; }
    bool isValid() const { return m_isValid; }
    QString error() const { return m_error; }
    // The values collected since the last clearValues(), in the order the bands rendered.
    QVector<QVariant> values() const;
    void clearValues() { m_first = m_collected.cellCount(0); }
    // Marks the function unusable: its calls show the error in place of a value.
    void setError(const QString &error);

    // The result over every collected value, or, given a page item, over the bands on that page.
    virtual QVariant calculate(QObject *currentPage = nullptr) = 0;

public slots:
    void slotBandRendered(Tabulon::BandDesignIntf *band);
    void slotBandReRendered(Tabulon::BandDesignIntf *oldBand, Tabulon::BandDesignIntf *newBand);

protected:
    int valueCount() const { return m_collected.cellCount(0) - m_first; }
    // Calls take(value) for each value calculate() runs over: the collected ones, or those of the
    // page's bands (an invalid value for a band that gave none).
    template <typename Take>
    void forEachValue(QObject *currentPage, Take take) const;
    QVariant sum(QObject *currentPage) const;
    QVariant extreme(QObject *currentPage, bool largest) const;

private:
    bool readValue(BandDesignIntf *band, QVariant *value);
    void setInvalid(const char *text);

    QString m_name;
    QString m_data;
    DataType m_dataType;
    QString m_dataBandName;
    // Every value collected, kept compactly (a function over a long list collects one a row);
    // values() are those from m_first on, and each band's value is found by its place.
    CompactCells m_collected;
    int m_first = 0;
    QHash<BandDesignIntf *, int> m_valuesByBand;
    DataSourceManager *m_manager;
    bool m_isValid = true;
    QString m_error;
};

class CountGroupFunction : public GroupFunction
{
    Q_OBJECT
public:
    using GroupFunction::GroupFunction;
    QVariant calculate(QObject *currentPage = nullptr) override;
};

class SumGroupFunction : public GroupFunction
{
    Q_OBJECT
public:
    using GroupFunction::GroupFunction;
    QVariant calculate(QObject *currentPage = nullptr) override;
};

class AvgGroupFunction : public GroupFunction
{
    Q_OBJECT
public:
    using GroupFunction::GroupFunction;
    QVariant calculate(QObject *currentPage = nullptr) override;
};

class MinGroupFunction : public GroupFunction
{
    Q_OBJECT
public:
    using GroupFunction::GroupFunction;
    QVariant calculate(QObject *currentPage = nullptr) override;
};

class MaxGroupFunction : public GroupFunction
{
    Q_OBJECT
public:
    using GroupFunction::GroupFunction;
    QVariant calculate(QObject *currentPage = nullptr) override;
};

class GroupFunctionCreator
{
public:
    virtual ~GroupFunctionCreator() = default;
    virtual GroupFunction *createFunction(const QString &expression, const QString &dataBandName,
                                          DataSourceManager *manager) = 0;
};

template <typename Function>
class ConstructorGroupFunctionCreator : public GroupFunctionCreator
{
public:
    explicit ConstructorGroupFunctionCreator(const QString &name) : m_name(name) {}
    GroupFunction *createFunction(const QString &expression, const QString &dataBandName,
                                  DataSourceManager *manager) override
    {
        auto *function = new Function(expression, dataBandName, manager);
        function->setName(m_name);
        return function;
    }

private:
    QString m_name;
};

} // namespace Tabulon
