#pragma once

#include "wmparameter.h"

#include <QDialog>
#include <QFont>
#include <QImage>
#include <QPixmap>

class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QStackedWidget;

// The watermark renderer and the dialog "添加水印" that sets a watermark up on a live preview.
// The static operations draw a watermark into an image in place; they report nothing and are safe
// on several worker threads at once, each on its own image. Their pixels follow from their
// arguments alone: the tiles of the last marks put are kept for the pages after, shared by the threads. The dialog
// (GUI thread) edits its own copy of a WMParameter; its caller reads it after exec.
class WatermarkTool : public QDialog
{
    Q_OBJECT
public:
    explicit WatermarkTool(const QImage &image, QWidget *parent = nullptr);

    void setParameter(WMParameter para);
    WMParameter getParameter() const { return m_parameter; }
    QImage previewImage() const { return m_preview; }

    // Stamps para's kind (0 text, 1 picture, 2 QR code, 3 barcode); any other kind draws nothing.
    static void drawWM(QImage &image, WMParameter para);

public slots:
    static void drawTextWM(QImage &image, WMParameter para);
    static void drawImageWM(QImage &image, WMParameter para);
    static void drawRencodeWM(QImage &new_image, WMParameter para);
    static void drawBarcodeWM(QImage &new_image, WMParameter para);
    static QPixmap drawTextWM(QPixmap pixmap, WMParameter para);
    static QPixmap drawImageWM(QPixmap pixmap, WMParameter para);
    static QPixmap drawRencodeWM(QPixmap pixmap, WMParameter para);
    static QPixmap drawBarcodeWM(QPixmap pixmap, WMParameter para);
    // 10 px per module, no quiet zone; null for an empty text (errorString untouched) or when
    // the text cannot be encoded ("生成二维码失败").
    static QImage getQrCodeImage(QString content, QString &errorString);
    static QImage getBarCodeImage(QString content, QString &errorString);

    void initWindow();
    void updatePixmap();
    void setLabelPixmap(QPixmap pixmap);
    void drawTextWM();
    void drawImageWM();
    void drawRencodeWM();
    void drawBarcodeWM();

private slots:
    void on_comboBox_type_currentIndexChanged(int index);
    void on_comboBox_distribution_currentIndexChanged(int index);
    void on_textEdit_text_textChanged();
    void on_textEdit_rencode_textChanged();
    void on_lineEdit_barcode_textChanged(const QString &text);
    void on_fontComboBox_currentFontChanged(const QFont &font);
    void on_horizontalSlider_valueChanged(int value);
    void on_spinBox_fontsize_valueChanged(int value);
    void on_slider_image_scale_x_valueChanged(int value);
    void on_slider_image_scale_y_valueChanged(int value);
    void on_slider_space_valueChanged(int value);
    void on_slider_leftMargin_valueChanged(int value);
    void on_slider_topMargin_valueChanged(int value);
    void on_slider_opacity_valueChanged(int value);
    void on_slider_rotation_valueChanged(int value);
    void on_spinBox_image_scale_x_valueChanged(int value);
    void on_spinBox_image_scale_y_valueChanged(int value);
    void on_spinBox_space_valueChanged(int value);
    void on_spinBox_leftMargin_valueChanged(int value);
    void on_spinBox_topMargin_valueChanged(int value);
    void on_spinBox_opacity_valueChanged(int value);
    void on_spinbox_rotation_valueChanged(int value);
    void on_spinBox_rencode_w_valueChanged(int value);
    void on_spinBox_rencode_h_valueChanged(int value);
    void on_spinBox_barcode_w_valueChanged(int value);
    void on_spinBox_barcode_h_valueChanged(int value);
    void on_btn_text_color_clicked();
    void on_btn_select_img_clicked();

private:
    void buildForm();
    void previewWith(void (*draw)(QImage &, WMParameter));
    void showPreview(QImage image);
    void takeValue(QSlider *paired, int &field, int value);

    QImage m_source;
    QImage m_preview;
    WMParameter m_parameter;
    bool m_suspended = false;

    // The form; its widgets are children of the dialog.
    QComboBox *comboBox_type = nullptr;
    QStackedWidget *stackedWidget_type = nullptr;
    QPlainTextEdit *textEdit_text = nullptr;
    QFontComboBox *fontComboBox = nullptr;
    QSlider *horizontalSlider = nullptr;
    QSpinBox *spinBox_fontsize = nullptr;
    QPushButton *btn_text_color = nullptr;
    QLineEdit *lineEdit_image = nullptr;
    QPushButton *btn_select_img = nullptr;
    QSlider *slider_image_scale_x = nullptr;
    QSpinBox *spinBox_image_scale_x = nullptr;
    QPushButton *btn_image_scale_link = nullptr;
    QSlider *slider_image_scale_y = nullptr;
    QSpinBox *spinBox_image_scale_y = nullptr;
    QPlainTextEdit *textEdit_rencode = nullptr;
    QSpinBox *spinBox_rencode_w = nullptr;
    QSpinBox *spinBox_rencode_h = nullptr;
    QLineEdit *lineEdit_barcode = nullptr;
    QSpinBox *spinBox_barcode_w = nullptr;
    QSpinBox *spinBox_barcode_h = nullptr;
    QComboBox *comboBox_distribution = nullptr;
    QStackedWidget *stackedWidget_distribution = nullptr;
    QSlider *slider_space = nullptr;
    QSpinBox *spinBox_space = nullptr;
    QSlider *slider_leftMargin = nullptr;
    QSpinBox *spinBox_leftMargin = nullptr;
    QSlider *slider_topMargin = nullptr;
    QSpinBox *spinBox_topMargin = nullptr;
    QSlider *slider_opacity = nullptr;
    QSpinBox *spinBox_opacity = nullptr;
    QSlider *slider_rotation = nullptr;
    QSpinBox *spinbox_rotation = nullptr;
    QLabel *label_preview = nullptr;
};
