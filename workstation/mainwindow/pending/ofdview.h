#pragma once

#include <QWidget>

// Stands in for the OFD viewer until its own lands: an empty page.
class OfdView : public QWidget
{
    Q_OBJECT
public:
    explicit OfdView(QWidget *parent = nullptr) : QWidget(parent) {}
};
