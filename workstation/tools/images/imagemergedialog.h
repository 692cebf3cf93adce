#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class QStandardItemModel;
namespace Ui {
class ImageMergeDialog;
}

// "图像拼接": joins the ticked images of a folder into one, side by side or one above the other,
// written beside the first as base-1.suffix. Opened modally from the image toolbar.
class ImageMergeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ImageMergeDialog(const QString &folderPath, QWidget *parent = nullptr);
    ~ImageMergeDialog() override;

private slots:
    void on_btn_confirm_clicked();
    void on_btn_cancel_clicked();

private:
    void listImages();
    QStringList tickedPaths() const;

    std::unique_ptr<Ui::ImageMergeDialog> ui;
    QString m_folderPath;
    QStandardItemModel *m_model = nullptr;
};
