#pragma once

#include <QDialog>

// Stands in for the data dictionary page until its own lands: an empty window.
class DictDialog : public QDialog
{
    Q_OBJECT
public:
    explicit DictDialog(QWidget *parent = nullptr) : QDialog(parent) {}
};
