#pragma once

#include <QDialog>

// Stands in for the compression dialog until its own lands: an empty window.
class ImageCompressSetDlg : public QDialog
{
    Q_OBJECT
public:
    explicit ImageCompressSetDlg(QWidget *parent = nullptr) : QDialog(parent) {}
};
