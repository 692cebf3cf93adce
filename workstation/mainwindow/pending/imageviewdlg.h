#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

// Stands in for the thumbnail browser until its own lands: an empty page.
class ImageViewDlg : public QWidget
{
    Q_OBJECT
public:
    explicit ImageViewDlg(QWidget *parent = nullptr) : QWidget(parent) {}

public slots:
    void refreshView(QString, int, QStringList) {}
    void setFileChecked(QString, bool) {}

signals:
    void sigFileCheckStateChanged(QString file, bool checked);
};
