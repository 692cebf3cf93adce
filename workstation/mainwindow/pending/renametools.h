#pragma once

#include <QWidget>

// Stands in for the rename tool until its own lands: an empty window.
class RenameTools : public QWidget
{
    Q_OBJECT
public:
    explicit RenameTools(QWidget *parent = nullptr) : QWidget(parent) {}
};
