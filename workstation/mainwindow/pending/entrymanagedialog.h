#pragma once

#include <QDialog>

// Stands in for the entry library page until its own lands: an empty window.
class EntryManageDialog : public QDialog
{
    Q_OBJECT
public:
    explicit EntryManageDialog(QWidget *parent = nullptr) : QDialog(parent) {}
};
