#pragma once

#include <QDialog>

// Stands in for the page-margin dialog until the image settings' own lands: an empty window.
class PageMarginSetDlg : public QDialog
{
    Q_OBJECT
public:
    explicit PageMarginSetDlg(QWidget *parent = nullptr) : QDialog(parent) {}

signals:
    void sigMarginChanged(int left, int top, int right, int bottom);
};
