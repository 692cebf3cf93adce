/*
 * Builds the About box from its form and passes a clicked link to the desktop's default handler.
 */
#include "aboutusdlg.h"
#include "ui_aboutusdlg.h"

#include <QDesktopServices>

AboutUsDlg::AboutUsDlg(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AboutUsDlg)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

// Defaulted here, where ui_aboutusdlg.h makes Ui::AboutUsDlg complete, since unique_ptr cannot
// delete an incomplete type.
AboutUsDlg::~AboutUsDlg() = default;

void AboutUsDlg::on_textBrowser_anchorClicked(const QUrl &link)
{
    QDesktopServices::openUrl(link);
}
