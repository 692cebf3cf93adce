#pragma once
// The group header, which opens, tests and closes its group for the renderer, and the group
// footer.

#include "banddesignintf.h"

namespace Tabulon {

// What the renderer drives on a group header while it prints the rows of a data band.
class IGroupBand
{
public:
    virtual void openGroup(DataSourceManager *dataManager) = 0;
    virtual bool groupValueChanged(DataSourceManager *dataManager) = 0;
    virtual bool isGroupOpen() const = 0;
    virtual void closeGroup() = 0;
    virtual int groupBandIndex() const = 0;
    virtual bool groupStartsNewPage() const = 0;
    virtual bool groupResetsPageNumber() const = 0;
    virtual ~IGroupBand() = default;
};

class GroupBandHeader : public BandDesignIntf, public IGroupBand
{
    Q_OBJECT
    Q_PROPERTY(QString groupFieldName READ groupFieldName WRITE setGroupFieldName)
    Q_PROPERTY(bool splittable READ isSplittable WRITE setSplittable)
    Q_PROPERTY(bool keepGroupTogether READ keepGroupTogether WRITE setKeepGroupTogether)
    Q_PROPERTY(bool startNewPage READ groupStartsNewPage WRITE setStartNewPage)
    Q_PROPERTY(bool resetPageNumber READ groupResetsPageNumber WRITE setResetPageNumber)
    Q_PROPERTY(bool reprintOnEachPage READ reprintOnEachPage WRITE setReprintOnEachPage)
    Q_PROPERTY(QString condition READ condition WRITE setCondition)
public:
    explicit GroupBandHeader(QObject *owner = nullptr, QGraphicsItem *parent = nullptr);
    BaseDesignIntf *createInstance(QObject *owner, QGraphicsItem *parent) override;
    bool isUnique() const override { return false; }
    bool isHeader() const override { return true; }
    bool isGroupHeader() const override { return true; }
    QColor bandColor() const override;

    void openGroup(DataSourceManager *dataManager) override;
    bool groupValueChanged(DataSourceManager *dataManager) override;
    bool isGroupOpen() const override;
    void closeGroup() override;
    int groupBandIndex() const override;
    bool groupStartsNewPage() const override;
    bool groupResetsPageNumber() const override;

    QString groupFieldName() const { return m_groupFieldName; }
    void setGroupFieldName(const QString &name) { m_groupFieldName = name; }
    bool keepGroupTogether() const;
    void setKeepGroupTogether(bool value);
    void setResetPageNumber(bool value) { m_resetPageNumber = value; }
    QString condition() const { return m_condition; }
    void setCondition(const QString &condition) { m_condition = condition; }
    QVariant groupValue() const { return m_groupValue; }

private:
    QString groupDataSourceName() const;
    QString expandedCondition(DataSourceManager *dataManager);

    QString m_groupFieldName;
    QVariant m_groupValue;
    bool m_groupOpen = false;
    bool m_resetPageNumber = false;
    QString m_condition;
    QString m_conditionValue;
};

class GroupBandFooter : public BandDesignIntf
{
    Q_OBJECT
public:
    explicit GroupBandFooter(QObject *owner = nullptr, QGraphicsItem *parent = nullptr);
    BaseDesignIntf *createInstance(QObject *owner, QGraphicsItem *parent) override;
    bool isUnique() const override { return false; }
    bool isFooter() const override { return true; }
    QColor bandColor() const override;
};

} // namespace Tabulon
