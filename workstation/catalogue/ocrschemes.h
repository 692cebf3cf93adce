#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVector>

class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;

class QKeySequence;

// The key of a shortcut text of ocr_cfg.json. The settings dialog records arrows as "←↑→↓" and the
// Meta key as "Cmd"; they are read as the key names the platform knows.
QKeySequence ocrShortcutKey(const QString &text);

// One joiner scheme of ocr_cfg.json.
struct stOcrScheme
{
    int id = 0;
    QString name;
    QString joiner;
    QString shortcut;
};

// The main window's copy of ocr_cfg.json (values before the first load).
struct stOcrConfig
{
    int activeSchemeId = 1;
    QString dateShortcut;
    bool dateEnabled = true;
    QString dateFormat = QStringLiteral("yyyyMMdd");
    int nextSchemeId = 0;
    int version = 1;
    QVector<stOcrScheme> schemes;
};

// The OCR joiner schemes and the date switch of the main window: the file ocr_cfg.json in the
// program folder, the current joiner every OCR call of the main window uses, and a hidden menu of
// the main window whose action shortcuts switch the scheme (Alt+0 ..) and the date rewriting (Alt+D).
// GUI thread only.
class OcrSchemeSwitcher : public QObject
{
    Q_OBJECT

public:
    // The menu, actions and toasts belong to window; path is where the file lies.
    explicit OcrSchemeSwitcher(QMainWindow *window, const QString &path = defaultConfigPath());

    // <program folder>/ocr_cfg.json.
    static QString defaultConfigPath();
    // The six default schemes (also the settings dialog's defaults and reset).
    static QVector<stOcrScheme> defaultSchemes();
    QString configPath() const;

    // Writes the default file over any existing one.
    void createDefaultOcrConfig();
    // Reads the file (created with the defaults when missing), sets the current joiner and rebuilds
    // the hidden menu of scheme actions and the date-switch action. An unreadable file changes nothing.
    void loadOcrConfig();
    // Writes "dateEnabled" and "activeSchemeId" back, keeping every other key as it is in the file.
    // A file that is not a JSON object is left alone (it would lose every scheme) and the operator is
    // told. False when nothing was written.
    bool saveOcrConfig();
    // Makes the scheme with this id current (no such scheme: nothing happens).
    void switchOcrScheme(int id);
    // Turns the date rewriting on or off.
    void switchOcrDate();

    const stOcrConfig &config() const;
    QString currentJoiner() const;

    // The hidden menu and its actions of the last load (null / empty before).
    QMenu *menu() const;
    QList<QAction *> schemeActions() const;
    QAction *dateAction() const;

private:
    void readConfig(const QJsonObject &root);
    void rebuildActions();

    QMainWindow *m_window;
    QString m_path;
    stOcrConfig m_config;
    QString m_currentJoiner;
    QMenu *m_menu = nullptr;
    QList<QAction *> m_schemeActions;
    QAction *m_dateAction = nullptr;
};
