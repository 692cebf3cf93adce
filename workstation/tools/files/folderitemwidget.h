#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

// One row of a folder list: an icon, the name in large blue type, the path in small grey type and
// a delete button. The widget never removes itself: the list it sits in hears sigDelete and
// knows the item by the sender.
class FolderItemWidget : public QWidget
{
    Q_OBJECT

public:
    FolderItemWidget(QString name, QString path, QWidget *parent = nullptr);

signals:
    void sigDelete();

private slots:
    void on_btn_delete_clicked();

private:
    QLabel *lb_ico;
    QLabel *lb_name;
    QLabel *lb_path;
    QToolButton *btn_delete;
};
