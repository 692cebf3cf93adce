// Rendered pages stored in the template document form and read back from a file, a string and
// bytes; a read that fails leaves an empty list, never a part of the document.
#include "preparedpages.h"
#include "renderfixtures.h"
#include "xmlreader.h"
#include "xmlwriter.h"

#include <QDomDocument>

using namespace Fixtures;
using Tabulon::PreparedPages;
using Tabulon::ReportPages;
using Tabulon::PageItemDesignIntf;

namespace {

// Three pages of a data band, a page header and a page footer.
ReportPages threePages(RenderFixture &f)
{
    PageItemDesignIntf *page = f.page(QStringLiteral("main"));
    const int perPage = int((page->pageRect().height() - 2 - 200) / 100);
    QStringList rows;
    for (int i = 1; i <= 3 * perPage; ++i)
        rows.append(QString::number(i));
    f.csv(QStringLiteral("rows"), QStringLiteral("n"), rows);
    f.text(f.band<PageHeader>(page, QStringLiteral("ph"), 100), QStringLiteral("客户清单"));
    auto *data = f.band<DataBand>(page, QStringLiteral("data"), 100);
    data->setDataSourceName(QStringLiteral("rows"));
    f.text(data, QStringLiteral("$D{rows.n}"));
    f.text(f.band<PageFooter>(page, QStringLiteral("pf"), 100), QStringLiteral("$V{#PAGE}"));
    return f.render({page});
}

// The page items and their bands by name, geometry and texts, in document order.
QStringList outline(const ReportPages &pages)
{
    QStringList lines;
    for (const auto &page : pages) {
        lines.append(page->objectName() + QLatin1Char(' ')
                     + QString::number(page->geometry().width()) + QLatin1Char('x')
                     + QString::number(page->geometry().height()));
        QStringList bands;
        for (BaseDesignIntf *child : page->childDesignItems()) {
            if (auto *band = qobject_cast<BandDesignIntf *>(child))
                bands.append(band->objectName() + QLatin1Char('@') + QString::number(band->geometry().y())
                             + QLatin1Char('+') + QString::number(band->geometry().height())
                             + QLatin1Char(':') + textsOf(band).join(QLatin1Char('|')));
        }
        bands.sort();
        lines += bands;
    }
    return lines;
}

} // namespace

class PreparedPagesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { installFontSubstitutions(); }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("file") << QStringLiteral("file");
        QTest::newRow("string") << QStringLiteral("string");
        QTest::newRow("bytes") << QStringLiteral("bytes");
    }
    void roundTrip()
    {
        QFETCH(QString, form);
        RenderFixture f;
        ReportPages rendered = threePages(f);
        QCOMPARE(rendered.size(), 3);
        PreparedPages written(&rendered);
        const QString text = written.writeToString();

        // The top-level objects are the pages themselves, nothing else.
        QDomDocument document;
        QVERIFY(document.setContent(text));
        QCOMPARE(document.documentElement().tagName(), QStringLiteral("Report"));
        QStringList classes;
        for (QDomElement object = document.documentElement().firstChildElement(); !object.isNull();
             object = object.nextSiblingElement())
            classes.append(object.attribute(QStringLiteral("ClassName")));
        QCOMPARE(classes.size(), 3);

        ReportPages read;
        PreparedPages reader(&read);
        if (form == QLatin1String("file")) {
            const QString path = f.filePath(QStringLiteral("pages.tbxml"));
            QVERIFY(written.writeToFile(path));
            QVERIFY(reader.readFromFile(path));
        } else if (form == QLatin1String("string")) {
            QVERIFY(reader.readFromString(text));
        } else {
            QByteArray bytes = written.writeToByteArray();
            QVERIFY(reader.readFromByteArray(&bytes));
        }
        QCOMPARE(read.size(), 3);
        QCOMPARE(outline(read), outline(rendered));
        QCOMPARE(reader.writeToString(), text);
    }

    // A page written as a stream and read as a stream comes back as the full document of the page
    // it was, and each way reads what the other writes, the old indented documents among them.
    void streamedPageRoundTrip_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("reader");
        QTest::newRow("streamed, read as a stream") << QStringLiteral("stream") << QStringLiteral("stream");
        QTest::newRow("streamed, read as a document") << QStringLiteral("stream") << QStringLiteral("document");
        QTest::newRow("indented document, read as a stream") << QStringLiteral("indented") << QStringLiteral("stream");
        QTest::newRow("compact document, read as a stream") << QStringLiteral("compact") << QStringLiteral("stream");
    }
    void streamedPageRoundTrip()
    {
        QFETCH(QString, writer);
        QFETCH(QString, reader);
        RenderFixture f;
        ReportPages rendered = threePages(f);
        QCOMPARE(rendered.size(), 3);
        // Texts that must come back as they were: blanks around and alone, line ends of both kinds,
        // markup characters, quotes, CJK and a character beyond the basic plane.
        const QStringList awkward = {QStringLiteral("  两端空白  "), QStringLiteral("a\r\nb\nc\td"),
                                     QStringLiteral("<&>\"'"), QStringLiteral("   "), QString(),
                                     QStringLiteral("\U0001F4C4 档案")};
        int next = 0;
        for (BaseDesignIntf *item : rendered.first()->allDescendantDesignItems()) {
            if (auto *text = qobject_cast<TextItem *>(item))
                text->setContent(awkward.at(next++ % awkward.size()));
        }
        QVERIFY(next >= 3);
        for (int i = 0; i < rendered.size(); ++i) {
            PageItemDesignIntf *page = rendered.at(i).data();
            Tabulon::XMLWriter out;
            QByteArray bytes;
            if (writer == QLatin1String("stream")) {
                out.setLeaveOutDefaults(true);
                bytes = out.saveObjectToCompactByteArray(page);
            } else {
                out.setLeaveOutDefaults(writer == QLatin1String("compact"));
                out.putItem(page);
                bytes = writer == QLatin1String("compact") ? out.saveToCompactByteArray() : out.saveToByteArray();
            }
            QVERIFY2(!bytes.isEmpty(), qPrintable(out.lastError()));
            PageItemDesignIntf::Ptr back;
            if (reader == QLatin1String("stream")) {
                Tabulon::StreamXMLReader in(&bytes);
                QVERIFY(in.first());
                QCOMPARE(in.itemsCount(), 1);
                back = PreparedPages::readPage(in);
                QVERIFY2(back, qPrintable(in.lastError()));
                QVERIFY(!in.next());
            } else {
                Tabulon::ByteArrayXMLReader in(&bytes);
                QVERIFY(in.first());
                back = PreparedPages::readPage(in);
                QVERIFY(back);
            }
            // Every property of every item, in full, and the page's place in the run.
            ReportPages before{rendered.at(i)};
            ReportPages after{back};
            QCOMPARE(PreparedPages(&after).writeToString(), PreparedPages(&before).writeToString());
            QCOMPARE(outline(after), outline(before));
        }
        QCOMPARE(textsOf(rendered.first().data()).mid(0, 3), awkward.mid(0, 3));
    }

    // A page whose text XML cannot carry is not written, as the document writer refuses it.
    void streamedPageRefusesWhatCannotBeRead()
    {
        RenderFixture f;
        ReportPages rendered = threePages(f);
        for (BaseDesignIntf *item : rendered.first()->allDescendantDesignItems()) {
            if (auto *text = qobject_cast<TextItem *>(item))
                text->setContent(QStringLiteral("bell\x07"));
        }
        Tabulon::XMLWriter out;
        out.setLeaveOutDefaults(true);
        QVERIFY(out.saveObjectToCompactByteArray(rendered.first().data()).isEmpty());
        QVERIFY(!out.lastError().isEmpty());
        Tabulon::XMLWriter document;
        document.putItem(rendered.first().data());
        QVERIFY(document.saveToCompactByteArray().isEmpty());
    }

    void failedReadsLeaveAnEmptyList_data()
    {
        QTest::addColumn<QString>("content");
        QTest::newRow("empty") << QString();
        QTest::newRow("not XML") << QStringLiteral("<Report><object");
        QTest::newRow("no object") << QStringLiteral("<Report/>");
    }
    void failedReadsLeaveAnEmptyList()
    {
        QFETCH(QString, content);
        RenderFixture f;
        ReportPages rendered = threePages(f);
        PreparedPages pages(&rendered);
        QVERIFY(!pages.readFromString(content));
        QVERIFY(rendered.isEmpty());
    }

    void missingFileAndEmptyName()
    {
        RenderFixture f;
        ReportPages rendered = threePages(f);
        PreparedPages pages(&rendered);
        const QString good = f.filePath(QStringLiteral("good.tbxml"));
        QVERIFY(pages.writeToFile(good));
        QVERIFY(!pages.writeToFile(QString()));
        QVERIFY(!pages.readFromFile(f.filePath(QStringLiteral("missing.tbxml"))));
        QVERIFY(rendered.isEmpty());
        // A file whose root is not "Report" after a good read: the list empties again.
        const QString wrong = f.filePath(QStringLiteral("wrong.tbxml"));
        QFile file(wrong);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<Template><object ClassName=\"Tabulon::PageItemDesignIntf\"/></Template>");
        file.close();
        QVERIFY(pages.readFromFile(good));
        QCOMPARE(rendered.size(), 3);
        QVERIFY(!pages.readFromFile(wrong));
        QVERIFY(rendered.isEmpty());
    }

    // An empty list writes a document with no object, which does not read back.
    void emptyList()
    {
        ReportPages none;
        PreparedPages pages(&none);
        const QString text = pages.writeToString();
        QDomDocument document;
        QVERIFY(document.setContent(text));
        QCOMPARE(document.documentElement().tagName(), QStringLiteral("Report"));
        QVERIFY(document.documentElement().firstChildElement().isNull());
        QVERIFY(!pages.readFromString(text));
        QVERIFY(none.isEmpty());
    }
};

QTEST_MAIN(PreparedPagesTest)
#include "tst_preparedpages.moc"
