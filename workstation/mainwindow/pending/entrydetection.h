#pragma once

#include <QWidget>

// Stands in for the entry sheet check until its own lands: an empty window.
class EntryDetection : public QWidget
{
    Q_OBJECT
public:
    explicit EntryDetection(QWidget *parent = nullptr) : QWidget(parent) {}
};
