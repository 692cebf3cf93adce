#pragma once

#include <QDialog>

// Stands in for the split tool until its own lands: an empty window.
class SplitToolDlg : public QDialog
{
    Q_OBJECT
public:
    explicit SplitToolDlg(QWidget *parent = nullptr) : QDialog(parent) {}
};
