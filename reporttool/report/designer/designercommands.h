#pragma once
// The undo commands of a designer page. A command keeps object names, never pointers, and finds
// its objects again on the page by name, so it survives the objects being deleted and re-created.

#include "basedesignintf.h"

#include <QList>
#include <QMap>
#include <QPointF>
#include <QSharedPointer>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace Tabulon {

class PageDesignIntf;
class BandDesignIntf;
class LayoutDesignIntf;
class ItemsReaderIntf;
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

struct NamedItemPos
{
    QString objectName;
    QPointF pos;
};

struct NamedItemSize
{
    QString objectName;
    QSizeF size;
};

// One user action that changes several things. A member that fails takes back the members that
// already ran, so the group either happens whole or not at all.
class CommandGroup : public AbstractPageCommand
{
public:
    static QSharedPointer<CommandGroup> create();
    bool execute() override;
    void revert() override;
    void addCommand(CommandPtr command, bool execute) override;
    int count() const { return m_commands.size(); }

private:
    QList<CommandPtr> m_commands;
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

// Takes the selected items away, keeping them as template text (also put on the clipboard).
class CutCommand : public AbstractPageCommand
{
public:
    static CommandPtr create(PageDesignIntf *page);
    bool execute() override;
    void revert() override;

private:
    QString m_xml;
    QVector<QString> m_names;
};

class DeleteItemCommand : public AbstractPageCommand
{
public:
    static CommandPtr create(PageDesignIntf *page, BaseDesignIntf *object);
    bool execute() override;
    void revert() override;

private:
    QString m_xml;
    QString m_typeKey;
    QString m_itemName;
    QString m_layoutName;
};

// Dissolves a layout: its children stay where they stand, in the layout's parent.
class DeleteLayoutCommand : public AbstractPageCommand
{
public:
    static CommandPtr create(PageDesignIntf *page, LayoutDesignIntf *layout);
    bool execute() override;
    void revert() override;

private:
    QStringList m_childNames;
    QString m_parentLayoutName;
    QString m_xml;
    QString m_typeKey;
    QString m_layoutName;
};

// Recorded after the scene inserted the band; redo inserts one of the same type again.
class InsertBandCommand : public AbstractPageCommand
{
public:
    static CommandPtr create(PageDesignIntf *page, const QString &bandName);
    bool execute() override;
    void revert() override;

private:
    int m_bandType = 0;
    QString m_bandName;
    QString m_parentBandName;
};

// Puts the selected items into a new layout; the vertical command differs only in its direction.
class InsertHLayoutCommand : public AbstractPageCommand
{
public:
    static CommandPtr create(PageDesignIntf *page);
    bool execute() override;
    void revert() override;

protected:
    static CommandPtr fill(InsertHLayoutCommand *command, PageDesignIntf *page);
    virtual BaseDesignIntf *build();
    virtual const char *layoutClass() const { return "Tabulon::HorizontalLayout"; }

private:
    QString m_layoutName;
    QString m_parentItemName;
    QMap<QString, QPointF> m_itemPositions;
};

class InsertVLayoutCommand : public InsertHLayoutCommand
{
public:
    static CommandPtr create(PageDesignIntf *page);

protected:
    BaseDesignIntf *build() override;
    const char *layoutClass() const override { return "Tabulon::VerticalLayout"; }
};

class InsertItemCommand : public AbstractPageCommand
{
public:
    static CommandPtr create(PageDesignIntf *page, const QString &typeKey, const QPointF &pos,
                             const QSizeF &size);
    bool execute() override;
    void revert() override;

private:
    QPointF m_pos;
    QSizeF m_size;
    QString m_typeKey;
    QString m_itemName;
};

// Inserts the objects of a template text into one container. Only item types are taken: a band,
// a page or an unknown class in the text is skipped.
class PasteCommand : public AbstractPageCommand
{
public:
    static CommandPtr create(PageDesignIntf *page, const QString &xml, const QString &targetName);
    bool execute() override;
    void revert() override;

private:
    bool insertObject(ItemsReaderIntf *reader);

    QString m_xml;
    QString m_targetName;
    QVector<QString> m_names;
};

class PosChangedCommand : public AbstractPageCommand
{
public:
    // From the scene's position snapshot to where the objects stand now.
    static CommandPtr create(PageDesignIntf *page);
    bool execute() override;
    void revert() override;

private:
    void apply(const QVector<NamedItemPos> &positions);

    QVector<NamedItemPos> m_oldPositions;
    QVector<NamedItemPos> m_newPositions;
};

class SizeChangedCommand : public AbstractPageCommand
{
public:
    // From the scene's size snapshot to the objects' sizes now.
    static CommandPtr create(PageDesignIntf *page);
    bool execute() override;
    void revert() override;

private:
    void apply(const QVector<NamedItemSize> &sizes);

    QVector<NamedItemSize> m_oldSizes;
    QVector<NamedItemSize> m_newSizes;
};

// The deletion of a band with the bands connected to it, each with its items.
CommandPtr buildBandDeleteCommand(PageDesignIntf *page, BandDesignIntf *band);

} // namespace Tabulon
