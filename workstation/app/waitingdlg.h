#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class QMovie;

namespace Ui {
class WaitingDlg;
}

// The frameless, window-modal progress dialog of long jobs: a line of progress text, a looping
// strip and the button "取消". It does no work and never closes itself: its owner feeds it text
// through processUpdate, raises its own cancel flag on sigCancel, and closes the dialog when the
// job has finished.
class WaitingDlg : public QDialog
{
    Q_OBJECT

public:
    explicit WaitingDlg(QWidget *parent = nullptr);
    ~WaitingDlg() override;

    // Runs the dialog modally until finished() holds. Closed any other way (Escape) while the job
    // still runs, it counts as a cancel (sigCancel) and is shown again, so the caller never goes
    // on while its job still uses what the caller owns.
    void execUntil(const std::function<bool()> &finished);

    // The progress text shown.
    QString progressText() const;

public slots:
    void processUpdate(QString str);

signals:
    void sigCancel();

private slots:
    void on_pushButton_clicked();

private:
    std::unique_ptr<Ui::WaitingDlg> ui;
    std::unique_ptr<QMovie> m_movie;
};
