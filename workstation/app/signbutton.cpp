/*
 * Shows the given text on the chip and sends the same text back through sigDelete.
 */
#include "signbutton.h"
#include "ui_signbutton.h"

SignButton::SignButton(const QString &text, QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::SignButton)
    , m_text(text)
{
    ui->setupUi(this);
    ui->lb_text->setText(text);
    setProperty("text", text);
}

// Defined here because unique_ptr needs the complete Ui::SignButton to delete it.
SignButton::~SignButton() = default;

void SignButton::on_toolButton_clicked()
{
    emit sigDelete(m_text);
}
