#pragma once

#include <QDialog>
#include <QString>

// Stands in for the image joining tool until its own lands: an empty window.
class ImageMergeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ImageMergeDialog(const QString &folder, QWidget *parent = nullptr) : QDialog(parent)
    {
        Q_UNUSED(folder)
    }
};
