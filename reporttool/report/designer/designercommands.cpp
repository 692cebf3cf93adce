#include "designercommands.h"

#include "pagedesignintf.h"
#include "pageitemdesignintf.h"

namespace Tabulon {

void CommandIf::addCommand(CommandPtr, bool)
{
}

// ---- band move ----

CommandPtr BandMoveFromToCommand::create(PageDesignIntf *page, int from, int to)
{
    auto *command = new BandMoveFromToCommand;
    command->setPage(page);
    command->m_from = from;
    command->m_to = to;
    return CommandPtr(command);
}

bool BandMoveFromToCommand::execute()
{
    PageItemDesignIntf *pageItem = page() ? page()->pageItem() : nullptr;
    if (!pageItem || m_from == m_to)
        return false;
    BandDesignIntf *band = pageItem->bandByIndex(m_from);
    if (!band)
        return false;
    m_reverseTo = band->lowestChildBandIndex(QSet<int>());
    pageItem->moveBandIndex(m_from, m_to);
    m_reverseFrom = band->bandIndex();
    return true;
}

void BandMoveFromToCommand::revert()
{
    if (PageItemDesignIntf *pageItem = page() ? page()->pageItem() : nullptr)
        pageItem->moveBandIndex(m_reverseFrom, m_reverseTo);
}

// ---- property change ----

CommandPtr PropertyChangedCommand::create(PageDesignIntf *page, const QString &objectName,
                                          const QString &propertyName, const QVariant &oldValue,
                                          const QVariant &newValue)
{
    auto *command = new PropertyChangedCommand;
    command->setPage(page);
    command->m_objectName = objectName;
    command->m_propertyName = propertyName;
    command->m_oldValue = oldValue;
    command->m_newValue = newValue;
    return CommandPtr(command);
}

void PropertyChangedCommand::apply(const QVariant &value)
{
    BaseDesignIntf *object = page()->findItemByName(m_objectName);
    const QByteArray name = m_propertyName.toLatin1();
    if (object && object->property(name.constData()) != value)
        object->setProperty(name.constData(), value);
}

bool PropertyChangedCommand::execute()
{
    apply(m_newValue);
    return true;
}

void PropertyChangedCommand::revert()
{
    apply(m_oldValue);
}

// ---- item alignment ----

CommandPtr PropertyItemAlignChangedCommand::create(PageDesignIntf *page, const QString &objectName,
                                                   int oldValue, int newValue,
                                                   const QPointF &savedPos)
{
    auto *command = new PropertyItemAlignChangedCommand;
    command->setPage(page);
    command->m_objectName = objectName;
    command->m_oldValue = oldValue;
    command->m_newValue = newValue;
    command->m_savedPos = savedPos;
    return CommandPtr(command);
}

bool PropertyItemAlignChangedCommand::execute()
{
    BaseDesignIntf *object = page()->findItemByName(m_objectName);
    if (object && object->property("itemAlign").toInt() != m_newValue)
        object->setProperty("itemAlign", m_newValue);
    return true;
}

void PropertyItemAlignChangedCommand::revert()
{
    BaseDesignIntf *object = page()->findItemByName(m_objectName);
    if (!object)
        return;
    if (object->property("itemAlign").toInt() != m_oldValue)
        object->setProperty("itemAlign", m_oldValue);
    if (m_oldValue == BaseDesignIntf::DesignedItemAlign)
        object->setPos(m_savedPos);
}

// ---- rename ----

CommandPtr PropertyObjectNameChangedCommand::create(PageDesignIntf *page, const QString &oldName,
                                                    const QString &newName)
{
    auto *command = new PropertyObjectNameChangedCommand;
    command->setPage(page);
    command->m_oldName = oldName;
    command->m_newName = newName;
    return CommandPtr(command);
}

bool PropertyObjectNameChangedCommand::execute()
{
    BaseDesignIntf *object = page()->findItemByName(m_oldName);
    if (!object)
        return false;
    object->setObjectName(m_newName);
    object->emitObjectNamePropertyChanged(m_oldName, m_newName);
    return true;
}

void PropertyObjectNameChangedCommand::revert()
{
    BaseDesignIntf *object = page()->findItemByName(m_newName);
    if (!object)
        return;
    object->setObjectName(m_oldName);
    object->emitObjectNamePropertyChanged(m_newName, m_oldName);
}

} // namespace Tabulon
