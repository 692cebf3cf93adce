// The OCR joiner schemes and the date switch: ocr_cfg.json created, read and written back, and the
// main window's shortcuts that switch them.

#include "ocrschemes.h"
#include "uihelper.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Tests how OcrSchemeSwitcher creates, reads and writes back ocr_cfg.json, and the actions and
// shortcuts it sets up for a main window. init() gives each test and data row a new home folder
// through VORN_HOME, a window, and a prompter that records toasts. The switcher takes its default
// path from that home, so the variable has to be set before one is made. A typical test loads the
// file, switches by shortcut or by call, and then compares the state in memory, the file and the
// toasts.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A missing or malformed file gives an empty object, from which every value reads as its fallback.
QJsonObject readObject(const QString &path)
{
    return QJsonDocument::fromJson(readFile(path)).object();
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    // QVERIFY returns from this helper only: after a failed open the test is marked as failed but
    // its next lines still run.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// Takes one key out of an otherwise valid file, so that a row tests the fallback for that key
// alone.
QByteArray withoutKey(const QByteArray &json, const QString &key)
{
    QJsonObject o = QJsonDocument::fromJson(json).object();
    o.remove(key);
    return QJsonDocument(o).toJson();
}

} // namespace

class TestOcrSchemes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstStartWritesDefaults();
    void shortcutsSwitchSchemeAndDate();
    void loadWithMissingOrOddKeys_data();
    void loadWithMissingOrOddKeys();
    void reloadReplacesActions();
    void switchKeepsMalformedFile();
    void unreadableFileKeepsState();

private:
    QByteArray defaultFile();

    // The folder is deleted together with its QTemporaryDir, so it has to outlive the window and
    // whatever works on its files.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QMainWindow> m_window;
    std::unique_ptr<UiHelper::TestPrompter> m_prompter;
};

void TestOcrSchemes::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    // qputenv() takes bytes, and encodeName() gives the path in the encoding used for file names.
    qputenv("VORN_HOME", QFile::encodeName(m_home->path()));
    m_window = std::make_unique<QMainWindow>();
    m_prompter = std::make_unique<UiHelper::TestPrompter>();
}

// Takes things down in the reverse order of init(), the folder last.
void TestOcrSchemes::cleanup()
{
    m_prompter.reset();
    m_window.reset();
    m_home.reset();
}

// Lets the switcher write its own defaults, so the data rows follow the real default file and not
// a copy kept here. The explicit path makes it independent of VORN_HOME.
QByteArray TestOcrSchemes::defaultFile()
{
    const QTemporaryDir scratch;  // _data functions run before init()
    QMainWindow window;
    OcrSchemeSwitcher writer(&window, scratch.filePath("defaults.json"));
    writer.createDefaultOcrConfig();
    return readFile(writer.configPath());
}

void TestOcrSchemes::firstStartWritesDefaults()
{
    auto *schemes = new OcrSchemeSwitcher(m_window.get());
    QCOMPARE(schemes->configPath(), m_home->filePath("ocr_cfg.json"));
    // Making the switcher writes nothing; the file appears when loadOcrConfig() finds none.
    QVERIFY(!QFile::exists(schemes->configPath()));
    schemes->loadOcrConfig();

    const QJsonObject file = readObject(schemes->configPath());
    QCOMPARE(file.value("version").toInt(), 1);
    QCOMPARE(file.value("activeSchemeId").toInt(), 0);
    QCOMPARE(file.value("nextSchemeId").toInt(), 6);
    // The fallback true makes a missing key fail here, so the file must really say false.
    QCOMPARE(file.value("dateEnabled").toBool(true), false);
    QCOMPARE(file.value("dateFormat").toString(), QString("yyyyMMdd"));
    QCOMPARE(file.value("dateShortcut").toString(), QString("Alt+D"));
    const QJsonArray list = file.value("schemes").toArray();
    QCOMPARE(list.size(), 6);
    const QStringList joiners = {"", " | ", "、", "；", "\n", "\t"};
    // Place, id and shortcut digit agree: entry 3 has id 3, the joiner ； and Alt+3.
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(list[i].toObject().value("id").toInt(), i);
        QCOMPARE(list[i].toObject().value("joiner").toString(), joiners[i]);
        QCOMPARE(list[i].toObject().value("shortcut").toString(), QString("Alt+%1").arg(i));
    }
    QCOMPARE(list[5].toObject().value("name").toString(), QString("制表符(Tab)"));

    // Scheme 0 is active and its joiner is empty, so texts are joined with nothing between them.
    QCOMPARE(schemes->currentJoiner(), QString());
    QCOMPARE(schemes->config().dateEnabled, false);
    QCOMPARE(schemes->schemeActions().size(), 6);
    QVERIFY(schemes->schemeActions().first()->isChecked());
    QCOMPARE(schemes->schemeActions().at(3)->shortcut(), QKeySequence(Qt::ALT | Qt::Key_3));
    QCOMPARE(schemes->dateAction()->shortcut(), QKeySequence(Qt::ALT | Qt::Key_D));
    // The menu's own entry is hidden, yet its actions still answer to their shortcuts, as
    // shortcutsSwitchSchemeAndDate() shows.
    QVERIFY(!schemes->menu()->menuAction()->isVisible());
}

void TestOcrSchemes::shortcutsSwitchSchemeAndDate()
{
    auto *schemes = new OcrSchemeSwitcher(m_window.get());
    schemes->loadOcrConfig();
    const QJsonObject before = readObject(schemes->configPath());
    m_window->setCentralWidget(new QWidget);
    m_window->show();
    // Qt matches window shortcuts against the active window, so the keys are sent only once this
    // one is active.
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));

    for (int round = 0; round < 2; ++round) {  // the current scheme's shortcut acts again
        QTest::keyClick(m_window.get(), Qt::Key_1, Qt::AltModifier);
        // A toast comes on the second round too, although scheme 1 is already the current one.
        QCOMPARE(m_prompter->toasts().size(), round + 1);
        QCOMPARE(m_prompter->toasts().last().message, QString("切换OCR拼接符为“竖线”"));
        QCOMPARE(m_prompter->toasts().last().textColor, QString("#0000FF"));
        QCOMPARE(schemes->currentJoiner(), QString(" | "));
        const QJsonObject after = readObject(schemes->configPath());
        QCOMPARE(after.value("activeSchemeId").toInt(), 1);
        // A switch may change only the active id; these keys must keep the values they had before
        // the first one.
        for (const char *key : {"schemes", "dateFormat", "dateShortcut", "nextSchemeId", "dateEnabled"})
            QCOMPARE(after.value(key), before.value(key));
    }

    QTest::keyClick(m_window.get(), Qt::Key_D, Qt::AltModifier);
    QCOMPARE(m_prompter->toasts().last().message, QString("开启OCR日期格式化"));
    QCOMPARE(readObject(schemes->configPath()).value("dateEnabled").toBool(), true);
    QVERIFY(schemes->config().dateEnabled);
    QTest::keyClick(m_window.get(), Qt::Key_D, Qt::AltModifier);
    QCOMPARE(m_prompter->toasts().last().message, QString("关闭OCR日期格式化"));
    QCOMPARE(readObject(schemes->configPath()).value("dateEnabled").toBool(true), false);

    QTest::keyClick(m_window.get(), Qt::Key_4, Qt::AltModifier);
    QCOMPARE(schemes->currentJoiner(), QString("\n"));
    // The scheme actions exclude each other: checking the one for id 4 unchecks the one for id 1.
    QVERIFY(schemes->schemeActions().at(4)->isChecked());
    QVERIFY(!schemes->schemeActions().at(1)->isChecked());
    // Two rounds of Alt+1, two presses of Alt+D and one of Alt+4 make five, one toast for each
    // switch.
    QCOMPARE(m_prompter->toasts().size(), 5);
}

void TestOcrSchemes::loadWithMissingOrOddKeys_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("dateEnabled");
    QTest::addColumn<QString>("joiner");
    QTest::addColumn<int>("checkedAction");  // -1: none
    QTest::addColumn<int>("actions");
    QTest::addColumn<QKeySequence>("dateShortcut");

    // The fallbacks for missing keys differ from the values in the default file: without
    // dateEnabled the switch is on where the file says off, and without activeSchemeId scheme 1 is
    // taken where the file names 0.
    const QByteArray defaults = defaultFile();
    QTest::newRow("no dateEnabled: switch on") << withoutKey(defaults, "dateEnabled") << true << "" << 0 << 6
                                               << QKeySequence("Alt+D");
    QTest::newRow("no activeSchemeId: scheme 1") << withoutKey(defaults, "activeSchemeId") << false << " | " << 1
                                                 << 6 << QKeySequence("Alt+D");
    QJsonObject unknownActive = QJsonDocument::fromJson(defaults).object();
    // No scheme has the id 42. All six are still loaded, but none is checked and the joiner is
    // empty.
    unknownActive.insert("activeSchemeId", 42);
    QTest::newRow("active names no scheme") << QJsonDocument(unknownActive).toJson() << false << "" << -1 << 6
                                            << QKeySequence("Alt+D");
    // Valid JSON that is no object is treated like text that does not parse: no schemes, no date
    // shortcut, and the date switch on.
    QTest::newRow("not an object") << QByteArray("[1, 2]") << true << "" << -1 << 0 << QKeySequence();
    QTest::newRow("not JSON at all") << QByteArray("{\"schemes\": [") << true << "" << -1 << 0 << QKeySequence();
}

void TestOcrSchemes::loadWithMissingOrOddKeys()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, dateEnabled);
    QFETCH(QString, joiner);
    QFETCH(int, checkedAction);
    QFETCH(int, actions);
    QFETCH(QKeySequence, dateShortcut);
    auto *schemes = new OcrSchemeSwitcher(m_window.get());
    // The content has to be there before the load, since loadOcrConfig() would otherwise write the
    // default file.
    writeFile(schemes->configPath(), content);
    schemes->loadOcrConfig();

    QCOMPARE(schemes->config().dateEnabled, dateEnabled);
    QCOMPARE(schemes->currentJoiner(), joiner);
    QCOMPARE(schemes->schemeActions().size(), actions);
    // With checkedAction at -1 no index matches, so every action must be unchecked.
    for (int i = 0; i < actions; ++i)
        QCOMPARE(schemes->schemeActions().at(i)->isChecked(), i == checkedAction);
    QCOMPARE(schemes->dateAction()->shortcut(), dateShortcut);
    QCOMPARE(readFile(schemes->configPath()), content);  // loading writes nothing
}

void TestOcrSchemes::reloadReplacesActions()
{
    auto *schemes = new OcrSchemeSwitcher(m_window.get());
    schemes->loadOcrConfig();
    // A QPointer turns null when its object is deleted, so these two show whether the old action
    // and menu are really gone and not merely left out of the new list.
    const QPointer<QAction> oldAction = schemes->schemeActions().at(2);
    const QPointer<QMenu> oldMenu = schemes->menu();

    QJsonObject edited = readObject(schemes->configPath());
    QJsonArray list = edited.value("schemes").toArray();
    // Scheme 0 is the active one, so its new joiner must show right after the reload. Its empty
    // shortcut must give an action without a key.
    list[0] = QJsonObject{{"id", 0}, {"name", "斜线"}, {"joiner", "/"}, {"shortcut", ""}};
    list.append(QJsonObject{{"id", 6}, {"name", "逗号"}, {"joiner", "，"}, {"shortcut", "Alt+6"}});
    edited.insert("schemes", list);
    writeFile(schemes->configPath(), QJsonDocument(edited).toJson());
    schemes->loadOcrConfig();

    // No event loop has run since the reload, so the old objects must be deleted within
    // loadOcrConfig() itself. Left alive, their shortcuts would clash with the new ones.
    QVERIFY(oldAction.isNull());
    QVERIFY(oldMenu.isNull());
    QCOMPARE(schemes->currentJoiner(), QString("/"));
    QCOMPARE(schemes->schemeActions().size(), 7);
    QCOMPARE(schemes->schemeActions().first()->shortcut(), QKeySequence());
    QCOMPARE(m_window->findChildren<QMenu *>().size(), 1);

    schemes->schemeActions().last()->trigger();
    QCOMPARE(m_prompter->toasts().last().message, QString("切换OCR拼接符为“逗号”"));
    QCOMPARE(schemes->currentJoiner(), QString("，"));
    QCOMPARE(m_prompter->toasts().size(), 1);  // one connection per action
}

// A file that no longer parses keeps its schemes: the switch acts in memory and the operator is told.
void TestOcrSchemes::switchKeepsMalformedFile()
{
    auto *schemes = new OcrSchemeSwitcher(m_window.get());
    schemes->loadOcrConfig();
    // The first 120 bytes end inside the object, so the file no longer parses, while the switcher
    // still holds the schemes it loaded before.
    const QByteArray damaged = readFile(schemes->configPath()).left(120);
    writeFile(schemes->configPath(), damaged);

    schemes->switchOcrScheme(2);
    QCOMPARE(schemes->currentJoiner(), QString("、"));
    QCOMPARE(readFile(schemes->configPath()), damaged);
    // The switch reports itself first, then a red toast says that the file was not written.
    QCOMPARE(m_prompter->toasts().size(), 2);
    QCOMPARE(m_prompter->toasts().at(0).message, QString("切换OCR拼接符为“中文顿号”"));
    QCOMPARE(m_prompter->toasts().at(1).textColor, QString("#FF0000"));

    schemes->switchOcrDate();
    QCOMPARE(readFile(schemes->configPath()), damaged);
    // Called directly, the save reports the failure through its result as well.
    QVERIFY(!schemes->saveOcrConfig());

    schemes->switchOcrScheme(99);  // no such scheme: nothing happens
    // Five toasts fit two for each of the two switches and one for the direct save, which leaves
    // none for scheme 99.
    QCOMPARE(m_prompter->toasts().size(), 5);
}

void TestOcrSchemes::unreadableFileKeepsState()
{
    const QString folder = m_home->filePath("not-a-file.json");
    QVERIFY(QDir().mkpath(folder));
    // The path exists, so this is not the first start that writes defaults, but a folder cannot be
    // opened as a file.
    auto *schemes = new OcrSchemeSwitcher(m_window.get(), folder);
    schemes->loadOcrConfig();
    // The load gives up before it builds a menu, so there is none yet.
    QVERIFY(schemes->menu() == nullptr);
    // With nothing loaded the config holds its starting values, scheme 1 and the date switch on,
    // and not the 0 and off of a default file.
    QCOMPARE(schemes->config().activeSchemeId, 1);
    QVERIFY(schemes->config().dateEnabled);
    schemes->switchOcrDate();
    // The switch still acts in memory although nothing can be written.
    QVERIFY(!schemes->config().dateEnabled);
}

// The windows, menus and shortcuts need a QApplication, which this creates.
QTEST_MAIN(TestOcrSchemes)
#include "tst_ocrschemes.moc"
