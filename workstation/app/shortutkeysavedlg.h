#pragma once

#include <QDialog>

class QKeySequenceEdit;

// The key capture dialog: the operator presses the new key combination, which the caller reads as
// portable text after the dialog was accepted.
class ShortutkeySaveDlg : public QDialog
{
    Q_OBJECT

public:
    explicit ShortutkeySaveDlg(QWidget *parent = nullptr);

    // The captured sequence in portable text ("Ctrl+Z"); empty when nothing was typed.
    QString keySequenceText() const;

private:
    QKeySequenceEdit *m_keyEdit = nullptr;
};
