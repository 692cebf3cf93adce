#pragma once
// The report library's about box: what the library is, who makes it, its licence, its version.

#include <QDialog>

namespace Tabulon {

class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget *parent = nullptr);
};

} // namespace Tabulon
