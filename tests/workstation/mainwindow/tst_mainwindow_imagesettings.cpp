// The image library's settings follow settings.ini once the main window is up: at start and after
// every write through the settings helper.
#include "imagesettings.h"
#include "mainwindow.h"
#include "mainwindowfixture.h"
#include "settingshelper.h"
#include "uihelper.h"

#include <QtTest>

#include <memory>

class TestMainWindowImageSettings : public QObject
{
    Q_OBJECT

private slots:
    void imageLibraryFollowsTheFile()
    {
        ProgramFolder home;
        putSetting(SettingsKey::imageBackgroundColor, QStringLiteral("10,20,30"));
        putSetting(SettingsKey::jpegQuality, 60);
        UiHelper::TestPrompter prompter;
        auto window = std::make_unique<MainWindow>();

        QCOMPARE(ImageSettings::backgroundColor(), QColor(10, 20, 30));
        QCOMPARE(ImageSettings::compression().jpegQuality, 60);
        QCOMPARE(ImageSettings::compression().tifBw, 8);
        QCOMPARE(ImageSettings::cropAfterDeskew(), false);

        // The compression dialog's setter does not reload, yet the library sees its values at once.
        SettingsHelper::setSettingsValueOfCompression({7, 15, 12, 90});
        QCOMPARE(ImageSettings::compression().tifBw, 7);
        QCOMPARE(ImageSettings::compression().tifColor, 15);
        QCOMPARE(ImageSettings::compression().jpegCompression, 12);
        QCOMPARE(ImageSettings::compression().jpegQuality, 90);

        SettingsHelper::setSettingsValue(SettingsKey::slotWithCrop, true);
        QCOMPARE(ImageSettings::cropAfterDeskew(), true);
        // A colour of the wrong form falls back to white.
        SettingsHelper::setSettingsValue(SettingsKey::imageBackgroundColor, QStringLiteral("1,2"));
        QCOMPARE(ImageSettings::backgroundColor(), QColor(Qt::white));
    }
};

QTEST_MAIN(TestMainWindowImageSettings)
#include "tst_mainwindow_imagesettings.moc"
