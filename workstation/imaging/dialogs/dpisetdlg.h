#pragma once

#include <QDialog>
#include <QPair>

class QDialogButtonBox;
class QSpinBox;

// Asks for a horizontal and a vertical resolution (0 to 1000 dpi). Modal; the creator reads
// getDpi() after an accepted exec.
class DpiSetDlg : public QDialog
{
    Q_OBJECT
public:
    explicit DpiSetDlg(QWidget *parent = nullptr);

    void setDpi(int x, int y);
    QPair<int, int> getDpi() const;

private:
    QSpinBox *m_x = nullptr;
    QSpinBox *m_y = nullptr;
};
