#pragma once

#include "settingsrecords.h"

#include <QDialog>
#include <QString>
#include <QVariant>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QWidget;

// The page-number settings (group "pageno"): where the number goes, its font and its text. Mode 1
// is the single-page form (添加页码: the number is typed); any other mode the batch form (批量添加页码:
// start number, digits, zero filling). Every change is announced at once so the view's preview item
// follows it; the settings are written only on 确定. Made per use, modal, deleted by its creator.
class PageNoAreaSetDlg : public QDialog
{
    Q_OBJECT
public:
    explicit PageNoAreaSetDlg(int mode, QWidget *parent = nullptr);

    stPageNoInfo getPageNoInfo() const;
    // The numbered form: prefix, start number (zero-filled to the digits when asked), suffix.
    QString formatPageNo() const;

signals:
    void sigPosChanged(QString pos, int marginHor, int marginVer);
    void sigFontChanged(int type, QVariant value);
    void sigFormatChanged(QString strNo);

public slots:
    void on_buttonBox_accepted();
    void updateMarginLabels(const QString &position);

private:
    void buildForm();
    void loadSettings();
    void connectLiveSignals();

    QComboBox *m_align = nullptr;
    QLabel *m_marginHLabel = nullptr;
    QLabel *m_marginVLabel = nullptr;
    QSpinBox *m_marginH = nullptr;
    QSpinBox *m_marginV = nullptr;
    QFontComboBox *m_font = nullptr;
    QSpinBox *m_fontSize = nullptr;
    QCheckBox *m_bold = nullptr;
    QCheckBox *m_italic = nullptr;
    QCheckBox *m_underline = nullptr;
    QCheckBox *m_strikeOut = nullptr;
    QWidget *m_inputRow = nullptr;
    QLineEdit *m_inputNo = nullptr;
    QWidget *m_formatRows = nullptr;
    QSpinBox *m_startNo = nullptr;
    QSpinBox *m_noLength = nullptr;
    QCheckBox *m_fillZero = nullptr;
    QLineEdit *m_prefix = nullptr;
    QLineEdit *m_suffix = nullptr;
};
