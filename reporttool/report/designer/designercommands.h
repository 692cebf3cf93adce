#pragma once
// The undo commands of a designer page. A command keeps object names, never pointers, and finds
// its objects again on the page by name, so it survives the objects being deleted and re-created.

#include "basedesignintf.h"

#include <QPointF>
#include <QSharedPointer>
#include <QString>
#include <QVariant>

namespace Tabulon {

class PageDesignIntf;
class CommandIf;
using CommandPtr = QSharedPointer<CommandIf>;

class CommandIf
{
public:
    virtual ~CommandIf() = default;
    virtual bool execute() = 0;
    virtual void revert() = 0;
    // Only a group of commands takes members; every other command ignores them.
    virtual void addCommand(CommandPtr command, bool execute);
};

class AbstractPageCommand : public CommandIf
{
public:
    PageDesignIntf *page() const { return m_page; }
    void setPage(PageDesignIntf *page) { m_page = page; }

private:
    PageDesignIntf *m_page = nullptr;
};

// Moves a band with its child bands to the place of another band, by band index.
class BandMoveFromToCommand : public AbstractPageCommand
{
public:
    static CommandPtr create(PageDesignIntf *page, int from, int to);
    bool execute() override;
    void revert() override;

private:
    int m_from = 0;
    int m_to = 0;
    int m_reverseFrom = 0;
    int m_reverseTo = 0;
};

class PropertyChangedCommand : public AbstractPageCommand
{
public:
    static CommandPtr create(PageDesignIntf *page, const QString &objectName,
                             const QString &propertyName, const QVariant &oldValue,
                             const QVariant &newValue);
    bool execute() override;
    void revert() override;

private:
    void apply(const QVariant &value);

    QString m_objectName;
    QString m_propertyName;
    QVariant m_oldValue;
    QVariant m_newValue;
};

// A change of itemAlign; going back to the designed alignment also puts the object back where it
// stood when the change was recorded.
class PropertyItemAlignChangedCommand : public AbstractPageCommand
{
public:
    static CommandPtr create(PageDesignIntf *page, const QString &objectName, int oldValue,
                             int newValue, const QPointF &savedPos);
    bool execute() override;
    void revert() override;

private:
    QString m_objectName;
    QString m_propertyName = QStringLiteral("itemAlign");
    int m_oldValue = 0;
    int m_newValue = 0;
    QPointF m_savedPos;
};

class PropertyObjectNameChangedCommand : public AbstractPageCommand
{
public:
    static CommandPtr create(PageDesignIntf *page, const QString &oldName, const QString &newName);
    bool execute() override;
    void revert() override;

private:
    QString m_oldName;
    QString m_newName;
};

} // namespace Tabulon
