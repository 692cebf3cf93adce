// The designer settings dialog: the values the design widget puts in and reads back, the
// language row, and the script editor group it writes into the native settings store itself.
#include "panelfixtures.h"
#include "settingdialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBox>
#include <QtTest>

using namespace Tabulon;
using PanelFixtures::child;

// Lets addColumn and QFETCH carry these types in a QVariant. The macro specialises a Qt template
// and so has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(QList<QLocale::Language>)
Q_DECLARE_METATYPE(QLocale::Language)

namespace {

QStringList comboTexts(QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// The whole "ScriptEditor" group as stored.
QVariantMap scriptGroup(QSettings &settings)
{
    QVariantMap values;
    // childKeys() lists the keys directly in the current group, without subgroups. The matching
    // endGroup() matters because the caller's object is used: a group left open would prefix its
    // later keys.
    settings.beginGroup(QStringLiteral("ScriptEditor"));
    for (const QString &key : settings.childKeys())
        values.insert(key, settings.value(key));
    settings.endGroup();
    return values;
}

// A family the font boxes offer other than the one they start with, so a change can be seen.
QString otherFamily()
{
    // The search follows the list order, so repeated calls give the same family; tests rely on
    // this when they call it once to set a font and again to compare. With a single family
    // installed it falls back to that one.
    QFontComboBox box;
    for (int i = 0; i < box.count(); ++i) {
        if (box.itemText(i) != box.currentText())
            return box.itemText(i);
    }
    return box.currentText();
}

// Runs the dialog and presses the button of that role once it shows.
int runAndPress(SettingDialog &dialog, QDialogButtonBox::StandardButton button)
{
    // exec() blocks until the dialog closes, so the click has to be queued beforehand. The zero
    // timer fires once the dialog's own event loop is running.
    QTimer::singleShot(0, [&dialog, button] {
        if (QPushButton *pressed = child<QDialogButtonBox>(&dialog, "bbOkCancel")->button(button))
            pressed->click();
    });
    return dialog.exec();
}

} // namespace

class SettingDialogTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_settings;

private slots:
    // Before the first settings object of the run: the native store lies in the test's folder.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
    }
    void init()
    {
        // Runs before each data row. The new object opens the same store as the one before, so the
        // clear() is what keeps keys written by an earlier row out of the next one.
        m_settings = std::make_unique<QSettings>(QStringLiteral("Tabulon"), QStringLiteral("settingtest"));
        m_settings->clear();
    }

    void valuesGoInAndComeBack()
    {
        // Each value goes in through a setter and comes back through its getter; some are also
        // changed in the widget itself, to show that the getters read the widgets' present state.
        SettingDialog dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("Tabulon__SettingDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Designer setting"));
        QCOMPARE(child<QToolBox>(&dialog, "toolBox")->currentIndex(), 0);
        QCOMPARE(child<QToolBox>(&dialog, "toolBox")->count(), 3);
        dialog.setHorizontalGridStep(20);
        dialog.setVerticalGridStep(5);
        QCOMPARE(dialog.horizontalGridStep(), 20);
        QCOMPARE(dialog.verticalGridStep(), 5);
        QFont font(otherFamily(), 14);
        dialog.setDefaultFont(font);
        QCOMPARE(dialog.defaultFont().family(), font.family());
        QCOMPARE(dialog.defaultFont().pointSize(), 14);
        // The size is changed behind the setter's back: defaultFont() has to report 12 from the
        // spin box, not the 14 it was given.
        child<QSpinBox>(&dialog, "defaultFontSize")->setValue(12);
        QCOMPARE(dialog.defaultFont().pointSize(), 12);
        dialog.setSuppressMissingWarnings(true);
        QVERIFY(dialog.suppressMissingWarnings());
        dialog.setBaseItemPadding(7);
        QCOMPARE(dialog.baseItemPadding(), 7);

        dialog.fillThemes({"Default", "Dark"}, "Dark");
        QCOMPARE(comboTexts(child<QComboBox>(&dialog, "cbTheme")), QStringList({"Default", "Dark"}));
        QCOMPARE(dialog.chosenTheme(), QStringLiteral("Dark"));
        // A second fill replaces the first list instead of adding to it, so "Dark" has to be gone.
        dialog.fillThemes({"Default"}, "Default");
        QCOMPARE(comboTexts(child<QComboBox>(&dialog, "cbTheme")), QStringList({"Default"}));
        dialog.fillUnits({"Millimeters", "Inches"}, "Inches");
        QCOMPARE(dialog.chosenUnits(), QStringLiteral("Inches"));
        child<QComboBox>(&dialog, "reportUnits")->setCurrentIndex(0);
        QCOMPARE(dialog.chosenUnits(), QStringLiteral("Millimeters"));
    }

    // The bounds the spin boxes keep, whatever is put in.
    void boundsHold_data()
    {
        // The column holds the object names of the spin boxes, so renaming a box in the dialog
        // breaks the lookup in boundsHold().
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("maximum");
        QTest::newRow("indent") << "indentSize" << 10;
        QTest::newRow("vertical grid step") << "verticalGridStep" << 99;
        QTest::newRow("horizontal grid step") << "horizontalGridStep" << 99;
        QTest::newRow("base item padding") << "neBaseItemPadding" << 99;
        QTest::newRow("default font size") << "defaultFontSize" << 99;
        QTest::newRow("script font size") << "scriptFontSize" << 99;
    }
    void boundsHold()
    {
        QFETCH(QString, box);
        QFETCH(int, maximum);
        SettingDialog dialog;
        auto *spin = dialog.findChild<QSpinBox *>(box);
        QVERIFY(spin);
        // One step beyond either end has to be pulled back to the bound: for the indent box 11
        // becomes 10 and -1 becomes 0.
        spin->setValue(maximum + 1);
        QCOMPARE(spin->value(), maximum);
        spin->setValue(-1);
        QCOMPARE(spin->value(), 0);
        // The dialog's setters are held to the same bounds as direct input: 150 and 100 both come
        // back as 99.
        dialog.setBaseItemPadding(150);
        QCOMPARE(dialog.baseItemPadding(), 99);
        dialog.setHorizontalGridStep(100);
        QCOMPARE(dialog.horizontalGridStep(), 99);
    }

    void languages_data()
    {
        QTest::addColumn<QList<QLocale::Language>>("languages");
        QTest::addColumn<QLocale::Language>("current");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("pick");
        QTest::addColumn<QLocale::Language>("chosen");
        // The language of the default locale is what chosenLanguage() is expected to return when
        // the choice is not one of the offered languages.
        const QLocale::Language standard = QLocale().language();
        QTest::newRow("none: the row is hidden")
            << QList<QLocale::Language>{} << QLocale::Chinese << QStringList{} << QString() << standard;
        // The current language moves to the top and is not listed twice, although it was offered
        // second.
        QTest::newRow("current first")
            << QList<QLocale::Language>{QLocale::English, QLocale::Chinese} << QLocale::Chinese
            << QStringList{"Chinese", "English"} << QString() << QLocale::Chinese;
        QTest::newRow("another picked")
            << QList<QLocale::Language>{QLocale::English, QLocale::Chinese} << QLocale::Chinese
            << QStringList{"Chinese", "English"} << "English" << QLocale::English;
        // German is listed and shown as current, yet it was not offered, so the chosen language is
        // the default locale's and not German.
        QTest::newRow("current not offered")
            << QList<QLocale::Language>{QLocale::English} << QLocale::German << QStringList{"German", "English"}
            << QString() << standard;
    }
    void languages()
    {
        QFETCH(QList<QLocale::Language>, languages);
        QFETCH(QLocale::Language, current);
        QFETCH(QStringList, listed);
        QFETCH(QString, pick);
        QFETCH(QLocale::Language, chosen);
        SettingDialog dialog;
        dialog.fillLanguages(languages, current);
        // isVisible() is false for a child as long as its window is hidden, so the dialog has to
        // be shown before the row's visibility can be checked.
        dialog.show();
        auto *combo = child<QComboBox>(&dialog, "designerLanguage");
        QCOMPARE(combo->isVisible(), !languages.isEmpty());
        QCOMPARE(child<QLabel>(&dialog, "lblLanguage")->isVisible(), !languages.isEmpty());
        QCOMPARE(comboTexts(combo), listed);
        if (!listed.isEmpty())
            QCOMPARE(combo->currentText(), listed.first());
        if (!pick.isEmpty())
            combo->setCurrentText(pick);
        QCOMPARE(dialog.chosenLanguage(), chosen);
    }

    void scriptSettingsShown_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<int>("indent");
        QTest::addColumn<int>("fontSize");
        QTest::addColumn<bool>("storedFont");
        // With nothing stored the dialog shows an indent of 4 and a font size of 10. The next row
        // shows that each key falls back on its own: the stored indent 2 is taken while the size
        // stays 10.
        QTest::newRow("nothing stored") << QVariantMap{} << 4 << 10 << false;
        QTest::newRow("indent only") << QVariantMap{{"TabIndention", 2}} << 2 << 10 << false;
        QTest::newRow("font and indent")
            << QVariantMap{{"DefaultFontName", otherFamily()}, {"DefaultFontSize", 16}, {"TabIndention", 8}} << 8
            << 16 << true;
    }
    void scriptSettingsShown()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(int, indent);
        QFETCH(int, fontSize);
        QFETCH(bool, storedFont);
        m_settings->beginGroup(QStringLiteral("ScriptEditor"));
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            m_settings->setValue(it.key(), it.value());
        m_settings->endGroup();
        SettingDialog dialog;
        // Read before the settings are handed over, because this family is the expected one for
        // the rows that store no font.
        const QString initialFamily = child<QFontComboBox>(&dialog, "scriptFont")->currentFont().family();
        dialog.setScriptSettings(m_settings.get());
        QCOMPARE(child<QSpinBox>(&dialog, "indentSize")->value(), indent);
        QCOMPARE(child<QSpinBox>(&dialog, "scriptFontSize")->value(), fontSize);
        QCOMPARE(child<QFontComboBox>(&dialog, "scriptFont")->currentFont().family(),
                 storedFont ? otherFamily() : initialFamily);
    }

    // OK writes the three keys of the script editor group; Cancel leaves the group as it was,
    // down to keys it does not know.
    void okWritesTheScriptGroupAndCancelLeavesIt_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("ok") << true;
        QTest::newRow("cancel") << false;
    }
    void okWritesTheScriptGroupAndCancelLeavesIt()
    {
        QFETCH(bool, accept);
        // One key the dialog knows and one it does not, so both results can be checked: the first
        // must be overwritten on OK, the second must survive either button.
        m_settings->setValue(QStringLiteral("ScriptEditor/TabIndention"), 6);
        m_settings->setValue(QStringLiteral("ScriptEditor/Other"), QStringLiteral("kept"));
        const QVariantMap before = scriptGroup(*m_settings);
        SettingDialog dialog;
        dialog.setScriptSettings(m_settings.get());
        // The new size and indent differ from what the dialog shows at this point, 13 against the
        // default 10 and 3 against the stored 6, so Cancel has real changes to drop.
        child<QFontComboBox>(&dialog, "scriptFont")->setCurrentFont(QFont(otherFamily()));
        child<QSpinBox>(&dialog, "scriptFontSize")->setValue(13);
        child<QSpinBox>(&dialog, "indentSize")->setValue(3);
        const int result = runAndPress(dialog, accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
        QCOMPARE(result, int(accept ? QDialog::Accepted : QDialog::Rejected));
        // The check reads through a second QSettings object for the same store, so it sees what
        // was written there and not merely the state of the object the dialog was given.
        m_settings->sync();
        QSettings stored(QStringLiteral("Tabulon"), QStringLiteral("settingtest"));
        if (!accept) {
            // Comparing the whole group also catches a key that Cancel added, not just a changed
            // value.
            QCOMPARE(scriptGroup(stored), before);
            return;
        }
        QCOMPARE(stored.value("ScriptEditor/DefaultFontName").toString(), otherFamily());
        QCOMPARE(stored.value("ScriptEditor/DefaultFontSize").toInt(), 13);
        QCOMPARE(stored.value("ScriptEditor/TabIndention").toInt(), 3);
        QCOMPARE(stored.value("ScriptEditor/Other").toString(), QStringLiteral("kept"));
    }

    void withoutSettingsOkWritesNothing()
    {
        SettingDialog dialog;
        // Without a settings object OK must still close the dialog as accepted. The fixture's
        // store was emptied in init(), so any key found in it now would come from the dialog.
        dialog.setScriptSettings(nullptr);
        QCOMPARE(runAndPress(dialog, QDialogButtonBox::Ok), int(QDialog::Accepted));
        QVERIFY(m_settings->allKeys().isEmpty());
    }
};

QTEST_MAIN(SettingDialogTest)

#include "tst_settingdialog.moc"
