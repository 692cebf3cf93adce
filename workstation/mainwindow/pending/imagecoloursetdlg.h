#pragma once

#include <QDialog>

#include <opencv2/core.hpp>

// Stands in for the colour adjustment dialog until the image settings' own lands: an empty window.
class ImageColourSetDlg : public QDialog
{
    Q_OBJECT
public:
    explicit ImageColourSetDlg(QWidget *parent = nullptr) : QDialog(parent) {}
    void setImage(cv::Mat) {}
};
