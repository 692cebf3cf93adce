#pragma once

#include <QWidget>

// Stands in for the split and join tool until its own lands: an empty window.
class BatchSplitJoinTool : public QWidget
{
    Q_OBJECT
public:
    explicit BatchSplitJoinTool(QWidget *parent = nullptr) : QWidget(parent) {}
};
