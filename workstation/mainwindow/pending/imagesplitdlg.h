#pragma once

#include <QDialog>
#include <QString>

// Stands in for the image splitting tool until its own lands: an empty window.
class ImageSplitDlg : public QDialog
{
    Q_OBJECT
public:
    explicit ImageSplitDlg(const QString &imagePath, QWidget *parent = nullptr) : QDialog(parent)
    {
        Q_UNUSED(imagePath)
    }
};
