// The main window's joiner schemes: loaded at start, switched by their shortcuts, kept in ocr_cfg.json.
#include "mainwindow.h"
#include "mainwindowfixture.h"
#include "ocrschemes.h"
#include "uihelper.h"

#include <QAction>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <memory>

class TestMainWindowOcrSchemes : public QObject
{
    Q_OBJECT

private slots:
    void startCreatesTheFileAndShortcutsSwitch()
    {
        ProgramFolder home;
        UiHelper::TestPrompter prompter;
        auto window = std::make_unique<MainWindow>();

        const QString path = home.path() + "/ocr_cfg.json";
        QVERIFY(QFile::exists(path));
        QCOMPARE(window->currentOcrJoiner(), QString());
        QVERIFY(window->ocrSchemes);
        QCOMPARE(window->ocrSchemes->schemeActions().size(), 6);

        // Alt+1 is the vertical bar scheme: the joiner changes and the file keeps the choice.
        QAction *bar = nullptr;
        for (QAction *a : window->ocrSchemes->schemeActions()) {
            if (a->shortcut() == QKeySequence("Alt+1"))
                bar = a;
        }
        QVERIFY(bar);
        bar->trigger();
        QCOMPARE(window->currentOcrJoiner(), QStringLiteral(" | "));
        QCOMPARE(window->ocrConfig().activeSchemeId, 1);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(root.value("activeSchemeId").toInt(), 1);
        QCOMPARE(root.value("schemes").toArray().size(), 6);

        // A second load (after the settings dialog) rebuilds the actions once, not twice.
        window->loadOcrConfig();
        QCOMPARE(window->ocrSchemes->schemeActions().size(), 6);
        QCOMPARE(window->currentOcrJoiner(), QStringLiteral(" | "));
    }
};

QTEST_MAIN(TestMainWindowOcrSchemes)
#include "tst_mainwindow_ocrschemes.moc"
