#pragma once

#include <QFrame>
#include <QString>

#include <memory>

namespace Ui {
class SignButton;
}

// A removable chip: a rounded label with a small red "X". Pressing the X reports the chip's text;
// the owner removes the chip.
class SignButton : public QFrame
{
    Q_OBJECT

public:
    explicit SignButton(const QString &text, QWidget *parent = nullptr);
    ~SignButton() override;

signals:
    void sigDelete(QString labelText);

private slots:
    void on_toolButton_clicked();

private:
    std::unique_ptr<Ui::SignButton> ui;
    QString m_text;
};
