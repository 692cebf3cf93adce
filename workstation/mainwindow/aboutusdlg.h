#pragma once

#include <QDialog>
#include <QUrl>

#include <memory>

namespace Ui {
class AboutUsDlg;
}

// The small "关于我们" box: a rich-text page about the supplier whose links open outside the
// program.
class AboutUsDlg : public QDialog
{
    Q_OBJECT

public:
    explicit AboutUsDlg(QWidget *parent = nullptr);
    ~AboutUsDlg() override;

private slots:
    void on_textBrowser_anchorClicked(const QUrl &link);

private:
    std::unique_ptr<Ui::AboutUsDlg> ui;
};
