// The bounds every XML document from outside is checked against before it is parsed: each bound
// passed is refused with the limit named, real documents are not, and no reader of the tree
// parses XML around the check.
#include "boundedxml.h"
#include "workbookfixtures.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QTextCodec>
#include <QtTest>

using Xlsx::BoundedXmlReader;
using Xlsx::XmlBounds;

namespace {

// Numbers the names so that they stay distinct, as XML allows no attribute twice in one element:
// attributes(2) gives ` a0="1" a1="1"`. The name brings its own leading space, so the text can
// directly follow a tag name, and " xmlns:p" turns the same loop into namespace declarations.
QByteArray attributes(int count, const char *name = " a")
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += name + QByteArray::number(i) + "=\"1\"";
    return text;
}

} // namespace

// Each test slot takes its rows from the slot of the same name ending in _data. Refused and
// accepted documents sit one step apart around the same limits (100,001 against 100,000 levels,
// 257 against 256 attributes), so a limit moved by one in either direction fails a row.
class TestBoundedXml : public QObject
{
    Q_OBJECT

private slots:
    void boundsPassedAreRefused_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("message");
        QTest::newRow("100,001 levels") << QByteArray("<a>").repeated(100001) + QByteArray("</a>").repeated(100001)
                                        << "XML嵌套过深（超过 100000 层）";
        QTest::newRow("257 attributes") << "<a" + attributes(257) + "/>" << "XML元素的属性过多（一个元素超过 256 个）";
        // Each element holds exactly 256 attributes, so the bound for one element is kept and the
        // total has to be what refuses. The text is 4,396,007 bytes, which makes the limit
        // 16,777,216 + 8,792,014 = 25,569,230. Counted singly the attributes are a mere 512,000;
        // as pairs they are 2000 × 256 × 255 / 2 = 65,280,000.
        QByteArray pairs = "<r>";
        for (int i = 0; i < 2000; ++i)
            pairs += "<e" + attributes(256) + "/>";
        pairs += "</r>";
        // A fixed allowance and two a byte of the document.
        QTest::newRow("attribute pairs") << pairs
                                         << QStringLiteral("XML元素的属性合计过多（超出上限 %1）").arg((16LL << 20) + 2 * pairs.size());
        // 200 declarations on the outer element and 57 on the inner one make 257 in scope, while
        // neither element has more than 256 attributes. The prefixes differ (p and q), so the
        // inner ones add to the outer ones instead of replacing them.
        QTest::newRow("257 namespaces in scope")
            << "<a" + attributes(200, " xmlns:p") + "><b" + attributes(57, " xmlns:q") + "/></a>"
            << "XML命名空间声明过多（同时超过 256 个）";
        QTest::newRow("document type") << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY x \"y\">]><a>&x;</a>")
                                       << "文档类型声明（DTD）或实体不被接受";
        // Markup the scan steps over is not taken for elements: the attributes hidden there do
        // not count, and those of the element after it do.
        QTest::newRow("after a comment, CDATA and an instruction")
            << "<r><!-- <x" + attributes(300) + "> --><![CDATA[<y" + attributes(300) + ">]]><?p <z" + attributes(300)
                   + ">?><e" + attributes(257) + "/></r>"
            << "XML元素的属性过多（一个元素超过 256 个）";
        // If the quoted '>' were taken for the end of the tag, one attribute would be counted and
        // the other 257 would pass as text.
        QTest::newRow("a '>' in an attribute value") << "<a v=\"1>2\"" + attributes(257) + "/>"
                                                     << "XML元素的属性过多（一个元素超过 256 个）";
        // In UTF-16 each of these characters takes two bytes, one of them zero, so a scan for
        // one-byte markup would not see the 300 attributes.
        const QString wide = QString::fromLatin1("<a" + attributes(300) + "/>");
        QTest::newRow("UTF-16 with its mark") << QTextCodec::codecForName("UTF-16LE")->fromUnicode(QChar(0xFEFF) + wide)
                                              << "XML元素的属性过多（一个元素超过 256 个）";
        QTest::newRow("UTF-16 without one") << QTextCodec::codecForName("UTF-16BE")->fromUnicode(wide)
                                            << "XML元素的属性过多（一个元素超过 256 个）";
    }

    void boundsPassedAreRefused()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, message);
        const XmlBounds::Verdict verdict = XmlBounds().check(document);
        QVERIFY(!verdict.ok());
        QCOMPARE(verdict.message(), message);
        BoundedXmlReader reader(document);
        // A refused document is at its end before the first read, so a caller's usual loop on
        // atEnd() never runs and hasError() is what tells refusal from an empty result.
        QVERIFY(reader.atEnd());
        QVERIFY(reader.hasError());
        QCOMPARE(reader.errorString(), message);
        QCOMPARE(reader.readNext(), QXmlStreamReader::Invalid);
    }

    void boundsKeptAreRead_data()
    {
        QTest::addColumn<QByteArray>("document");
        const QMap<QString, QByteArray> parts = partsOf(fixture("lo_ods.xlsx"));
        for (auto part = parts.begin(); part != parts.end(); ++part) {
            // The workbook's remaining parts need not be XML, so they are left out.
            if (part.key().endsWith(".xml") || part.key().endsWith(".rels"))
                QTest::newRow(qPrintable(part.key())) << part.value();
        }
        QTest::newRow("100,000 levels") << QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000);
        QTest::newRow("256 attributes") << "<a" + attributes(256) + "/>";
        // <b> closes before <c> opens, so at most 200 + 56 = 256 declarations are in scope at
        // once. A count that did not drop at the end of an element would reach 312 and refuse
        // this.
        QTest::newRow("256 namespaces one after the other")
            << "<a" + attributes(200, " xmlns:p") + "><b" + attributes(56, " xmlns:q") + "/><c" + attributes(56, " xmlns:r")
                   + "/></a>";
    }

    void boundsKeptAreRead()
    {
        QFETCH(QByteArray, document);
        QVERIFY2(XmlBounds().check(document).ok(), qPrintable(XmlBounds().check(document).message()));
        BoundedXmlReader reader(document);
        int elements = 0;
        while (!reader.atEnd())
            elements += reader.readNext() == QXmlStreamReader::StartElement;
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        // A reader that stopped at once without an error would pass the loop above; this catches
        // it.
        QVERIFY(elements > 0);
    }

    // One way to read XML from outside: no reader of the tree makes a stream reader or a DOM of
    // its own around the bounded one.
    // The search the scan goes from tag to tag by finds what memmem finds.
    void bytesFoundAsMemmemFindsThem_data()
    {
        QTest::addColumn<QByteArray>("haystack");
        QTest::addColumn<QByteArray>("needle");
        QTest::newRow("at the start") << QByteArray("-->abc") << QByteArray("-->");
        QTest::newRow("at the very end") << QByteArray("ab-->") << QByteArray("-->");
        // The pieces "--" at offsets 1 and 4 start like the needle and fail; the match is at
        // offset 8.
        QTest::newRow("after near misses") << QByteArray("a--b-- >-->x") << QByteArray("-->");
        QTest::newRow("cut off at the end") << QByteArray("abc--") << QByteArray("-->");
        QTest::newRow("absent") << QByteArray("abcdef") << QByteArray("?>");
        QTest::newRow("one byte") << QByteArray("ab>c>") << QByteArray(">");
        // The needle is longer than the text, so the last possible start would lie before the
        // first byte.
        QTest::newRow("longer than the bytes") << QByteArray("]]") << QByteArray("]]>");
        QTest::newRow("empty bytes") << QByteArray() << QByteArray(">");
        // The length is given because the constructor would otherwise stop at the first zero byte.
        // The match is at offset 4, behind both zeros.
        QTest::newRow("zero bytes inside") << QByteArray("a\0b\0]]>", 7) << QByteArray("]]>");
    }
    void bytesFoundAsMemmemFindsThem()
    {
        QFETCH(QByteArray, haystack);
        QFETCH(QByteArray, needle);
        const char *begin = haystack.constData();
        const char *end = begin + haystack.size();
        const void *expected = haystack.isEmpty() ? nullptr : memmem(begin, size_t(haystack.size()), needle.constData(), size_t(needle.size()));
        // Cast to void pointers so that the addresses are compared; QCOMPARE on two char pointers
        // compares the strings they point to.
        QCOMPARE(static_cast<const void *>(Xlsx::findBytes(begin, end, needle.constData(), size_t(needle.size()))), expected);
    }

    void noReaderParsesAroundTheBounds()
    {
        const QString root = QStringLiteral(VORN_TEST_SOURCE_DIR "/../..");
        // Matches a stream reader that is constructed, declared or allocated, setContent given
        // something named like raw input, and the older SAX classes. A parameter such as
        // `QXmlStreamReader &xml` does not match, so functions may still take the bounded reader
        // by its base type.
        const QRegularExpression around(QStringLiteral(
            "QXmlStreamReader\\s+\\w+\\s*[({]|QXmlStreamReader\\s*>\\s*\\(|new\\s+QXmlStreamReader\\b|"
            "QXmlStreamReader\\s+\\w+\\s*;|\\bsetContent\\s*\\([^)]*\\b(bytes|data|file|device|xml)\\b|QXmlSimpleReader|QXmlInputSource|"
            // Scans of a part find their next mark with findBytes: memmem reads the rest of the part.
            "\\bmemmem\\s*\\("));
        // Hits are gathered over all folders and reported together, so one run lists each place to
        // change.
        QStringList found;
        for (const char *folder : {"xlsx", "workstation", "reporttool", "platform", "scanserver"}) {
            QDirIterator files(root + QLatin1Char('/') + QLatin1String(folder), {"*.cpp", "*.h"}, QDir::Files,
                               QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString file = files.next();
                // The bounded reader's own two files are exempt, as the check lives there.
                if (file.endsWith(QLatin1String("/xlsx/boundedxml.cpp")) || file.endsWith(QLatin1String("/xlsx/boundedxml.h")))
                    continue;
                QFile source(file);
                QVERIFY(source.open(QIODevice::ReadOnly));
                int line = 0;
                for (const QByteArray &text : source.readAll().split('\n')) {
                    ++line;
                    // Comments and strings in a source line are searched like code, so mentioning
                    // one of these forms in a comment counts as a hit too.
                    if (around.match(QString::fromUtf8(text)).hasMatch())
                        found << QStringLiteral("%1:%2: %3").arg(file.mid(root.size() + 1)).arg(line).arg(QString::fromUtf8(text).trimmed());
                }
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestBoundedXml)
#include "tst_boundedxml.moc"
