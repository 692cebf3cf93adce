#pragma once

#include <QDialog>
#include <QPixmap>
#include <QString>

// The frameless splash shown while the main window is being built. It takes the size of its
// picture and paints the picture itself, so the splash shows it from its first frame.
class Loading : public QDialog
{
    Q_OBJECT

public:
    explicit Loading(const QString &imagePath, QWidget *parent = nullptr);

    // Shows the splash and returns once the display has drawn it (or after waitMs): the window is
    // built next on this thread, and no event would be handled to paint the splash meanwhile.
    void showPainted(int waitMs = 2000);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_imagePath;
    QPixmap m_picture;
};
