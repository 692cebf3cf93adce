// settings.ini through SettingsHelper: defaults, write-backs, group writers and the loaded mirrors.
#include "settingshelper.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// The slots share one temporary folder and the process-wide mirrors appSettings, compressionParam,
// saveMode and showMode. Most write through SettingsHelper or straight into settings.ini, then
// compare the mirrors with what the file holds.
class TestSettingsHelper : public QObject
{
    Q_OBJECT

    QTemporaryDir home;

    // Reads the raw text, decoded as UTF-8, so a test can check how a value is spelled in the file
    // and not just what QSettings makes of it.
    static QString fileText()
    {
        QFile f(SettingsHelper::filePath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // The file is closed when f goes out of scope, so the content is complete before the next
    // loadSettings().
    static void writeFile(const QByteArray &content)
    {
        QFile f(SettingsHelper::filePath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

    // What the file holds, read past the helper.
    static QVariant raw(const QString &key)
    {
        // A missing key gives an invalid QVariant, which tells "not written" apart from "written
        // as 0 or empty".
        return QSettings(SettingsHelper::filePath(), QSettings::IniFormat).value(key);
    }

    // allKeys() returns full "group/key" names across all groups, so its size counts every value
    // in the file.
    static QStringList rawKeys()
    {
        return QSettings(SettingsHelper::filePath(), QSettings::IniFormat).allKeys();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        // VORN_HOME has to be set before the first filePath() call, or the tests would work on a
        // settings file outside the temporary folder.
        qputenv("VORN_HOME", QFile::encodeName(home.path()));
        QCOMPARE(SettingsHelper::filePath(), home.path() + "/settings.ini");
    }

    // Qt Test runs this before each test function. saveMode and showMode are not reset here, so a
    // test must trigger a load before it checks them.
    void init()
    {
        QFile::remove(SettingsHelper::filePath());
        appSettings = stAppSettings();
        compressionParam = stCompressionParam();
    }

    void firstLoadWritesOnlyCompressionDefaults()
    {
        SettingsHelper::loadSettings();
        // Four keys in total means that the other defaults checked below exist in memory only and
        // are not written by loading.
        QCOMPARE(rawKeys().size(), 4);
        QCOMPARE(raw("compression/tif_bw").toInt(), 8);
        QCOMPARE(raw("compression/tif_color").toInt(), 12);
        QCOMPARE(raw("compression/jpeg_compression").toInt(), 16);
        QCOMPARE(raw("compression/jpeg_quality").toInt(), 85);

        QCOMPARE(saveMode, 1);
        QCOMPARE(showMode, 2);
        QCOMPARE(appSettings.dpiX, 0);
        QCOMPARE(appSettings.marginLeft, 0);
        QCOMPARE(appSettings.colour.brightness, 0);
        QCOMPARE(appSettings.colour.contrast, 1.0f);
        QCOMPARE(appSettings.colour.saturation, 1.0f);
        QCOMPARE(appSettings.pageNo.area, QStringLiteral("右上"));
        QCOMPARE(appSettings.pageNo.fontFamily, QStringLiteral("黑体"));
        QCOMPARE(appSettings.pageNo.numberLength, 4);
        QCOMPARE(appSettings.pageNo.strikeOut, false);
        QCOMPARE(appSettings.pageNo.zeroPad, true);
        QCOMPARE(appSettings.scannedCount, 0);
    }

    void presentValuesAreKept()
    {
        // The three escaped bytes are 卷 in UTF-8. A hex escape runs on over any hex digits that
        // follow; here the backslash of \n ends it, so take care when adding text directly after
        // it.
        writeFile("[compression]\njpeg_quality=60\n[settings]\nsavemode=3\nshowmode=1\n"
                  "[pageno]\nprefix=\xe5\x8d\xb7\n[dpi]\ndpiX=abc\n");
        SettingsHelper::loadSettings();
        QCOMPARE(compressionParam.jpegQuality, 60);
        // Defaults are filled in key by key: jpeg_quality keeps its 60, while the absent tif_bw
        // becomes 8.
        QCOMPARE(compressionParam.tifBw, 8);
        QCOMPARE(raw("compression/jpeg_quality").toInt(), 60);
        QCOMPARE(saveMode, 3);
        QCOMPARE(showMode, 1);
        QCOMPARE(appSettings.pageNo.prefix, QStringLiteral("卷"));
        QCOMPARE(appSettings.dpiX, 0); // a value of the wrong form converts to 0
        // Writing the missing compression keys back must not disturb the other sections of the
        // file.
        QVERIFY(fileText().contains(QStringLiteral("savemode=3")));
    }

    void absentKeyIsInvalid()
    {
        // No default is substituted here: an absent key comes back as an invalid QVariant, so a
        // caller can tell "never set" from "set to false or empty".
        QVERIFY(!SettingsHelper::getSettingsValue(SettingsKey::ocrEnabled).isValid());
        QVERIFY(!SettingsHelper::getSettingsValue(SettingsKey::ocrHotkey).isValid());
        SettingsHelper::setSettingsValue(SettingsKey::rootPath, QStringLiteral("/档案/根"));
        QCOMPARE(SettingsHelper::getSettingsValue(SettingsKey::rootPath).toString(),
                 QStringLiteral("/档案/根"));
        // Chinese text is stored as UTF-8, not escaped.
        QVERIFY(fileText().contains(QStringLiteral("rootpath=/档案/根")));
    }

    void generalSettersReload()
    {
        SettingsHelper::loadSettings();
        // The mirror follows without a call to loadSettings(), because the setter reloads by
        // itself.
        SettingsHelper::setSettingsValue(SettingsKey::saveMode, 3);
        QCOMPARE(saveMode, 3);
        // Several keys go in with one call, and every mirror is current when it returns.
        SettingsHelper::setSettingsValues({{SettingsKey::marginTop, 5},
                                           {SettingsKey::marginLeft, 7},
                                           {SettingsKey::dpiX, 300}});
        QCOMPARE(appSettings.marginTop, 5);
        QCOMPARE(appSettings.marginLeft, 7);
        QCOMPARE(appSettings.dpiX, 300);
    }

    void pageNoRoundTrip()
    {
        stPageNoInfo info;
        // Values differ from the load defaults where those are known, such as length 6 against 4
        // and zeroPad false against true, so a field the writer skipped would show up as its
        // default.
        info.area = QStringLiteral("中下");
        info.strikeOut = true;
        info.numberLength = 6;
        info.prefix = QStringLiteral("第");
        info.suffix = QStringLiteral("页");
        info.startNo = 7;
        info.zeroPad = false;
        SettingsHelper::setSettingsValueOfPageNo(info);
        QCOMPARE(appSettings.pageNo.area, QStringLiteral("中下"));
        QCOMPARE(appSettings.pageNo.strikeOut, true);
        QCOMPARE(appSettings.pageNo.numberLength, 6);
        QCOMPARE(appSettings.pageNo.prefix, QStringLiteral("第"));
        QCOMPARE(appSettings.pageNo.suffix, QStringLiteral("页"));
        QCOMPARE(appSettings.pageNo.startNo, 7);
        QCOMPARE(appSettings.pageNo.zeroPad, false);
        // strikeOut is stored under font-deleteline and reads back as the word true, not as 1.
        QCOMPARE(raw("pageno/font-deleteline").toString(), QStringLiteral("true"));
    }

    void colourStoredWithTwoDecimals()
    {
        // Contrast 1.234 is written as the text 1.23, and the mirror then holds 1.23f, not the
        // value passed in. That shows the mirror was filled from the file.
        SettingsHelper::setSettingsValueOfColour({-12, 1.234f, 0.85f});
        QCOMPARE(raw("colour/contrast").toString(), QStringLiteral("1.23"));
        QCOMPARE(raw("colour/saturation").toString(), QStringLiteral("0.85"));
        QCOMPARE(appSettings.colour.brightness, -12);
        QCOMPARE(appSettings.colour.contrast, 1.23f);
        QCOMPARE(appSettings.colour.saturation, 0.85f);
    }

    void compressionAndCountDoNotReload()
    {
        SettingsHelper::loadSettings();
        // A value changed in the file behind the helper's back shows only after a reload.
        QSettings(SettingsHelper::filePath(), QSettings::IniFormat).setValue("dpi/dpiX", 600);
        // The fields are, in order, tifBw, tifColor, jpegCompression and jpegQuality. The setter
        // updates both compressionParam and the file directly.
        SettingsHelper::setSettingsValueOfCompression({7, 15, 12, 70});
        QCOMPARE(compressionParam.tifBw, 7);
        QCOMPARE(compressionParam.tifColor, 15);
        QCOMPARE(compressionParam.jpegCompression, 12);
        QCOMPARE(compressionParam.jpegQuality, 70);
        SettingsHelper::setScanedCount(42);
        QCOMPARE(appSettings.scannedCount, 42);
        // The file already says 600, so a 0 here proves that neither setter reloaded the settings.
        QCOMPARE(appSettings.dpiX, 0);
        QCOMPARE(raw("scanner/scaned_count").toInt(), 42);
        QCOMPARE(raw("compression/tif_color").toInt(), 15);
        SettingsHelper::loadSettings();
        // The explicit load picks up the 600, and the count of 42 survives it because it was
        // stored as well.
        QCOMPARE(appSettings.dpiX, 600);
        QCOMPARE(appSettings.scannedCount, 42);
    }

    void watermarkDefaultsAndRoundTrip()
    {
        // There are two sets of watermark defaults. A new WMParameter has 宋体, size 11 and barcode
        // width 40, while loading a file without wm keys gives 黑体, 5 and 24. Changing one set does
        // not change the other.
        const WMParameter fresh;
        QCOMPARE(fresh.text, QStringLiteral("水印文本"));
        QCOMPARE(fresh.fontFamily, QStringLiteral("宋体"));
        QCOMPARE(fresh.fontSize, 11);
        QCOMPARE(fresh.barcodeW, 40);

        SettingsHelper::loadSettings();
        // This refers to the global itself, so its values change with the later reload; "back"
        // below names the same object.
        const WMParameter &loaded = appSettings.watermark;
        QCOMPARE(loaded.text, QStringLiteral("水印"));
        QCOMPARE(loaded.fontFamily, QStringLiteral("黑体"));
        QCOMPARE(loaded.fontSize, 5);
        QCOMPARE(loaded.qrcodeW, 25);
        QCOMPARE(loaded.qrcodeH, 25);
        QCOMPARE(loaded.barcodeW, 24);
        QCOMPARE(loaded.barcodeH, 12);
        QCOMPARE(loaded.opacity, 125);
        QCOMPARE(loaded.rotation, 45);
        QVERIFY(!raw("wm/text").isValid()); // missing wm keys are not written back

        // The fields not assigned here keep the struct's defaults and are written too. That is why
        // 20 keys appear for seven assignments, and why barcodeW comes back as 40 and not as the
        // load default 24.
        WMParameter w;
        w.type = 2;
        // The line break must survive the one-line INI format, which it does as an escape
        // sequence.
        w.text = QStringLiteral("内部\n资料");
        w.textColor = QStringLiteral("#FF0000");
        w.qrcode = QStringLiteral("DA-001");
        w.fenbuType = 1;
        w.marginH = 10;
        // The load default is 45, so a stored 0 has to be told apart from a missing key.
        w.rotation = 0;
        SettingsHelper::setSettingsValueOfWatermark(w);
        QCOMPARE(rawKeys().filter(QStringLiteral("wm/")).size(), 20);
        const WMParameter &back = appSettings.watermark;
        QCOMPARE(back.type, 2);
        QCOMPARE(back.text, w.text);
        QCOMPARE(back.fontFamily, QStringLiteral("宋体"));
        QCOMPARE(back.textColor, w.textColor);
        QCOMPARE(back.qrcode, w.qrcode);
        QCOMPARE(back.fenbuType, 1);
        QCOMPARE(back.marginH, 10);
        QCOMPARE(back.rotation, 0);
        QCOMPARE(back.barcodeW, 40);
    }

    void workerThreadsMayRead()
    {
        // QSettings reads unquoted commas in an INI value as a list, whose toString() would be
        // empty. The whole text has to come back as one string.
        SettingsHelper::setSettingsValue(SettingsKey::imageBackgroundColor,
                                         QStringLiteral("10,20,30"));
        QString seen;
        // The lambda writes to a local of this function by reference. wait() makes sure the thread
        // has ended before seen is read and the thread object deleted.
        QThread *t = QThread::create([&seen] {
            seen = SettingsHelper::getSettingsValue(SettingsKey::imageBackgroundColor).toString();
        });
        t->start();
        QVERIFY(t->wait(5000));
        delete t;
        QCOMPARE(seen, QStringLiteral("10,20,30"));
    }
};

// A QCoreApplication is enough here, so the tests run without a display; a test using widgets
// would need QTEST_MAIN.
QTEST_GUILESS_MAIN(TestSettingsHelper)
#include "tst_settingshelper.moc"
