// The translation editor over a real report read from a template file: its languages, pages and
// strings, typing and ticking into the report's model, adding and removing languages, and the
// report counting as changed by those edits.
#include "../designer/designerfixtures.h"
#include "panelfixtures.h"
#include "reporttranslation.h"
#include "testprompter.h"
#include "textitem.h"
#include "translationeditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace Tabulon;
using DesignerFixtures::TestReport;
using PanelFixtures::child;

namespace {

// Page 1 holds "Title" ("Hello") and "Address" ("Street") in that order of creation, page 2
// "Footer" ("Bye"); the report is translated into the given languages and written to file.
QString writeReport(const QString &file, const QList<QLocale::Language> &languages)
{
    TestReport report;
    const struct
    {
        int page;
        const char *name;
        const char *content;
    } texts[] = {{0, "Title", "Hello"}, {0, "Address", "Street"}, {1, "Footer", "Bye"}};
    report.appendPage(QStringLiteral("page1"));
    report.appendPage(QStringLiteral("page2"));
    for (const auto &text : texts) {
        PageDesignIntf *page = report.pageAt(text.page);
        BaseDesignIntf *band = page->addBand(BandDesignIntf::Data);
        auto *item = static_cast<TextItem *>(page->createItemByKey(QStringLiteral("TextItem"), band, band));
        item->setObjectName(QLatin1String(text.name));
        item->setContent(QLatin1String(text.content));
    }
    for (QLocale::Language language : languages)
        report.addTranslationLanguage(language);
    if (!report.saveToFile(file))
        qWarning("report not written");
    return file;
}

// The state mark of a string row, by the picture it shows.
QString stateOf(QTableWidget *table, int row)
{
    const QIcon icon = table->item(row, 0)->icon();
    if (icon.isNull())
        return QString();
    const QImage shown = icon.pixmap(16).toImage();
    for (const char *name : {"checked", "question"}) {
        if (QIcon(QStringLiteral(":/translationeditor/") + QLatin1String(name)).pixmap(16).toImage() == shown)
            return QLatin1String(name);
    }
    return QStringLiteral("other");
}

QStringList rows(QTableWidget *table)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << QStringList{stateOf(table, row), table->item(row, 1)->text(), table->item(row, 2)->text(),
                             table->item(row, 3)->text()}
                     .join(QLatin1Char('|'));
    return texts;
}

QStringList listTexts(QListWidget *list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

PropertyTranslation *translationOf(TestReport &report, QLocale::Language language, const QString &page,
                                   const QString &item)
{
    ReportTranslation *translation = report.translations()->value(language);
    PageTranslation *pageTranslation = translation ? translation->findPageTranslation(page) : nullptr;
    ItemTranslation *itemTranslation = pageTranslation ? pageTranslation->items.value(item) : nullptr;
    return itemTranslation ? itemTranslation->findProperty(QStringLiteral("content")) : nullptr;
}

// The editor over a report loaded from file, so that it starts without unsaved changes.
struct EditorFixture
{
    explicit EditorFixture(const QString &file)
    {
        if (!report.loadFromFile(file, false))
            qWarning("report not loaded");
        editor.setReport(&report);
    }
    QString pageName(int index) { return report.pageAt(index)->pageItem()->objectName(); }
    QListWidget *languages() { return child<QListWidget>(&editor, "lvLanguages"); }
    QTreeWidget *pages() { return child<QTreeWidget>(&editor, "twPages"); }
    QTableWidget *strings() { return child<QTableWidget>(&editor, "tbStrings"); }
    QPlainTextEdit *translation() { return child<QPlainTextEdit>(&editor, "teTranslation"); }
    QCheckBox *checked() { return child<QCheckBox>(&editor, "cbChecked"); }
    void type(const QString &text)
    {
        translation()->selectAll();
        QTest::keyClicks(translation(), text);
    }
    // Runs the add button with the language dialog answered by the text typed into its combo.
    void addLanguage(const QString &typed)
    {
        QTimer::singleShot(0, [typed] {
            auto *dialog = qobject_cast<LanguageSelectDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialog->findChild<QComboBox *>(QStringLiteral("comboBox"))->setEditText(typed);
            dialog->accept();
        });
        child<QToolButton>(&editor, "tbAddLanguage")->click();
    }

    TestReport report;
    TranslationEditor editor;
};

} // namespace

class TranslationEditorTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    // Before the first settings object of the run: the native store lies in the test's folder.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
    }
    void reportWithoutTranslationsShowsNothingToEdit()
    {
        EditorFixture fixture(writeReport(path("none.tbxml"), {}));
        QCOMPARE(fixture.editor.objectName(), QStringLiteral("Tabulon__TranslationEditor"));
        QCOMPARE(fixture.languages()->count(), 0);
        QCOMPARE(fixture.pages()->topLevelItemCount(), 0);
        QCOMPARE(fixture.strings()->rowCount(), 0);
        QVERIFY(!fixture.translation()->isEnabled());
        QVERIFY(!fixture.checked()->isEnabled());
        QCOMPARE(fixture.strings()->columnCount(), 4);
        QCOMPARE(fixture.strings()->horizontalHeaderItem(3)->text(), QStringLiteral("Source text"));
        QVERIFY(!fixture.report.hasUnsavedChanges());
    }

    // Languages by number without the report's own texts, the first shown with its pages; the
    // strings of a page sorted by item name, their translation only in the text field.
    void languagesPagesAndStringsAreListed()
    {
        EditorFixture fixture(writeReport(path("list.tbxml"), {QLocale::German, QLocale::Chinese, QLocale::French}));
        QCOMPARE(listTexts(fixture.languages()), QStringList({"Chinese", "French", "German"}));
        QCOMPARE(fixture.languages()->currentItem()->text(), QStringLiteral("Chinese"));
        QCOMPARE(fixture.pages()->topLevelItemCount(), 2);
        QCOMPARE(fixture.pages()->topLevelItem(0)->text(0), fixture.pageName(0));
        QVERIFY(fixture.pages()->topLevelItem(0)->isSelected());
        QCOMPARE(rows(fixture.strings()), QStringList({"|Address|content|Street", "|Title|content|Hello"}));
        QVERIFY(!fixture.translation()->isEnabled());

        fixture.pages()->setCurrentItem(fixture.pages()->topLevelItem(1));
        QCOMPARE(rows(fixture.strings()), QStringList({"|Footer|content|Bye"}));
        fixture.strings()->selectRow(0);
        QVERIFY(fixture.translation()->isEnabled());
        QVERIFY(fixture.checked()->isEnabled());
        QCOMPARE(fixture.translation()->toPlainText(), QStringLiteral("Bye"));
        QVERIFY(!fixture.checked()->isChecked());

        fixture.editor.setReport(nullptr);
        QCOMPARE(fixture.languages()->count(), 0);
        QCOMPARE(fixture.strings()->rowCount(), 0);
    }

    // What is typed and ticked goes into the model of the language shown; only that marks the
    // report changed, and it is saved with the report.
    void typingAndTickingWriteTheModelAndMarkTheReport()
    {
        const QString file = writeReport(path("edit.tbxml"), {QLocale::Chinese, QLocale::German});
        {
            EditorFixture fixture(file);
            fixture.languages()->setCurrentRow(1);
            fixture.strings()->selectRow(1);
            QCOMPARE(fixture.translation()->toPlainText(), QStringLiteral("Hello"));
            QVERIFY(!fixture.report.hasUnsavedChanges());
            fixture.type(QStringLiteral("Hallo"));
            PropertyTranslation *german = translationOf(fixture.report, QLocale::German, fixture.pageName(0), "Title");
            QCOMPARE(german->value, QStringLiteral("Hallo"));
            QCOMPARE(translationOf(fixture.report, QLocale::Chinese, fixture.pageName(0), "Title")->value,
                     QStringLiteral("Hello"));
            QVERIFY(fixture.report.hasUnsavedChanges());
            QCOMPARE(rows(fixture.strings()).at(1), QStringLiteral("|Title|content|Hello"));

            QTest::mouseClick(fixture.checked(), Qt::LeftButton);
            QVERIFY(german->checked);
            QCOMPARE(stateOf(fixture.strings(), 1), QStringLiteral("checked"));
            QVERIFY(fixture.report.saveToFile(QString()));
            QVERIFY(!fixture.report.hasUnsavedChanges());
            QTest::mouseClick(fixture.checked(), Qt::LeftButton);
            QVERIFY(!german->checked);
            QCOMPARE(stateOf(fixture.strings(), 1), QString());
            QVERIFY(fixture.report.hasUnsavedChanges());
        }
        EditorFixture reloaded(file);
        PropertyTranslation *german = translationOf(reloaded.report, QLocale::German, reloaded.pageName(0), "Title");
        QVERIFY(german);
        QCOMPARE(german->value, QStringLiteral("Hallo"));
        QVERIFY(german->checked);
    }

    // Coming back to the tab after a ticked string's source changed shows it with the question
    // mark and unticked; the translation typed stays.
    void aChangedSourceShowsTheQuestionAndUnticks()
    {
        EditorFixture fixture(writeReport(path("source.tbxml"), {QLocale::German}));
        fixture.strings()->selectRow(1);
        fixture.type(QStringLiteral("Hallo"));
        fixture.checked()->setChecked(true);
        auto *title = static_cast<TextItem *>(fixture.report.pageAt(0)->findItemByName(QStringLiteral("Title")));
        title->setContent(QStringLiteral("Hello!"));
        fixture.editor.setReport(&fixture.report);
        QCOMPARE(rows(fixture.strings()), QStringList({"|Address|content|Street", "question|Title|content|Hello!"}));
        fixture.strings()->selectRow(1);
        QVERIFY(!fixture.checked()->isChecked());
        QCOMPARE(fixture.translation()->toPlainText(), QStringLiteral("Hallo"));
        // Ticking it again confirms the new source.
        fixture.checked()->setChecked(true);
        QCOMPARE(stateOf(fixture.strings(), 1), QStringLiteral("checked"));
    }

    // Ctrl+Return ticks the string and moves to the next one, with the keyboard in the text
    // field; on the last string it only ticks.
    void ctrlReturnTicksAndMovesOn()
    {
        EditorFixture fixture(writeReport(path("keys.tbxml"), {QLocale::German}));
        fixture.editor.show();
        fixture.editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&fixture.editor));
        fixture.strings()->selectRow(0);
        fixture.translation()->setFocus();
        fixture.type(QStringLiteral("Strasse"));
        QTest::keyClick(fixture.translation(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(fixture.translation()->toPlainText(), QStringLiteral("Hello"));
        QCOMPARE(fixture.strings()->currentRow(), 1);
        QCOMPARE(rows(fixture.strings()).first(), QStringLiteral("checked|Address|content|Street"));
        QVERIFY(QApplication::focusWidget() == fixture.translation());
        PropertyTranslation *address = translationOf(fixture.report, QLocale::German, fixture.pageName(0), "Address");
        QCOMPARE(address->value, QStringLiteral("Strasse"));
        QVERIFY(address->checked);

        QTest::keyClick(fixture.translation(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(fixture.strings()->currentRow(), 1);
        QCOMPARE(stateOf(fixture.strings(), 1), QStringLiteral("checked"));
        QVERIFY(translationOf(fixture.report, QLocale::German, fixture.pageName(0), "Title")->checked);
    }

    void addingALanguage_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("changed");
        QTest::newRow("new") << "French" << QStringList{"French", "German"} << "French" << true;
        QTest::newRow("new, typed in lower case") << "french" << QStringList{"French", "German"} << "French" << true;
        QTest::newRow("present") << "German" << QStringList{"German"} << "German" << false;
        QTest::newRow("no language") << "Klingon" << QStringList{"German"} << "German" << false;
    }
    void addingALanguage()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, listed);
        QFETCH(QString, current);
        QFETCH(bool, changed);
        EditorFixture fixture(writeReport(path("add.tbxml"), {QLocale::German}));
        ReportTranslation *german = fixture.report.translations()->value(QLocale::German);
        fixture.addLanguage(typed);
        QCOMPARE(listTexts(fixture.languages()), listed);
        QCOMPARE(fixture.languages()->currentItem()->text(), current);
        QCOMPARE(fixture.languages()->selectedItems().size(), 1);
        QCOMPARE(fixture.report.translations()->value(QLocale::German), german);
        QCOMPARE(fixture.report.hasUnsavedChanges(), changed);
        QCOMPARE(rows(fixture.strings()), QStringList({"|Address|content|Street", "|Title|content|Hello"}));
        // The strings shown are those of the language listed as current.
        fixture.strings()->selectRow(0);
        fixture.type(QStringLiteral("Rue"));
        QLocale::Language shown = current == QLatin1String("French") ? QLocale::French : QLocale::German;
        QCOMPARE(translationOf(fixture.report, shown, fixture.pageName(0), "Address")->value, QStringLiteral("Rue"));
    }

    // The language shown goes at once, without a question; with none left, nothing can be edited.
    void removingALanguageAsksNothing()
    {
        EditorFixture fixture(writeReport(path("remove.tbxml"), {QLocale::Chinese, QLocale::German}));
        vorn::TestPrompter prompter;
        fixture.languages()->setCurrentRow(1);
        fixture.strings()->selectRow(0);
        auto *remove = child<QToolButton>(&fixture.editor, "tbDeleteLanguage");
        remove->click();
        QCOMPARE(prompter.prompts().size(), 0);
        QVERIFY(!fixture.report.translations()->contains(QLocale::German));
        QCOMPARE(listTexts(fixture.languages()), QStringList({"Chinese"}));
        QVERIFY(fixture.report.hasUnsavedChanges());

        remove->click();
        QCOMPARE(fixture.languages()->count(), 0);
        QCOMPARE(fixture.strings()->rowCount(), 0);
        QVERIFY(!fixture.translation()->isEnabled());
        QVERIFY(!fixture.checked()->isEnabled());
        // Nothing is left to point at: the keys and the check box touch no removed string.
        fixture.checked()->setChecked(true);
        fixture.editor.show();
        QTest::keyClick(&fixture.editor, Qt::Key_Return, Qt::ControlModifier);
        remove->click();
        QCOMPARE(prompter.prompts().size(), 0);
    }

    void languageDialogOffersQtsLanguages()
    {
        LanguageSelectDialog dialog;
        auto *combo = dialog.findChild<QComboBox *>(QStringLiteral("comboBox"));
        QCOMPARE(combo->count(), 368);
        QCOMPARE(combo->itemData(0).toInt(), 2);
        QCOMPARE(combo->itemText(0), QLocale::languageToString(QLocale::Language(2)));
        QCOMPARE(combo->itemData(367).toInt(), 369);
        QCOMPARE(combo->currentText(), QString());
        QCOMPARE(dialog.language(), QLocale::AnyLanguage);
        combo->setCurrentIndex(combo->findData(int(QLocale::Chinese)));
        QCOMPARE(dialog.language(), QLocale::Chinese);
        // A typed name counts even though the list's current entry stayed where it was.
        combo->setEditText(QStringLiteral("german"));
        QCOMPARE(dialog.language(), QLocale::German);
    }
};

QTEST_MAIN(TranslationEditorTest)

#include "tst_translationeditor.moc"
