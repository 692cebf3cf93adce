#pragma once

#include <QDialog>

// Stands in for the image conversion tool until its own lands: an empty window.
class ImageConvertDlg : public QDialog
{
    Q_OBJECT
public:
    explicit ImageConvertDlg(QWidget *parent = nullptr) : QDialog(parent) {}
};
