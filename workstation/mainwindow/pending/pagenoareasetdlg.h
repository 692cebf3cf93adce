#pragma once

#include <QDialog>
#include <QString>
#include <QVariant>

// Stands in for the page-number dialog until the image processing's own lands.
class PageNoAreaSetDlg : public QDialog
{
    Q_OBJECT
public:
    explicit PageNoAreaSetDlg(int mode, QWidget *parent = nullptr) : QDialog(parent) { Q_UNUSED(mode) }

signals:
    void sigPosChanged(QString pos, int marginHor, int marginVer);
    void sigFontChanged(int type, QVariant value);
    void sigFormatChanged(QString strNo);
};
