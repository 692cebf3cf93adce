#include "groupbands.h"

#include "datasourcemanager.h"
#include "scriptenginemanager.h"
#include "tabulonconstants.h"

namespace Tabulon {

namespace {

const bool groupHeaderRegistered =
    registerBandType<GroupBandHeader>(TypeKey::GroupHeader, "GroupHeader");
const bool groupFooterRegistered =
    registerBandType<GroupBandFooter>(TypeKey::GroupFooter, "GroupFooter");

// The row counter of a data band or group, which scripts read through line().
QString rowCounterName(const QObject *band)
{
    return QStringLiteral("line_") + band->objectName().toLower();
}

} // namespace

GroupBandHeader::GroupBandHeader(QObject *owner, QGraphicsItem *parent)
    : BandDesignIntf(BandDesignIntf::GroupHeader, QString::fromLatin1(TypeKey::GroupHeader), owner, parent)
{
    setBandTypeText(tr("GroupHeader"));
    setMarkerColor(bandColor());
    setPositionFixed(false);
}

BaseDesignIntf *GroupBandHeader::createInstance(QObject *owner, QGraphicsItem *parent)
{
    return new GroupBandHeader(owner, parent);
}

QColor GroupBandHeader::bandColor() const
{
    return Qt::darkBlue;
}

bool GroupBandHeader::keepGroupTogether() const
{
    return keepSubdetailTogether();
}

void GroupBandHeader::setKeepGroupTogether(bool value)
{
    if (value == keepSubdetailTogether())
        return;
    const bool quiet = signalsBlocked();
    blockSignals(true);
    setKeepSubdetailTogether(value);
    blockSignals(quiet);
    notifyPropertyChanged(QStringLiteral("keepGroupTogether"), !value, value);
}

QString GroupBandHeader::groupDataSourceName() const
{
    for (BandDesignIntf *band = parentBand(); band; band = band->parentBand()) {
        if (!band->datasourceName().isEmpty())
            return band->datasourceName();
    }
    return QString();
}

QString GroupBandHeader::expandedCondition(DataSourceManager *dataManager)
{
    // One walk: no value put in is read as a reference or run as a script.
    return expandReferences(m_condition, AllReferences, NoEscape, dataManager);
}

void GroupBandHeader::openGroup(DataSourceManager *dataManager)
{
    m_groupOpen = true;
    dataManager->setReportVariable(rowCounterName(this), 1);
    const QString source = groupDataSourceName();
    if (dataManager->containsDatasource(source)) {
        IDataSource *data = dataManager->dataSource(source);
        if (data && data->columnIndexByName(m_groupFieldName) != -1)
            m_groupValue = data->data(m_groupFieldName);
    }
    if (!m_condition.isEmpty())
        m_conditionValue = expandedCondition(dataManager);
}

bool GroupBandHeader::groupValueChanged(DataSourceManager *dataManager)
{
    if (!m_groupOpen)
        return false;
    if (m_groupFieldName.isEmpty() && m_condition.isEmpty()) {
        dataManager->putError(tr("Group field not found"));
        return false;
    }
    if (!m_condition.isEmpty())
        return expandedCondition(dataManager) != m_conditionValue;
    const QString source = groupDataSourceName();
    if (!dataManager->containsDatasource(source)) {
        dataManager->putError(tr("Datasource \"%1\" not found!").arg(source));
        return false;
    }
    IDataSource *data = dataManager->dataSource(source);
    if (!data)
        return false;
    const QVariant current = data->data(m_groupFieldName);
    if (current.isNull() && m_groupValue.isNull())
        return false;
    if (!current.isValid())
        return false;
    return current != m_groupValue;
}

bool GroupBandHeader::isGroupOpen() const
{
    return m_groupOpen;
}

void GroupBandHeader::closeGroup()
{
    m_groupValue = QVariant();
    m_conditionValue.clear();
    m_groupOpen = false;
}

int GroupBandHeader::groupBandIndex() const
{
    return bandIndex();
}

bool GroupBandHeader::groupStartsNewPage() const
{
    return startNewPage();
}

bool GroupBandHeader::groupResetsPageNumber() const
{
    return m_resetPageNumber;
}

GroupBandFooter::GroupBandFooter(QObject *owner, QGraphicsItem *parent)
    : BandDesignIntf(BandDesignIntf::GroupFooter, QString::fromLatin1(TypeKey::GroupFooter), owner, parent)
{
    setBandTypeText(tr("GroupFooter"));
    setMarkerColor(bandColor());
    setPositionFixed(false);
}

BaseDesignIntf *GroupBandFooter::createInstance(QObject *owner, QGraphicsItem *parent)
{
    return new GroupBandFooter(owner, parent);
}

QColor GroupBandFooter::bandColor() const
{
    return Qt::darkBlue;
}

} // namespace Tabulon
