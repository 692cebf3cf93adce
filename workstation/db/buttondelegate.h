#pragma once

#include <QItemDelegate>

// Paints the settings button in column 2 of the batch action table for the actions that have
// settings, and reports a left click on it.
class ButtonDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit ButtonDelegate(QObject *parent = nullptr);

    // The operation codes whose action has a settings dialog.
    static bool hasSettings(int actionCmd);
    // The 20 x 20 button rectangle centred in a cell.
    static QRect buttonRect(const QRect &cell);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    void buttonClicked(QModelIndex index);
};
