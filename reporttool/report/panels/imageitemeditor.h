#pragma once

#include <QByteArray>
#include <QWidget>

#include <memory>

namespace Tabulon {
class IEditableImageItem;
}

// The editor window of an image or SVG item: its picture, loaded from a file or cleared, and the
// resource path it may be loaded from. Nothing reaches the item before Ok.
class ImageItemEditor : public QWidget
{
    Q_OBJECT

public:
    explicit ImageItemEditor(Tabulon::IEditableImageItem *item, QWidget *parent = nullptr);
    ~ImageItemEditor() override;
    // The picture as edited so far.
    QByteArray imageBytes() const { return m_image; }

public slots:
    void on_tbLoadImage_clicked();
    void on_tbClearImage_clicked();
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();
    void on_toolButton_clicked();
    void on_tbResourcePath_clicked();

private:
    struct Ui;

    void updateView();

    Tabulon::IEditableImageItem *m_item;
    QByteArray m_image;
    std::unique_ptr<Ui> ui;
};
