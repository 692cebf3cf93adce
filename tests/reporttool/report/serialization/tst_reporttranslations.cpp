// Report translations kept up to date with the pages: new languages, edited sources with and
// without a translation, vanished items and pages, items that share a name, renames with and
// without renameItem, and lookups that keep letter case.
#include "banddesignintf.h"
#include "pagedesignintf.h"
#include "reporttranslation.h"
#include "textitem.h"

#include <QApplication>
#include <QtTest>

using Tabulon::BandDesignIntf;
using Tabulon::PageDesignIntf;
using Tabulon::PropertyTranslation;
using Tabulon::ReportTranslation;
using Tabulon::TextItem;

namespace {

// A page whose data band holds text items of the given names, each reading "<name> text".
struct Page
{
    // The page item comes with the scene, but the band has to exist before the first add(), which
    // uses it as the parent of each text item.
    explicit Page(const QStringList &names)
    {
        band = scene.createBandOfType(BandDesignIntf::Data, scene.pageItem(), scene.pageItem());
        band->setObjectName(QStringLiteral("DataBand1"));
        scene.attachItem(band);
        for (const QString &name : names)
            add(name, name + QStringLiteral(" text"));
    }
    // Does not check whether the name is taken, which lets a test build two items with one name.
    TextItem *add(const QString &name, const QString &content)
    {
        auto *item = new TextItem(band, band);
        item->setObjectName(name);
        item->setContent(content);
        return item;
    }
    // Null when no child has the name or when the child is not a text item.
    TextItem *text(const QString &name) const
    {
        return qobject_cast<TextItem *>(scene.pageItem()->childByName(name));
    }
    PageDesignIntf scene;
    // Not owned here: the band was created under the page item and belongs to it.
    BandDesignIntf *band = nullptr;
};

// What the engine does on every update of its translations.
void update(ReportTranslation &translation, const QList<PageDesignIntf *> &pages)
{
    // The order matters. Updating a page marks it as seen, and the last step drops whatever was
    // not seen; without the reset, a page absent from the list would keep its old mark and stay.
    translation.markPagesUnchecked();
    for (PageDesignIntf *page : pages)
        translation.updatePageTranslation(page);
    translation.removeUncheckedPages();
}

// Null when the page or the item has no entry. The entry belongs to the translation, so the tests
// fetch it again after an update instead of holding on to the old pointer.
PropertyTranslation *content(ReportTranslation &translation, const QString &item,
                             const QString &page = QStringLiteral("ReportPage1"))
{
    Tabulon::PageTranslation *pageTranslation = translation.findPageTranslation(page);
    if (!pageTranslation || !pageTranslation->items.value(item))
        return nullptr;
    return pageTranslation->items.value(item)->findProperty(QStringLiteral("content"));
}

} // namespace

// Each test builds its own page and translation, so nothing carries over. An edit to the page
// reaches the translation only through update(), while the constructor reads the pages at once.
class TestReportTranslations : public QObject
{
    Q_OBJECT

private slots:
    void newLanguage();
    void editedSources();
    void vanishedItemsAndPages();
    void itemsSharingAName();
    void renames();
};

void TestReportTranslations::newLanguage()
{
    Page page({QStringLiteral("Title")});
    // The constructor fills in the given pages itself, so no update() is needed before the checks
    // below.
    ReportTranslation translation(QLocale::German, {&page.scene});
    QCOMPARE(translation.language(), QLocale::German);
    QCOMPARE(translation.pagesTranslation().size(), 1);
    Tabulon::PageTranslation *pageTranslation = translation.pagesTranslation().first();
    QCOMPARE(pageTranslation->pageName, QStringLiteral("ReportPage1"));
    QVERIFY(pageTranslation->checked);
    QCOMPARE(pageTranslation->items.keys(), QStringList({"Title"}));
    Tabulon::ItemTranslation *item = pageTranslation->items.value(QStringLiteral("Title"));
    QVERIFY(item->checked);
    QCOMPARE(item->properties.size(), 1);
    const PropertyTranslation *property = item->properties.first();
    QCOMPARE(property->propertyName, QStringLiteral("content"));
    // A new entry starts with the source text as its value, which is also how an untranslated
    // entry is recognised later.
    QCOMPARE(property->value, QStringLiteral("Title text"));
    QCOMPARE(property->sourceValue, QStringLiteral("Title text"));
    // The mark means different things by level: on pages and items it says they were seen in the
    // last pass, on a property that the translation was confirmed. Only the first kind is set
    // here.
    QVERIFY(!property->checked);
    QVERIFY(!property->sourceChanged);
    // Bands and the page have nothing to translate.
    QVERIFY(!pageTranslation->items.contains(QStringLiteral("DataBand1")));
    QCOMPARE(translation.findPageTranslation(QStringLiteral("reportpage1")), nullptr);
}

void TestReportTranslations::editedSources()
{
    Page page({QStringLiteral("Confirmed"), QStringLiteral("Untranslated"), QStringLiteral("Draft")});
    ReportTranslation translation(QLocale::French, {&page.scene});
    // Three starting states: Confirmed has a translation and the mark, Untranslated is left as
    // created, Draft has a translation without the mark.
    PropertyTranslation *confirmed = content(translation, QStringLiteral("Confirmed"));
    confirmed->value = QStringLiteral("Confirmé");
    confirmed->checked = true;
    PropertyTranslation *draft = content(translation, QStringLiteral("Draft"));
    draft->value = QStringLiteral("Brouillon");
    // Set by hand so that the check after the update can tell a kept mark from one that was
    // cleared.
    draft->sourceChanged = true;

    // These edits change only the page items; the entries still hold the old source texts until
    // update() compares them.
    page.text(QStringLiteral("Confirmed"))->setContent(QStringLiteral("Confirmed, edited"));
    page.text(QStringLiteral("Untranslated"))->setContent(QStringLiteral("Untranslated, edited"));
    page.text(QStringLiteral("Draft"))->setContent(QStringLiteral("Draft, edited"));
    update(translation, {&page.scene});

    confirmed = content(translation, QStringLiteral("Confirmed"));
    // The translation survives the edit and the stored source follows it. The confirmation is
    // withdrawn and sourceChanged is raised, so the entry stands out as needing another look.
    QCOMPARE(confirmed->value, QStringLiteral("Confirmé"));
    QCOMPARE(confirmed->sourceValue, QStringLiteral("Confirmed, edited"));
    QVERIFY(!confirmed->checked);
    QVERIFY(confirmed->sourceChanged);

    const PropertyTranslation *untranslated = content(translation, QStringLiteral("Untranslated"));
    // The value was still equal to the old source, so it counts as untranslated and moves along
    // with the new text. There is no translation to look at again, so no mark is set.
    QCOMPARE(untranslated->value, QStringLiteral("Untranslated, edited"));
    QCOMPARE(untranslated->sourceValue, QStringLiteral("Untranslated, edited"));
    QVERIFY(!untranslated->sourceChanged);

    // An unconfirmed entry keeps its mark as it was.
    draft = content(translation, QStringLiteral("Draft"));
    QCOMPARE(draft->value, QStringLiteral("Brouillon"));
    QCOMPARE(draft->sourceValue, QStringLiteral("Draft, edited"));
    QVERIFY(draft->sourceChanged);

    // A confirmed entry whose source did not change stays confirmed.
    confirmed->checked = true;
    confirmed->sourceChanged = false;
    update(translation, {&page.scene});
    QVERIFY(content(translation, QStringLiteral("Confirmed"))->checked);
    QVERIFY(!content(translation, QStringLiteral("Confirmed"))->sourceChanged);
}

void TestReportTranslations::vanishedItemsAndPages()
{
    Page first({QStringLiteral("Kept"), QStringLiteral("Deleted")});
    auto second = std::make_unique<Page>(QStringList{QStringLiteral("Other")});
    // Both scenes start out with the page name ReportPage1. Pages are found by name, so the second
    // is renamed before the translation is built.
    second->scene.pageItem()->setObjectName(QStringLiteral("ReportPage2"));
    ReportTranslation translation(QLocale::Italian, {&first.scene, &second->scene});
    QCOMPARE(translation.pagesTranslation().size(), 2);

    // Deleting the item also takes it out of its band, so the next pass does not meet it and its
    // entry goes.
    delete first.text(QStringLiteral("Deleted"));
    first.add(QStringLiteral("Added"), QStringLiteral("new"));
    // Leaving the second page out of the list stands for its removal from the report; its
    // translation is dropped with all its items.
    update(translation, {&first.scene});
    QCOMPARE(translation.pagesTranslation().size(), 1);
    QCOMPARE(translation.findPageTranslation(QStringLiteral("ReportPage2")), nullptr);
    QStringList items = translation.pagesTranslation().first()->items.keys();
    // Sorted so that the comparison does not depend on the order in which the container returns
    // its keys.
    items.sort();
    QCOMPARE(items, QStringList({"Added", "Kept"}));
    QVERIFY(translation.pagesTranslation().first()->items.value(QStringLiteral("Added"))->checked);

    // A page that comes back is translated anew, appended after the others.
    update(translation, {&first.scene, &second->scene});
    QCOMPARE(translation.pagesTranslation().size(), 2);
    QCOMPARE(translation.pagesTranslation().last()->pageName, QStringLiteral("ReportPage2"));
}

void TestReportTranslations::itemsSharingAName()
{
    Page page({});
    page.add(QStringLiteral("Twin"), QStringLiteral("first"));
    page.add(QStringLiteral("Twin"), QStringLiteral("second"));
    ReportTranslation translation(QLocale::Spanish, {&page.scene});
    Tabulon::PageTranslation *pageTranslation = translation.pagesTranslation().first();
    QCOMPARE(pageTranslation->items.size(), 1);
    // Entries are keyed by item name, so the twins share one, and the item added last is the last
    // to write it.
    QCOMPARE(content(translation, QStringLiteral("Twin"))->sourceValue, QStringLiteral("second"));

    // One entry, refreshed from both items in turn: the later item's text stays.
    update(translation, {&page.scene});
    QCOMPARE(pageTranslation->items.size(), 1);
    QCOMPARE(content(translation, QStringLiteral("Twin"))->sourceValue, QStringLiteral("second"));
    // The value equals the stored source at each visit, so it counts as untranslated and follows
    // the source to first and then to second.
    QCOMPARE(content(translation, QStringLiteral("Twin"))->value, QStringLiteral("second"));
}

void TestReportTranslations::renames()
{
    Page page({QStringLiteral("Before"), QStringLiteral("Lost")});
    ReportTranslation translation(QLocale::Dutch, {&page.scene});
    // Both entries get a translation that differs from the source, so a lost entry can be told
    // from a kept one.
    content(translation, QStringLiteral("Before"))->value = QStringLiteral("Voor");
    content(translation, QStringLiteral("Lost"))->value = QStringLiteral("Verloren");

    page.text(QStringLiteral("Before"))->setObjectName(QStringLiteral("After"));
    // The item and its entry are renamed together before the update, so the pass finds the entry
    // under the new name and the translation is kept.
    translation.pagesTranslation().first()->renameItem(QStringLiteral("Before"), QStringLiteral("After"));
    // Only the item is renamed here. The update finds nothing under Renamed and creates a fresh
    // entry, while the one for Lost is no longer met and disappears with its translation.
    page.text(QStringLiteral("Lost"))->setObjectName(QStringLiteral("Renamed"));
    // Renaming an entry that does not exist has no effect.
    translation.pagesTranslation().first()->renameItem(QStringLiteral("Nobody"), QStringLiteral("X"));
    update(translation, {&page.scene});

    QCOMPARE(content(translation, QStringLiteral("After"))->value, QStringLiteral("Voor"));
    // The entry stores its name as well as being keyed by it, and a rename has to change both.
    QCOMPARE(translation.pagesTranslation().first()->items.value(QStringLiteral("After"))->itemName,
             QStringLiteral("After"));
    QCOMPARE(content(translation, QStringLiteral("Before")), nullptr);
    QCOMPARE(content(translation, QStringLiteral("Lost")), nullptr);
    // Renaming the item did not touch its content, so the new entry starts from Lost text and
    // Verloren is gone.
    QCOMPARE(content(translation, QStringLiteral("Renamed"))->value, QStringLiteral("Lost text"));

    page.scene.pageItem()->setObjectName(QStringLiteral("Cover"));
    // As with items, the page and its translation must both be renamed before the update;
    // otherwise the page would count as new and its translations would be dropped with the old
    // name.
    translation.renamePage(QStringLiteral("ReportPage1"), QStringLiteral("Cover"));
    translation.renamePage(QStringLiteral("Nowhere"), QStringLiteral("Else"));
    update(translation, {&page.scene});
    QCOMPARE(content(translation, QStringLiteral("After"), QStringLiteral("Cover"))->value,
             QStringLiteral("Voor"));
}

QTEST_MAIN(TestReportTranslations)
#include "tst_reporttranslations.moc"
