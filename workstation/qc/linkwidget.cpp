/*
 * Edits a list of texts as a row of cells, with field choosers at even rows and joiners at odd
 * rows, and reads the cells back into a list. The two buttons are list items too and take the last
 * two rows, which is why the element count is the item count minus two. setFields has to be called
 * before setLinkList, because a chooser gets its choices when it is created.
 */
#include "linkwidget.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

LinkWidget::LinkWidget(QWidget *parent)
    : QListWidget(parent)
{
    setFlow(QListView::LeftToRight);
    setSpacing(6);
    // Even an empty list needs the two button items, since elementCount subtracts them.
    setLinkList({});
}

void LinkWidget::setFields(const QStringList &fields)
{
    m_fields = fields;
}

void LinkWidget::setLinkList(const QStringList &list)
{
    clear();
    for (int i = 0; i < list.size(); ++i)
        insertElement(i, i % 2 == 0, list[i]);
    for (const QString &caption : {QStringLiteral("添加"), QStringLiteral("删除")}) {
        auto *button = new QPushButton(caption);
        button->setObjectName(QStringLiteral("QPushButton"));
        auto *item = new QListWidgetItem(this);
        item->setSizeHint(button->sizeHint());
        setItemWidget(item, button);
        if (caption == QStringLiteral("添加"))
            connect(button, &QPushButton::clicked, this, &LinkWidget::appendField);
        else
            connect(button, &QPushButton::clicked, this, &LinkWidget::delField);
    }
}

QStringList LinkWidget::linkList() const
{
    QStringList list;
    for (int i = 0; i < elementCount(); ++i) {
        QWidget *widget = itemWidget(item(i));
        if (auto *combo = qobject_cast<QComboBox *>(widget))
            list << combo->currentText();
        else if (auto *edit = qobject_cast<QLineEdit *>(widget))
            list << edit->text();
    }
    return list;
}

void LinkWidget::appendField()
{
    const QString first = m_fields.value(0);
    if (elementCount() == 0) {
        insertElement(0, true, first);
        return;
    }
    const int end = elementCount();
    // A joiner and a field are added together to keep the alternation: [A] becomes [A, -, A].
    insertElement(end, false, QStringLiteral("-"));
    insertElement(end + 1, true, first);
}

void LinkWidget::delField()
{
    // Fewer than three items means that only the buttons are left.
    if (count() < 3)
        return;
    removeElement(elementCount() - 1);
    // Takes the joiner that led to the removed field: [A, -, B] becomes [A]. A lone field has
    // none.
    if (elementCount() > 0)
        removeElement(elementCount() - 1);
}

void LinkWidget::insertElement(int row, bool field, const QString &text)
{
    auto *item = new QListWidgetItem;
    insertItem(row, item);
    if (field) {
        auto *combo = new QComboBox;
        combo->addItems(m_fields);
        // A text that is not among the choices leaves the chooser on its first entry.
        if (m_fields.contains(text))
            combo->setCurrentText(text);
        item->setSizeHint(combo->sizeHint());
        setItemWidget(item, combo);
    } else {
        auto *edit = new QLineEdit(text);
        edit->setMinimumWidth(20);
        edit->setMaxLength(1);
        edit->setAlignment(Qt::AlignCenter);
        item->setSizeHint(QSize(20, 20));
        setItemWidget(item, edit);
    }
}

void LinkWidget::removeElement(int row)
{
    QListWidgetItem *gone = item(row);
    if (QWidget *widget = itemWidget(gone)) {
        removeItemWidget(gone);
        widget->deleteLater();
    }
    // takeItem passes ownership to the caller, so the item is deleted here.
    delete takeItem(row);
}
