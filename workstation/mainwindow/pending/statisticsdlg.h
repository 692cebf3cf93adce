#pragma once

#include <QDialog>

// Stands in for the statistics tool until its own lands: an empty window.
class StatisticsDlg : public QDialog
{
    Q_OBJECT
public:
    explicit StatisticsDlg(QWidget *parent = nullptr) : QDialog(parent) {}
};
