/*
 * Loads the settings, styles the whole application and puts a centred label in the window, in that
 * order, all within the constructor.
 */
#include "startwindow.h"

#include "settingshelper.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QIcon>
#include <QLabel>

namespace {

void applyStyleSheet()
{
    // If the resource cannot be opened, the application quietly keeps its current look.
    QFile css(QStringLiteral(":/qss/normalstyle.css"));
    if (css.open(QIODevice::ReadOnly))
        qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
}

} // namespace

StartWindow::StartWindow(QWidget *parent)
    : QMainWindow(parent)
{
    SettingsHelper::loadSettings();
    applyStyleSheet();
    setWindowIcon(QIcon(QStringLiteral(":/images/logo_vorn_kp.ico")));
    setWindowTitle(QStringLiteral("corvane_vorn"));
    auto *area = new QLabel(QStringLiteral("corvane_vorn"), this);
    area->setAlignment(Qt::AlignCenter);
    setCentralWidget(area);
    qDebug() << "workstation window ready";
}
