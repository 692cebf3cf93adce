#pragma once

#include <QDialog>

// Stands in for the archive template page until its own lands: an empty window.
class ArchiveTempDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ArchiveTempDialog(QWidget *parent = nullptr) : QDialog(parent) {}
};
