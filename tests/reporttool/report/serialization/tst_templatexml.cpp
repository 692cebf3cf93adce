// Templates written and read back: the document's form (declaration, root, indentation, property
// order, class names), a page with bands, layouts and texts surviving a round trip to the same
// text and accepted by xmllint, collections, nested objects, translations and passwords; saves
// that fail keep the old file whole; the reader's sources and their exact error texts, and input
// that is broken or hostile.
#include "banddesignintf.h"
#include "databands.h"
#include "fontsubstitutions.h"
#include "layoutdesignintf.h"
#include "pagebands.h"
#include "pagedesignintf.h"
#include "passwordcipher.h"
#include "processortime.h"
#include "serializationfixtures.h"
#include "textitem.h"
#include "xmlreader.h"
#include "xmlwriter.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QDomDocument>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using Tabulon::BandDesignIntf;
using Tabulon::PageDesignIntf;
using Tabulon::TextItem;

namespace {

// The exact head of a saved document, line break included. The checks compare it character by
// character, so a change of spacing, quotes or encoding name in the writer shows up here.
const QString declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF8\"?>\n");

// The parent is handed over for both constructor arguments. The font is set explicitly, so what
// these items write does not depend on the application's default font.
Tabulon::TextItem *addText(Tabulon::BaseDesignIntf *parent, const QString &name,
                           const QString &content)
{
    auto *item = new TextItem(parent, parent);
    item->setObjectName(name);
    item->setFont(QFont(QStringLiteral("Arial"), 10));
    item->setContent(content);
    return item;
}

// The page item serves as both arguments after the type, and the band has its name before it is
// attached. Bands keep the order of these calls in the written collection, which documentForm
// relies on.
BandDesignIntf *addBand(PageDesignIntf &scene, int type, const QString &name)
{
    BandDesignIntf *band = scene.createBandOfType(type, scene.pageItem(), scene.pageItem());
    band->setObjectName(name);
    scene.attachItem(band);
    return band;
}

// A page with a report header, a data band holding a row of two texts, and a footer with HTML.
void buildReport(PageDesignIntf &scene)
{
    // The title mixes Chinese with an ampersand and angle brackets, so it survives a round trip
    // only if the writer escapes markup and both sides agree on the encoding.
    BandDesignIntf *header = addBand(scene, BandDesignIntf::ReportHeader, QStringLiteral("ReportHeader1"));
    addText(header, QStringLiteral("Title"), QStringLiteral("档案目录 & <list>"));
    BandDesignIntf *data = addBand(scene, BandDesignIntf::Data, QStringLiteral("DataBand1"));
    data->setProperty("datasource", QStringLiteral("data"));
    auto *row = new Tabulon::HorizontalLayout(data, data);
    row->setObjectName(QStringLiteral("Row"));
    // The order of the fields matters: pageRoundTripGivesTheSameText expects the year as the row's
    // second child, at(1), with the content $D{data.year}.
    for (const QString &field : {QStringLiteral("title"), QStringLiteral("year")}) {
        // Unlike the texts from addText, these are made without a parent and reach the row through
        // addChild.
        auto *text = new TextItem;
        text->setObjectName(field);
        text->setContent(QStringLiteral("$D{data.%1}").arg(field));
        row->addChild(text, true);
    }
    // The content holds markup, a line break and leading blanks. Its second line lands in the
    // document as a line of its own that does not start with an angle bracket, which is why
    // documentForm's indentation check has to pass over such lines.
    BandDesignIntf *footer = addBand(scene, BandDesignIntf::DataFooter, QStringLiteral("DataFooter1"));
    addText(footer, QStringLiteral("Total"), QStringLiteral("<b>共</b>\n  $V{count} 件"));
}

// Each call uses a fresh writer, so the document holds this one object. When the writer refuses a
// name or a character the result is an empty string, as invalidNamesFailTheSave shows.
QString write(QObject *object)
{
    Tabulon::XMLWriter writer;
    writer.putItem(object);
    return writer.saveToString();
}

// Gives an empty array when the file cannot be opened. A template that a failed save removed
// therefore differs from the hash taken before, and the comparison fails as it should.
QByteArray sha(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// WriteOnly truncates, so tests with several data rows can reuse one file name without traces of
// the row before. Fewer bytes taken than given counts as failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Takes direct children only, in document order, with repeats kept and text nodes passed over: a
// root with two objects gives "object" twice.
QStringList childTags(const QDomElement &element)
{
    QStringList tags;
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement())
        tags << child.tagName();
    return tags;
}

// Index 0 up to propertyCount() covers inherited properties too, base classes first. For a QObject
// the list therefore starts with "objectName", the order documentForm compares the written tags
// with.
QStringList propertyNames(const QMetaObject *meta)
{
    QStringList names;
    for (int i = 0; i < meta->propertyCount(); ++i)
        names << QString::fromLatin1(meta->property(i).name());
    return names;
}

} // namespace

// Qt Test runs the private slots in the order declared, and calls a slot ending in _data first to
// fill the rows of its namesake. The tests share nothing but the temporary folder, where each uses
// file names of its own.
class TestTemplateXml : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void freshWriterAndObjectsPutTwice();
    void pageRoundTripGivesTheSameText();
    void documentForm();
    void collectionsSkipUnknownClasses();
    void translationsWrittenAndRead();
    void passwordsFollowThePassPhrase();
    void failedSaveKeepsTheOldTemplate();
    void invalidNamesFailTheSave_data();
    void invalidNamesFailTheSave();
    void readerSources();
    void badFiles_data();
    void badFiles();
    void unreadableFileSaysWhereAndWhy_data();
    void unreadableFileSaysWhereAndWhy();
    void hostileFilesAreRefusedNamingTheLimit_data();
    void hostileFilesAreRefusedNamingTheLimit();
    void qtsOwnXmlReadersAreReachedInOnePlace_data();
    void qtsOwnXmlReadersAreReachedInOnePlace();
    void enumerationsOutsideTheirKeysAreLeftOut_data();
    void enumerationsOutsideTheirKeysAreLeftOut();
    void navigation();

private:
    // Deleted with its content when the test object goes. failedSaveKeepsTheOldTemplate mounts a
    // file system inside it, which has to be detached before that.
    QTemporaryDir m_dir;
};

// Runs once before the other slots; if it fails, Qt Test runs none of them. The font substitutions
// are thus in place before the first text item is made.
void TestTemplateXml::initTestCase()
{
    installFontSubstitutions();
    QVERIFY(m_dir.isValid());
}

void TestTemplateXml::freshWriterAndObjectsPutTwice()
{
    // A writer that was given nothing still produces a complete document with an empty root.
    QCOMPARE(Tabulon::XMLWriter().saveToString(), declaration + QStringLiteral("<Report/>\n"));
    Fixtures::ValueHolder holder;
    holder.setObjectName(QStringLiteral("h"));
    Tabulon::XMLWriter writer;
    writer.putItem(&holder);
    // Putting the same object again adds a second element instead of replacing the first or
    // referring to it.
    writer.putItem(&holder);
    QDomDocument doc;
    QVERIFY(doc.setContent(writer.saveToString()));
    const QDomElement first = doc.documentElement().firstChildElement();
    const QDomElement second = first.nextSiblingElement();
    QCOMPARE(childTags(doc.documentElement()), QStringList({"object", "object"}));
    QString a, b;
    // Both elements are written out as text, so the comparison covers attributes, children and
    // their order in one step.
    QTextStream firstText(&a), secondText(&b);
    first.save(firstText, 2);
    second.save(secondText, 2);
    QCOMPARE(a, b);
    QCOMPARE(first.attribute("ClassName"), QStringLiteral("Fixtures::ValueHolder"));
    // Saving does not use the writer up: it is asked for its text repeatedly here, and the byte
    // form has to be the UTF-8 of the string form.
    QCOMPARE(writer.saveToByteArray(), writer.saveToString().toUtf8());
}

// Writes a page, loads it into an empty one and writes that again. The final comparison of the two
// texts covers every property that gets written; the checks before it tell where a difference
// would come from.
void TestTemplateXml::pageRoundTripGivesTheSameText()
{
    PageDesignIntf scene;
    scene.setObjectName(QStringLiteral("page1"));
    buildReport(scene);
    const QString text = write(&scene);

    const QString path = m_dir.filePath(QStringLiteral("round.tbxml"));
    // A second writer saves the same scene to a file, so the comparison below also shows that the
    // file and string forms agree and that writing leaves the scene unchanged.
    Tabulon::XMLWriter writer;
    writer.putItem(&scene);
    QVERIFY(writer.saveToFile(path));
    QCOMPARE(Fixtures::xmllintErrors(path), QString());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), text);

    PageDesignIntf copy;
    Tabulon::FileXMLReader reader(path);
    // first() loads the document and moves to the first object. It has to come before
    // itemClassName() and readItem(), which work on the current object.
    QVERIFY(reader.first());
    QCOMPARE(reader.itemClassName(), QStringLiteral("Tabulon::PageDesignIntf"));
    QVERIFY2(reader.readItem(&copy), qPrintable(reader.lastError()));
    QCOMPARE(copy.objectName(), QStringLiteral("page1"));
    Tabulon::PageItemDesignIntf *page = copy.pageItem();
    QCOMPARE(page->bands().size(), 3);
    // The row lies inside the data band and the title inside the header, so childByName has to
    // look below the page's direct children.
    auto *row = qobject_cast<Tabulon::HorizontalLayout *>(page->childByName(QStringLiteral("Row")));
    QVERIFY(row);
    QCOMPARE(row->childrenCount(), 2);
    QCOMPARE(qobject_cast<TextItem *>(row->at(1))->content(), QStringLiteral("$D{data.year}"));
    QCOMPARE(qobject_cast<TextItem *>(page->childByName(QStringLiteral("Title")))->content(),
             QStringLiteral("档案目录 & <list>"));
    // A property the reader dropped or altered would fall back to another value in the copy and
    // show as a difference between the two texts.
    QCOMPARE(write(&copy), text);
}

void TestTemplateXml::documentForm()
{
    PageDesignIntf scene;
    buildReport(scene);
    const QString text = write(&scene);
    QVERIFY(text.startsWith(declaration + QStringLiteral("<Report>\n  <object ")));
    // Two spaces a level: every line's indentation is even and grows by one level at most.
    int previous = 0;
    // The declaration is cut off by mid(1), so the walk begins at the root element.
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1)) {
        // The position of the first character that is not a blank is the line's indentation; -1
        // means the line is blank.
        const int indent = line.indexOf(QRegularExpression(QStringLiteral("\\S")));
        // Lines that continue a multi-line value, such as the second line of the footer's text,
        // carry the value's own blanks. They are passed over and leave previous as it was.
        if (indent < 0 || !line.trimmed().startsWith(QLatin1Char('<')))
            continue;
        // After an indentation of 4, a line may stand at 6 or at any even number below, since
        // several elements can close in a row; 8 would skip a level and 5 is odd.
        QVERIFY2(indent % 2 == 0 && indent <= previous + 2, qPrintable(line));
        previous = indent;
    }

    QDomDocument doc;
    QVERIFY(doc.setContent(text));
    const QDomElement object = doc.documentElement().firstChildElement();
    QCOMPARE(object.tagName(), QStringLiteral("object"));
    QCOMPARE(object.attribute("ClassName"), QStringLiteral("Tabulon::PageDesignIntf"));
    QCOMPARE(object.attribute("Type"), QStringLiteral("Object"));
    // The page is written with the properties it inherits from QGraphicsScene next to its own,
    // pageItem among them.
    const QStringList sceneTags = childTags(object);
    QCOMPARE(sceneTags.first(), QStringLiteral("objectName"));
    for (const char *scenePart : {"itemIndexMethod", "sceneRect", "bspTreeDepth", "font",
                                  "sortCacheEnabled", "stickyFocus", "minimumRenderSize",
                                  "focusOnTouch", "pageItem"})
        QVERIFY2(sceneTags.contains(QLatin1String(scenePart)), scenePart);
    // These are QGraphicsScene properties as well, but the document leaves them out.
    QVERIFY(!sceneTags.contains(QStringLiteral("palette")));
    QVERIFY(!sceneTags.contains(QStringLiteral("backgroundBrush")));
    QCOMPARE(object.firstChildElement("itemIndexMethod").attribute("Type"), QStringLiteral("enumAndFlags"));
    // The Type attribute names the form a value is stored in, not its C++ type: QGraphicsScene
    // declares sceneRect as a QRectF.
    QCOMPARE(object.firstChildElement("sceneRect").attribute("Type"), QStringLiteral("QRect"));

    const QDomElement pageItem = object.firstChildElement("pageItem");
    // The top object carries its full C++ class name, while nested objects and collection entries
    // carry short ones such as PageItem, HLayout or TextItem.
    QCOMPARE(pageItem.attribute("ClassName"), QStringLiteral("PageItem"));
    const QDomElement bands = pageItem.firstChildElement("children");
    QCOMPARE(bands.attribute("Type"), QStringLiteral("Collection"));
    QStringList bandClasses;
    for (QDomElement band = bands.firstChildElement(); !band.isNull(); band = band.nextSiblingElement()) {
        // Entries of a collection are all tagged "item", so ClassName is what tells a band from a
        // text or a layout.
        QCOMPARE(band.tagName(), QStringLiteral("item"));
        bandClasses << band.attribute("ClassName");
    }
    // The entries stand in the order in which buildReport added the bands.
    QCOMPARE(bandClasses, QStringList({"ReportHeader", "Data", "DataFooter"}));

    // A design object's properties stand in the order of its meta-object, "objectName" first,
    // every property with a serializator included, stored or not.
    const QDomElement data = bands.firstChildElement().nextSiblingElement();
    // The way down to the first text: the data band's children hold the row, and the row's
    // children hold the text named "title".
    const QDomElement row = data.firstChildElement("children").firstChildElement();
    QCOMPARE(row.attribute("ClassName"), QStringLiteral("HLayout"));
    const QDomElement text1 = row.firstChildElement("children").firstChildElement();
    QCOMPARE(text1.attribute("ClassName"), QStringLiteral("TextItem"));
    const QStringList written = childTags(text1);
    // Filtering the meta-object's names by the written tags gives those tags in declared order.
    // The comparison thus fails on a wrong order, on a tag written twice and on a tag that is no
    // property at all. It cannot notice a missing property, which is left to the list of names
    // further down.
    QStringList expected;
    for (const QString &name : propertyNames(&TextItem::staticMetaObject)) {
        if (written.contains(name))
            expected << name;
    }
    QCOMPARE(written, expected);
    QCOMPARE(written.first(), QStringLiteral("objectName"));
    for (const char *name : {"geometry", "children", "zOrder", "borders", "parentName", "content",
                             "alignment", "font", "fontColor", "watermark"})
        QVERIFY2(written.contains(QLatin1String(name)), name);
    QCOMPARE(text1.firstChildElement("zOrder").attribute("Type"), QStringLiteral("qreal"));
    QCOMPARE(text1.firstChildElement("alignment").attribute("Type"), QStringLiteral("enumAndFlags"));
}

// An entry whose class is unknown is passed over without failing the load or losing the entries
// after it.
void TestTemplateXml::collectionsSkipUnknownClasses()
{
    Tabulon::DataBand band;
    band.setObjectName(QStringLiteral("DataBand1"));
    addText(&band, QStringLiteral("first"), QStringLiteral("1"));
    addText(&band, QStringLiteral("second"), QStringLiteral("2"));
    QString text = write(&band);
    // Put an entry of a class nobody registered between the two texts.
    const QRegularExpression textEntry(QStringLiteral("<item [^>]*ClassName=\"TextItem\""));
    // The inner search finds the first text's entry and the outer one starts one character further
    // on, so it stops at the second entry. Inserting there puts the stranger between the two.
    const int at = text.indexOf(textEntry, text.indexOf(textEntry) + 1);
    // Fewer than two matches give -1, and the insertion would then not stand between the texts.
    QVERIFY(at > 0);
    text.insert(at, QStringLiteral("<item ClassName=\"NoSuchItem\" Type=\"Object\">"
                                   "<objectName Type=\"QString\">stranger</objectName></item>\n"));

    Tabulon::DataBand copy;
    // The spy has to exist before readItem, because the signal is sent while the object is being
    // read.
    QSignalSpy finished(&copy, &Tabulon::BaseDesignIntf::loadCollectionFinished);
    Tabulon::StringXMLreader reader(text);
    QVERIFY(reader.first());
    // The read reports success although one entry could not be created.
    QVERIFY(reader.readItem(&copy));
    QStringList names;
    for (Tabulon::BaseDesignIntf *child : copy.childDesignItems())
        names << child->objectName();
    QCOMPARE(names, QStringList({"first", "second"}));
    // The signal comes once for the whole collection, not once an entry, and its first argument is
    // the name of the property that was filled.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toString(), QStringLiteral("children"));

    // An empty collection is written as an element without entries.
    Tabulon::DataBand empty;
    QDomDocument doc;
    QVERIFY(doc.setContent(write(&empty)));
    // The way is root, object, then its "children" property; the element has to be there even when
    // the band has no items.
    const QDomElement children = doc.documentElement().firstChildElement().firstChildElement("children");
    QCOMPARE(children.attribute("Type"), QStringLiteral("Collection"));
    QVERIFY(!children.hasChildNodes());
}

// Builds translations by hand to see what the writer leaves out, then edits the document to see
// what the reader goes by.
void TestTemplateXml::translationsWrittenAndRead()
{
    Fixtures::TranslationHolder holder;
    QDomDocument doc;
    QVERIFY(doc.setContent(write(&holder)));
    QDomElement translation = doc.documentElement().firstChildElement().firstChildElement("translation");
    QCOMPARE(translation.attribute("Type"), QStringLiteral("Translation"));
    // A holder without languages still writes the property, as an element without content.
    QVERIFY(!translation.hasChildNodes());

    // This language is chosen for its name: it contains a blank, which no XML tag may, so the
    // writer has to alter it.
    auto *norwegian = new Tabulon::ReportTranslation(QLocale::NorwegianBokmal);
    Tabulon::PageTranslation *page = norwegian->createEmptyPageTranslation();
    page->pageName = QStringLiteral("ReportPage1");
    auto *item = new Tabulon::ItemTranslation;
    item->itemName = QStringLiteral("Title");
    // The values after the property name are the translated text and the source text. "content"
    // differs from its source and is written; "tooltip" equals it and is not.
    item->properties << new Tabulon::PropertyTranslation{"content", "Tittel", "Title", true, false}
                     << new Tabulon::PropertyTranslation{"tooltip", "same", "same", true, false};
    page->fileItem(item);
    auto *same = new Tabulon::ItemTranslation;
    same->itemName = QStringLiteral("Untranslated");
    // The item's one property equals its source, so nothing of it remains to be written and the
    // whole item is left out of the page element.
    same->properties << new Tabulon::PropertyTranslation{"content", "x", "x", true, false};
    page->fileItem(same);
    // A page without any items is still written, unlike an item without changed properties.
    norwegian->createEmptyPageTranslation()->pageName = QStringLiteral("ReportPage2");
    holder.translations()->insert(QLocale::NorwegianBokmal, norwegian);
    // German is inserted after Norwegian, yet its element is expected first below, so the order
    // written is not that of insertion.
    holder.translations()->insert(QLocale::German, new Tabulon::ReportTranslation(QLocale::German));

    const QString text = write(&holder);
    QVERIFY(doc.setContent(text));
    translation = doc.documentElement().firstChildElement().firstChildElement("translation");
    QString norwegianTag = QLocale::languageToString(QLocale::NorwegianBokmal);
    QVERIFY(norwegianTag.contains(QLatin1Char(' ')));
    // The same replacement as the writer's: each blank in the language's name becomes an
    // underscore in the tag.
    norwegianTag.replace(QLatin1Char(' '), QLatin1Char('_'));
    QCOMPARE(childTags(translation), QStringList({"German", norwegianTag}));
    const QDomElement language = translation.firstChildElement(norwegianTag);
    // The number in Value identifies the language when reading; the tag is there for people.
    QCOMPARE(language.attribute("Value").toInt(), int(QLocale::NorwegianBokmal));
    QCOMPARE(childTags(language), QStringList({"ReportPage1", "ReportPage2"}));
    const QDomElement pageElement = language.firstChildElement("ReportPage1");
    QCOMPARE(childTags(pageElement), QStringList({"Title"}));
    const QDomElement content = pageElement.firstChildElement("Title").firstChildElement();
    QCOMPARE(childTags(pageElement.firstChildElement("Title")), QStringList({"content"}));
    QCOMPARE(content.attribute("Value"), QStringLiteral("Tittel"));
    QCOMPARE(content.attribute("SourceValue"), QStringLiteral("Title"));
    QCOMPARE(content.attribute("Checked"), QStringLiteral("Y"));

    // Reading: "Checked" other than "Y" is unconfirmed; a later language element of the same
    // number wins, whatever its tag.
    QString edited = text;
    // The comparison with "Y" is case-sensitive, so a lower-case letter is enough to make an entry
    // unconfirmed.
    edited.replace(QStringLiteral("Checked=\"Y\""), QStringLiteral("Checked=\"y\""));
    // The added element has a meaningless tag, German's number and one page. It goes in just
    // before the closing tag, after the German element already there.
    const QString later = QStringLiteral("<Renamed Value=\"%1\"><OtherPage/></Renamed>")
                              .arg(int(QLocale::German));
    edited.replace(QStringLiteral("</translation>"), later + QStringLiteral("</translation>"));
    Fixtures::TranslationHolder copy;
    Tabulon::StringXMLreader reader(edited);
    QVERIFY(reader.first() && reader.readItem(&copy));
    QCOMPARE(copy.availableLanguages(), QList<QLocale::Language>({QLocale::German, QLocale::NorwegianBokmal}));
    Tabulon::ReportTranslation *german = copy.translations()->value(QLocale::German);
    // The first German element had no pages and the later one has OtherPage. One page under that
    // name shows that the later element took the place of the earlier.
    QCOMPARE(german->pagesTranslation().size(), 1);
    QCOMPARE(german->pagesTranslation().first()->pageName, QStringLiteral("OtherPage"));
    Tabulon::ReportTranslation *readBack = copy.translations()->value(QLocale::NorwegianBokmal);
    QCOMPARE(readBack->pagesTranslation().size(), 2);
    Tabulon::PageTranslation *page1 = readBack->findPageTranslation(QStringLiteral("ReportPage1"));
    // With the mark edited to a lower-case letter, the page, the item and the property all have to
    // come back unconfirmed.
    QVERIFY(page1 && !page1->checked);
    Tabulon::ItemTranslation *title = page1->items.value(QStringLiteral("Title"));
    QVERIFY(title && !title->checked);
    // Only "content" returns. "tooltip" was not written, so a translation equal to its source does
    // not survive saving and loading.
    QCOMPARE(title->properties.size(), 1);
    QCOMPARE(title->properties.first()->value, QStringLiteral("Tittel"));
    QCOMPARE(title->properties.first()->sourceValue, QStringLiteral("Title"));
    QVERIFY(!title->properties.first()->checked);
    QVERIFY(!title->properties.first()->sourceChanged);
}

// Passwords are stored encrypted under the pass phrase, other texts as they are. Writer and reader
// need the same phrase, or both none.
void TestTemplateXml::passwordsFollowThePassPhrase()
{
    Fixtures::ValueHolder holder;
    holder.password = QStringLiteral("连接 secret");
    holder.text = QStringLiteral("plain");
    Tabulon::XMLWriter writer;
    // The phrase is set before the object is put, and on the reader before first() and readItem().
    writer.setPassPhrase(QStringLiteral("report-key"));
    writer.putItem(&holder);
    const QString text = writer.saveToString();
    QVERIFY(!text.contains(QStringLiteral("secret")));
    QVERIFY(text.contains(QStringLiteral(">plain<")));

    Fixtures::ValueHolder same, other, none;
    Tabulon::StringXMLreader withKey(text);
    withKey.setPassPhrase(QStringLiteral("report-key"));
    QVERIFY(withKey.first() && withKey.readItem(&same));
    QCOMPARE(same.password, holder.password);
    Tabulon::StringXMLreader withoutKey(text);
    QVERIFY(withoutKey.first() && withoutKey.readItem(&none));
    // A reader with a different phrase gets some other text and no error: the read succeeds, so a
    // caller cannot tell a wrong phrase from lastError().
    QVERIFY(none.password != holder.password);
    QCOMPARE(withoutKey.lastError(), QString());

    // Without a phrase both sides fall back on the same built-in key, so the password still comes
    // back.
    Tabulon::XMLWriter plainWriter;
    plainWriter.putItem(&holder);
    Tabulon::StringXMLreader defaultKey(plainWriter.saveToString());
    QVERIFY(defaultKey.first() && defaultKey.readItem(&other));
    QCOMPARE(other.password, holder.password);
    // Pins the built-in key and the stored form, the Base64 of the encrypted bytes. If either
    // changed, passwords in templates saved without a phrase would no longer read back. The
    // comparison also needs encryption to give the same bytes each time for the same text and key.
    QVERIFY(plainWriter.saveToString().contains(QString::fromLatin1(
        Tabulon::PasswordCipher(QStringLiteral("PoqwuRtenmZvadsl")).encrypt(holder.password).toBase64())));
}

void TestTemplateXml::failedSaveKeepsTheOldTemplate()
{
    // No file name, a folder in place of the file, a folder that does not exist.
    Fixtures::ValueHolder holder;
    Tabulon::XMLWriter writer;
    writer.putItem(&holder);
    // Each of the three targets makes saveToFile return false. These checks come before the skip,
    // so they run for ordinary users as well.
    QVERIFY(!writer.saveToFile(QString()));
    QVERIFY(!writer.saveToFile(m_dir.path()));
    QVERIFY(!writer.saveToFile(m_dir.filePath(QStringLiteral("missing/t.tbxml"))));
    QVERIFY(!writer.lastError().isEmpty());

    // A file system that fills up while the new template is written.
    if (::geteuid() != 0)
        QSKIP("mounting a small file system needs root");
    // The mount point lies inside the test's own folder. Everything from here on runs as root
    // only.
    const QString mount = m_dir.filePath(QStringLiteral("small"));
    QVERIFY(QDir().mkpath(mount));
    QCOMPARE(QProcess::execute(QStringLiteral("mount"),
                               {"-t", "tmpfs", "-o", "size=256k", "tmpfs", mount}),
             0);
    // A failing check returns from the function at once, so the unmount hangs on a guard, made as
    // soon as the mount has succeeded. The option -l detaches the file system even while something
    // in it is still open.
    auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {"-l", mount}); });
    const QString path = mount + QStringLiteral("/report.tbxml");
    Tabulon::XMLWriter small;
    small.putItem(&holder);
    // A small template is saved while there is room; it is the file that has to outlive the failed
    // save.
    QVERIFY(small.saveToFile(path));
    const QByteArray before = sha(path);
    // The filler takes 150 of the 256 KiB and leaves at most 106. The next template carries 200
    // KiB of data, so it cannot fit beside the filler whatever form the bytes are stored in.
    QVERIFY(writeFile(mount + QStringLiteral("/filler"), QByteArray(150 * 1024, 'x')));

    Fixtures::ValueHolder big;
    big.bytes = QByteArray(200 * 1024, 'y');
    Tabulon::XMLWriter writerOfBig;
    writerOfBig.putItem(&big);
    QVERIFY(!writerOfBig.saveToFile(path));
    QVERIFY(!writerOfBig.lastError().isEmpty());
    // The same hash means that the old template was neither truncated nor partly overwritten.
    QCOMPARE(sha(path), before);
    // Hidden files are listed too, so a temporary file left behind by the failed save would show
    // up even under a name starting with a dot.
    QCOMPARE(QDir(mount).entryList(QDir::Files | QDir::Hidden),
             QStringList({"filler", "report.tbxml"}));
    Tabulon::FileXMLReader reader(path);
    QVERIFY(reader.first());
}

// The name becomes a tag and the text becomes an element's content. Each invalid row breaks just
// one of them: an empty text means the name is at fault, and a text in an invalid row comes with
// the valid name "ok".
void TestTemplateXml::invalidNamesFailTheSave_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("blank inside") << "page 1" << "" << false;
    QTest::newRow("leading digit") << "1abc" << "" << false;
    QTest::newRow("punctuation") << "a&b" << "" << false;
    // XML sets the colon apart for namespace prefixes, so it is refused here although a bare XML
    // name could contain one.
    QTest::newRow("colon") << "a:b" << "" << false;
    QTest::newRow("control character in a text") << "ok" << QStringLiteral("a\x01b") << false;
    // Half of a surrogate pair is no character, and XML has no way to hold it, not even as a
    // numeric reference.
    QTest::newRow("lone surrogate in a text") << "ok" << QString(QChar(0xD800)) << false;
    // Letters outside ASCII are allowed in XML names, so a Chinese page name is kept as it is.
    QTest::newRow("Chinese name") << "页面一" << "" << true;
    // Tab and line feed are the control characters that may stand in a text here, and they have to
    // come back unchanged.
    QTest::newRow("underscore, digits, dot, hyphen") << "_a1.b-c" << "tab\tand line\n" << true;
}

void TestTemplateXml::invalidNamesFailTheSave()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    // The name is also good in rows that fail for their text: for "lone surrogate in a text" valid
    // is false, but the text is not empty, so true is expected. For "page 1" both parts are false.
    QCOMPARE(Tabulon::isXmlElementName(name), valid || !text.isEmpty());

    // A page whose name would become a tag, as the page element of a translation.
    Fixtures::TranslationHolder holder;
    auto *translation = new Tabulon::ReportTranslation(QLocale::German);
    // The page needs no items for its name to be used as a tag, since an empty page is written
    // too.
    translation->createEmptyPageTranslation()->pageName = name;
    holder.translations()->insert(QLocale::German, translation);
    // The text goes in as the object's name and is written as the content of the objectName
    // element.
    holder.setObjectName(text);

    const QString path = m_dir.filePath(QStringLiteral("names.tbxml"));
    // An existing file is put in place first, so that a refused save can be seen to leave it
    // alone.
    QVERIFY(writeFile(path, "old template"));
    Tabulon::XMLWriter writer;
    writer.putItem(&holder);
    QCOMPARE(writer.saveToFile(path), valid);
    if (valid) {
        QCOMPARE(Fixtures::xmllintErrors(path), QString());
        QVERIFY(writer.lastError().isEmpty());
        Fixtures::TranslationHolder copy;
        Tabulon::FileXMLReader reader(path);
        QVERIFY(reader.first() && reader.readItem(&copy));
        // The page name has been a tag and the object name a content, and both have to return
        // exactly.
        QCOMPARE(copy.translations()->value(QLocale::German)->pagesTranslation().first()->pageName, name);
        QCOMPARE(copy.objectName(), text);
        return;
    }
    // The message points at the culprit: the name itself when it cannot be a tag, or the property
    // whose text holds the bad character.
    QVERIFY2(writer.lastError().contains(text.isEmpty() ? name : QStringLiteral("objectName")),
             qPrintable(writer.lastError()));
    // A refused document gives nothing in the other forms as well, rather than the part written up
    // to the fault.
    QCOMPARE(writer.saveToString(), QString());
    QCOMPARE(writer.saveToByteArray(), QByteArray());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("old template"));
}

void TestTemplateXml::readerSources()
{
    // The braces matter: with round brackets this line would declare a function instead of a
    // reader.
    Tabulon::FileXMLReader noName{QString()};
    QCOMPARE(noName.itemsCount(), 0);
    QVERIFY(!noName.first());
    // An empty file name fails silently, while a name that cannot be opened gets a message with
    // the path.
    QCOMPARE(noName.lastError(), QString());

    const QString missing = m_dir.filePath(QStringLiteral("nowhere.tbxml"));
    Tabulon::FileXMLReader absent(missing);
    QVERIFY(!absent.first());
    QCOMPARE(absent.lastError(), QStringLiteral("File %1 not opened").arg(missing));

    Tabulon::StringXMLreader emptyString{QString()};
    QVERIFY(!emptyString.first());
    QCOMPARE(emptyString.lastError(), QStringLiteral("Content string is empty"));
    // The reader takes a pointer. A null pointer gets a message of its own, while an existing but
    // empty array fails without one, as the check after it shows.
    Tabulon::ByteArrayXMLReader noBytes(nullptr);
    QVERIFY(!noBytes.first());
    QCOMPARE(noBytes.lastError(), QStringLiteral("Content is empty"));
    QByteArray nothing;
    Tabulon::ByteArrayXMLReader emptyBytes(&nothing);
    QVERIFY(!emptyBytes.first());
    QCOMPARE(emptyBytes.lastError(), QString());
    // The base class has no source to load from, so first() can only fail.
    Tabulon::XMLReader base;
    QVERIFY(!base.first());
    QCOMPARE(base.lastError(), QStringLiteral("Context not initialized"));

    // A root with attributes is itself the one object element; strings and bytes are not checked
    // for the root's name.
    Tabulon::StringXMLreader rootObject(QStringLiteral(
        "<object ClassName=\"Fixtures::ValueHolder\" Type=\"Object\"><count Type=\"int\" Value=\"4\"/></object>"));
    QVERIFY(rootObject.first());
    // With the object element as root there is no list around it, and the reader counts the root
    // as its one item.
    QCOMPARE(rootObject.itemsCount(), 1);
    Fixtures::ValueHolder holder;
    QVERIFY(rootObject.readItem(&holder));
    QCOMPARE(holder.count, 4);
    // The reader is handed a pointer to the array, so the bytes live in a variable of their own
    // and not in a temporary.
    QByteArray bytes = write(&holder).toUtf8();
    Tabulon::ByteArrayXMLReader fromBytes(&bytes);
    Fixtures::ValueHolder copy;
    QVERIFY(fromBytes.first() && fromBytes.readItem(&copy));
    QCOMPARE(copy.count, 4);
}

// Contents a file reader refuses with "Wrong file format". All but "root object" are refused from
// bytes as well.
void TestTemplateXml::badFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    Fixtures::ValueHolder holder;
    const QByteArray good = write(&holder).toUtf8();
    QTest::newRow("empty") << QByteArray();
    // Half of a correct document: it starts well, and its elements are left open at the end.
    QTest::newRow("truncated") << good.left(good.size() / 2);
    QTest::newRow("not XML") << QByteArray("PK\x03\x04 this is a zip, not a template");
    // Well-formed, but the root is not Report. The file reader insists on that name and the byte
    // array reader does not, so badFiles treats this row apart.
    QTest::newRow("root object") << QByteArray(
        "<object ClassName=\"Fixtures::ValueHolder\" Type=\"Object\"></object>");
    QByteArray huge = "<Report><object ClassName=\"Fixtures::ValueHolder\" Type=\"Object\"><text Type=\"QString\">";
    // One character more than the reader's own constant allows, so the row follows the limit if it
    // is changed.
    huge.append(QByteArray(Tabulon::XMLReader::maxTextLength + 1, 'a'));
    huge.append("</text></object></Report>");
    QTest::newRow("huge text node") << huge;
    QByteArray deep = "<Report>";
    // Every tag is closed again, so the depth alone is wrong: 20,000 levels against the 1,024
    // named in the message for nested hostile files.
    for (int i = 0; i < 20000; ++i)
        deep.append("<a Type=\"Object\">");
    for (int i = 0; i < 20000; ++i)
        deep.append("</a>");
    deep.append("</Report>");
    QTest::newRow("deep nesting, well-formed") << deep;
    QTest::newRow("undeclared entity") << QByteArray("<Report><object Type=\"Object\">&boom;</object></Report>");
}

void TestTemplateXml::unreadableFileSaysWhereAndWhy_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");
    QTest::newRow("tags that do not match")
        << QByteArray("<Report>\n  <object Type=\"Object\">\n    <count Type=\"int\" Value=\"4\">\n  </object>\n</Report>\n")
        << "Wrong file format (line 4, column 11: Opening and ending tag mismatch.)";
    QTest::newRow("plain text") << QByteArray("plain text, not a template\n")
                                << "Wrong file format (line 1, column 1: Start tag expected.)";
    // This document parses without a fault, so there is no position to report and the message ends
    // after its first words.
    QTest::newRow("another root, well-formed") << QByteArray("<?xml version=\"1.0\"?><object/>") << "Wrong file format";
}

void TestTemplateXml::unreadableFileSaysWhereAndWhy()
{
    QFETCH(QByteArray, content);
    const QString path = m_dir.filePath(QStringLiteral("unreadable.tbxml"));
    QVERIFY(writeFile(path, content));
    Tabulon::FileXMLReader reader(path);
    QVERIFY(!reader.first());
    // Compares the whole message with the row's "error" column, not just its beginning.
    QTEST(reader.lastError(), "error");
}

// Templates past a bound of XML from outside: each refused at once, by every source, the bound
// named. Qt's own reader takes the square of an element's attributes, so these took minutes.
void TestTemplateXml::hostileFilesAreRefusedNamingTheLimit_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("limit");
    // Gives attributes named a0, a1 and so on, each with a leading blank, so the result can be put
    // directly after a tag name or another attribute.
    const auto attributes = [](int count) {
        QByteArray text;
        for (int i = 0; i < count; ++i)
            text += " a" + QByteArray::number(i) + "=\"1\"";
        return text;
    };
    const QByteArray head = "<Report><object ClassName=\"Fixtures::ValueHolder\" Type=\"Object\">";
    const QByteArray tail = "</object></Report>";
    QTest::newRow("200,000 attributes of one element")
        << head + "<count Type=\"int\" Value=\"4\"" + attributes(200000) + "/>" + tail
        << "XML元素的属性过多（一个元素超过 256 个）";
    // Type and 255 more make 256 attributes, as many as one element may have, so no single element
    // is refused. 16,000 of them make 4,096,000, and that sum is what goes too far.
    QByteArray many = head;
    for (int i = 0; i < 16000; ++i)
        many += "<count Type=\"int\"" + attributes(255) + "/>";
    QTest::newRow("16,000 elements of 255 attributes") << many + tail << "XML元素的属性合计过多";
    // Declarations in scope at once: 150 on the root and 150 on its child.
    QByteArray declarations;
    // 150 declarations are within the limit of 256; 150 on the root and 150 on the child are in
    // scope together and make 300. The child's prefixes start with m instead of n, so they add to
    // the root's rather than redeclare them.
    for (int i = 0; i < 150; ++i)
        declarations += " xmlns:n" + QByteArray::number(i) + "=\"urn:" + QByteArray::number(i) + "\"";
    QTest::newRow("300 namespaces in scope")
        << "<Report" + declarations + "><object Type=\"Object\"" + QByteArray(declarations).replace("xmlns:n", "xmlns:m") + "/></Report>"
        << "XML命名空间声明过多（同时超过 256 个）";
    // Expanded, this is small: ten characters ten times over is 100, and three uses make 300. It
    // is refused for having a document type declaration at all, not for its size.
    QTest::newRow("entities") << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE Report [<!ENTITY a \"aaaaaaaaaa\">"
                                            "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><Report><object Type=\"Object\">"
                                            "<text Type=\"QString\">&b;&b;&b;</text></object></Report>")
                              << "文档类型声明（DTD）或实体不被接受";
    // About a hundred times the allowed 1,024 levels, and correctly closed, so nothing but the
    // depth can be the reason.
    QByteArray deep = "<Report>";
    for (int i = 0; i < 100000; ++i)
        deep.append("<a Type=\"Object\">");
    for (int i = 0; i < 100000; ++i)
        deep.append("</a>");
    QTest::newRow("100,000 levels") << deep + "</Report>" << "XML嵌套过深（超过 1024 层）";
}

void TestTemplateXml::hostileFilesAreRefusedNamingTheLimit()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, limit);
    const QString path = m_dir.filePath(QStringLiteral("hostile.tbxml"));
    QVERIFY(writeFile(path, content));
    // Started before the first reader, so the bound at the end covers all four sources together.
    const ProcessorClock timer;
    Tabulon::FileXMLReader file(path);
    QVERIFY(!file.first());
    // The file reader has to give both its usual prefix and the limit passed. The byte array and
    // string readers below are only required to fail.
    QVERIFY2(file.lastError().startsWith(QStringLiteral("Wrong file format")) && file.lastError().contains(limit),
             qPrintable(file.lastError()));
    Fixtures::ValueHolder holder;
    QByteArray bytes = content;
    Tabulon::ByteArrayXMLReader array(&bytes);
    QVERIFY(!array.first());
    Tabulon::StringXMLreader text(QString::fromUtf8(content));
    QVERIFY(!text.first());
    Tabulon::StreamXMLReader stream(&bytes);
    // The stream reader may refuse in first() or later in readItem(), so the pair of calls has to
    // fail, not a particular one.
    QVERIFY(!(stream.first() && stream.readItem(&holder)));
    // An empty message is accepted from the stream reader, but if it gives one it has to name the
    // same limit.
    QVERIFY(stream.lastError().isEmpty() || stream.lastError().contains(limit));
    QVERIFY2(timer.within(10000), qPrintable(timer.describe()));
}

void TestTemplateXml::qtsOwnXmlReadersAreReachedInOnePlace_data()
{
    // A regular expression for the places where such a reader is made, and the one file, relative
    // to the source root, where it may be made.
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("gate");
    // Qt's readers of SVG and of dialog forms hold no bounds of their own: outside XML reaches them
    // only through the one function that checks the template reader's bounds first.
    QTest::newRow("SVG pictures") << R"(\bQSvg(Renderer|Widget)\s*[\w\s]*[({]|make_unique<QSvgRenderer>|new QSvg|QGraphicsSvgItem)"
                                  << "reporttool/report/items/pictureitems.cpp";
    // The class name has to be followed by a variable, a bracket or a semicolon, so a declaration
    // like "QUiLoader loader;" matches, while an include of its header does not.
    QTest::newRow("dialog forms") << R"(\bQUiLoader\b\s*\w*\s*[;({]|\bQFormBuilder\b|\bQAbstractFormBuilder\b)"
                                  << "reporttool/report/script/scriptenginecontext.cpp";
}

void TestTemplateXml::qtsOwnXmlReadersAreReachedInOnePlace()
{
    QFETCH(QString, reader);
    QFETCH(QString, gate);
    const QRegularExpression made(reader);
    // The macro is joined to the slash as adjacent string literals, so it has to expand to a
    // quoted path. The root's length is cut off each file name below.
    const QString root = QStringLiteral(VORN_SOURCE_DIR "/");
    QStringList places;
    for (const QString &folder : {QStringLiteral("reporttool"), QStringLiteral("xlsx")}) {
        QDirIterator files(root + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile source(files.next());
            QVERIFY(source.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(source.readAll());
            // Records every match, several in one file too, as the relative path, a colon and the
            // matched text, so a failure shows what was found where.
            for (auto it = made.globalMatch(text); it.hasNext();)
                places << source.fileName().mid(root.size()) + QStringLiteral(": ") + it.next().captured(0);
        }
    }
    // Exactly one: a second place fails, and so does none, which keeps the pattern from silently
    // matching nothing after the code has moved.
    QCOMPARE(places.size(), 1);
    // The colon belongs to the comparison, so a file whose name merely begins like the allowed one
    // does not pass.
    QVERIFY2(places.first().startsWith(gate + QStringLiteral(": ")), qPrintable(places.join(QLatin1Char('\n'))));
}

// A value of an enumeration that names none of its keys, or flags with bits none of theirs, is
// left out by both readers (the property keeps its value), whatever type the element claims; the
// keys and their combinations are read. A page size past Qt's table of sizes crashed the load.
void TestTemplateXml::enumerationsOutsideTheirKeysAreLeftOut_data()
{
    // Each row sets one of the two properties and states the expected value of both. The property
    // not mentioned has to stay at its start, 1 for the mode or 2 for the sides.
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("sides");
    // The holder starts at mode On and sides Bottom.
    QTest::newRow("a key") << QByteArray("<mode Type=\"enumAndFlags\" Value=\"7\"/>") << 7 << 2;
    // 5 is a number between keys, not one of them, so the mode stays at 1.
    QTest::newRow("no key") << QByteArray("<mode Type=\"enumAndFlags\" Value=\"5\"/>") << 1 << 2;
    QTest::newRow("below every key") << QByteArray("<mode Type=\"enumAndFlags\" Value=\"-1\"/>") << 1 << 2;
    QTest::newRow("far past every key") << QByteArray("<mode Type=\"enumAndFlags\" Value=\"99999999\"/>") << 1 << 2;
    // The element claims a plain int, but the property is an enumeration, and that decides: 3
    // names no key and is left out.
    QTest::newRow("no key, stored as an int") << QByteArray("<mode Type=\"int\" Value=\"3\"/>") << 1 << 2;
    QTest::newRow("a key by name") << QByteArray("<mode Type=\"QString\">Auto</mode>") << 7 << 2;
    // 5 is 4 and 1 together. A combination needs no key of its own as long as each of its bits
    // belongs to a flag.
    QTest::newRow("flags combined") << QByteArray("<sides Type=\"enumAndFlags\" Value=\"5\"/>") << 1 << 5;
    // Zero sets no bit outside the flags, so it is read and clears the starting value.
    QTest::newRow("no flags") << QByteArray("<sides Type=\"enumAndFlags\" Value=\"0\"/>") << 1 << 0;
    // 9 is 8 and 1, and no flag has the 8. The whole value is dropped rather than cut down to 1,
    // so the sides stay at 2.
    QTest::newRow("a bit of no flag") << QByteArray("<sides Type=\"enumAndFlags\" Value=\"9\"/>") << 1 << 2;
    QTest::newRow("every bit") << QByteArray("<sides Type=\"enumAndFlags\" Value=\"-1\"/>") << 1 << 2;
}

void TestTemplateXml::enumerationsOutsideTheirKeysAreLeftOut()
{
    QFETCH(QByteArray, element);
    QFETCH(int, mode);
    QFETCH(int, sides);
    // The count stands after the tested element, so reading it as 4 shows that the reader goes on
    // past a value it left out.
    QByteArray content = "<object ClassName=\"Fixtures::ValueHolder\" Type=\"Object\">" + element
                         + "<count Type=\"int\" Value=\"4\"/></object>";
    // Both holders start from the same values, so that a value left out can be told from one that
    // was read.
    const auto start = [](Fixtures::ValueHolder &holder) {
        holder.mode = Fixtures::ValueHolder::On;
        holder.sides = Fixtures::ValueHolder::Bottom;
    };
    Fixtures::ValueHolder fromTree;
    start(fromTree);
    // Two readers are run over the same bytes, one for each holder, and have to agree on every
    // row.
    Tabulon::ByteArrayXMLReader tree(&content);
    // Leaving out a value is not an error: readItem still reports success in every row.
    QVERIFY(tree.first() && tree.readItem(&fromTree));
    Fixtures::ValueHolder fromStream;
    start(fromStream);
    Tabulon::StreamXMLReader stream(&content);
    QVERIFY(stream.first() && stream.readItem(&fromStream));
    for (const Fixtures::ValueHolder *holder : {&fromTree, &fromStream}) {
        QCOMPARE(int(holder->mode), mode);
        QCOMPARE(int(holder->sides), sides);
        QCOMPARE(holder->count, 4);
    }
}

void TestTemplateXml::badFiles()
{
    QFETCH(QByteArray, content);
    const QString path = m_dir.filePath(QStringLiteral("bad.tbxml"));
    QVERIFY(writeFile(path, content));
    Tabulon::FileXMLReader reader(path);
    QVERIFY(!reader.first());
    QVERIFY2(reader.lastError().startsWith(QStringLiteral("Wrong file format")), qPrintable(reader.lastError()));
    // After a failed first() there are no items and no current object, so readItem has to fail too
    // instead of filling the holder with what was read before the fault.
    QCOMPARE(reader.itemsCount(), 0);
    Fixtures::ValueHolder holder;
    QVERIFY(!reader.readItem(&holder));

    QByteArray copy = content;
    Tabulon::ByteArrayXMLReader bytes(&copy);
    // For "root object" the byte array reader has no objection, since it does not check the root's
    // name.
    if (QTest::currentDataTag() != QLatin1String("root object"))
        QVERIFY(!bytes.first());
}

void TestTemplateXml::navigation()
{
    Fixtures::ValueHolder a, b;
    a.setObjectName(QStringLiteral("a"));
    b.setObjectName(QStringLiteral("b"));
    Tabulon::XMLWriter writer;
    writer.putItem(&a);
    writer.putItem(&b);
    Tabulon::StringXMLreader reader(writer.saveToString());
    // The document is loaded by first(), not by the constructor, so the count is 0 until then.
    QCOMPARE(reader.itemsCount(), 0);
    QVERIFY(reader.first());
    QCOMPARE(reader.itemsCount(), 2);
    QCOMPARE(reader.itemType(), QStringLiteral("Object"));
    QVERIFY(reader.next());
    Fixtures::ValueHolder second;
    QVERIFY(reader.readItem(&second));
    QCOMPARE(second.objectName(), QStringLiteral("b"));
    // From b back to a, forward to b again, and then past the last object, where next() fails.
    QVERIFY(reader.prior());
    QVERIFY(reader.next());
    QVERIFY(!reader.next());
    // Having run past the end, the reader has no current object: the type is empty and readItem
    // fails.
    QCOMPARE(reader.itemType(), QString());
    Fixtures::ValueHolder third;
    third.setObjectName(QStringLiteral("third"));
    QVERIFY(!reader.readItem(&third));
    // The message names the object handed over to be filled, not one from the document.
    QCOMPARE(reader.lastError(), QStringLiteral("Object third not founded"));
    // Running past the end is not final; first() goes back to the start.
    QVERIFY(reader.first());
    QCOMPARE(reader.itemClassName(), QStringLiteral("Fixtures::ValueHolder"));
}

// Makes a QApplication before the tests run, which graphics scenes and fonts need. The moc output
// is included below because a class with Q_OBJECT is defined in this source file rather than in a
// header.
QTEST_MAIN(TestTemplateXml)
#include "tst_templatexml.moc"
