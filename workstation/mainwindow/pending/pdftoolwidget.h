#pragma once

#include <QWidget>

// Stands in for the PDF picture tool until its own lands: an empty window.
class PdfToolWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PdfToolWidget(QWidget *parent = nullptr) : QWidget(parent) {}
};
