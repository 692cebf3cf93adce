#pragma once

#include <QWidget>

// Stands in for the image quality-check tool until its own lands: an empty window.
class QcImageTool : public QWidget
{
    Q_OBJECT
public:
    explicit QcImageTool(QWidget *parent = nullptr) : QWidget(parent) {}
};
