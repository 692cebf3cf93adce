#pragma once

#include <QDialog>

// Stands in for the OCR configuration dialog until its own lands: an empty window.
class OcrCfgDlg : public QDialog
{
    Q_OBJECT
public:
    explicit OcrCfgDlg(QWidget *parent = nullptr) : QDialog(parent) {}
};
