#pragma once

#include <QDialog>

// Stands in for the PDF page-count tool until its own lands: an empty window.
class PdfToolDlg : public QDialog
{
    Q_OBJECT
public:
    explicit PdfToolDlg(QWidget *parent = nullptr) : QDialog(parent) {}
};
