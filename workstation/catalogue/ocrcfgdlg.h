#pragma once

#include "ocrschemes.h"

#include <QEventLoop>
#include <QJsonObject>
#include <QPointer>
#include <QVector>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class ToggleSwitch;

// "OCR设置": edits a copy of ocr_cfg.json (the joiner schemes with their shortcuts, the current
// scheme, the date switch with its shortcut and the date format) and writes the whole file on
// " 保存 " or at once on " 重置 ". It runs its own event loop until its window is closed; exec()
// tells whether the file was written meanwhile, so the caller reloads it.
class OcrCfgDlg : public QWidget
{
    Q_OBJECT

public:
    // The file read and written; the program folder's ocr_cfg.json unless a test names another.
    explicit OcrCfgDlg(QWidget *parent = nullptr, const QString &path = OcrSchemeSwitcher::defaultConfigPath());
    ~OcrCfgDlg() override;

    bool exec();

signals:
    // 保存 wrote the file: the caller takes the new settings at once, the dialog still open.
    void configSaved();

public:

    void loadFromJson(const QJsonObject &root);
    QJsonObject toJson() const;
    // Whether the whole file was written; a failure is told in red and is no save.
    bool saveConfig();
    void resetDefaults();
    void addScheme();
    void deleteScheme(int id);
    void rebuildSchemeList();
    void refreshDateCard();
    void cancelRecording();
    static QString datePreview(const QString &format);
    // The text of a recorded key: modifiers Ctrl, Shift, Alt, Cmd, then the key's name; empty
    // when no modifier is held or only a modifier is pressed.
    static QString recordedKeyText(int key, Qt::KeyboardModifiers modifiers);

    QVector<stOcrScheme> schemes;
    int activeSchemeId = 0;
    int nextSchemeId = 6;
    bool dateEnabled = true;
    QString dateFormat = QStringLiteral("yyyyMMdd");
    QString dateShortcut = QStringLiteral("Alt+D");
    QString recordingKey;
    QPointer<QLabel> recordingLabel;
    bool accepted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setupUi();
    QWidget *buildSchemeCard();
    QWidget *buildDateCard();
    QWidget *buildFooter();
    void startRecording(QLabel *label);
    void endRecording();
    bool recordKey(QKeyEvent *event);

    QString m_path;
    QEventLoop *m_loop = nullptr;
    QVBoxLayout *m_schemeList = nullptr;
    QLabel *m_countBadge = nullptr;
    QLabel *m_addHint = nullptr;
    QLineEdit *m_nameInput = nullptr;
    QLineEdit *m_joinerInput = nullptr;
    ToggleSwitch *m_switch = nullptr;
    QLabel *m_dateBadge = nullptr;
    QLabel *m_dateStatus = nullptr;
    QLabel *m_dateShortcutLabel = nullptr;
    QLabel *m_previewLabel = nullptr;
    QComboBox *m_formatCombo = nullptr;
};
