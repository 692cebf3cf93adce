/*
 * Wraps standard Qt inputs in small widgets that share one pattern: a setter loads the value, a
 * getter returns it and editingFinished() reports the end of an edit. InternalComboBox is the
 * helper among them; it records whether its popup is open, which ComboBoxEditor needs to judge a
 * loss of focus. The inner widgets are children of their editor, so Qt deletes them with it.
 */
#pragma once

#include <QComboBox>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QSpinBox;
class QToolButton;

namespace Tabulon {

// The in-cell editors of the object inspector. Each one only shows and returns a value; the row
// that created it writes the property, and editingFinished() asks the view to commit.

class SpinBoxEditor : public QWidget
{
    Q_OBJECT

public:
    explicit SpinBoxEditor(QWidget *parent = nullptr);
    void setValue(int value);
    int value() const;

signals:
    void editingFinished();

private:
    QSpinBox *m_spinBox;
};

class CheckBoxEditor : public QWidget
{
    Q_OBJECT

public:
    explicit CheckBoxEditor(QWidget *parent = nullptr);
    void setChecked(bool value);
    bool isChecked() const;

signals:
    void editingFinished();

public slots:
    void slotStateChanged(int);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QCheckBox *m_checkBox;
};

class InternalComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit InternalComboBox(QWidget *parent = nullptr) : QComboBox(parent) {}
    void showPopup() override;
    void hidePopup() override;
    bool popupIsShown() const { return m_popupShown; }

private:
    bool m_popupShown = false;
};

class ComboBoxEditor : public QWidget
{
    Q_OBJECT

public:
    explicit ComboBoxEditor(QWidget *parent = nullptr, bool clearable = false);
    void addItems(const QStringList &values);
    // Selects the entry of that text, or shows the text when no later entry has it.
    void setTextValue(const QString &value);
    QString text() const;
    void setEditable(bool value);
    QStringList entries() const;
    InternalComboBox *comboBox() const { return m_comboBox; }

signals:
    void editingFinished();
    // Carries the new text, not an index, and is held back while the editor itself is filling or
    // setting the box.
    void currentIndexChanged(const QString &value);

public slots:
    void slotClearButtonClicked();
    void slotCurrentIndexChanged(const QString &value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    InternalComboBox *m_comboBox;
    // Stays null unless the editor was created as clearable, so each use tests it first.
    QToolButton *m_clearButton = nullptr;
    // True only while addItems() or setTextValue() runs.
    bool m_settingValue = false;
};

class ButtonLineEditor : public QWidget
{
    Q_OBJECT

public:
    explicit ButtonLineEditor(const QString &title, QWidget *parent = nullptr);
    void setText(const QString &value);
    QString text() const;
    QString title() const { return m_title; }

signals:
    void editingFinished();

public slots:
    // The button is connected to this virtual slot, so an override can offer another dialog and
    // then call editingByEditorFinished() to report the edit.
    virtual void editButtonClicked();
    void editingByEditorFinished();

private:
    QLineEdit *m_lineEdit;
    QToolButton *m_button;
    QString m_title;
};

} // namespace Tabulon
