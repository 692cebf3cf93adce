#pragma once

#include <QDialog>

class QButtonGroup;
class QFrame;
class QSpinBox;

// How TIFF and JPEG files are compressed when pages are written (settings group "compression",
// stored as the compression numbers of settings.ini). 确定 writes the four values. Modal, deleted
// by its creator.
class ImageCompressSetDlg : public QDialog
{
    Q_OBJECT
public:
    explicit ImageCompressSetDlg(QWidget *parent = nullptr);

public slots:
    void on_btn_confirm_clicked();
    void on_btn_cancel_clicked();

private:
    QButtonGroup *m_tifColor = nullptr;
    QButtonGroup *m_tifBw = nullptr;
    QButtonGroup *m_jpeg = nullptr;
    QButtonGroup *m_quality = nullptr;
    QFrame *m_qualityFrame = nullptr;
    QSpinBox *m_customQuality = nullptr;
};
