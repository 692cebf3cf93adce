#pragma once

#include <QString>
#include <QWidget>

// Stands in for the mosaic tool until its own lands: an empty window.
class MosaicImages : public QWidget
{
    Q_OBJECT
public:
    explicit MosaicImages(const QString &folder, QWidget *parent = nullptr) : QWidget(parent)
    {
        Q_UNUSED(folder)
    }
};
