// The property forms of templates: every serializator's element as written, and what reading it
// back gives, as one table over an object holding a property of each type; the forms that only
// reading meets (bold, "2", QVariant bytes); and the types that have no serializator.
#include "passwordcipher.h"
#include "serializationfixtures.h"
#include "serializators.h"
#include "xmlreader.h"
#include "xmlwriter.h"

#include <QApplication>
#include <QDomDocument>
#include <QPainter>
#include <QRegularExpression>
#include <QtTest>
#include <QXmlSimpleReader>

using Attributes = QMap<QString, QString>;
using Fixtures::ValueHolder;

// The alias also serves the macro: QMap<QString, QString> written out here would be split at its
// comma into two macro arguments. Registering the type lets the table carry it as a column.
Q_DECLARE_METATYPE(Attributes)

namespace {

// Writes the whole holder, parses the result again and returns the element named after the
// property, or a null element if the property was not written. The document belongs to the caller,
// so the tree is still there while the element is examined; the next call with the same document
// replaces its content.
QDomElement writtenProperty(ValueHolder &holder, const QString &name, QDomDocument &doc)
{
    Tabulon::XMLWriter writer;
    writer.putItem(&holder);
    // Blank texts are kept, as the template reader keeps them.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QXmlSimpleReader xml;
    // Without this feature the parser drops a text made only of blanks, and the row "blanks stay
    // blanks" would see "" in place of its three spaces.
    xml.setFeature(QStringLiteral("http://trolltech.com/xml/features/report-whitespace-only-CharData"), true);
    QXmlInputSource source;
    source.setData(writer.saveToString());
    doc.setContent(&source, &xml);
    QT_WARNING_POP
    return doc.documentElement().firstChildElement(QStringLiteral("object")).firstChildElement(name);
}

// Collects the attributes into a map sorted by name, because their order in the DOM carries no
// meaning. Comparing whole maps then catches an attribute too many as well as one missing or
// wrong.
Attributes attributesOf(const QDomElement &element)
{
    Attributes attributes;
    const QDomNamedNodeMap map = element.attributes();
    for (int i = 0; i < map.count(); ++i)
        attributes.insert(map.item(i).nodeName(), map.item(i).nodeValue());
    return attributes;
}

// Reads a hand-made object element into a new holder.
bool readInto(ValueHolder &holder, const QString &properties)
{
    // The properties are inserted as markup, so callers pass complete elements and escape any
    // special characters themselves. The result is false if no first item is found or if reading
    // it into the holder fails.
    Tabulon::StringXMLreader reader(
        QStringLiteral("<Report><object ClassName=\"Fixtures::ValueHolder\" Type=\"Object\">%1"
                       "</object></Report>")
            .arg(properties));
    return reader.first() && reader.readItem(&holder);
}

QString cipherBase64(const QString &text)
{
    // The expected text comes from the library's own cipher, so the rows using it check where the
    // enciphered password is stored and that it is Base64, not the cipher's output itself. They
    // rely on the same text giving the same bytes each time.
    return QString::fromLatin1(Tabulon::PasswordCipher(QString()).encrypt(text).toBase64());
}

} // namespace

class TestSerializators : public QObject
{
    Q_OBJECT

private slots:
    void forms_data();
    void forms();
    void pictureIsLowerCaseHexPng();
    void formsOnlyReadingMeets();
    void typesWithoutSerializatorAreLeftOut();
};

// Each row sets one property and states the attributes and text its element must have, then the
// value a second holder must show after reading. An invalid readBack means the value after reading
// is not compared.
void TestSerializators::forms_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<Attributes>("attributes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("readBack");

    QFont bold(QStringLiteral("Liberation Serif"), 12, QFont::Bold, true);
    bold.setUnderline(true);
    QFont pixels(QStringLiteral("Liberation Sans"));
    // A font sized in pixels answers -1 to pointSize(), which is what its row expects in the
    // attribute.
    pixels.setPixelSize(20);
    QFont oblique(QStringLiteral("Liberation Sans"), 9);
    oblique.setStyle(QFont::StyleOblique);
    // The italic attribute holds just 0 or 1, and QFont counts oblique as italic. The slant is
    // therefore written as 1 and comes back as StyleItalic, the one difference between these two
    // fonts.
    QFont obliqueRead = oblique;
    obliqueRead.setStyle(QFont::StyleItalic);

    QTest::newRow("true") << "flag" << QVariant(true) << Attributes{{"Type", "bool"}, {"Value", "1"}}
                          << "" << QVariant(true);
    QTest::newRow("false") << "flag" << QVariant(false)
                           << Attributes{{"Type", "bool"}, {"Value", "0"}} << "" << QVariant(false);
    QTest::newRow("int") << "count" << QVariant(-42) << Attributes{{"Type", "int"}, {"Value", "-42"}}
                         << "" << QVariant(-42);
    // The sum is 0.30000000000000004 as a double. Numbers are written with six significant digits,
    // so the element holds "0.3".
    QTest::newRow("qreal 0.1 + 0.2") << "ratio" << QVariant(0.1 + 0.2)
                                     << Attributes{{"Type", "qreal"}, {"Value", "0.3"}} << ""
                                     << QVariant(0.3);
    // Seven digits do not fit into six: 1234567 becomes 1.23457e+06, which reads as 1234570. The
    // type is written as "qreal" here too.
    QTest::newRow("double in exponent form")
        << "amount" << QVariant(1234567.0) << Attributes{{"Type", "qreal"}, {"Value", "1.23457e+06"}}
        << "" << QVariant(1234570.0);
    // The value has the form #rrggbb: 10, 20 and 250 become 0a, 14 and fa. The alpha of 128 has no
    // place in it, so the colour read back is opaque.
    QTest::newRow("colour loses its alpha")
        << "colour" << QVariant(QColor(10, 20, 250, 128))
        << Attributes{{"Type", "QColor"}, {"Value", "#0a14fa"}} << "" << QVariant(QColor(10, 20, 250));
    QTest::newRow("QRect") << "box" << QVariant(QRect(1, -2, 30, 40))
                           << Attributes{{"Type", "QRect"}, {"x", "1"}, {"y", "-2"}, {"width", "30"},
                                         {"height", "40"}}
                           << "" << QVariant(QRect(1, -2, 30, 40));
    // The fractions are lost in writing: 1.4 becomes 1, 2.6 becomes 3, 10.5 becomes 11 and 3.2
    // becomes 3. The element says QRect, yet the property must come back as a QRectF with these
    // whole numbers.
    QTest::newRow("QRectF rounded under QRect")
        << "area" << QVariant(QRectF(1.4, 2.6, 10.5, 3.2))
        << Attributes{{"Type", "QRect"}, {"x", "1"}, {"y", "3"}, {"width", "11"}, {"height", "3"}}
        << "" << QVariant(QRectF(1, 3, 11, 3));
    QTest::newRow("QSizeF") << "extent" << QVariant(QSizeF(12.5, 1.0 / 3))
                            << Attributes{{"Type", "QSizeF"}, {"width", "12.5"}, {"height", "0.333333"}}
                            << "" << QVariant(QSizeF(12.5, 0.333333));
    // The weight alone carries the boldness, 75 being QFont::Bold on the Qt 5 scale. No "bold"
    // attribute is written, though reading accepts one, as formsOnlyReadingMeets() shows.
    QTest::newRow("bold italic underlined font")
        << "font" << QVariant(bold)
        << Attributes{{"Type", "QFont"}, {"family", "Liberation Serif"}, {"pointSize", "12"},
                      {"weight", "75"}, {"italic", "1"}, {"underline", "1"}}
        << "" << QVariant(bold);
    // The pixel size is not among the attributes, so the original font cannot be expected back.
    // The invalid last column makes forms() check just that reading succeeds.
    QTest::newRow("font sized in pixels")
        << "font" << QVariant(pixels)
        << Attributes{{"Type", "QFont"}, {"family", "Liberation Sans"}, {"pointSize", "-1"},
                      {"weight", "50"}, {"italic", "0"}, {"underline", "0"}}
        << "" << QVariant();
    QTest::newRow("oblique reads italic")
        << "font" << QVariant(oblique)
        << Attributes{{"Type", "QFont"}, {"family", "Liberation Sans"}, {"pointSize", "9"},
                      {"weight", "50"}, {"italic", "1"}, {"underline", "0"}}
        << "" << QVariant(obliqueRead);
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end. The literal is in two parts because "abc" are hex digits and would otherwise be
    // taken into the \xff escape.
    QTest::newRow("bytes") << "bytes" << QVariant(QByteArray("\0\xff" "abc", 5))
                           << Attributes{{"Type", "QByteArray"}, {"Value", "AP9hYmM="}} << ""
                           << QVariant(QByteArray("\0\xff" "abc", 5));
    // A QVariant property is written under the type of the value it holds, here QString, and not
    // under its own declared type.
    QTest::newRow("QVariant property holding text")
        << "anything" << QVariant(QStringLiteral("abc")) << Attributes{{"Type", "QString"}} << "abc"
        << QVariant(QStringLiteral("abc"));
    // Markup characters must survive escaping, and the line break and tab must survive parsing. As
    // an attribute value they would be normalised to spaces; as element text they are kept.
    const QString awkward = QStringLiteral("a < b & \"c\" > d\n  \tx");
    QTest::newRow("text") << "text" << QVariant(awkward) << Attributes{{"Type", "QString"}} << awkward
                          << QVariant(awkward);
    QTest::newRow("blanks stay blanks") << "text" << QVariant(QStringLiteral("   "))
                                        << Attributes{{"Type", "QString"}} << "   "
                                        << QVariant(QStringLiteral("   "));
    // Unlike other texts, a password goes into the Value attribute and leaves the element without
    // text.
    QTest::newRow("password enciphered")
        << "password" << QVariant(QStringLiteral("s3cret!"))
        << Attributes{{"Type", "QString"}, {"Value", cipherBase64(QStringLiteral("s3cret!"))}} << ""
        << QVariant(QStringLiteral("s3cret!"));
    QTest::newRow("empty password") << "password" << QVariant(QString())
                                    << Attributes{{"Type", "QString"}, {"Value", ""}} << ""
                                    << QVariant(QString());
    QTest::newRow("enumeration") << "mode" << QVariant::fromValue(ValueHolder::Auto)
                                 << Attributes{{"Type", "enumAndFlags"}, {"Value", "7"}} << ""
                                 << QVariant::fromValue(ValueHolder::Auto);
    // A flags property reads and writes its value as an integer.
    QTest::newRow("flags") << "sides" << QVariant(int(ValueHolder::Top | ValueHolder::Left))
                           << Attributes{{"Type", "enumAndFlags"}, {"Value", "5"}} << ""
                           << QVariant(int(ValueHolder::Top | ValueHolder::Left));
}

void TestSerializators::forms()
{
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    QFETCH(Attributes, attributes);
    QFETCH(QString, text);
    QFETCH(QVariant, readBack);

    ValueHolder holder;
    // setProperty() answers false for a name the class does not declare, so a misspelt row fails
    // here and does not pass on as a dynamic property.
    QVERIFY(holder.setProperty(name.toLatin1(), value));
    QDomDocument doc;
    const QDomElement element = writtenProperty(holder, name, doc);
    QVERIFY2(!element.isNull(), "property not written");
    QCOMPARE(attributesOf(element), attributes);
    QCOMPARE(element.text(), text);
    // text() also joins the texts of nested elements, so the number of child nodes is checked too:
    // one text node, or none when the text is empty.
    QCOMPARE(element.childNodes().count(), text.isEmpty() ? 0 : 1);

    Tabulon::XMLWriter writer;
    writer.putItem(&holder);
    // This time the reader gets the writer's string directly, without the detour through the DOM,
    // and fills a holder that starts from its defaults.
    Tabulon::StringXMLreader reader(writer.saveToString());
    ValueHolder copy;
    QVERIFY(reader.first() && reader.readItem(&copy));
    if (readBack.isValid()) {
        QCOMPARE(copy.property(name.toLatin1()), readBack);
    }
}

void TestSerializators::pictureIsLowerCaseHexPng()
{
    ValueHolder holder;
    holder.picture = QImage(3, 2, QImage::Format_ARGB32);
    holder.picture.fill(QColor(200, 30, 40));
    // One translucent pixel that differs from the rest shows that alpha and position both survive.
    holder.picture.setPixelColor(1, 1, QColor(0, 255, 0, 100));
    QDomDocument doc;
    const QDomElement element = writtenProperty(holder, QStringLiteral("picture"), doc);
    QCOMPARE(attributesOf(element), (Attributes{{"Type", "QImage"}}));
    // The text must begin with the PNG signature in hex; the pattern also refuses capitals, blanks
    // and line breaks.
    QVERIFY(QRegularExpression(QStringLiteral("^89504e470d0a1a0a[0-9a-f]+$")).match(element.text()).hasMatch());
    // The PNG loader chooses the image format itself, and images of different formats do not
    // compare equal, so the result is converted to the holder's format first.
    QCOMPARE(QImage::fromData(QByteArray::fromHex(element.text().toLatin1()), "PNG")
                 .convertToFormat(QImage::Format_ARGB32),
             holder.picture);

    ValueHolder copy;
    QVERIFY(readInto(copy, QStringLiteral("<picture Type=\"QImage\">%1</picture>").arg(element.text())));
    QCOMPARE(copy.picture.convertToFormat(QImage::Format_ARGB32), holder.picture);
    // The copy still holds the picture read above. Text that gives no picture is not a reading
    // error, but it replaces the old picture with a null one.
    QVERIFY(readInto(copy, QStringLiteral("<picture Type=\"QImage\">not hex</picture>")));
    QVERIFY(copy.picture.isNull());
}

void TestSerializators::formsOnlyReadingMeets()
{
    ValueHolder holder;
    // One reading covers several forms: a number other than 1 for true, Base64 bytes under
    // QVariant, and values that cannot be converted. The last two do not make readItem() fail; the
    // count becomes 0 and the colour invalid.
    QVERIFY(readInto(holder, QStringLiteral(
        "<flag Type=\"bool\" Value=\"2\"/>"
        "<anything Type=\"QVariant\" Value=\"YWJj\"/>"
        "<font Type=\"QFont\" family=\"Liberation Sans\" pointSize=\"11\" weight=\"50\" bold=\"1\""
        " italic=\"0\" underline=\"0\"/>"
        "<count Type=\"int\" Value=\"twelve\"/>"
        "<colour Type=\"QColor\" Value=\"no colour\"/>")));
    QCOMPARE(holder.flag, true);
    QCOMPARE(holder.anything.userType(), int(QMetaType::QByteArray));
    QCOMPARE(holder.anything.toByteArray(), QByteArray("abc"));
    // The attributes contradict each other here: weight="50" is normal, bold="1" is not, and bold
    // wins.
    QCOMPARE(holder.font.weight(), int(QFont::Bold));
    QCOMPARE(holder.font.pointSize(), 11);
    QCOMPARE(holder.count, 0);
    QVERIFY(!holder.colour.isValid());

    QVERIFY(readInto(holder, QStringLiteral("<font Type=\"QFont\" family=\"x\" pointSize=\"8\""
                                            " weight=\"75\" bold=\"0\" italic=\"1\"/>")));
    // It wins in the other direction as well: bold="0" turns the weight of 75 into Normal.
    QCOMPARE(holder.font.weight(), int(QFont::Normal));
    QCOMPARE(holder.font.style(), QFont::StyleItalic);
    QVERIFY(readInto(holder, QStringLiteral("<font Type=\"QFont\" family=\"x\" pointSize=\"8\""
                                            " weight=\"63\" bold=\"\"/>")));
    // An empty bold attribute does not count, so the weight of 63 stands.
    QCOMPARE(holder.font.weight(), 63);

    // "password" is enciphered only as text: under another type it is that type's value.
    QVERIFY(readInto(holder, QStringLiteral("<count Type=\"int\" Value=\"5\"/>"
                                            "<password Type=\"QString\" Value=\"%1\"/>")
                                 .arg(cipherBase64(QStringLiteral("pw")))));
    QCOMPARE(holder.password, QStringLiteral("pw"));
    QCOMPARE(holder.count, 5);

    // An unknown type gives an invalid value, which resets the property to its default.
    holder.count = 9;
    QVERIFY(readInto(holder, QStringLiteral("<count Type=\"Nothing\" Value=\"5\"/>")));
    // The count was 9 before reading, so the 0 shows that the property was really written to and
    // not passed over.
    QCOMPARE(holder.count, 0);
}

void TestSerializators::typesWithoutSerializatorAreLeftOut()
{
    ValueHolder holder;
    holder.point = QPointF(1, 2);
    holder.names = QStringList{QStringLiteral("a")};
    holder.unsignedCount = 3;
    QDomDocument doc;
    // writtenProperty() returns a null element for a property that was left out; the name is
    // passed as the message to tell which of the three was written after all.
    for (const char *name : {"point", "names", "unsignedCount"})
        QVERIFY2(writtenProperty(holder, QString::fromLatin1(name), doc).isNull(), name);
    // The counter-check: the same helper does find a property whose type has a serializator, so
    // the null elements above are not due to a failed writing or parsing.
    QVERIFY(!writtenProperty(holder, QStringLiteral("objectName"), doc).isNull());
    QVERIFY(!Tabulon::SerializatorsFactory::instance().objectCreator(QStringLiteral("QPointF")));
}

QTEST_MAIN(TestSerializators)
#include "tst_serializators.moc"
