#pragma once

#include <QHash>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QString>

namespace Tabulon {

class BaseDesignIntf;
class PageDesignIntf;

// The translated text of one property of one item, with the source text it was made from.
struct PropertyTranslation
{
    QString propertyName;
    QString value;
    QString sourceValue;
    // The user confirmed the translation.
    bool checked = false;
    // The source text changed since the translation was confirmed.
    bool sourceChanged = false;
};

struct ItemTranslation
{
    ItemTranslation() = default;
    ItemTranslation(const ItemTranslation &) = delete;
    ItemTranslation &operator=(const ItemTranslation &) = delete;
    ~ItemTranslation();
    PropertyTranslation *findProperty(const QString &propertyName) const;

    QString itemName;
    bool checked = false;
    QList<PropertyTranslation *> properties;
};

struct PageTranslation
{
    PageTranslation() = default;
    PageTranslation(const PageTranslation &) = delete;
    PageTranslation &operator=(const PageTranslation &) = delete;
    ~PageTranslation();
    // Files an item translation under its name, deleting one filed there before.
    void fileItem(ItemTranslation *item);
    void renameItem(const QString &oldName, const QString &newName);

    // The object name of the page's page item.
    QString pageName;
    bool checked = false;
    QHash<QString, ItemTranslation *> items;
};

// The translations of a report into one language, page by page and item by item.
class ReportTranslation
{
public:
    ReportTranslation(QLocale::Language language, const QList<PageDesignIntf *> &pages = {});
    ReportTranslation(const ReportTranslation &) = delete;
    ReportTranslation &operator=(const ReportTranslation &) = delete;
    ~ReportTranslation();

    QLocale::Language language() const { return m_language; }
    QList<PageTranslation *> &pagesTranslation() { return m_pages; }
    PageTranslation *createEmptyPageTranslation();
    PageTranslation *createPageTranslation(PageDesignIntf *page) const;
    void createItemTranslation(BaseDesignIntf *item, PageTranslation *pageTranslation) const;
    PageTranslation *findPageTranslation(const QString &pageName) const;
    void markPagesUnchecked();
    void updatePageTranslation(PageDesignIntf *page);
    void removeUncheckedPages();
    void renamePage(const QString &oldName, const QString &newName);

private:
    void updateItemTranslation(ItemTranslation *translation, BaseDesignIntf *item) const;

    QLocale::Language m_language;
    QList<PageTranslation *> m_pages;
};

using Translations = QMap<QLocale::Language, ReportTranslation *>;

// An object that carries a report's translations: the report engine. The template writer and
// reader use its map directly.
class ITranslationContainer
{
public:
    virtual ~ITranslationContainer();
    virtual Translations *translations() = 0;
    virtual void updateTranslations() = 0;
    virtual bool addTranslationLanguage(QLocale::Language language) = 0;
    virtual bool removeTranslationLanguage(QLocale::Language language) = 0;
    virtual QList<QLocale::Language> availableLanguages() = 0;
    // The user edited a translation: the report then counts as changed until it is saved.
    virtual void markTranslationsChanged() = 0;
};

} // namespace Tabulon
