#pragma once

#include <QItemDelegate>
#include <QStringList>

// The cell editors of the entry check's rule tables. Each commits a shown text and a stored value
// under RuleSchemes::storedRole.

// A choice from a list; choosing a rule that takes an argument asks for it at once.
class ComboBoxDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    ComboBoxDelegate(const QStringList &items, QObject *parent = nullptr);
    ~ComboBoxDelegate() override;

    void setItems(const QStringList &items);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;

signals:
    void dataChanged(const QString &text, const QModelIndex &index) const;

private:
    QStringList m_items;
};

// A yes/no flag.
class CheckBoxDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    using QItemDelegate::QItemDelegate;
    ~CheckBoxDelegate() override;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
};

// A link composition, edited in a LinkWidget.
class LinkFieldDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    using QItemDelegate::QItemDelegate;
    ~LinkFieldDelegate() override;

    void setItems(const QStringList &items);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;

private:
    QStringList m_items;
};

// The argument a chosen rule item asks for: the text or number the operator enters, or what a
// cancelled dialog leaves (previous is the cell's argument before the edit). Items that take no
// argument give an empty text without asking.
QString askRuleArgument(QWidget *parent, const QString &item, const QString &previous);
