/*
 * Lays out a fixed-height row with an icon, two stacked labels and a button, and passes the
 * button's click on as sigDelete without deleting anything itself.
 */
#include "folderitemwidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

FolderItemWidget::FolderItemWidget(QString name, QString path, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FolderItemWidget"));
    resize(400, 60);
    setFixedHeight(60);
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    // The selector matches the object name set above, so the white background applies to the row
    // and not to the labels and button inside it.
    setStyleSheet(QStringLiteral("QWidget#FolderItemWidget{background-color: rgb(255, 255, 255);}"));
    lb_ico = new QLabel(this);
    lb_ico->setObjectName(QStringLiteral("lb_ico"));
    lb_ico->setFixedSize(24, 24);
    lb_ico->setScaledContents(true);
    lb_ico->setPixmap(QPixmap(QStringLiteral(":/images/folder_rename.png")));
    lb_name = new QLabel(name, this);
    lb_name->setObjectName(QStringLiteral("lb_name"));
    lb_name->setStyleSheet(QStringLiteral("font-size: 18px; font-family: \"宋体\"; color: rgb(0, 0, 255);"));
    lb_path = new QLabel(path, this);
    lb_path->setObjectName(QStringLiteral("lb_path"));
    lb_path->setStyleSheet(QStringLiteral("font-size: 13px; font-family: \"宋体\"; color: rgb(102, 102, 102);"));
    btn_delete = new QToolButton(this);
    btn_delete->setObjectName(QStringLiteral("btn_delete"));
    btn_delete->setFixedSize(32, 32);
    btn_delete->setText(QStringLiteral("..."));
    // A tool button shows only its icon by default, so the "..." text appears just when the icon
    // cannot be loaded.
    btn_delete->setIcon(QIcon(QStringLiteral(":/images/ico_cancel.png")));

    auto *texts = new QVBoxLayout;
    texts->addWidget(lb_name);
    texts->addWidget(lb_path);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(lb_ico);
    layout->addLayout(texts, 1);
    layout->addWidget(btn_delete);
    QMetaObject::connectSlotsByName(this);
}

void FolderItemWidget::on_btn_delete_clicked()
{
    emit sigDelete();
}
