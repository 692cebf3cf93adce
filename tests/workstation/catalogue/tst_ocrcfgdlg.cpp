// The OCR settings dialog on its own file: what it shows, adding, deleting, recording shortcuts,
// saving, resetting, and files it cannot read or write.
#include "cataloguetestsupport.h"

#include "ocrcfgdlg.h"
#include "ocrschemes.h"
#include "toggleswitch.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Drives the OCR settings dialog on an ocr_cfg.json in a temporary folder and checks both the
// dialog's state and the file it leaves behind. Before each test init() has an OcrSchemeSwitcher
// write the default file, so an edit made by one test does not reach the next. The helpers find
// labels by object name or by their "action" property, read and write the file, and let queued
// rebuilds finish. Each test makes a TestPrompter before its dialog; it supplies the answers to
// questions and records the toasts that the tests then compare.
QLabel *labelNamed(QWidget *dialog, const QString &name)
{
    return dialog->findChild<QLabel *>(name);
}

// Compares the "action" property, which holds keys such as scheme2 or toggleDate. isVisibleTo()
// asks whether the label would show if the dialog did, so the lookup skips hidden labels and still
// works on a dialog that was never shown. Null when no label matches.
QLabel *actionLabel(QWidget *dialog, const QString &action)
{
    for (QLabel *label : dialog->findChildren<QLabel *>()) {
        if (label->property("action").toString() == action && label->isVisibleTo(dialog))
            return label;
    }
    return nullptr;
}

// A file that cannot be opened and one without a JSON object both come out as an empty object, so
// the caller cannot tell them apart.
QJsonObject readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// WriteOnly alone truncates a QFile, so nothing of the default file stays behind the new bytes.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Lets the queued list rebuilds run and the replaced rows go.
void settle()
{
    // The order matters: the rebuilds replace the rows first, and only then are there old rows to
    // delete. processEvents() leaves objects given to deleteLater() alone, so their deletion is
    // sent by hand; without it a lookup could still find a replaced row.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// The tests read and set the dialog's own members (schemes, recordingKey, dateFormat, accepted)
// and find its widgets by object name, so a renamed member or object name has to be changed here
// too.
class TestOcrCfgDlg : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // One folder serves the whole run, and QTemporaryDir removes it together with the test object.
    QString path() const { return dir.filePath(QStringLiteral("ocr_cfg.json")); }

    void writeDefaultFile()
    {
        QFile::remove(path());
        QMainWindow window;
        // The switcher is a temporary that ends with this statement, before the window it was
        // given.
        OcrSchemeSwitcher(&window, path()).createDefaultOcrConfig();
    }

private slots:
    // QtTest calls this before each test function and also before each data row, so every row of
    // recordingShortcuts finds scheme 2 with its default Alt+1 again.
    void init() { writeDefaultFile(); }

    void opensTheDefaultFile()
    {
        UiHelper::TestPrompter prompter;
        OcrCfgDlg dialog(nullptr, path());
        QCOMPARE(dialog.schemes.size(), 6);
        QCOMPARE(dialog.findChildren<QWidget *>(QStringLiteral("schemeItemActive")).size(), 1);
        QCOMPARE(dialog.findChild<QWidget *>(QStringLiteral("schemeItemActive"))->property("schemeId").toInt(), 0);
        QCOMPARE(labelNamed(&dialog, QStringLiteral("cardBadge"))->text(), QStringLiteral("6 个方案"));
        // The key offered is the number of schemes plus one: 6 + 1 gives Alt+7. It does not
        // continue from the last default key, which is Alt+5.
        QCOMPARE(labelNamed(&dialog, QStringLiteral("addHint"))->text(), QStringLiteral("快捷键自动分配 Alt+7"));
        QVERIFY(!dialog.findChild<ToggleSwitch *>()->isChecked());
        QCOMPARE(labelNamed(&dialog, QStringLiteral("dateStatusOff"))->text(), QStringLiteral("○ 已禁用"));
        QCOMPARE(actionLabel(&dialog, QStringLiteral("toggleDate"))->text(), QStringLiteral("Alt+D"));
        QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("dateFormatCombo"))->currentText(), QStringLiteral("yyyyMMdd"));
        // The preview writes a fixed sample day, 30 June 2026, in the chosen format, and follows
        // the combo box without a save.
        QCOMPARE(labelNamed(&dialog, QStringLiteral("dateFormatPreview"))->text(), QStringLiteral("20260630"));
        dialog.findChild<QComboBox *>(QStringLiteral("dateFormatCombo"))->setCurrentText(QStringLiteral("yyyy年MM月dd日"));
        QCOMPARE(labelNamed(&dialog, QStringLiteral("dateFormatPreview"))->text(), QStringLiteral("2026年06月30日"));
        // The switch turns the date card on.
        QTest::mouseClick(dialog.findChild<ToggleSwitch *>(), Qt::LeftButton);
        QVERIFY(dialog.dateEnabled);
        QCOMPARE(labelNamed(&dialog, QStringLiteral("dateStatusOn"))->text(), QStringLiteral("● 已启用"));
        QCOMPARE(labelNamed(&dialog, QStringLiteral("cardBadgeActive"))->text(), QStringLiteral("已启用"));
    }

    // One dialog runs through the whole sequence, so each step relies on the count before it: 6
    // schemes, 7 after the add, 6 after the confirmed delete, then down to 1.
    void addingAndDeletingSchemes()
    {
        UiHelper::TestPrompter prompter;
        OcrCfgDlg dialog(nullptr, path());
        // Both inputs are still empty; the missing name alone gets the toast and the add is
        // refused.
        click(&dialog, "btnAdd");
        QCOMPARE(prompter.toasts().last().message, QStringLiteral("请输入方案名称"));
        QCOMPARE(dialog.schemes.size(), 6);
        // The two inputs share one object name and are told apart by their order: the name first,
        // the joiner second.
        const QList<QLineEdit *> inputs = dialog.findChildren<QLineEdit *>(QStringLiteral("newSchemeInput"));
        inputs.at(0)->setText(QStringLiteral("  分号 "));
        inputs.at(1)->setText(QStringLiteral("; "));
        click(&dialog, "btnAdd");
        QCOMPARE(dialog.schemes.last().id, 6);
        // The name is trimmed but the joiner is not: the blank after the semicolon belongs to what
        // is put between the texts.
        QCOMPARE(dialog.schemes.last().name, QStringLiteral("分号"));
        QCOMPARE(dialog.schemes.last().joiner, QStringLiteral("; "));
        QCOMPARE(dialog.schemes.last().shortcut, QStringLiteral("Alt+7"));
        QCOMPARE(dialog.activeSchemeId, 6);
        QVERIFY(inputs.at(0)->text().isEmpty() && inputs.at(1)->text().isEmpty());

        // Cancelled question: nothing goes. Confirmed: the others are renumbered from Alt+1.
        dialog.dateShortcut = QStringLiteral("Ctrl+K");
        // The answer has to be set before the call, because deleteScheme() asks its question
        // before it returns.
        prompter.answerQuestion(QMessageBox::Cancel);
        dialog.deleteScheme(1);
        QCOMPARE(dialog.schemes.size(), 7);
        prompter.answerQuestion(QMessageBox::Ok);
        dialog.deleteScheme(1);
        QCOMPARE(dialog.schemes.size(), 6);
        QStringList keys;
        for (const stOcrScheme &scheme : dialog.schemes)
            keys << scheme.shortcut;
        QCOMPARE(keys, (QStringList{"Alt+1", "Alt+2", "Alt+3", "Alt+4", "Alt+5", "Alt+6"}));
        // The renumbering also puts the date shortcut back: Ctrl+K, set above, becomes Alt+D
        // again.
        QCOMPARE(dialog.dateShortcut, QStringLiteral("Alt+D"));

        // Each delete asks again, so each round sets its own answer. Five rounds bring 6 schemes
        // down to 1.
        while (dialog.schemes.size() > 1) {
            prompter.answerQuestion(QMessageBox::Ok);
            dialog.deleteScheme(dialog.schemes.first().id);
        }
        dialog.deleteScheme(dialog.schemes.first().id);
        QCOMPARE(prompter.toasts().last().message, QStringLiteral("至少保留一个方案"));
        QCOMPARE(dialog.schemes.size(), 1);
    }

    // Key and modifiers travel as int and are cast back to the Qt types in the test. "stored" is
    // the text the dialog keeps, with its own signs for arrows and Meta.
    void recordingShortcuts_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("sequence"); // what the main window reads back
        QTest::newRow("ctrl shift k") << int(Qt::Key_K) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                      << "Ctrl+Shift+K" << "Ctrl+Shift+K";
        // A key without a modifier ends the recording but is not taken, so scheme 2 keeps Alt+1.
        // Escape in the next row does the same.
        QTest::newRow("k alone") << int(Qt::Key_K) << int(Qt::NoModifier) << "Alt+1" << "Alt+1";
        QTest::newRow("escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << "Alt+1" << "Alt+1";
        // The arrow is kept as a sign and Meta as Cmd, so ocrShortcutKey() has to turn them back
        // into Left and Meta before Qt can use the shortcut.
        QTest::newRow("arrow") << int(Qt::Key_Left) << int(Qt::ControlModifier) << "Ctrl+←" << "Ctrl+Left";
        QTest::newRow("meta") << int(Qt::Key_K) << int(Qt::MetaModifier) << "Cmd+K" << "Meta+K";
        QTest::newRow("alt down") << int(Qt::Key_Down) << int(Qt::AltModifier) << "Alt+↓" << "Alt+Down";
    }

    // Starts a recording by a click on the key label, sends the row's key to the dialog, and
    // checks both the stored text and the key sequence made from it.
    void recordingShortcuts()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, stored);
        QFETCH(QString, sequence);
        UiHelper::TestPrompter prompter;
        OcrCfgDlg dialog(nullptr, path());
        dialog.show();
        // The number in scheme2 is the place counted from 1, so it stands for schemes.at(1), whose
        // id is 1.
        QTest::mouseClick(actionLabel(&dialog, QStringLiteral("scheme2")), Qt::LeftButton);
        // The rows are rebuilt from the event queue, so the recording label is looked up only
        // after this.
        settle();
        QCOMPARE(dialog.recordingKey, QStringLiteral("scheme2"));
        QCOMPARE(labelNamed(&dialog, QStringLiteral("keyComboRecording"))->text(), QStringLiteral("⏺ 按下组合键..."));
        // A modifier alone keeps the recording going.
        QTest::keyClick(&dialog, Qt::Key_Control, Qt::ControlModifier);
        QCOMPARE(dialog.recordingKey, QStringLiteral("scheme2"));
        QTest::keyClick(&dialog, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        settle();
        QVERIFY(dialog.recordingKey.isEmpty());
        QCOMPARE(dialog.schemes.at(1).shortcut, stored);
        QCOMPARE(ocrShortcutKey(stored), QKeySequence::fromString(sequence, QKeySequence::PortableText));
        // Two empty sequences would pass the comparison above, so an unreadable shortcut is ruled
        // out here.
        QVERIFY(!ocrShortcutKey(stored).isEmpty());
    }

    void recordingLabelClickedAgainStops()
    {
        UiHelper::TestPrompter prompter;
        OcrCfgDlg dialog(nullptr, path());
        dialog.show();
        QTest::mouseClick(actionLabel(&dialog, QStringLiteral("toggleDate")), Qt::LeftButton);
        QCOMPARE(dialog.recordingKey, QStringLiteral("toggleDate"));
        // While it records, the label carries the name keyComboRecording, so the second click
        // looks for that name and not for the action.
        QTest::mouseClick(labelNamed(&dialog, QStringLiteral("keyComboRecording")), Qt::LeftButton);
        settle();
        QVERIFY(dialog.recordingKey.isEmpty());
        QCOMPARE(actionLabel(&dialog, QStringLiteral("toggleDate"))->text(), QStringLiteral("Alt+D"));
        // Recorded, saved and opened again: the date shortcut is kept.
        QTest::mouseClick(actionLabel(&dialog, QStringLiteral("toggleDate")), Qt::LeftButton);
        QTest::keyClick(&dialog, Qt::Key_J, Qt::AltModifier | Qt::ShiftModifier);
        click(&dialog, "btnPrimary");
        OcrCfgDlg again(nullptr, path());
        // Modifiers are flags without an order; the text always compared here names Shift before
        // Alt. The second dialog can know it only from the file.
        QCOMPARE(again.dateShortcut, QStringLiteral("Shift+Alt+J"));
    }

    // The result of exec() tells the caller whether anything was saved, not how the dialog was
    // closed: false after a plain close, true when a save came before it.
    void closingWithoutSaveLeavesTheFile()
    {
        UiHelper::TestPrompter prompter;
        const QByteArray before = [this] { QFile f(path()); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        {
            OcrCfgDlg dialog(nullptr, path());
            dialog.dateFormat = QStringLiteral("yyyy-MM-dd");
            // exec() blocks until the dialog closes, so the close is scheduled first and runs
            // inside its event loop.
            QTimer::singleShot(0, &dialog, &QWidget::close);
            QVERIFY(!dialog.exec());
        }
        // The first dialog has left its scope by now, so the comparison also covers anything its
        // destructor might write.
        QFile file(path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);

        // Saved, then changed again and closed: the file holds the saved state and the caller reloads.
        OcrCfgDlg dialog(nullptr, path());
        dialog.dateFormat = QStringLiteral("yyyy/MM/dd");
        QTimer::singleShot(0, &dialog, [&dialog] {
            click(&dialog, "btnPrimary");
            dialog.dateFormat = QStringLiteral("yyyy-MM-dd");
            dialog.close();
        });
        QVERIFY(dialog.exec());
        QCOMPARE(readFile(path()).value("dateFormat").toString(), QStringLiteral("yyyy/MM/dd"));
    }

    // 保存 says it saved, and tells the window at once, the dialog still open.
    void saveSaysSoAndTellsAtOnce()
    {
        UiHelper::TestPrompter prompter;
        OcrCfgDlg dialog(nullptr, path());
        // The spy has to be connected before the click, since it counts only signals sent after it
        // was made.
        QSignalSpy saved(&dialog, &OcrCfgDlg::configSaved);
        dialog.show();
        dialog.dateFormat = QStringLiteral("yyyy-MM-dd");
        click(&dialog, "btnPrimary");
        QCOMPARE(saved.count(), 1);
        QCOMPARE(prompter.toasts().last().message, QStringLiteral("保存成功"));
        QCOMPARE(prompter.toasts().last().textColor, QStringLiteral("#0000FF"));
        QVERIFY(dialog.isVisible());
        QCOMPARE(readFile(path()).value("dateFormat").toString(), QStringLiteral("yyyy-MM-dd"));
    }

    void resetWritesTheDefaultsAtOnce()
    {
        UiHelper::TestPrompter prompter;
        OcrCfgDlg dialog(nullptr, path());
        // One scheme less and another date format give the reset something to undo: 5 schemes must
        // come back as 6.
        dialog.schemes.removeLast();
        dialog.dateFormat = QStringLiteral("yyyy-MM-dd");
        prompter.answerQuestion(QMessageBox::Cancel);
        click(&dialog, "btnSecondary");
        // A cancelled question leaves the dialog as not saved; only the confirmed reset sets
        // accepted, without a click on the save button.
        QVERIFY(!dialog.accepted);
        prompter.answerQuestion(QMessageBox::Ok);
        click(&dialog, "btnSecondary");
        QVERIFY(dialog.accepted);
        const QJsonObject root = readFile(path());
        QCOMPARE(root.value("schemes").toArray().size(), 6);
        // The reset turns the date switch on, unlike the file from createDefaultOcrConfig(), which
        // has it off.
        QCOMPARE(root.value("dateEnabled").toBool(), true);
        QCOMPARE(root.value("dateFormat").toString(), QStringLiteral("yyyyMMdd"));
        QCOMPARE(root.value("dateShortcut").toString(), QStringLiteral("Alt+D"));
        QVERIFY(dialog.findChild<ToggleSwitch *>()->isChecked());
    }

    // Three files that give no usable schemes, with different outcomes: text that does not parse
    // and an empty list bring the six default schemes, while a list of rejected entries stays
    // empty.
    void unreadableAndOddFiles()
    {
        UiHelper::TestPrompter prompter;
        writeFile(path(), "{ not json");
        {
            OcrCfgDlg dialog(nullptr, path());
            QCOMPARE(dialog.schemes.size(), 6);
            QVERIFY(dialog.dateEnabled);
            QCOMPARE(dialog.dateFormat, QStringLiteral("yyyyMMdd"));
            QCOMPARE(dialog.dateShortcut, QStringLiteral("Alt+D"));
        }
        // The active id 42 names none of the filled-in schemes, so it falls back to 0.
        writeFile(path(), R"({"schemes": [], "activeSchemeId": 42})");
        {
            OcrCfgDlg dialog(nullptr, path());
            QCOMPARE(dialog.schemes.size(), 6);
            QCOMPARE(dialog.activeSchemeId, 0);
            QVERIFY(dialog.saveConfig());
            QCOMPARE(readFile(path()).value("schemes").toArray().size(), 6);
        }
        // The first entry is dropped for its negative id, the second for its empty name. The list
        // was not empty in the file, so no defaults step in, and saving writes an empty array.
        writeFile(path(), R"({"schemes": [{"id": -1, "name": "a"}, {"id": 3, "name": ""}]})");
        {
            OcrCfgDlg dialog(nullptr, path());
            QVERIFY(dialog.schemes.isEmpty());
            QVERIFY(dialog.saveConfig());
            QCOMPARE(readFile(path()).value("schemes").toArray().size(), 0);
        }
    }

    void failedWriteIsNoSave()
    {
        UiHelper::TestPrompter prompter;
        // The path names a folder: the file cannot be written.
        const QString folder = dir.filePath(QStringLiteral("taken"));
        // A folder at the path makes opening for writing fail whatever rights the user has; a
        // read-only file could still be written by root.
        QDir().mkpath(folder);
        OcrCfgDlg dialog(nullptr, folder);
        click(&dialog, "btnPrimary");
        QVERIFY(!dialog.accepted);
        QCOMPARE(prompter.toasts().last().message, QStringLiteral("保存失败"));
        QCOMPARE(prompter.toasts().last().textColor, QStringLiteral("#FF0000"));
        // A failed save must leave what lies at the path as it was.
        QVERIFY(QFileInfo(folder).isDir());
    }
};

// Makes a QApplication, which the widgets need before any of them is created.
QTEST_MAIN(TestOcrCfgDlg)
#include "tst_ocrcfgdlg.moc"
