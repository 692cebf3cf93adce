/*
 * Shows a looping animation and a line of progress text; the button only emits sigCancel, so
 * control returns to a caller of execUntil through whoever closes the dialog.
 */
#include "waitingdlg.h"

#include "ui_waitingdlg.h"

#include <QMovie>

WaitingDlg::WaitingDlg(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::WaitingDlg>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowModality(Qt::WindowModal);
    ui->label->setStyleSheet(QStringLiteral("background-color: transparent;"));
    m_movie = std::make_unique<QMovie>(QStringLiteral(":/images/waiting.gif"));
    ui->label->setMovie(m_movie.get());
    ui->label->setScaledContents(true);
    m_movie->start();
    ui->label_2->setText(QString());
    // A long progress text is clipped rather than stretching the dialog past its 500 px.
    ui->label_2->setMinimumWidth(1);
}

WaitingDlg::~WaitingDlg() = default;

void WaitingDlg::processUpdate(QString str)
{
    ui->label_2->setText(str);
}

void WaitingDlg::execUntil(const std::function<bool()> &finished)
{
    // finished() is asked only after exec() returns, so even a job already done needs something to
    // close the first showing.
    exec();
    while (!finished()) {
        emit sigCancel();
        exec();
    }
}

QString WaitingDlg::progressText() const
{
    return ui->label_2->text();
}

void WaitingDlg::on_pushButton_clicked()
{
    emit sigCancel();
}
