// shortcut.json and scanner.json beside the program: first-start seeding, loading, re-keying one
// control and saving one scan source's options.
#include "jsonutil.h"
#include "staticdata.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A missing file and an empty one both give an empty array, so tests that must tell them apart ask
// QFile::exists as well.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening with WriteOnly creates the file or drops its old content. QFile's destructor closes it
// on return, so the bytes are on disk before JsonUtil reads them. QVERIFY leaves only this helper
// on failure and needs a void function.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A missing or unparsable file becomes an empty object, so chained lookups end in an empty array
// or string instead of failing.
QJsonObject readObject(const QString &path)
{
    return QJsonDocument::fromJson(readFile(path)).object();
}

// Array order is the order in the file, which lets the tests compare entries by position.
QJsonArray imageProcessGroup()
{
    return readObject(JsonUtil::shortcutFilePath())
        .value("shortcut").toObject().value("ImageProcess").toArray();
}

QVariantMap sourceOptions(const QString &source, int dpi)
{
    return {{"source", source}, {"dpi", dpi}, {"duplex", true}};
}

// A program folder of its own and clean process-wide values for each case.
struct FreshConfig
{
    // The folder is deleted when the case ends, while VORN_HOME keeps its path until the next
    // FreshConfig. Build one before asking JsonUtil for any path.
    QTemporaryDir dir;
    FreshConfig()
    {
        qputenv("VORN_HOME", dir.path().toLocal8Bit());
        // These globals live as long as the process, and loading adds to the shortcut map without
        // emptying it, so values from an earlier case would otherwise leak into this one.
        imageProcessShortcuts.clear();
        scanSourceOptions.clear();
        currentScanSource.clear();
    }
};

} // namespace

// Each slot starts with its own FreshConfig, so the cases share neither files nor loaded values
// and can be run singly or reordered.
class TestJsonConfig : public QObject
{
    Q_OBJECT

private slots:
    void firstStartSeedsDefaults()
    {
        FreshConfig config;
        JsonUtil::init();
        QCOMPARE(JsonUtil::shortcutFilePath(), config.dir.filePath("shortcut.json"));
        // Seeding is a byte-for-byte copy of the built-in resource, not a re-serialised document.
        QCOMPARE(readFile(JsonUtil::shortcutFilePath()), readFile(":/config/shortcut.json"));
        QCOMPARE(imageProcessShortcuts.value("向左旋转"), QStringLiteral("Q"));
        QCOMPARE(imageProcessShortcuts.value("下一页"), QStringLiteral("Space"));
        // value() returns an empty string for an absent action too, so contains() must first show
        // that the entry was loaded. An action without a key still counts among the 17.
        QVERIFY(imageProcessShortcuts.contains("上一页"));
        QCOMPARE(imageProcessShortcuts.value("上一页"), QString());
        QCOMPARE(imageProcessShortcuts.size(), 17);
        QVERIFY(!imageProcessShortcuts.contains("OCR截屏工具"));
        QVERIFY(QFile::exists(config.dir.filePath("scanner.json")));
        QVERIFY(currentScanSource.isEmpty());
        QVERIFY(scanSourceOptions.isEmpty());
    }

    void existingKeysAreLoadedAsTheyAre()
    {
        FreshConfig config;
        const QByteArray own = R"({"shortcut":{"ImageProcess":[{"action":"向左旋转","key":"Ctrl+L"}]}})";
        writeFile(JsonUtil::shortcutFilePath(), own);
        // Put in before init() and absent from the file, this entry shows that loading overwrites
        // matching actions and leaves the others in the map.
        imageProcessShortcuts.insert("撤销", "Ctrl+Z");
        JsonUtil::init();
        QCOMPARE(readFile(JsonUtil::shortcutFilePath()), own);
        QCOMPARE(imageProcessShortcuts.value("向左旋转"), QStringLiteral("Ctrl+L"));
        QCOMPARE(imageProcessShortcuts.value("撤销"), QStringLiteral("Ctrl+Z")); // never removed
    }

    void unreadableKeysAreReported()
    {
        FreshConfig config;
        // A folder with the file's name cannot be opened for reading, which forces the failure
        // without relying on file permissions.
        QVERIFY(QDir(config.dir.path()).mkdir("shortcut.json"));
        // Expected warnings must be announced before the call that emits them. Qt Test also fails
        // the case if an announced message never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^open failed .*shortcut.json"));
        QTest::ignoreMessage(QtWarningMsg, "快捷键配置文件读取失败");
        JsonUtil::init();
        QVERIFY(imageProcessShortcuts.isEmpty());
        // The failed shortcut load does not stop init() from going on to create scanner.json.
        QVERIFY(QFile::exists(config.dir.filePath("scanner.json")));
    }

    void rekeyingRewritesOnlyItsEntry()
    {
        FreshConfig config;
        JsonUtil::init();
        const QJsonArray before = imageProcessGroup();
        JsonUtil::setShortcutValue("ImageProcess", "拉线纠斜", "Ctrl+Shift+X");
        const QJsonArray after = imageProcessGroup();
        QCOMPARE(after.size(), before.size());
        // Comparing position by position proves that the other entries keep both their content and
        // their place, not merely that they still exist.
        for (int i = 0; i < after.size(); ++i) {
            const QJsonObject entry = after.at(i).toObject();
            if (entry.value("action").toString() == QStringLiteral("拉线纠斜"))
                QCOMPARE(entry.value("key").toString(), QStringLiteral("Ctrl+Shift+X"));
            else
                QCOMPARE(entry, before.at(i).toObject());
        }
        // OCR_TOOL sits beside ImageProcess under "shortcut". The seeded resource serves as the
        // reference that rewriting one group leaves its neighbour intact.
        QCOMPARE(readObject(JsonUtil::shortcutFilePath()).value("shortcut").toObject().value("OCR_TOOL"),
                 readObject(":/config/shortcut.json").value("shortcut").toObject().value("OCR_TOOL"));
        QCOMPARE(imageProcessShortcuts.value("拉线纠斜"), QStringLiteral("Z")); // memory unchanged
        // The four-space indent is that of QJsonDocument's indented form, so the rewritten file
        // stays readable for people who edit it by hand.
        QVERIFY(readFile(JsonUtil::shortcutFilePath()).contains("\n    \"shortcut\": {\n"));

        // An action the group does not hold is appended at its end, so the array grows by one.
        JsonUtil::setShortcutValue("ImageProcess", "新动作", "F9");
        const QJsonObject added = imageProcessGroup().last().toObject();
        QCOMPARE(added.value("action").toString(), QStringLiteral("新动作"));
        QCOMPARE(added.value("key").toString(), QStringLiteral("F9"));
        QCOMPARE(imageProcessGroup().size(), before.size() + 1);
    }

    void rekeyingLeavesForeignFilesAlone()
    {
        FreshConfig config;
        // Valid JSON without a "shortcut" member: the call warns and leaves the bytes untouched
        // instead of adding the group.
        const QByteArray other = R"({"keys":[]})";
        writeFile(JsonUtil::shortcutFilePath(), other);
        QTest::ignoreMessage(QtWarningMsg, "no shorcut");
        JsonUtil::setShortcutValue("ImageProcess", "撤销", "Ctrl+U");
        QCOMPARE(readFile(JsonUtil::shortcutFilePath()), other);

        // With no file at all, re-keying must not create one. A file holding just this key would
        // count as existing at the next init() and keep the full defaults from being seeded.
        QFile::remove(JsonUtil::shortcutFilePath());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^open failed"));
        JsonUtil::setShortcutValue("ImageProcess", "撤销", "Ctrl+U");
        QVERIFY(!QFile::exists(JsonUtil::shortcutFilePath())); // still seeded at the next start
    }

    void scannerOptionsAreSavedInPlace()
    {
        FreshConfig config;
        JsonUtil::init();
        JsonUtil::saveScannerConfig(sourceOptions("扫描仪甲", 300));
        QJsonArray devs = readObject(JsonUtil::scannerFilePath()).value("devs").toArray();
        QCOMPARE(devs.size(), 1);
        QCOMPARE(currentScanSource, QStringLiteral("扫描仪甲"));

        // The second source is appended; saving the first again replaces its entry where it
        // stands. The array goes from [甲 300] to [甲 300, 乙 200] and then to [甲 600, 乙 200].
        JsonUtil::saveScannerConfig(sourceOptions("扫描仪乙", 200));
        JsonUtil::saveScannerConfig(sourceOptions("扫描仪甲", 600));
        const QJsonObject root = readObject(JsonUtil::scannerFilePath());
        devs = root.value("devs").toArray();
        QCOMPARE(devs.size(), 2);
        QCOMPARE(devs.at(0).toObject().value("source").toString(), QStringLiteral("扫描仪甲"));
        QCOMPARE(devs.at(0).toObject().value("dpi").toInt(), 600);
        QCOMPARE(devs.at(1).toObject().value("dpi").toInt(), 200);
        // The top-level source names the one saved last, not the last in the array.
        QCOMPARE(root.value("source").toString(), QStringLiteral("扫描仪甲"));
        QCOMPARE(currentScanSource, QStringLiteral("扫描仪甲"));
        QCOMPARE(scanSourceOptions.value("扫描仪乙").toMap().value("dpi").toInt(), 200);
        QCOMPARE(scanSourceOptions.value("扫描仪甲").toMap().value("dpi").toInt(), 600);
        const QByteArray text = readFile(JsonUtil::scannerFilePath());
        // QJsonObject writes its keys sorted, so "devs" precedes "source". The closing brace
        // without indent matches the root's own source line and not the one inside a device entry.
        QVERIFY(text.indexOf("\"devs\"") < text.indexOf("\"source\": \"扫描仪甲\"\n}"));
        // Twelve spaces are three levels of four: root, array, device object.
        QVERIFY(text.contains("\n            \"dpi\": 600,\n"));
    }

    void otherTopLevelMembersDisappear()
    {
        FreshConfig config;
        writeFile(JsonUtil::scannerFilePath(),
                  R"({"source":"旧","devs":[{"source":"旧","dpi":100}],"extra":1})");
        // Loading first brings the old source into memory. The save then writes a root of just
        // "devs" and "source": "extra" is lost, while 旧 stays beside 新, giving two devices.
        QVERIFY(JsonUtil::loadScannerConfig());
        QCOMPARE(currentScanSource, QStringLiteral("旧"));
        JsonUtil::saveScannerConfig(sourceOptions("新", 300));
        const QJsonObject root = readObject(JsonUtil::scannerFilePath());
        QCOMPARE(root.keys(), (QStringList{"devs", "source"}));
        QCOMPARE(root.value("devs").toArray().size(), 2);
    }

    void brokenScannerFileStartsAfresh()
    {
        FreshConfig config;
        writeFile(JsonUtil::scannerFilePath(), "{not json");
        // Text that does not parse still counts as a successful load with nothing in it. The next
        // save replaces the broken text with a valid document holding one device.
        QVERIFY(JsonUtil::loadScannerConfig());
        QVERIFY(currentScanSource.isEmpty());
        QVERIFY(scanSourceOptions.isEmpty());
        JsonUtil::saveScannerConfig(sourceOptions("甲", 300));
        QCOMPARE(readObject(JsonUtil::scannerFilePath()).value("devs").toArray().size(), 1);
    }
};

QTEST_MAIN(TestJsonConfig)
#include "tst_jsonconfig.moc"
