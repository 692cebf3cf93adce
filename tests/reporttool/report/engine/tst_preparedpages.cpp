// Rendered pages stored in the template document form and read back from a file, a string and
// bytes; a read that fails leaves an empty list, never a part of the document.
#include "preparedpages.h"
#include "renderfixtures.h"

#include <QDomDocument>

using namespace Fixtures;
using Tabulon::PreparedPages;
using Tabulon::ReportPages;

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
