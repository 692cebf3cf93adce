// What the report library sets up before main, checked against its tables in the library as
// kalvit loads it: the shared constants, the type keys, the design elements, the inspector's
// property editors, the serializators (also for every property the data sources store), the two
// meta types and the resource collections.
#include "axisdata.h"
#include "barcodeitem.h"
#include "basicpropitems.h"
#include "chartitem.h"
#include "choicepropitems.h"
#include "datapropitems.h"
#include "editorpropitems.h"
#include "fontpropitems.h"
#include "geometrypropitems.h"
#include "imagepropitems.h"
#include "pageitemdesignintf.h"
#include "propertyitemsfactory.h"
#include "imageitem.h"
#include "shapeitem.h"
#include "svgitem.h"
#include "databands.h"
#include "datadescriptors.h"
#include "datasourcemanager.h"
#include "designelementsfactory.h"
#include "pdfexporter.h"
#include "propertymarkers.h"
#include "reporthelpers.h"
#include "serializators.h"
#include "tabulonconstants.h"

#include <QApplication>
#include <QDirIterator>
#include <QDomDocument>
#include <QImage>
#include <QtTest>

#include <dlfcn.h>

#include <algorithm>
#include <memory>
#include <typeinfo>

using Tabulon::DesignElementsFactory;
using Tabulon::ExportersFactory;

// Pointers to meta objects and type infos can then be table columns. Both point to static data, so
// no row owns anything.
Q_DECLARE_METATYPE(const QMetaObject *)
Q_DECLARE_METATYPE(const std::type_info *)

class TestTabulonRegistries : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slots in this order and calls each _data function before its namesake, so
    // the check of which library is loaded comes ahead of the checks of its tables.
    void theLibraryIsKalvits();
    void constants_data();
    void constants();
    void namesAndColour();
    void designElements_data();
    void designElements();
    void nothingBeyondTheDesignTable();
    void propertyEditors_data();
    void propertyEditors();
    void nothingBeyondThePropertyEditorTable();
    void exporters();
    void serializators();
    void metaTypes();
    void dataClassesAreStorable_data();
    void dataClassesAreStorable();
    void chartClassesAreStorable_data();
    void chartClassesAreStorable();
    void dataTreePictures();
    void resourceFolders_data();
    void resourceFolders();
    void everyListedResource();
    void dialogTemplate();
    void twoSettingsPictures();
};

// Asks the dynamic linker which file the factory's code was loaded from. If another copy of the
// library were found first, the remaining tests would be checking the wrong tables.
void TestTabulonRegistries::theLibraryIsKalvits()
{
    Dl_info info{};
    QVERIFY(dladdr(reinterpret_cast<void *>(&DesignElementsFactory::instance), &info));
    // Canonical paths resolve symbolic links, so a link and the file it leads to compare as equal.
    QCOMPARE(QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalFilePath(),
             QFileInfo(QStringLiteral(VORN_BIN_DIR "/kalvit/libtabulon.so")).canonicalFilePath());
}

// Each row gives the library's constant, the text expected and its length. The length is a count
// of its own, so an edit that changes both texts alike still shows up unless the number is changed
// too.
void TestTabulonRegistries::constants_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("length");
    using namespace Tabulon;
    QTest::newRow("fieldReferencePattern") << fieldReferencePattern
                                           << R"(\$D\s*\{\s*([^{}]*)\s*\})" << 24;
    QTest::newRow("variableReferencePattern")
        << variableReferencePattern
        << R"(\$V\s*\{\s*(?:([^\{\},]*)|(?:([^\{\}]*)\s*,\s*([^\{\}]*)))\s*\})" << 63;
    // The placeholder %1 stands twice in this pattern; a single arg() call fills both places with
    // the same name.
    QTest::newRow("namedVariablePattern") << namedVariablePattern
                                          << R"(\$V\s*\{\s*(?:(%1)|(?:(%1)\s*,\s*([^\{\}]*)))\s*\})" << 50;
    QTest::newRow("scriptReferencePattern") << scriptReferencePattern << R"(\$S\s*\{(.*)\})" << 14;
    QTest::newRow("groupFunctionNamePattern") << groupFunctionNamePattern << R"(%1\s*\((.*[^\)])\))" << 18;
    const QString params =
        R"(\(\s*((?:(?:\")|(?:))(?:(?:\$(?:(?:D\{\s*\w*..*\})|(?:V\{\s*\w*\s*\})|(?:S\{.+\})))|(?:\w*))(?:(?:\")|(?:)))(?:(?:\s*,\s*(?:\"(\w*)\"))|(?:))(?:(?:\s*,\s*(?:(\w*)))|(?:))\))";
    QTest::newRow("groupFunctionParamsPattern") << groupFunctionParamsPattern << params << 172;
    // The whole pattern is the parameter pattern with "(%1\s*" before it and ")" after it. That
    // adds 6 and 1 characters, hence 172 + 7 = 179.
    QTest::newRow("groupFunctionPattern") << groupFunctionPattern
                                          << QStringLiteral("(%1\\s*") + params + QStringLiteral(")") << 179;
    // In the raw string the quote and the backslash stand for themselves, so the 29 characters can
    // be counted as written.
    QTest::newRow("endOfWordChars") << endOfWordChars << R"(~!@#$%^&*()+{}|:"<>?,/;'[]\-=)" << 29;
    QTest::newRow("datasourceFunctionsObjectName") << datasourceFunctionsObjectName
                                                   << "DatasourceFunctions" << 19;
    QTest::newRow("bandTag") << bandTag << "band" << 4;
    QTest::newRow("libraryName") << libraryName << "Tabulon" << 7;
}

void TestTabulonRegistries::constants()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QFETCH(int, length);
    QCOMPARE(value, expected);
    QCOMPARE(value.size(), length);
}

void TestTabulonRegistries::namesAndColour()
{
    using namespace Tabulon;
    QCOMPARE(QColor(subDetailBandColor), QColor(Qt::red));
    // The expressions the library compiles are these texts.
    QCOMPARE(fieldReferenceRegex().pattern(), QString::fromLatin1(fieldReferencePattern));
    QCOMPARE(variableReferenceRegex().pattern(), QString::fromLatin1(variableReferencePattern));
    QCOMPARE(scriptReferenceRegex().pattern(), QString::fromLatin1(scriptReferencePattern));
    // The function name takes the place of %1, so for SUM the compiled pattern begins with
    // "(SUM\s*".
    QCOMPARE(groupFunctionCallRegex(QStringLiteral("SUM")).pattern(),
             QString::fromLatin1(groupFunctionPattern).arg(QStringLiteral("SUM")));
    // Pairs the literal key with the library's constant. The literals are repeated on purpose:
    // comparing the constants with themselves would not notice a changed key.
    const QMap<QString, QString> keys = {
        {"PageHeader", TypeKey::PageHeader}, {"PageFooter", TypeKey::PageFooter},
        {"ReportHeader", TypeKey::ReportHeader}, {"ReportFooter", TypeKey::ReportFooter},
        {"Data", TypeKey::Data}, {"DataFooter", TypeKey::DataFooter},
        {"DataHeader", TypeKey::DataHeader}, {"GroupFooter", TypeKey::GroupFooter},
        {"GroupHeader", TypeKey::GroupHeader}, {"SubDetail", TypeKey::SubDetail},
        {"SubDetailFooter", TypeKey::SubDetailFooter}, {"SubDetailHeader", TypeKey::SubDetailHeader},
        {"TearOffBand", TypeKey::TearOffBand}, {"HLayout", TypeKey::HLayout},
        {"VLayout", TypeKey::VLayout}, {"ImageItem", TypeKey::ImageItem},
        {"ShapeItem", TypeKey::ShapeItem}, {"ChartItem", TypeKey::ChartItem},
        {"BarcodeItem", TypeKey::BarcodeItem}, {"SVGItem", TypeKey::SVGItem},
        {"TextItem", TypeKey::TextItem}};
    // A key entered twice would overwrite its first entry in the map, so the size also shows that
    // the 21 keys differ.
    QCOMPARE(keys.size(), 21);
    for (auto key = keys.cbegin(); key != keys.cend(); ++key)
        QCOMPARE(key.value(), key.key());
}

// One row for each design element: the key it is registered under, its alias and tag, the class
// its creator must build, and whether it has to be registered already. The alias equals the key in
// some rows and differs in others, so it cannot be derived from the key.
void TestTabulonRegistries::designElements_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("className");
    QTest::addColumn<bool>("builtNow");
    const struct
    {
        const char *key, *alias, *tag, *className;
        bool builtNow;
    } rows[] = {
        {"PageHeader", "Page Header", "band", "Tabulon::PageHeader", true},
        {"PageFooter", "Page Footer", "band", "Tabulon::PageFooter", true},
        {"ReportHeader", "Report Header", "band", "Tabulon::ReportHeader", true},
        {"ReportFooter", "Report Footer", "band", "Tabulon::ReportFooter", true},
        {"Data", "Data", "band", "Tabulon::DataBand", true},
        {"DataFooter", "DataFooter", "band", "Tabulon::DataFooterBand", true},
        {"DataHeader", "DataHeader", "band", "Tabulon::DataHeaderBand", true},
        {"GroupFooter", "GroupFooter", "band", "Tabulon::GroupBandFooter", true},
        {"GroupHeader", "GroupHeader", "band", "Tabulon::GroupBandHeader", true},
        {"SubDetail", "SubDetail", "band", "Tabulon::SubDetailBand", true},
        {"SubDetailFooter", "SubDetailFooter", "band", "Tabulon::SubDetailFooterBand", true},
        {"SubDetailHeader", "SubDetailHeader", "band", "Tabulon::SubDetailHeaderBand", true},
        {"TearOffBand", "Tear-off Band", "band", "Tabulon::TearOffBand", true},
        {"HLayout", "HLayout", "band", "Tabulon::HorizontalLayout", true},
        {"VLayout", "VLayout", "band", "Tabulon::VerticalLayout", true},
        {"ImageItem", "Image Item", "Item", "Tabulon::ImageItem", true},
        {"ShapeItem", "Shape Item", "Item", "Tabulon::ShapeItem", true},
        {"ChartItem", "Chart Item", "Item", "Tabulon::ChartItem", true},
        {"BarcodeItem", "Barcode Item", "Item", "Tabulon::BarcodeItem", true},
        {"SVGItem", "SVG Item", "Item", "Tabulon::SVGItem", true},
        {"TextItem", "Text Item", "TextItem", "Tabulon::TextItem", true},
    };
    // Qt Test converts C strings to QString when they are streamed into a row, which is why the
    // struct can hold plain literals for QString columns.
    for (const auto &row : rows)
        QTest::newRow(row.key) << row.key << row.alias << row.tag << row.className << row.builtNow;
}

void TestTabulonRegistries::designElements()
{
    QFETCH(QString, key);
    QFETCH(QString, alias);
    QFETCH(QString, tag);
    QFETCH(QString, className);
    QFETCH(bool, builtNow);
    DesignElementsFactory &factory = DesignElementsFactory::instance();
    // A missing key is accepted just for rows with builtNow set to false. The table has no such
    // row at present, so a key that is not registered fails here.
    if (!factory.isRegistered(key)) {
        QVERIFY2(!builtNow, "a class built so far is not registered");
        return;
    }
    QCOMPARE(factory.attribsMap().value(key).alias, alias);
    QCOMPARE(factory.attribsMap().value(key).tag, tag);
    // The object is created without owner and parent, so the unique_ptr is what deletes it, also
    // when a comparison below ends the test early.
    std::unique_ptr<Tabulon::BaseDesignIntf> made(factory.createObject(key, nullptr, nullptr));
    QVERIFY(made);
    // The meta object gives the class actually built, whereas the factory returns a pointer to the
    // common base.
    QCOMPARE(QString::fromLatin1(made->metaObject()->className()), className);
    // The object must name itself by the key it was created from; this ties the class back to its
    // registration.
    QCOMPARE(made->storageTypeName(), key);
    // The prefix takes in three rows, SubDetail, SubDetailFooter and SubDetailHeader, which share
    // one band colour.
    if (key.startsWith(QLatin1String("SubDetail")))
        QCOMPARE(qobject_cast<Tabulon::BandDesignIntf *>(made.get())->bandColor(),
                 QColor(Tabulon::subDetailBandColor));
}

// The opposite direction of designElements(): that test finds table rows missing from the factory,
// this one finds registered keys missing from the table. A new element therefore has to be added
// to both lists.
void TestTabulonRegistries::nothingBeyondTheDesignTable()
{
    const QStringList table = {"PageHeader", "PageFooter", "ReportHeader", "ReportFooter", "Data",
                               "DataFooter", "DataHeader", "GroupFooter", "GroupHeader", "SubDetail",
                               "SubDetailFooter", "SubDetailHeader", "TearOffBand", "HLayout",
                               "VLayout", "ImageItem", "ShapeItem", "ChartItem", "BarcodeItem",
                               "SVGItem", "TextItem"};
    for (const QString &key : DesignElementsFactory::instance().attribsMap().keys())
        QVERIFY2(table.contains(key), qPrintable(key));
    // The page item is not made by this factory, which is why objectWithProperty() constructs it
    // directly.
    QVERIFY(!DesignElementsFactory::instance().isRegistered(QStringLiteral("PageItem")));
}

namespace {

// The property editor rows: property or type name, declaring class (empty for a type or kind),
// stored display name, the row class, the design element its object is made of (none for the
// page item; an empty class name makes the row without object), and for the axis rows whether
// the row is the X axis (-1 elsewhere).
struct PropertyEditorRow
{
    const char *name, *className, *displayName;
    // Points to the type info of a class, which lives as long as the program, so the rows can be
    // copied freely.
    const std::type_info *itemClass;
    // Null and empty mean different things here: null makes the row without an object, while ""
    // stands for the page item. See objectWithProperty().
    const char *elementKey;
    // 1 for the X axis, 0 for the Y axis; a negative number skips the axis check.
    int xAxis;
};

const QList<PropertyEditorRow> &propertyEditorRows()
{
    using namespace Tabulon;
    // The class name is the one declaring the property, while the object may be of a derived
    // class: "itemLocation" belongs to ItemDesignIntf and is tried on a shape item. The display
    // name need not equal the property name either, as "double" is shown as "qreal" and the four
    // margins as "margin". The list is built once, on the first call.
    static const QList<PropertyEditorRow> rows = {
        {"QString", "", "QString", &typeid(StringPropItem), nullptr, -1},
        {"QRectF", "", "QRectF", &typeid(RectPropItem), nullptr, -1},
        {"geometry", "Tabulon::BaseDesignIntf", "geometry", &typeid(RectUnitPropItem), "ShapeItem", -1},
        {"QRect", "", "QRect", &typeid(RectPropItem), nullptr, -1},
        {"int", "", "int", &typeid(IntPropItem), nullptr, -1},
        {"enum", "", "enum", &typeid(EnumPropItem), nullptr, -1},
        {"bool", "", "bool", &typeid(BoolPropItem), nullptr, -1},
        {"flags", "", "flags", &typeid(FlagsPropItem), nullptr, -1},
        {"QFont", "", "QFont", &typeid(FontPropItem), nullptr, -1},
        {"QImage", "", "QImage", &typeid(ImagePropItem), nullptr, -1},
        {"qreal", "", "qreal", &typeid(QRealPropItem), nullptr, -1},
        {"double", "", "qreal", &typeid(QRealPropItem), nullptr, -1},
        {"QColor", "", "QColor", &typeid(ColorPropItem), nullptr, -1},
        {"datasource", "Tabulon::BarcodeItem", "datasource", &typeid(DatasourcePropItem), "BarcodeItem", -1},
        {"field", "Tabulon::BarcodeItem", "field", &typeid(FieldPropItem), "BarcodeItem", -1},
        {"datasource", "Tabulon::ChartItem", "datasource", &typeid(DatasourcePropItem), "ChartItem", -1},
        {"datasource", "Tabulon::DataBandDesignIntf", "datasource", &typeid(DatasourcePropItem), "Data", -1},
        {"datasource", "Tabulon::ImageItem", "datasource", &typeid(DatasourcePropItem), "ImageItem", -1},
        {"field", "Tabulon::ImageItem", "field", &typeid(FieldPropItem), "ImageItem", -1},
        {"field", "Tabulon::SVGItem", "field", &typeid(FieldPropItem), "SVGItem", -1},
        {"datasource", "Tabulon::SVGItem", "datasource", &typeid(DatasourcePropItem), "SVGItem", -1},
        {"groupFieldName", "Tabulon::GroupBandHeader", "field", &typeid(GroupFieldPropItem), "GroupHeader", -1},
        {"content", "Tabulon::TextItem", "content", &typeid(ContentPropItem), "TextItem", -1},
        {"bottomMargin", "Tabulon::PageItemDesignIntf", "margin", &typeid(MarginPropItem), "", -1},
        {"leftMargin", "Tabulon::PageItemDesignIntf", "margin", &typeid(MarginPropItem), "", -1},
        {"rightMargin", "Tabulon::PageItemDesignIntf", "margin", &typeid(MarginPropItem), "", -1},
        {"topMargin", "Tabulon::PageItemDesignIntf", "margin", &typeid(MarginPropItem), "", -1},
        {"series", "Tabulon::ChartItem", "series", &typeid(SeriesPropItem), "ChartItem", -1},
        {"xAxisSettings", "Tabulon::ChartItem", "X axis", &typeid(AxisPropItem), "ChartItem", 1},
        {"yAxisSettings", "Tabulon::ChartItem", "Y axis", &typeid(AxisPropItem), "ChartItem", 0},
        {"itemLocation", "Tabulon::ItemDesignIntf", "itemLocation", &typeid(ItemLocationPropItem), "ShapeItem", -1},
        {"alignment", "Tabulon::TextItem", "alignment", &typeid(AlignmentPropItem), "TextItem", -1},
        {"image", "Tabulon::SVGItem", "image", &typeid(SvgPropItem), "SVGItem", -1},
    };
    return rows;
}

// Makes an object to edit and hands its ownership to the caller. A null key gives no object, an
// empty key a page item, and any other key goes to the design elements factory.
std::unique_ptr<Tabulon::BaseDesignIntf> objectWithProperty(const char *elementKey)
{
    if (!elementKey)
        return nullptr;
    // This test has to come after the one for null, since it reads the first character.
    if (!*elementKey)
        return std::make_unique<Tabulon::PageItemDesignIntf>();
    return std::unique_ptr<Tabulon::BaseDesignIntf>(
        DesignElementsFactory::instance().createObject(QString::fromLatin1(elementKey), nullptr, nullptr));
}

} // namespace

void TestTabulonRegistries::propertyEditors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<const std::type_info *>("itemClass");
    QTest::addColumn<int>("row");
    // If the size is wrong the function ends here without adding rows. The number has to be
    // changed together with the table.
    QCOMPARE(propertyEditorRows().size(), 33);
    for (int i = 0; i < propertyEditorRows().size(); ++i) {
        const PropertyEditorRow &r = propertyEditorRows().at(i);
        // The running number keeps the row names apart and makes a failure easy to find in the
        // table, as in "3 geometry Tabulon::BaseDesignIntf". The index is passed as well, because
        // the element key and the axis flag are looked up in the table and are not columns.
        QTest::addRow("%d %s %s", i + 1, r.name, r.className)
            << r.name << r.className << r.displayName << r.itemClass << i;
    }
}

void TestTabulonRegistries::propertyEditors()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, displayName);
    QFETCH(const std::type_info *, itemClass);
    QFETCH(int, row);
    using namespace Tabulon;
    const PropertyItemsFactory &factory = PropertyItemsFactory::instance();
    // The key is the pair of property name and declaring class; type rows use an empty class name.
    // So "datasource" can have an entry for each class that declares it.
    const PropertyItemCreator creator = factory.findCreator({name, className});
    QVERIFY(creator);
    QCOMPARE(factory.displayName({name, className}), displayName);
    // The creator builds its row class from the arguments it is given, on an object that has the
    // property (or none for a type row).
    std::unique_ptr<BaseDesignIntf> object = objectWithProperty(propertyEditorRows().at(row).elementKey);
    QVariant value;
    if (object) {
        // property() would return an invalid value for an unknown name without any complaint, so
        // the object is first checked to declare the property.
        QCOMPARE(object->metaObject()->indexOfProperty(name.toLatin1()) >= 0, true);
        value = object->property(name.toLatin1());
    } else if (name != QLatin1String("enum") && name != QLatin1String("flags")) {
        // For a type row the name is also a meta type name, and this constructor gives the type's
        // default value, such as 0 for "int". An unknown name leaves the value invalid, which the
        // next line catches.
        value = QVariant(QMetaType::type(name.toLatin1()), nullptr);
        QVERIFY(value.isValid());
    } else {
        // "enum" and "flags" name kinds of property and not meta types, so no default value can be
        // looked up; a plain integer takes its place.
        value = 0;
    }
    // Declared after the object, the row is destroyed before it and so never outlives the object
    // it was made on.
    std::unique_ptr<ObjectPropItem> made(creator(object.get(), nullptr, name, displayName, value, nullptr, false));
    QVERIFY(made);
    // typeid on the dereferenced pointer gives the exact dynamic class. A cast would also accept a
    // class derived from the expected one.
    QVERIFY2(typeid(*made) == *itemClass, typeid(*made).name());
    QCOMPARE(made->name(), name);
    QCOMPARE(made->object(), static_cast<QObject *>(object.get()));
    // Both axis rows use the same row class, so the class check above cannot tell them apart; the
    // flag shows that each creator sets its own axis.
    const int xAxis = propertyEditorRows().at(row).xAxis;
    if (xAxis >= 0)
        QCOMPARE(static_cast<AxisPropItem *>(made.get())->isXAxis(), xAxis == 1);
}

// Compares the complete key lists, so a key missing on either side fails, and so does one entered
// twice in the table.
void TestTabulonRegistries::nothingBeyondThePropertyEditorTable()
{
    QList<Tabulon::PropertyItemKey> table;
    for (const PropertyEditorRow &r : propertyEditorRows())
        table.append({QString::fromLatin1(r.name), QString::fromLatin1(r.className)});
    // The table is in an order made for reading, whereas the factory's keys are expected in sorted
    // order.
    std::sort(table.begin(), table.end());
    QCOMPARE(Tabulon::PropertyItemsFactory::instance().keys(), table);
    // The two kinds and the types are keyed with an empty class name, not with any class.
    QVERIFY(!Tabulon::PropertyItemsFactory::instance().findCreator(
        {QStringLiteral("geometry"), QString()}));
}

void TestTabulonRegistries::exporters()
{
    // A const reference to the shared instance: it also sees the registration attempted further
    // down.
    const ExportersFactory &factory = ExportersFactory::instance();
    QCOMPARE(factory.attribsMap().keys(), QStringList{QStringLiteral("PDF")});
    // The alias is the text meant for display, the tag a second name beside the key; both are
    // stored with the registration.
    QCOMPARE(factory.attribsMap().value(QStringLiteral("PDF")).alias, QStringLiteral("Export to PDF"));
    QCOMPARE(factory.attribsMap().value(QStringLiteral("PDF")).tag, QStringLiteral("PDFExporter"));
    // A second registration of the name keeps the first creator.
    ExportersFactory::instance().registerCreator(QStringLiteral("PDF"), {QStringLiteral("other"), QString()},
                                                 [](QObject *) { return nullptr; });
    // The alias is still the first one, so the attributes were not replaced. The refused
    // registration leaves the shared factory as it was, and nothing has to be undone.
    QCOMPARE(factory.attribsMap().value(QStringLiteral("PDF")).alias, QStringLiteral("Export to PDF"));
}

void TestTabulonRegistries::serializators()
{
    using namespace Tabulon;
    // Two pairs of types share a class: "qreal" with "double", and "QRect" with "QRectF". The last
    // key, "enumAndFlags", is no type name but the common key for enumeration and flags
    // properties.
    const QList<std::pair<const char *, const std::type_info *>> rows = {
        {"QString", &typeid(XmlQStringSerializator)},
        {"int", &typeid(XmlIntSerializator)},
        {"bool", &typeid(XmlBoolSerializator)},
        {"qreal", &typeid(XmlQRealSerializator)},
        {"double", &typeid(XmlQRealSerializator)},
        {"QColor", &typeid(XmlColorSerializator)},
        {"QFont", &typeid(XmlFontSerializator)},
        {"QRect", &typeid(XMLQRectSerializator)},
        {"QRectF", &typeid(XMLQRectSerializator)},
        {"QSizeF", &typeid(XmlQSizeFSerializator)},
        {"QImage", &typeid(XmlQImageSerializator)},
        {"QByteArray", &typeid(XmlQByteArraySerializator)},
        {"QVariant", &typeid(XmlQVariantSerializator)},
        {"enumAndFlags", &typeid(XmlEnumAndFlagsSerializator)},
    };
    SerializatorsFactory &factory = SerializatorsFactory::instance();
    QStringList expectedKeys;
    // The creators need a document and an element to work on. Nothing is written to them here;
    // they just have to outlive the serializators made in the loop.
    QDomDocument doc;
    QDomElement element = doc.createElement(QStringLiteral("object"));
    for (const auto &row : rows) {
        expectedKeys << QString::fromLatin1(row.first);
        const SerializatorCreator creator = factory.objectCreator(QString::fromLatin1(row.first));
        QVERIFY2(creator, row.first);
        std::unique_ptr<SerializatorIntf> made(creator(&doc, &element));
        // Compares the exact class, so a serializator derived from the expected one would not
        // pass.
        QVERIFY2(typeid(*made) == *row.second, row.first);
        // Only text takes a pass phrase.
        QCOMPARE(dynamic_cast<CryptedSerializator *>(made.get()) != nullptr,
                 QByteArray(row.first) == "QString");
    }
    // Both lists are sorted because the order of the keys is of no interest. Equal lists mean that
    // no type is missing and none has been added unnoticed.
    QStringList keys = factory.keys();
    keys.sort();
    expectedKeys.sort();
    QCOMPARE(keys, expectedKeys);
    QVERIFY(!factory.objectCreator(QStringLiteral("QPointF")));
}

void TestTabulonRegistries::metaTypes()
{
    // Each marker pairs a type name, written without namespace, with the library function that
    // returns its id.
    for (const auto &marker : {std::make_pair("ACollectionProperty", Tabulon::collectionPropertyTypeId()),
                               std::make_pair("ATranslationProperty", Tabulon::translationPropertyTypeId())}) {
        // Looking up the name finds just types that are already registered and gives 0 otherwise.
        // Ids from QMetaType::User upwards belong to types added at run time.
        const int id = QMetaType::type(marker.first);
        QVERIFY2(id >= QMetaType::User, marker.first);
        QCOMPARE(id, marker.second);
        const QMetaType::TypeFlags flags = QMetaType::typeFlags(id);
        // These flags are set for types whose constructor and destructor must be run, which would
        // not be so for a marker registered as a plain number.
        QVERIFY(flags & QMetaType::NeedsConstruction);
        QVERIFY(flags & QMetaType::NeedsDestruction);
    }
    // Asking once more must give the same id; the calls do not register a new type each time.
    QCOMPARE(Tabulon::collectionPropertyTypeId(), QMetaType::type("ACollectionProperty"));
}

// The data sources are stored by their properties like the design objects: every property a
// template keeps of them needs a serializator, or is a collection, or it would be left out.
namespace {

// Maps a class name without its namespace to the meta object, so that the row names of the data
// table can serve as the lookup key. An unknown name gives null, which the test checks before
// using it.
const QMetaObject *dataClass(const QString &name)
{
    using namespace Tabulon;
    static const QHash<QString, const QMetaObject *> classes = {
        {"DataSourceManager", &DataSourceManager::staticMetaObject},
        {"ConnectionDesc", &ConnectionDesc::staticMetaObject},
        {"QueryDesc", &QueryDesc::staticMetaObject},
        {"SubQueryDesc", &SubQueryDesc::staticMetaObject},
        {"ProxyDesc", &ProxyDesc::staticMetaObject},
        {"FieldMapDesc", &FieldMapDesc::staticMetaObject},
        {"CSVDesc", &CSVDesc::staticMetaObject},
        {"ExcelDesc", &ExcelDesc::staticMetaObject},
        {"VarDesc", &VarDesc::staticMetaObject}};
    return classes.value(name);
}

// The properties a class declares from the given index on, and those of them no serializator
// stores: collections and nested objects are written by the writer itself.
QStringList storedProperties(const QMetaObject *meta, int from, QStringList *unstorable)
{
    QStringList names;
    // Property indexes run through the base classes first and then follow the order of
    // declaration. Starting at a base class's propertyCount() thus skips what that base and its
    // own bases declare.
    for (int index = from; index < meta->propertyCount(); ++index) {
        const QMetaProperty property = meta->property(index);
        names << QString::fromLatin1(property.name());
        // These two kinds have no serializator by design, so they are listed among the names but
        // not looked up.
        if (property.userType() == Tabulon::collectionPropertyTypeId()
            || property.userType() == QMetaType::QObjectStar)
            continue;
        // An enumeration or flags property has its own type name, for which there is no key; they
        // are looked up under the common one.
        const QString type = property.isEnumType() ? QStringLiteral("enumAndFlags")
                                                   : QString::fromLatin1(property.typeName());
        // The lookup uses the type name as the property declares it, so a property of type
        // "QPointF", for example, would be reported here.
        if (!Tabulon::SerializatorsFactory::instance().objectCreator(type))
            *unstorable << names.last();
    }
    return names;
}

} // namespace

// The row name is also the class to look up. The properties stand in the order of their
// declaration, and the comparison includes that order.
void TestTabulonRegistries::dataClassesAreStorable_data()
{
    QTest::addColumn<QStringList>("properties");
    QTest::newRow("DataSourceManager")
        << QStringList({"connections", "queries", "subqueries", "subproxies", "variables", "csvs", "excels"});
    QTest::newRow("ConnectionDesc") << QStringList({"name", "driver", "databaseName", "userName", "password",
                                                    "host", "autoconnect", "keepDBCredentials", "port"});
    QTest::newRow("QueryDesc") << QStringList({"queryName", "queryText", "connectionName"});
    QTest::newRow("SubQueryDesc") << QStringList({"queryName", "queryText", "connectionName", "master"});
    QTest::newRow("ProxyDesc") << QStringList({"fields", "master", "child", "name"});
    QTest::newRow("FieldMapDesc") << QStringList({"master", "detail"});
    QTest::newRow("CSVDesc") << QStringList({"name", "csvText", "separator", "firstRowIsHeader"});
    QTest::newRow("ExcelDesc") << QStringList({"name", "filePath", "sheetName", "firstRowIsHeader"});
    QTest::newRow("VarDesc") << QStringList({"name", "value", "isMandatory", "dataType"});
}

void TestTabulonRegistries::dataClassesAreStorable()
{
    QFETCH(QStringList, properties);
    const QMetaObject *meta = dataClass(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(meta);
    QStringList unstorable;
    // Counting starts after QObject's own properties, which leaves out objectName but includes
    // what classes between QObject and the tested one declare.
    QCOMPARE(storedProperties(meta, QObject::staticMetaObject.propertyCount(), &unstorable), properties);
    // The first comparison fixes which properties exist; this one requires each of them to be
    // storable. A new property of an unsupported type fails both.
    QCOMPARE(unstorable, QStringList());
}

// Items are listed from the end of ItemDesignIntf's properties on, so what they inherit from it is
// not repeated in each row. SeriesItem and AxisData start after QObject. The start is calculated
// from the base class, so a property added there does not shift the lists.
void TestTabulonRegistries::chartClassesAreStorable_data()
{
    QTest::addColumn<const QMetaObject *>("meta");
    QTest::addColumn<int>("from");
    QTest::addColumn<QStringList>("properties");
    using namespace Tabulon;
    QTest::newRow("ChartItem") << &ChartItem::staticMetaObject << ItemDesignIntf::staticMetaObject.propertyCount()
        << QStringList({"xAxisSettings", "yAxisSettings", "series", "datasource", "chartTitle",
                        "drawLegendBorder", "legendAlign", "legendStyle", "titleAlign", "chartType",
                        "labelsField", "showLegend", "titleFont", "font", "drawPoints", "seriesLineWidth",
                        "horizontalAxisOnTop", "xAxisField", "gridChartLines"});
    QTest::newRow("BarcodeItem") << &BarcodeItem::staticMetaObject << ItemDesignIntf::staticMetaObject.propertyCount()
        << QStringList({"content", "barcodeType", "datasource", "field", "testValue", "foregroundColor",
                        "backgroundColor", "whitespace", "vWhitespace", "angle", "borderType", "borderWidth",
                        "barcodeWidth", "securityLevel", "pdf417CodeWords", "inputMode", "hideText", "option3",
                        "hideIfEmpty"});
    QTest::newRow("SVGItem") << &SVGItem::staticMetaObject << ItemDesignIntf::staticMetaObject.propertyCount()
        << QStringList({"resourcePath", "image", "datasource", "field", "opacity", "variable", "watermark"});
    QTest::newRow("ImageItem") << &ImageItem::staticMetaObject << ItemDesignIntf::staticMetaObject.propertyCount()
        << QStringList({"image", "opacity", "datasource", "field", "format", "autoSize", "scale", "keepAspectRatio",
                        "center", "resourcePath", "variable", "watermark", "useExternalPainter"});
    QTest::newRow("ShapeItem") << &ShapeItem::staticMetaObject << ItemDesignIntf::staticMetaObject.propertyCount()
        << QStringList({"shape", "shapeColor", "shapeBrushColor", "shapeBrush", "lineWidth", "penStyle", "opacity",
                        "cornerRadius"});
    QTest::newRow("SeriesItem") << &SeriesItem::staticMetaObject << QObject::staticMetaObject.propertyCount()
        << QStringList({"name", "valuesColumn", "labelsColumn", "xAxisColumn", "color", "preferredType"});
    QTest::newRow("AxisData") << &AxisData::staticMetaObject << QObject::staticMetaObject.propertyCount()
        << QStringList({"reverseDirection", "calculateAxisScale", "isStepAutomatic", "isMinimumAutomatic",
                        "isMaximumAutomatic", "manualStep", "manualMinimum", "manualMaximum"});
}

void TestTabulonRegistries::chartClassesAreStorable()
{
    QFETCH(const QMetaObject *, meta);
    QFETCH(int, from);
    QFETCH(QStringList, properties);
    QStringList unstorable;
    // Works like dataClassesAreStorable(), except that the meta object and the starting index come
    // from the row.
    QCOMPARE(storedProperties(meta, from, &unstorable), properties);
    QCOMPARE(unstorable, QStringList());
}

void TestTabulonRegistries::dataTreePictures()
{
    for (const char *name : {"database", "databases", "table", "field", "folder", "value"}) {
        const QString path = QStringLiteral(":/report/images/") + QLatin1String(name);
        // A null image means either that the path does not exist or that its content cannot be
        // decoded, so this single check covers both.
        QVERIFY2(!QImage(path).isNull(), qPrintable(path));
    }
}

// Each row gives a folder, the number of different file names directly in it, and some names that
// must be among them. The column is called "pictures", but other files count as well, such as
// Dialog.ui in the first row.
void TestTabulonRegistries::resourceFolders_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("pictures");
    QTest::addColumn<QStringList>("samples");
    QTest::newRow("templates") << ":/templates/templates" << 1 << QStringList{"Dialog.ui"};
    QTest::newRow("dialog designer tools") << ":/images/images" << 5
        << QStringList{"buddytool.png", "editform.png", "signalslottool.png", "tabordertool.png",
                       "widgettool.png"};
    // Collections 2 and 7 both fill these two folders.
    QTest::newRow("items") << ":/items" << 24
        << QStringList{"checked.png", "clear.png", "edit.ico", "unchecked.png", "Band",
                       "PageItemDesignIntf", "SVGItem", "TextItem", "SubDetailHeaderBand"};
    QTest::newRow("item images") << ":/items/images" << 28
        << QStringList{"check.png", "settings.png", "uncheck.png", "barcode2.png", "hlayuot_3_24.png",
                       "ReportPage.png", "shape6.png"};
    QTest::newRow("data browser") << ":/databrowser/images" << 46
        << QStringList{"add.png", "database_add", "database_connected", "database_connected.png",
                       "table_error", "varToReport", "value_edit1.png"};
    QTest::newRow("script browser") << ":/scriptbrowser/images" << 10
        << QStringList{"dialog", "dialog_run", "function_edit", "green_cube.png", "item"};
    QTest::newRow("translation editor") << ":/translationeditor" << 4
        << QStringList{"add", "checked", "question", "remove"};
    QTest::newRow("translation editor images") << ":/translationeditor/images" << 1
        << QStringList{"checked.png"};
    // Many pictures are stored both with and without an extension, like "addBand" and
    // "addBand.png". These are two names and count as two.
    QTest::newRow("designer and preview") << ":/report/images" << 204
        << QStringList{"addBand", "addBand.png", "empty", "FitPage.png", "hlayuot_1_24.png",
                       "logo32", "prin-preview_4_24.png", "text-align-botom.png", "zoomOut"};
    // The third file is the window icon, which the end of resourceFolders() looks for in this
    // folder. The designer tools one level down are not counted.
    QTest::newRow("arrows") << ":/images" << 3 << QStringList{"Down.png", "Up.png"};
}

void TestTabulonRegistries::resourceFolders()
{
    QFETCH(QString, folder);
    QFETCH(int, pictures);
    QFETCH(QStringList, samples);
    QStringList files;
    // Without the Subdirectories flag the iterator stays in the folder itself, so the 24 files of
    // ":/items" do not include the 28 of ":/items/images".
    QDirIterator it(folder, QDir::Files);
    while (it.hasNext()) {
        it.next();
        files << it.fileName();
    }
    // When two collections hold the same path, the name may be listed twice. The expected numbers
    // count different names.
    files.removeDuplicates();
    QCOMPARE(files.size(), pictures);
    for (const QString &sample : samples)
        QVERIFY2(files.contains(sample), qPrintable(sample));
    // The window icon is one .ico picture in both of its collections.
    const QStringList icons = QDir(QStringLiteral(":/report/images")).entryList({"*.ico"});
    // This check and the next do not depend on the row; they are repeated for each folder.
    QCOMPARE(icons.size(), 1);
    // Compares just the file names; everyListedResource() is the test that loads pictures.
    QCOMPARE(QDir(QStringLiteral(":/images")).entryList({"*.ico"}), icons);
}

// Goes through the list of resources line by line and requires each path to exist in the library,
// and each one that is not a form to load as an image.
void TestTabulonRegistries::everyListedResource()
{
    QFile list(QStringLiteral(TABULON_PICTURES_MAP));
    QVERIFY(list.open(QIODevice::ReadOnly | QIODevice::Text));
    int pictures = 0;
    for (const QByteArray &line : list.readAll().split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // "c<collection>/<path> ..."
        const QByteArray resource = line.split(' ').value(0);
        // Drops the collection and keeps the rest: "c2/items/images/settings.png" becomes
        // ":/items/images/settings.png". At run time the collections share one tree, so the path
        // does not tell where a file came from.
        const QString path = QStringLiteral(":/") + QString::fromLatin1(resource.mid(resource.indexOf('/') + 1));
        QVERIFY2(QFile::exists(path), qPrintable(path));
        // A form is not an image; for it the check that the file exists is enough.
        // dialogTemplate() looks into its content.
        if (path.endsWith(QLatin1String(".ui")))
            continue;
        QVERIFY2(!QImage(path).isNull(), qPrintable(path));
        ++pictures;
    }
    // Without this number an empty or shortened list would pass, since the loop would have nothing
    // to complain about. It counts lines of the list, so a path listed for two collections counts
    // twice.
    QCOMPARE(pictures, 326);
}

void TestTabulonRegistries::dialogTemplate()
{
    QFile form(QStringLiteral(":/templates/templates/Dialog.ui"));
    QVERIFY(form.open(QIODevice::ReadOnly));
    QDomDocument doc;
    QVERIFY(doc.setContent(&form));
    const QDomElement ui = doc.documentElement();
    QCOMPARE(ui.tagName(), QStringLiteral("ui"));
    QCOMPARE(ui.attribute("version"), QStringLiteral("4.0"));
    // The placeholder has to appear as the class, as the widget's name and, checked further down,
    // as the window title.
    QCOMPARE(ui.firstChildElement("class").text(), QStringLiteral("$ClassName$"));
    const QDomElement widget = ui.firstChildElement("widget");
    QCOMPARE(widget.attribute("class"), QStringLiteral("QDialog"));
    QCOMPARE(widget.attribute("name"), QStringLiteral("$ClassName$"));
    QStringList properties;
    // Collects just the direct "property" children of the widget, in document order. The checks
    // below depend on that order.
    for (QDomElement p = widget.firstChildElement("property"); !p.isNull(); p = p.nextSiblingElement("property"))
        properties << p.attribute("name");
    QCOMPARE(properties, QStringList({"geometry", "windowTitle"}));
    // The list above has shown that the first property is "geometry", so its rectangle can be
    // taken without searching for the name. A missing number would read as 0, which the width and
    // height would reveal.
    const QDomElement rect = widget.firstChildElement("property").firstChildElement("rect");
    QCOMPARE(QRect(rect.firstChildElement("x").text().toInt(), rect.firstChildElement("y").text().toInt(),
                   rect.firstChildElement("width").text().toInt(),
                   rect.firstChildElement("height").text().toInt()),
             QRect(0, 0, 400, 300));
    // Likewise the last property is known to be "windowTitle".
    QCOMPARE(widget.lastChildElement("property").firstChildElement("string").text(),
             QStringLiteral("$ClassName$"));
    // Existence is checked first because a null element has no child nodes either; the next line
    // alone would accept a form without this section.
    QVERIFY(!ui.firstChildElement("resources").isNull());
    QVERIFY(!ui.firstChildElement("resources").hasChildNodes());
    QVERIFY(!ui.firstChildElement("connections").isNull());
    QVERIFY(!ui.firstChildElement("connections").hasChildNodes());
}

void TestTabulonRegistries::twoSettingsPictures()
{
    // Both collections hold ":/items/images/settings.png", as two different pictures.
    QFile second(QStringLiteral(TABULON_PICTURES_DIR "/c2/items/images/settings.png"));
    QFile seventh(QStringLiteral(TABULON_PICTURES_DIR "/c7/items/images/settings.png"));
    QVERIFY(second.open(QIODevice::ReadOnly) && seventh.open(QIODevice::ReadOnly));
    const QByteArray a = second.readAll(), b = seventh.readAll();
    // If the two files were the same, the final comparison could not show anything about the two
    // collections.
    QVERIFY(a != b);
    QFile answered(QStringLiteral(":/items/images/settings.png"));
    QVERIFY(answered.open(QIODevice::ReadOnly));
    const QByteArray c = answered.readAll();
    // Which of the two the resource system returns depends on how the collections are registered,
    // so either is accepted. What matters is that the answer is one of them, byte for byte.
    QVERIFY(c == a || c == b);
}

// Nothing in this program fills the factories before the tests run, so what they hold comes from
// loading the library. The application object is created here as well, for the fonts, images and
// design objects the tests use.
QTEST_MAIN(TestTabulonRegistries)
#include "tst_tabulonregistries.moc"
