/*
 * Keeps the OCR joiner schemes and the date switch in step between a JSON file, memory and window
 * shortcuts. loadOcrConfig reads the file, creating it with defaults when absent, fills m_config
 * and m_currentJoiner, and then builds one action for each scheme plus one for the date switch.
 * Triggering an action changes the memory first, shows a toast and then saves. Saving rereads the
 * file and replaces just the two switchable values, so the other settings in it survive. Nothing
 * is loaded by the constructor, so loadOcrConfig has to run before the actions exist.
 */
#include "ocrschemes.h"

#include "durablefiles.h"
#include "programpaths.h"
#include "utils.h"

#include <QAction>
#include <QActionGroup>
#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

const QString kHintColour = QStringLiteral("#0000FF");
const QString kFailureColour = QStringLiteral("#FF0000");
const QString kBackground = QStringLiteral("#FFFFFF");

// QJsonValue::toInt returns its argument when the number is not whole, so passing the truncated
// value makes 2.7 read as 2. Anything but a JSON number, the string "3" included, gives the
// missing value.
int intValue(const QJsonObject &o, const QString &key, int missing)
{
    const QJsonValue v = o.value(key);
    return v.isDouble() ? v.toInt(static_cast<int>(v.toDouble())) : missing;
}

QString stringValue(const QJsonObject &o, const QString &key, const QString &missing)
{
    const QJsonValue v = o.value(key);
    return v.isString() ? v.toString() : missing;
}

bool boolValue(const QJsonObject &o, const QString &key, bool missing)
{
    const QJsonValue v = o.value(key);
    return v.isBool() ? v.toBool() : missing;
}

// Written whole or not at all, so a crash mid-write leaves the previous file.
bool writeJson(const QString &path, const QJsonObject &root, QString *error)
{
    return vorn::writeWholeFile(path, QJsonDocument(root).toJson(QJsonDocument::Indented), error);
}

} // namespace

// The stored text may hold arrow signs and Cmd, which Qt's portable key names lack, so each part
// is translated before parsing: Cmd+← becomes Meta+Left. Parts are compared whole, and those not
// in the table, such as Alt or D, pass unchanged.
QKeySequence ocrShortcutKey(const QString &text)
{
    static const QList<QPair<QString, QString>> names = {
        {QStringLiteral("←"), QStringLiteral("Left")}, {QStringLiteral("↑"), QStringLiteral("Up")},
        {QStringLiteral("→"), QStringLiteral("Right")}, {QStringLiteral("↓"), QStringLiteral("Down")},
        {QStringLiteral("Cmd"), QStringLiteral("Meta")}};
    QStringList parts = text.split(QLatin1Char('+'));
    for (QString &part : parts) {
        for (const auto &name : names) {
            if (part == name.first)
                part = name.second;
        }
    }
    // Joining with the same sign restores a plus that was itself the key: Ctrl++ splits into Ctrl
    // and two empty parts and comes back as Ctrl++.
    return QKeySequence::fromString(parts.join(QLatin1Char('+')), QKeySequence::PortableText);
}

namespace {

QJsonObject defaultConfigObject()
{
    QJsonArray schemes;
    for (const stOcrScheme &s : OcrSchemeSwitcher::defaultSchemes())
        schemes.append(QJsonObject{{"id", s.id}, {"name", s.name}, {"joiner", s.joiner}, {"shortcut", s.shortcut}});
    // nextSchemeId stands one above the highest default id, 5, so it has to move along when
    // defaultSchemes grows. These keys must match the names that readConfig looks up.
    return QJsonObject{{"version", 1},
                       {"activeSchemeId", 0},
                       {"nextSchemeId", 6},
                       {"dateEnabled", false},
                       {"dateFormat", "yyyyMMdd"},
                       {"dateShortcut", "Alt+D"},
                       {"schemes", schemes}};
}

} // namespace

// The window becomes the parent and so destroys this object. It must not be null by the time
// loadOcrConfig runs, since the actions and the menu are attached to it.
OcrSchemeSwitcher::OcrSchemeSwitcher(QMainWindow *window, const QString &path)
    : QObject(window)
    , m_window(window)
    , m_path(path)
{
}

QString OcrSchemeSwitcher::defaultConfigPath()
{
    return vorn::programDir() + QStringLiteral("/ocr_cfg.json");
}

QVector<stOcrScheme> OcrSchemeSwitcher::defaultSchemes()
{
    return {{0, QStringLiteral("无拼接符"), QString(), QStringLiteral("Alt+0")},
            {1, QStringLiteral("竖线"), QStringLiteral(" | "), QStringLiteral("Alt+1")},
            {2, QStringLiteral("中文顿号"), QStringLiteral("、"), QStringLiteral("Alt+2")},
            {3, QStringLiteral("中文分号"), QStringLiteral("；"), QStringLiteral("Alt+3")},
            {4, QStringLiteral("换行符"), QStringLiteral("\n"), QStringLiteral("Alt+4")},
            {5, QStringLiteral("制表符(Tab)"), QStringLiteral("\t"), QStringLiteral("Alt+5")}};
}

QString OcrSchemeSwitcher::configPath() const
{
    return m_path;
}

void OcrSchemeSwitcher::createDefaultOcrConfig()
{
    QString error;
    // A failure is only logged; loadOcrConfig notices it when it cannot open the file afterwards.
    if (!writeJson(m_path, defaultConfigObject(), &error))
        qWarning().noquote() << "无法打开文件进行写入:" + m_path;
}

void OcrSchemeSwitcher::loadOcrConfig()
{
    if (!QFile::exists(m_path))
        createDefaultOcrConfig();
    QFile file(m_path);
    // An unreadable file leaves the earlier settings and actions in place, because neither
    // readConfig nor rebuildActions is reached.
    if (!file.open(QIODevice::ReadOnly))
        return;
    readConfig(QJsonDocument::fromJson(file.readAll()).object());
    qDebug() << "activeSchemeId" << m_config.activeSchemeId << m_currentJoiner;
    rebuildActions();
}

// Each value falls back on its own when its key is absent or has the wrong type, so one bad entry
// does not spoil the others. These fallbacks are separate from the values in defaultConfigObject:
// a file without dateEnabled reads as on, while a newly created file says off.
void OcrSchemeSwitcher::readConfig(const QJsonObject &root)
{
    m_config.activeSchemeId = intValue(root, "activeSchemeId", 1);
    m_config.dateShortcut = stringValue(root, "dateShortcut", QString());
    m_config.dateEnabled = boolValue(root, "dateEnabled", true);
    m_config.dateFormat = stringValue(root, "dateFormat", QStringLiteral("yyyyMMdd"));
    m_config.nextSchemeId = intValue(root, "nextSchemeId", 0);
    m_config.version = intValue(root, "version", 1);
    m_config.schemes.clear();
    for (const QJsonValue &v : root.value("schemes").toArray()) {
        const QJsonObject o = v.toObject();
        const stOcrScheme scheme{intValue(o, "id", 0), stringValue(o, "name", QString()),
                                 stringValue(o, "joiner", QString()), stringValue(o, "shortcut", QString())};
        m_config.schemes.append(scheme);
        // activeSchemeId has to be read before this loop, which copies out the active scheme's
        // joiner so that currentJoiner() needs no search.
        if (scheme.id == m_config.activeSchemeId)
            m_currentJoiner = scheme.joiner;
    }
}

// The menu never shows; its actions exist for their shortcuts, which act anywhere in the window.
void OcrSchemeSwitcher::rebuildActions()
{
    // Old actions must go before new ones are made, or two actions would claim the same shortcut
    // and Qt would treat the key as ambiguous. The switch handlers do not call this method, so an
    // action is not deleted while its own signal is being handled.
    delete m_menu;  // takes the group along; the actions are the window's children
    qDeleteAll(m_schemeActions);
    m_schemeActions.clear();
    delete m_dateAction;

    m_menu = new QMenu(m_window);
    auto *group = new QActionGroup(m_menu);
    group->setExclusive(true);
    for (const stOcrScheme &scheme : qAsConst(m_config.schemes)) {
        auto *action = new QAction(scheme.name, m_window);
        action->setCheckable(true);
        action->setChecked(scheme.id == m_config.activeSchemeId);
        if (!scheme.shortcut.isEmpty())
            action->setShortcut(ocrShortcutKey(scheme.shortcut));
        const int id = scheme.id;
        // triggered fires just for the action the user chose; toggled would also fire for the
        // scheme that the exclusive group unchecks. The id is captured by value because the loop
        // variable is gone by the time the lambda runs.
        connect(action, &QAction::triggered, this, [this, id] { switchOcrScheme(id); });
        group->addAction(action);
        m_menu->addAction(action);
        m_schemeActions.append(action);
    }
    m_dateAction = new QAction(m_window);
    m_dateAction->setCheckable(true);
    m_dateAction->setShortcut(ocrShortcutKey(m_config.dateShortcut));
    // Connected to toggled, so a later setChecked from code would flip the setting and write the
    // file as well. The action's check mark starts off whatever the setting is, and switchOcrDate
    // flips m_config.dateEnabled without looking at it.
    connect(m_dateAction, &QAction::toggled, this, [this] { switchOcrDate(); });
    m_menu->addAction(m_dateAction);
    m_window->menuBar()->addMenu(m_menu)->setVisible(false);
}

void OcrSchemeSwitcher::switchOcrScheme(int id)
{
    const auto it = std::find_if(m_config.schemes.cbegin(), m_config.schemes.cend(),
                                 [id](const stOcrScheme &s) { return s.id == id; });
    // An unknown id changes nothing: no toast and no write.
    if (it == m_config.schemes.cend())
        return;
    qDebug() << "ocr拼接符" << id << it->joiner;
    m_currentJoiner = it->joiner;
    m_config.activeSchemeId = id;
    Utils::showToast(QStringLiteral("切换OCR拼接符为“%1”").arg(it->name), kHintColour, kBackground);
    // The result is not used: when saving fails the new joiner still applies in memory, but the
    // file keeps the old choice for the next load.
    saveOcrConfig();
}

void OcrSchemeSwitcher::switchOcrDate()
{
    m_config.dateEnabled = !m_config.dateEnabled;
    const QString state = m_config.dateEnabled ? QStringLiteral("开启") : QStringLiteral("关闭");
    Utils::showToast(state + QStringLiteral("OCR日期格式化"), kHintColour, kBackground);
    qDebug().noquote() << "ocr日期格式化" + state;
    saveOcrConfig();
}

// Reads the file afresh instead of writing m_config out, so schemes, shortcuts and keys unknown to
// this class stay as the file has them. Returns false when reading, parsing or writing fails.
bool OcrSchemeSwitcher::saveOcrConfig()
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "Failed to read OCR config:" + file.errorString();
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    // The handle is released before writeJson writes to the same path, since on Windows an open
    // file can block its replacement.
    file.close();
    // Going on with a broken file would replace all of its content with an object of two keys, so
    // it is left as it stands and the user is told.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        qWarning().noquote() << "OCR config is no JSON object, left unchanged:" + m_path;
        Utils::showToast(QStringLiteral("OCR配置文件格式错误，切换未保存"), kFailureColour, kBackground);
        return false;
    }
    QJsonObject root = doc.object();
    // insert overwrites an existing key and adds a missing one, so a file lacking either gains it
    // here.
    root.insert("dateEnabled", m_config.dateEnabled);
    root.insert("activeSchemeId", m_config.activeSchemeId);
    QString error;
    if (!writeJson(m_path, root, &error)) {
        qWarning().noquote() << "Failed to write OCR config:" + error;
        return false;
    }
    return true;
}

const stOcrConfig &OcrSchemeSwitcher::config() const
{
    return m_config;
}

QString OcrSchemeSwitcher::currentJoiner() const
{
    return m_currentJoiner;
}

// The pointer lasts until the next loadOcrConfig that can open the file, which deletes this menu
// and builds another; the same holds for schemeActions() and dateAction().
QMenu *OcrSchemeSwitcher::menu() const
{
    return m_menu;
}

QList<QAction *> OcrSchemeSwitcher::schemeActions() const
{
    return m_schemeActions;
}

QAction *OcrSchemeSwitcher::dateAction() const
{
    return m_dateAction;
}
