/*
 * Draws a settings button in the cells whose operation code is in a fixed set, and signals left
 * clicks on it. paint and editorEvent both take the rectangle from buttonRect, so the clickable
 * area matches the drawn one; a change of size or place belongs there.
 */
#include "buttondelegate.h"

#include "actiontablemodel.h"

#include <QApplication>
#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>

ButtonDelegate::ButtonDelegate(QObject *parent)
    : QItemDelegate(parent)
{
}

bool ButtonDelegate::hasSettings(int actionCmd)
{
    static const QSet<int> codes = {203, 202, 201, 46, 54, 55, 43, 22, 70};
    return codes.contains(actionCmd);
}

QRect ButtonDelegate::buttonRect(const QRect &cell)
{
    // In a cell 60 wide and 30 high the button starts (60 - 20) / 2 = 20 to the right and 5 down.
    return QRect(cell.left() + (cell.width() - 20) / 2, cell.top() + (cell.height() - 20) / 2, 20,
                 20);
}

void ButtonDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                           const QModelIndex &index) const
{
    // Outside column 2 the model returns an invalid value, which toInt makes 0; that is not in the
    // set, so nothing is drawn.
    if (!hasSettings(index.data(ActionTableModel::CommandRole).toInt()))
        return;
    QStyleOptionButton button;
    button.rect = buttonRect(option.rect);
    // Without this flag the style would draw the button greyed out.
    button.state = QStyle::State_Enabled;
    button.icon = QIcon(QStringLiteral(":/images/action_set.png"));
    button.iconSize = QSize(20, 20);
    QApplication::style()->drawControl(QStyle::CE_PushButton, &button, painter);
}

bool ButtonDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                 const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Returning true consumes the release of another button, so the base class does not handle
        // it.
        if (mouse->button() != Qt::LeftButton)
            return true;
        if (buttonRect(option.rect).contains(mouse->pos())) {
            qDebug() << "ac button" << index.row();
            emit buttonClicked(index);
            return true;
        }
    }
    return QItemDelegate::editorEvent(event, model, option, index);
}
