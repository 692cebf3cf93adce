#pragma once

#include <QDialog>

#include <opencv2/core.hpp>

class QLabel;
class QSlider;
class QSpinBox;

// Brightness, contrast and saturation of 图像调整 (settings group "colour"), with a live preview of
// a copy of the current page. 保存 writes the three values; the dialog changes no page. Modal,
// deleted by its creator.
class ImageColourSetDlg : public QDialog
{
    Q_OBJECT
public:
    explicit ImageColourSetDlg(QWidget *parent = nullptr);

    // Keeps a copy of the page and redraws the preview.
    void setImage(cv::Mat page);

public slots:
    void updateView();
    void on_btn_save_clicked();
    void on_btn_cancel_clicked();

private:
    QSlider *m_brightness = nullptr;
    QSlider *m_contrast = nullptr;
    QSlider *m_saturation = nullptr;
    QLabel *m_preview = nullptr;
    cv::Mat m_page;
};
