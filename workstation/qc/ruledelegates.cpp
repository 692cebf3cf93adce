/*
 * Provides the in-place editors of the rule tables: a combo box, a check box and a link editor.
 * Each delegate creates its widget, fills it from the cell and on commit writes two roles, the
 * text the operator sees and the value kept under RuleSchemes::storedRole. The combo box has an
 * extra step: choosing an item that takes an argument opens a prompt, and the answer waits in the
 * editor's object name until the commit appends it to both values.
 */
#include "ruledelegates.h"

#include "linkwidget.h"
#include "ruleschemes.h"
#include "uihelper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListView>

namespace {

// Items whose commit carries ":" and the argument.
const QStringList argumentItems{QStringLiteral("{固定值}"), QStringLiteral("{多选值}"),
                                QStringLiteral("{范围值}"), QStringLiteral("等于"),
                                QStringLiteral("大于等于"), QStringLiteral("大于"),
                                QStringLiteral("小于等于"), QStringLiteral("小于")};

// The column's argument before the edit: the part after the last ":" of its shown text.
QString previousArgument(const QString &shown)
{
    // Without the test, section() would return the whole text when there is no ":". "大于:5" gives
    // "5", "不限" gives an empty text.
    return shown.contains(QLatin1Char(':')) ? shown.section(QLatin1Char(':'), -1) : QString();
}

} // namespace

QString askRuleArgument(QWidget *parent, const QString &item, const QString &previous)
{
    bool ok = false;
    // The three items in braces must be handled before the argumentItems test below, since that
    // list holds them too and would ask for a number instead.
    if (item == QStringLiteral("{固定值}")) {
        const QString text = UiHelper::getText(parent, QStringLiteral("固定值"),
                                               QStringLiteral("请输入固定值："), &ok);
        // Only this prompt falls back to the earlier argument on cancel; the others pass on
        // whatever the helper returns.
        return ok ? text : previous;
    }
    if (item == QStringLiteral("{多选值}"))
        return UiHelper::getText(parent, QStringLiteral("多选值"),
                                 QStringLiteral("请输入多选值,用‘,’分割如长期,短期："), &ok);
    if (item == QStringLiteral("{范围值}"))
        return UiHelper::getText(parent, QStringLiteral("范围值"),
                                 QStringLiteral("请输入范围值,用‘-’连接如2000-2025："), &ok);
    // What remains of the list are the length comparisons; their number is asked for with the
    // bounds 0 and 65535 and returned as text.
    if (argumentItems.contains(item))
        return QString::number(UiHelper::getInt(parent, QStringLiteral("长度"),
                                                QStringLiteral("请输入长度："), 0, 0, 65535, 1, &ok));
    return QString();
}

ComboBoxDelegate::ComboBoxDelegate(const QStringList &items, QObject *parent)
    : QItemDelegate(parent)
    , m_items(items)
{
}

ComboBoxDelegate::~ComboBoxDelegate() = default;

void ComboBoxDelegate::setItems(const QStringList &items)
{
    m_items = items;
}

QWidget *ComboBoxDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                        const QModelIndex &) const
{
    auto *combo = new QComboBox(parent);
    combo->setView(new QListView(combo));
    combo->addItems(m_items);
    return combo;
}

void ComboBoxDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = static_cast<QComboBox *>(editor);
    const QString shown = index.data(Qt::EditRole).toString();
    const QStringList parts = shown.split(QLatin1Char(':'));
    // findText gives -1 for a text not in the list, which qMax turns into the first item. A cell
    // showing "大于:5" selects "大于" and keeps "5" as the pending argument.
    combo->setCurrentIndex(qMax(0, combo->findText(parts.first(), Qt::MatchExactly | Qt::MatchCaseSensitive)));
    // The pending argument travels with the editor until the commit.
    combo->setObjectName(parts.size() > 1 ? parts.last() : QString());
    // A view may fill an open editor again when the model changes. The flag keeps the handler
    // below from being connected twice, which would ask for the argument twice per choice.
    if (combo->property("argumentStep").toBool())
        return;
    combo->setProperty("argumentStep", true);
    const QString before = previousArgument(shown);
    // activated comes from the operator's choice and not from setCurrentIndex, so filling the
    // editor opens no prompt. Choosing the current item again does, which lets an argument be
    // changed alone.
    connect(combo, QOverload<int>::of(&QComboBox::activated), combo, [combo, before](int) {
        combo->setObjectName(askRuleArgument(combo, combo->currentText(), before));
    });
}

void ComboBoxDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                    const QModelIndex &index) const
{
    auto *combo = static_cast<QComboBox *>(editor);
    const QString text = combo->currentText();
    QString shown = text;
    // Column 0 stores its text, the others the position in the item list, so the order of the
    // items is part of the stored value. In a column listing "不限", "大于" and so on, "大于" with
    // argument 5 is shown as "大于:5" and stored as "1:5".
    QString stored = index.column() == 0 ? text : QString::number(combo->currentIndex());
    if (argumentItems.contains(text)) {
        shown += QLatin1Char(':') + combo->objectName();
        stored += QLatin1Char(':') + combo->objectName();
    }
    model->setData(index, shown, Qt::EditRole);
    model->setData(index, stored, RuleSchemes::storedRole);
    // Emitted after both roles are written, so a receiver can read the finished cell; the text it
    // gets is the bare item without the argument.
    emit dataChanged(text, index);
}

CheckBoxDelegate::~CheckBoxDelegate() = default;

QWidget *CheckBoxDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                        const QModelIndex &) const
{
    auto *box = new QCheckBox(parent);
    box->setStyleSheet(QStringLiteral("QCheckBox::indicator {padding:auto;}"));
    return box;
}

void CheckBoxDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // Reads the shown text, not the stored flag: anything but "是", an empty cell included, starts
    // unchecked.
    static_cast<QCheckBox *>(editor)->setChecked(index.data(Qt::EditRole).toString() == QStringLiteral("是"));
}

void CheckBoxDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                    const QModelIndex &index) const
{
    const bool checked = static_cast<QCheckBox *>(editor)->isChecked();
    model->setData(index, checked ? QStringLiteral("是") : QStringLiteral("否"), Qt::EditRole);
    model->setData(index, checked, RuleSchemes::storedRole);
}

LinkFieldDelegate::~LinkFieldDelegate() = default;

void LinkFieldDelegate::setItems(const QStringList &items)
{
    // Handed over in createEditor, so an editor already open keeps the fields it was given.
    m_items = items;
}

QWidget *LinkFieldDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                         const QModelIndex &) const
{
    auto *widget = new LinkWidget(parent);
    widget->setFields(m_items);
    return widget;
}

void LinkFieldDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // Filled from the stored list, because the shown text is the elements run together and cannot
    // be split back reliably.
    static_cast<LinkWidget *>(editor)->setLinkList(index.data(RuleSchemes::storedRole).toStringList());
}

void LinkFieldDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                     const QModelIndex &index) const
{
    const QStringList list = static_cast<LinkWidget *>(editor)->linkList();
    model->setData(index, RuleSchemes::compositionText(list), Qt::EditRole);
    model->setData(index, list, RuleSchemes::storedRole);
}
