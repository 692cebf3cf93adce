/*
 * Keeps a report's texts for one language as a tree of pages, items and properties, and brings
 * that tree into line with the design when it changes. Each level owns the one below through raw
 * pointers and deletes it in its destructor. Entries are matched to the design by object name, so
 * a rename must be passed on or the old entry counts as gone. A full refresh marks the pages
 * unchecked, updates each page of the report, then removes the pages still unchecked. On pages and
 * items "checked" means seen in that pass; on a property it is the user's confirmation.
 */
#include "reporttranslation.h"

#include "basedesignintf.h"
#include "pagedesignintf.h"
#include "pageitemdesignintf.h"

namespace Tabulon {

ITranslationContainer::~ITranslationContainer() = default;

// ---- items and pages ----

ItemTranslation::~ItemTranslation()
{
    qDeleteAll(properties);
}

PropertyTranslation *ItemTranslation::findProperty(const QString &propertyName) const
{
    for (PropertyTranslation *property : properties) {
        if (property->propertyName == propertyName)
            return property;
    }
    return nullptr;
}

PageTranslation::~PageTranslation()
{
    qDeleteAll(items);
}

void PageTranslation::fileItem(ItemTranslation *item)
{
    ItemTranslation *previous = items.value(item->itemName);
    // Filing the same object again must stop here, or the delete below would leave a dangling
    // pointer in the hash.
    if (previous == item)
        return;
    delete previous;
    items.insert(item->itemName, item);
}

// An unknown old name changes nothing. The item gets its new name before it is filed, since
// fileItem takes the key from it; an entry already filed under the new name is deleted.
void PageTranslation::renameItem(const QString &oldName, const QString &newName)
{
    if (items.isEmpty() || !items.value(oldName))
        return;
    ItemTranslation *item = items.take(oldName);
    items.remove(oldName);
    item->itemName = newName;
    fileItem(item);
}

// ---- one language ----

ReportTranslation::ReportTranslation(QLocale::Language language, const QList<PageDesignIntf *> &pages)
    : m_language(language)
{
    for (PageDesignIntf *page : pages)
        m_pages.append(createPageTranslation(page));
}

ReportTranslation::~ReportTranslation()
{
    qDeleteAll(m_pages);
}

// The page starts unnamed and unchecked, so removeUncheckedPages deletes it unless it is marked
// first. The list keeps the ownership.
PageTranslation *ReportTranslation::createEmptyPageTranslation()
{
    auto *page = new PageTranslation;
    m_pages.append(page);
    return page;
}

// The result is not added to m_pages: the caller must append or delete it. A page without a page
// item gives an entry with an empty name and no items.
PageTranslation *ReportTranslation::createPageTranslation(PageDesignIntf *page) const
{
    auto *translation = new PageTranslation;
    translation->checked = true;
    PageItemDesignIntf *pageItem = page->pageItem();
    translation->pageName = pageItem ? pageItem->objectName() : QString();
    if (pageItem) {
        for (BaseDesignIntf *item : pageItem->allDescendantDesignItems())
            createItemTranslation(item, translation);
    }
    return translation;
}

void ReportTranslation::createItemTranslation(BaseDesignIntf *item,
                                              PageTranslation *pageTranslation) const
{
    const QMap<QString, QString> texts = item->translatableProperties();
    if (texts.isEmpty())
        return;
    auto *translation = new ItemTranslation;
    translation->itemName = item->objectName();
    translation->checked = true;
    // Value and source start equal, which is how updateItemTranslation recognises a text not yet
    // translated.
    for (auto text = texts.cbegin(); text != texts.cend(); ++text)
        translation->properties.append(new PropertyTranslation{text.key(), text.value(), text.value()});
    pageTranslation->fileItem(translation);
}

PageTranslation *ReportTranslation::findPageTranslation(const QString &pageName) const
{
    for (PageTranslation *page : m_pages) {
        if (page->pageName == pageName)
            return page;
    }
    return nullptr;
}

void ReportTranslation::markPagesUnchecked()
{
    for (PageTranslation *page : m_pages)
        page->checked = false;
}

void ReportTranslation::updatePageTranslation(PageDesignIntf *page)
{
    PageItemDesignIntf *pageItem = page->pageItem();
    if (!pageItem)
        return;
    PageTranslation *translation = findPageTranslation(pageItem->objectName());
    if (!translation) {
        translation = createPageTranslation(page);
        m_pages.append(translation);
    }
    translation->checked = true;
    for (ItemTranslation *item : qAsConst(translation->items))
        item->checked = false;
    for (BaseDesignIntf *item : pageItem->allDescendantDesignItems()) {
        if (item->translatableProperties().isEmpty())
            continue;
        ItemTranslation *itemTranslation = translation->items.value(item->objectName());
        if (itemTranslation)
            updateItemTranslation(itemTranslation, item);
        else
            createItemTranslation(item, translation);
    }
    // Drops entries whose item has left the page or no longer has translatable texts, as neither
    // was marked above. erase returns the next position, so only the other branch advances.
    for (auto it = translation->items.begin(); it != translation->items.end();) {
        if ((*it)->checked) {
            ++it;
        } else {
            delete *it;
            it = translation->items.erase(it);
        }
    }
}

// An item class that gained a translatable property, or a template that stores only some of them,
// leaves an entry without a translation of that property: it is made as a new item's would be.
void ReportTranslation::updateItemTranslation(ItemTranslation *translation, BaseDesignIntf *item) const
{
    const QMap<QString, QString> texts = item->translatableProperties();
    for (auto text = texts.cbegin(); text != texts.cend(); ++text) {
        PropertyTranslation *property = translation->findProperty(text.key());
        if (!property) {
            translation->properties.append(
                new PropertyTranslation{text.key(), text.value(), text.value()});
            continue;
        }
        // Must be taken before the source is overwritten. With source "Total" and value "Total", a
        // new text "Sum" replaces both; with value "Summe" only the source becomes "Sum".
        const bool untranslated = property->value == property->sourceValue;
        // Only a confirmed translation can raise sourceChanged. That also clears checked, so later
        // runs skip this block and the flag stays set.
        if (property->checked) {
            property->sourceChanged = property->sourceValue != text.value();
            if (property->sourceChanged)
                property->checked = false;
        }
        property->sourceValue = text.value();
        if (untranslated)
            property->value = text.value();
    }
    translation->checked = true;
}

void ReportTranslation::removeUncheckedPages()
{
    for (auto it = m_pages.begin(); it != m_pages.end();) {
        if ((*it)->checked) {
            ++it;
        } else {
            delete *it;
            it = m_pages.erase(it);
        }
    }
}

void ReportTranslation::renamePage(const QString &oldName, const QString &newName)
{
    if (PageTranslation *page = findPageTranslation(oldName))
        page->pageName = newName;
}

} // namespace Tabulon
