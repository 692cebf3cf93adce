#pragma once

#include <QDialog>
#include <QPixmap>
#include <QString>

#include <Magick++.h>

#include <memory>

namespace Ui {
class ImageSplitDlg;
}

// "图像分割": cuts one image in two at a line chosen on a preview, writing base-1 and base-2
// beside it. A file that does not read as an image is refused ("图像损坏") before the dialog is
// ever shown: exec() then returns Rejected at once.
class ImageSplitDlg : public QDialog
{
    Q_OBJECT
public:
    explicit ImageSplitDlg(const QString &imagePath, QWidget *parent = nullptr);
    ~ImageSplitDlg() override;

    int exec() override;

public slots:
    // Redraws the preview with the cutting line of direction dir (1 a column, 2 a row) at percent,
    // which is a position in image pixels.
    void updatePixmapView(int dir, int percent);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private slots:
    void on_btn_confirm_clicked();
    void on_btn_cancel_clicked();

private:
    bool loadImage();
    int direction() const;
    void applyDirection();
    void redraw();

    std::unique_ptr<Ui::ImageSplitDlg> ui;
    Magick::Image m_image;
    QPixmap m_pixmap;
    QString m_imagePath;
    bool m_broken = false;
};
