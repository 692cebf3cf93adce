#include "loading.h"

#include <QPixmap>

Loading::Loading(const QString &imagePath, QWidget *parent)
    : QDialog(parent)
    , m_imagePath(imagePath)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setFixedSize(QPixmap(m_imagePath).size());
    setStyleSheet(QStringLiteral("background-image: url(:/images/welcome.jpg);"));
}
