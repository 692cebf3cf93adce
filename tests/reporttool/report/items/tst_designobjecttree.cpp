// The design-object tree: lookups, clones deep and shallow, copying properties, the collection
// "children" and the registry the template reader creates objects through.
#include "databands.h"
#include "designelementsfactory.h"
#include "directpropertycopies.h"
#include "designfixtures.h"
#include "pagedesignintf.h"
#include "reporthelpers.h"
#include "reportsettings.h"
#include "textitem.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using Tabulon::BaseDesignIntf;
using Tabulon::DesignElementsFactory;
using Fixtures::TestBand;
using Fixtures::TestItem;

// Checks the tree that design objects form through two links at once, the QObject parent that owns
// them and the graphics parent that places them, and the ways objects get into it: cloning, the
// element factory, the "children" collection and the parentName property. The factory is one
// shared instance, so the test creators registered in one test are still there in the next, and
// registering them again has to be harmless. The last tests compare two ways to copy properties,
// the direct copies used for cloning and plain reads and writes through the meta-object, property
// by property. Stack objects are declared parent first throughout.
class DesignObjectTreeTest : public QObject
{
    Q_OBJECT

private slots:
    void childByNameIgnoresCaseAndSearchesDepthFirst();
    void descendantsListParentsBeforeChildren();
    void deepCloneKeepsLinksOwnerAndParent();
    void shallowCloneIsQuietAndLoadedOnce();
    void copyPropertiesKeepsTheName();
    void settingsAndUnitsReachEveryDepth();
    void childrenCollection();
    void parentNameNeverMakesALoop_data();
    void parentNameNeverMakesALoop();
    void factoryKeepsTheFirstCreator();
    void directCopiesCoverTheKindsOfEveryRow();
    void directCopiesSetWhatThePropertySystemSets_data();
    void directCopiesSetWhatThePropertySystemSets();
};

void DesignObjectTreeTest::childByNameIgnoresCaseAndSearchesDepthFirst()
{
    // Parents come before children on the stack, so children are destroyed first and detach
    // themselves. In the opposite order the parent's destructor would delete objects that live on
    // the stack.
    TestBand band;
    TestBand first(&band, &band);
    first.setObjectName(QStringLiteral("first"));
    TestItem deep(&first, &first);
    deep.setObjectName(QStringLiteral("Twin"));
    TestItem second(&band, &band);
    second.setObjectName(QStringLiteral("twin"));

    QCOMPARE(band.childByName(QStringLiteral("FIRST")), &first);
    // The first child's subtree is searched before the next child.
    QCOMPARE(band.childByName(QStringLiteral("twin")), &deep);
    // An unknown name gives null rather than the object that was asked.
    QCOMPARE(band.childByName(QStringLiteral("none")), nullptr);
}

void DesignObjectTreeTest::descendantsListParentsBeforeChildren()
{
    TestBand band;
    TestBand layout(&band, &band);
    TestItem a(&layout, &layout);
    TestItem b(&layout, &layout);
    TestItem c(&band, &band);
    // The order is depth first: the layout, then its two items, then the layout's sibling.
    // childDesignItems stops at the direct children and so skips the two items.
    QCOMPARE(band.allDescendantDesignItems(), (QList<BaseDesignIntf *>{&layout, &a, &b, &c}));
    QCOMPARE(band.childDesignItems(), (QList<BaseDesignIntf *>{&layout, &c}));
}

void DesignObjectTreeTest::deepCloneKeepsLinksOwnerAndParent()
{
    TestBand band;
    band.setObjectName(QStringLiteral("DataBand1"));
    QList<TestItem *> items;
    for (int i = 0; i < 3; ++i) {
        auto *item = new TestItem(&band, &band);
        item->setObjectName(QStringLiteral("TextItem%1").arg(i + 1));
        // Width, position and weight differ from item to item (100, 101, 102 wide; weights 7, 8,
        // 9), so clones that came out in the wrong order or mixed up their values would be
        // noticed.
        item->setGeometry(QRectF(0, 0, 100 + i, 40));
        item->setPos(10 * i, 5);
        item->setWeight(i + 7);
        items << item;
    }
    // No owner and no parent are given, so the clone belongs to the unique_ptr, and its cloned
    // children go with it.
    std::unique_ptr<BaseDesignIntf> clone(band.cloneItem(Tabulon::PreviewMode, nullptr, nullptr));
    QCOMPARE(clone->objectName(), QStringLiteral("DataBand1"));
    QCOMPARE(clone->sourceItem(), &band);
    QCOMPARE(clone->sourceName(), QStringLiteral("DataBand1"));
    const QList<BaseDesignIntf *> children = clone->childDesignItems();
    QCOMPARE(children.size(), 3);
    for (int i = 0; i < 3; ++i) {
        BaseDesignIntf *child = children.at(i);
        // Both links have to lead to the cloned band; a child still tied to the template band in
        // either way would be placed or deleted with the wrong object.
        QCOMPARE(child->parent(), clone.get());
        QCOMPARE(child->parentItem(), clone.get());
        // The source link points at the template object of the same index, which also proves that
        // the order of children survives the cloning.
        QCOMPARE(child->sourceItem(), items.at(i));
        QCOMPARE(child->sourceName(), items.at(i)->objectName());
        QCOMPARE(child->geometry(), items.at(i)->geometry());
        QCOMPARE(child->property("weight").toInt(), i + 7);
        QCOMPARE(child->itemMode(), Tabulon::PreviewMode);
        QVERIFY(!(child->flags() & QGraphicsItem::ItemIsSelectable));
        QCOMPARE(child->objectState(), BaseDesignIntf::ObjectLoaded);
    }
    // A clone's own name may change; its source name stays that of the template object.
    children.first()->setObjectName(QStringLiteral("copy"));
    QCOMPARE(children.first()->sourceName(), QStringLiteral("TextItem1"));
    // An object that is not a clone has no source to name and answers with its own name.
    TestItem plain;
    plain.setObjectName(QStringLiteral("plain"));
    QCOMPARE(plain.sourceName(), QStringLiteral("plain"));
}

void DesignObjectTreeTest::shallowCloneIsQuietAndLoadedOnce()
{
    TestBand band;
    TestItem source(&band, &band);
    source.setObjectName(QStringLiteral("Source"));
    source.setBorderLineSize(2);
    source.setBorderColor(Qt::blue);
    source.setShadow(true);
    source.setGeometry(QRectF(0, 0, 321, 45));
    // This child exists so that the check for an empty clone means something: a copy that went
    // deep would bring it along.
    TestItem inner(&source, &source);

    int propertyChanges = 0;
    int loads = 0;
    // The hook is set after the source and its child are made, so it sees just the objects made by
    // the clone call. Connecting there, before the properties are copied, is what lets the
    // counters catch a signal sent during the copy.
    TestItem::onCreated = [&](TestItem *made) {
        connect(made, &BaseDesignIntf::propertyChanged, [&] { ++propertyChanges; });
        connect(made, &BaseDesignIntf::objectLoaded, [&] { ++loads; });
    };
    std::unique_ptr<BaseDesignIntf> clone(source.cloneWithoutChildren(Tabulon::PreviewMode));
    // The hook is static and its lambda refers to locals of this test, so it has to be cleared
    // before they go out of scope.
    TestItem::onCreated = nullptr;

    QCOMPARE(propertyChanges, 0);
    // One load for one object: a second would mean that loading was finished twice or that the
    // child was cloned as well.
    QCOMPARE(loads, 1);
    QCOMPARE(clone->objectName(), QStringLiteral("Source"));
    QVERIFY(clone->childDesignItems().isEmpty());
    QCOMPARE(clone->borderLineSize(), 2.0);
    QCOMPARE(clone->borderColor(), QColor(Qt::blue));
    QVERIFY(clone->isShadow());
    QCOMPARE(clone->width(), 321.0);
    // Unlike the deep clone, the shallow one keeps no link to the object it was made from.
    QCOMPARE(clone->sourceItem(), nullptr);
}

void DesignObjectTreeTest::copyPropertiesKeepsTheName()
{
    TestItem source;
    source.setObjectName(QStringLiteral("source"));
    source.setBorderLineSize(5);
    source.setWeight(3);
    TestItem target;
    target.setObjectName(QStringLiteral("target"));
    // The spy starts after the target's own name is set, so it counts signals of the copy alone.
    QSignalSpy changed(&target, &BaseDesignIntf::propertyChanged);
    target.copyPropertiesFrom(&source);
    QCOMPARE(target.objectName(), QStringLiteral("target"));
    QCOMPARE(target.borderLineSize(), 5.0);
    QCOMPARE(target.weight(), 3);
    QCOMPARE(changed.count(), 0);

    // Properties the source lacks are skipped.
    TestBand band;
    band.setBorderLineSize(9);
    target.copyPropertiesFrom(&band);
    // The band has no weight, so the 3 from the first copy stays, while the border size, which
    // both classes have, becomes 9.
    QCOMPARE(target.weight(), 3);
    QCOMPARE(target.borderLineSize(), 9.0);
}

void DesignObjectTreeTest::settingsAndUnitsReachEveryDepth()
{
    TestBand band;
    TestBand layout(&band, &band);
    TestItem deep(&layout, &layout);
    // The values are set on the top object alone and read two levels down, so the setters have to
    // pass them on through the layout.
    band.setUnitType(BaseDesignIntf::Inches);
    QCOMPARE(deep.unitType(), BaseDesignIntf::Inches);
    QCOMPARE(layout.unitType(), BaseDesignIntf::Inches);
    Tabulon::ReportSettings settings;
    band.applyReportSettings(&settings);
    // The pointer itself is compared: objects refer to the one settings object instead of holding
    // a copy.
    QCOMPARE(deep.reportSettings(), &settings);
}

namespace {

const QString itemKey = QStringLiteral("TreeTestItem");
const QString failingKey = QStringLiteral("TreeTestFailing");

// Several tests call this, in whatever order they run. Repeated calls change nothing because the
// factory keeps the first creator for a key.
void registerTestTypes()
{
    DesignElementsFactory &factory = DesignElementsFactory::instance();
    factory.registerCreator(itemKey, {QStringLiteral("Test Item"), QStringLiteral("Item")},
                            [](QObject *owner, BaseDesignIntf *parent) -> BaseDesignIntf * {
                                return new TestItem(owner, parent);
                            });
    factory.registerCreator(failingKey, {QStringLiteral("Failing"), QStringLiteral("Item")},
                            [](QObject *, BaseDesignIntf *) -> BaseDesignIntf * {
                                // Stands for a type whose construction fails; the factory and the
                                // collection have to turn the exception into a null result.
                                throw Tabulon::ReportError(QStringLiteral("no such thing"));
                            });
}

} // namespace

void DesignObjectTreeTest::childrenCollection()
{
    registerTestTypes();
    Tabulon::PageDesignIntf page;
    auto *band = new TestBand;
    page.addItem(band);
    QSignalSpy finished(band, &BaseDesignIntf::loadCollectionFinished);

    // The band asks the factory for the key and becomes both owner and graphics parent of the new
    // object.
    QObject *created = band->createCollectionItem(QStringLiteral("children"), itemKey);
    QVERIFY(qobject_cast<TestItem *>(created));
    QCOMPARE(created->parent(), band);
    QCOMPARE(static_cast<TestItem *>(created)->parentItem(), band);
    QCOMPARE(band->createCollectionItem(QStringLiteral("children"), QStringLiteral("Unknown")), nullptr);
    QCOMPARE(band->createCollectionItem(QStringLiteral("children"), failingKey), nullptr);
    // Neither the unknown key nor the throwing creator may leave anything behind, so the one good
    // item is all there is.
    QCOMPARE(band->collectionItemCount(QStringLiteral("children")), 1);
    QCOMPARE(band->collectionItemAt(QStringLiteral("children"), 0), created);
    // The children property names the collection; it carries no value of its own.
    const QVariant marker = band->property("children");
    QCOMPARE(marker.userType(), qMetaTypeId<Tabulon::ACollectionProperty>());
    QCOMPARE(marker.userType(), Tabulon::collectionPropertyTypeId());
    QCOMPARE(QMetaType::type("ACollectionProperty"), Tabulon::collectionPropertyTypeId());
    QCOMPARE(QMetaType::type("ATranslationProperty"), Tabulon::translationPropertyTypeId());
    // The property cannot be written, so setProperty reports failure even for a value of the right
    // type.
    QVERIFY(!band->setProperty("children", marker));

    // Preview mode is set on purpose as a visible trace: it survives the end of another collection
    // and is replaced by design mode once "Children" has finished. The capital letter shows that
    // the name is matched without regard to case.
    static_cast<TestItem *>(created)->setItemMode(Tabulon::PreviewMode);
    band->collectionLoadFinished(QStringLiteral("series"));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(static_cast<TestItem *>(created)->itemMode(), Tabulon::PreviewMode);
    // The page takes the loaded children in.
    band->collectionLoadFinished(QStringLiteral("Children"));
    QCOMPARE(finished.count(), 2);
    QCOMPARE(finished.last().first().toString(), QStringLiteral("Children"));
    QCOMPARE(static_cast<TestItem *>(created)->itemMode(), Tabulon::DesignMode);

    // parentName finds the new parent on the page.
    band->setObjectName(QStringLiteral("Band1"));
    auto *loose = new TestItem;
    page.addItem(loose);
    // Setting the name moves the item under the band through both links at once, and reading the
    // property back gives the new parent's name.
    loose->setProperty("parentName", QStringLiteral("Band1"));
    QCOMPARE(loose->parent(), band);
    QCOMPARE(loose->parentItem(), band);
    QCOMPARE(loose->property("parentName").toString(), QStringLiteral("Band1"));
    loose->setProperty("parentName", QStringLiteral("Nowhere"));
    // A name that is not found on the page leaves the item with the parent it had.
    QCOMPARE(loose->parentItem(), band);
}

void DesignObjectTreeTest::parentNameNeverMakesALoop_data()
{
    // The page holds Band1, which contains Item1, which contains Item2. The rows name the band
    // itself, its child and its grandchild, so a check limited to direct children would not be
    // enough.
    QTest::addColumn<QString>("named");
    QTest::newRow("the band itself") << "Band1";
    QTest::newRow("an item inside it") << "Item1";
    QTest::newRow("an item inside that") << "Item2";
}

// A template naming a band's own item, or the band itself, as its parent: the link is ignored
// and the page is deleted cleanly (the band owned itself and was deleted twice).
void DesignObjectTreeTest::parentNameNeverMakesALoop()
{
    QFETCH(QString, named);
    registerTestTypes();
    auto page = std::make_unique<Tabulon::PageDesignIntf>();
    auto *band = new TestBand;
    band->setObjectName(QStringLiteral("Band1"));
    page->addItem(band);
    auto *item = qobject_cast<TestItem *>(band->createCollectionItem(QStringLiteral("children"), itemKey));
    QVERIFY(item);
    item->setObjectName(QStringLiteral("Item1"));
    auto *inner = qobject_cast<TestItem *>(item->createCollectionItem(QStringLiteral("children"), itemKey));
    QVERIFY(inner);
    inner->setObjectName(QStringLiteral("Item2"));
    // The owner is remembered because a refused link must leave it untouched, not clear it.
    QObject *owner = band->parent();
    band->setProperty("parentName", named);
    QCOMPARE(band->parent(), owner);
    QCOMPARE(band->parentItem(), nullptr);
    // Band1 is already the item's rightful parent, so that row uses the item's own name instead.
    // The three rows thus try Item1 on itself twice and then its child Item2.
    item->setProperty("parentName", named == QLatin1String("Band1") ? QStringLiteral("Item1") : named);
    QCOMPARE(item->parent(), band);
    QCOMPARE(item->parentItem(), band);
    QCOMPARE(inner->parentItem(), item);
    // The page is deleted inside the test, so a loop left in the ownership shows up here, under
    // the row that caused it.
    page.reset();
}

void DesignObjectTreeTest::factoryKeepsTheFirstCreator()
{
    registerTestTypes();
    DesignElementsFactory &factory = DesignElementsFactory::instance();
    const bool again = factory.registerCreator(
        itemKey, {QStringLiteral("Other"), QStringLiteral("band")},
        [](QObject *owner, BaseDesignIntf *parent) -> BaseDesignIntf * { return new TestBand(owner, parent); });
    // A second registration reports success although it is ignored: the alias, and the type that
    // createObject makes, stay those of the first.
    QVERIFY(again);
    QCOMPARE(factory.attribsMap().value(itemKey).alias, QStringLiteral("Test Item"));
    std::unique_ptr<BaseDesignIntf> made(factory.createObject(itemKey, nullptr, nullptr));
    QVERIFY(qobject_cast<TestItem *>(made.get()));
    // A missing key has no creator, and createObject answers null both for it and for a creator
    // that throws, so callers need a null check but no try block.
    QVERIFY(!factory.objectCreator(QStringLiteral("Missing")));
    QCOMPARE(factory.createObject(QStringLiteral("Missing"), nullptr, nullptr), nullptr);
    QCOMPARE(factory.createObject(failingKey, nullptr, nullptr), nullptr);

    // A creator's parent becomes the graphics parent and the owner the QObject parent.
    TestBand band;
    QObject owner;
    // Owner and graphics parent are different objects here, to show which argument feeds which
    // link. The owner is destroyed before the band and deletes the child, which then leaves the
    // band's children.
    BaseDesignIntf *child = factory.createObject(itemKey, &owner, &band);
    QCOMPARE(child->parent(), &owner);
    QCOMPARE(child->parentItem(), &band);
}

namespace {

// The kinds a row's copy is made of, each a fresh object without parent.
BaseDesignIntf *madeOfKind(const QString &kind)
{
    // Any name other than TextItem gives a data band. The caller owns the result.
    if (kind == QLatin1String("TextItem"))
        return new Tabulon::TextItem;
    return new Tabulon::DataBand;
}

// A value of the property's type other than the current one.
QVariant otherValue(const QMetaProperty &property, const QVariant &current)
{
    if (property.isEnumType()) {
        const QMetaEnum enumeration = property.enumerator();
        // Goes from the last key to the first and takes a value that is neither the current one
        // nor 0. With values 0, 1 and 2, a current 2 gives 1 and a current 0 gives 2; if nothing
        // fits, the current value is kept.
        for (int k = enumeration.keyCount() - 1; k >= 0; --k) {
            if (enumeration.value(k) != current.toInt() && enumeration.value(k) != 0)
                return enumeration.value(k);
        }
        return current;
    }
    switch (property.userType()) {
    case QMetaType::Bool:
        return !current.toBool();
    case QMetaType::Int:
        return current.toInt() + 3;
    case QMetaType::Double:
        return current.toDouble() + 1.5;
    case QMetaType::QString:
        // The added text has characters outside ASCII and a data field expression, so the copy has
        // to carry the string unchanged and unevaluated.
        return current.toString() + QStringLiteral("其他 $D{rows.price}");
    case QMetaType::QColor:
        return QColor(Qt::darkCyan);
    case QMetaType::QFont:
        return QFont(QStringLiteral("DejaVu Serif"), 13, QFont::Bold, true);
    case QMetaType::QRect:
        return QRect(17, 29, 333, 121);
    default:
        // Types not listed keep their value, so their rows check that the existing value is
        // copied, not a changed one.
        return current;
    }
}

// The clone the generic way: every writable property read and written through the meta-object.
BaseDesignIntf *cloneThroughTheMetaObject(BaseDesignIntf *source)
{
    BaseDesignIntf *made = source->createInstance(nullptr, nullptr);
    made->setObjectName(source->objectName());
    made->setItemMode(Tabulon::PreviewMode);
    made->beginLoading();
    made->applyReportSettings(source->reportSettings());
    const QMetaObject *meta = made->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.isWritable())
            property.write(made, property.read(source));
    }
    made->finishLoading();
    return made;
}

} // namespace

// Every direct copy names a writable property of its class, and every writable property of a text
// item and of a data band (the objects of every row) has one.
void DesignObjectTreeTest::directCopiesCoverTheKindsOfEveryRow()
{
    // Both classes inherit properties, so a shared one is visited twice. Keyed by declaring class
    // and name it is stored once, which makes the size comparable with the number of direct
    // copies.
    QSet<QPair<const QMetaObject *, QByteArray>> matched;
    for (const QMetaObject *meta : {&Tabulon::TextItem::staticMetaObject, &Tabulon::DataBand::staticMetaObject}) {
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (!property.isWritable())
                continue;
            // Copies are looked up under the class that declares the property, not the class being
            // walked; an inherited property would otherwise be searched for in the wrong place.
            const QMetaObject *declaring = property.enclosingMetaObject();
            QVERIFY2(Tabulon::directPropertyCopy(declaring, property.name()),
                     qPrintable(QStringLiteral("%1::%2").arg(QLatin1String(declaring->className()),
                                                             QLatin1String(property.name()))));
            matched.insert({declaring, QByteArray(property.name())});
        }
    }
    // The loop proves that no writable property lacks a copy; equal counts prove the reverse, that
    // no copy exists for something these two classes do not have. A new writable property
    // therefore needs a direct copy, and a removed one must take its copy along.
    QCOMPARE(matched.size(), Tabulon::directPropertyCopyCount());
}

void DesignObjectTreeTest::directCopiesSetWhatThePropertySystemSets_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("changed"); // the property given another value; -1: every one
    for (const QString &kind : {QStringLiteral("TextItem"), QStringLiteral("DataBand")}) {
        // This object is made to reach its class's property list and is dropped again; the test
        // builds its own source from the kind and the index.
        std::unique_ptr<BaseDesignIntf> made(madeOfKind(kind));
        const QMetaObject *meta = made->metaObject();
        for (int i = 0; i < meta->propertyCount(); ++i) {
            if (meta->property(i).isWritable())
                QTest::addRow("%s %s (%d)", qPrintable(kind), meta->property(i).name(), i) << kind << i;
        }
        QTest::addRow("%s, every property", qPrintable(kind)) << kind << -1;
    }
}

void DesignObjectTreeTest::directCopiesSetWhatThePropertySystemSets()
{
    QFETCH(QString, kind);
    QFETCH(int, changed);
    // Declared before the objects that refer to it, so it is destroyed after them.
    Tabulon::ReportSettings settings;
    std::unique_ptr<BaseDesignIntf> source(madeOfKind(kind));
    source->setObjectName(QStringLiteral("entries_TextItem3"));
    source->applyReportSettings(&settings);
    // As the template reader sets them: a name to follow is looked up once the page is loaded.
    source->beginLoading();
    const QMetaObject *meta = source->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // With changed at -1 each writable property gets another value; otherwise just the one at
        // that index does, and the rest keep their defaults.
        if (property.isWritable() && (changed < 0 || changed == i))
            property.write(source.get(), otherValue(property, property.read(source.get())));
    }
    source->finishLoading();
    // Both copies are made from the same finished source, one by the direct copies and one by the
    // meta-object, so any difference between them comes from the way of copying.
    std::unique_ptr<BaseDesignIntf> clone(source->cloneWithoutChildren(Tabulon::PreviewMode));
    std::unique_ptr<BaseDesignIntf> reference(cloneThroughTheMetaObject(source.get()));
    // All readable properties are compared even when one was changed, because writing one property
    // may alter another. Collections are left out as they carry no value of their own.
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (!property.isReadable() || property.userType() == qMetaTypeId<Tabulon::ACollectionProperty>())
            continue;
        QCOMPARE(property.read(clone.get()), property.read(reference.get()));
        // These three have to match the reference clone but not the source, since they name other
        // objects and a clone made on its own need not have the same links.
        if (property.isWritable() && qstrcmp(property.name(), "parentName") != 0
            && qstrcmp(property.name(), "followTo") != 0 && qstrcmp(property.name(), "parentBand") != 0)
            QCOMPARE(property.read(clone.get()), property.read(source.get()));
    }
    // Position, rectangle, item flags and load state are compared directly, so a difference that
    // no property shows is caught as well.
    QCOMPARE(clone->pos(), reference->pos());
    QCOMPARE(clone->rect(), reference->rect());
    QCOMPARE(clone->flags(), reference->flags());
    QCOMPARE(clone->objectState(), reference->objectState());
}

QTEST_MAIN(DesignObjectTreeTest)
#include "tst_designobjecttree.moc"
