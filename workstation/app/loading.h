#pragma once

#include <QDialog>
#include <QString>

// The frameless splash shown while the main window is being built. It takes the size of its
// picture; the style sheet paints the program's welcome picture as its background.
class Loading : public QDialog
{
    Q_OBJECT

public:
    explicit Loading(const QString &imagePath, QWidget *parent = nullptr);

private:
    QString m_imagePath;
};
