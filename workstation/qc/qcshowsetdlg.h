#pragma once

#include <QDialog>
#include <QStringList>

class FlowLayout;
class QFrame;
class QLineEdit;
class QPushButton;
class QToolButton;

// "添加多行显示字段": the entry fields the quality-check panel edits with a multi-line editor, shown
// as removable chips. Every addition and removal is stored in "qc/multi-show" at once; 确定 only
// tells the main window to rebuild its panel, and 取消 undoes nothing.
class QcShowSetDlg : public QDialog
{
    Q_OBJECT

public:
    explicit QcShowSetDlg(QWidget *parent = nullptr);
    ~QcShowSetDlg() override;

    // The stored field list ("qc/multi-show" split at "|", empty parts kept); the default "题名",
    // written back, when the key is missing.
    static QStringList storedFields();

    QStringList fields() const { return m_fields; }

public slots:
    void on_btn_addsign_clicked();
    void on_btn_confirm_clicked();
    void on_btn_cancel_clicked();
    void on_signButtonDel(QString signText);

private:
    void buildForm();
    void addChip(const QString &name);
    void storeFields();

    QStringList m_fields;
    QLineEdit *lineEdit = nullptr;
    QToolButton *btn_addsign = nullptr;
    QFrame *frame_sign = nullptr;
    FlowLayout *m_flow = nullptr;
    QPushButton *btn_cancel = nullptr;
    QPushButton *btn_confirm = nullptr;
};
