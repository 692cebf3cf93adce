#pragma once

#include <QKeySequence>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QToolButton;

// The shortcut guide docked beside the main window: one row per registered control with its name
// and a button showing its key; a click on the button captures a new key, applies it to the
// control at once and stores it in shortcut.json. A key is one control's: a control that had it
// loses it, so the new key fires the control it was given to and nothing else.
class ShortcutkeykeysSettingsDlg : public QWidget
{
    Q_OBJECT

public:
    // controls: the registered controls in registration order (not owned).
    explicit ShortcutkeykeysSettingsDlg(const QList<QObject *> &controls,
                                        QWidget *parent = nullptr);

    QTableView *tableView() const { return m_tableView; }

    // The key button of a row, or nullptr for a row that does not exist.
    QPushButton *keyButton(int row) const;

signals:
    // A control got a new key from the guide (already applied to it and stored).
    void shortcutChanged(QObject *control, const QKeySequence &key);

private:
    void buildForm();
    void buildModel();
    void addControlRow(QObject *control);
    void editKey(QObject *control, QPushButton *button);

    QComboBox *m_typeBox = nullptr;
    QLineEdit *m_lineEdit = nullptr;
    QToolButton *m_toolButton = nullptr;
    QTableView *m_tableView = nullptr;
    QStandardItemModel *m_model = nullptr;
    QList<QPair<QPointer<QObject>, QPushButton *>> m_rows; // each row's control and key button
};
