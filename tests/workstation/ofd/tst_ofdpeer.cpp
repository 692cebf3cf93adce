// Our packages in an independent reader (ofd.js in a headless Chromium, ofdpeer.h): what it
// shows of our writer's and merge's packages, and what our own viewer shows of the same packages.
#include "ocrengine.h"
#include "ofdhelper.h"
#include "ofdpeer.h"
#include "ofdtestsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using namespace OfdTest;

namespace {

using OfdPeer::readerScript;
using OfdPeer::render;

QJsonArray pagesOf(const QJsonObject &found)
{
    return found.value("pages").toArray();
}

// A page image: white, with a red block over [0.1, 0.25) of each side.
bool isRed(QRgb pixel)
{
    return qRed(pixel) > 180 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
}

bool isWhite(QRgb pixel)
{
    return qRed(pixel) > 230 && qGreen(pixel) > 230 && qBlue(pixel) > 230;
}

} // namespace

class TestOfdPeer : public OfdTest::FolderTest
{
    Q_OBJECT

    // Two pages: an A4 portrait at 150 dpi and a landscape one at 100 dpi.
    const QList<QSizeF> m_pagesMm = {{209, 297}, {152, 101}};

    void checkImagePages(const QJsonObject &found, const QImage &shot)
    {
        const QJsonArray pages = pagesOf(found);
        QCOMPARE(pages.size(), m_pagesMm.size());
        for (int i = 0; i < pages.size(); ++i) {
            const QJsonObject page = pages.at(i).toObject();
            const QJsonObject box = page.value("box").toObject();
            const double proportion = box.value("h").toDouble() / box.value("w").toDouble();
            const double expected = m_pagesMm.at(i).height() / m_pagesMm.at(i).width();
            QVERIFY2(qAbs(proportion - expected) < 0.02, qPrintable(QString("%1 / %2").arg(proportion).arg(expected)));
            // The picture stands at its boundary's corner. This reader draws pictures at 96 px per
            // inch (its 0.2642 mm per px) whatever its page scale: the size in mm comes back so.
            const QJsonArray images = page.value("images").toArray();
            QCOMPARE(images.size(), 1);
            const QJsonObject image = images.at(0).toObject();
            QVERIFY(image.value("href").toString().startsWith("data:image/"));
            const QString where = QJsonDocument(image).toJson();
            QVERIFY2(qAbs(image.value("x").toDouble()) <= 1 && qAbs(image.value("y").toDouble()) <= 1, qPrintable(where));
            QVERIFY2(qAbs(image.value("w").toDouble() * 0.2642 / m_pagesMm.at(i).width() - 1) < 0.01, qPrintable(where));
            QVERIFY2(qAbs(image.value("h").toDouble() * 0.2642 / m_pagesMm.at(i).height() - 1) < 0.01, qPrintable(where));
        }
        // Pixels of the first page's picture: the red block where the picture has it, white elsewhere.
        QVERIFY(!shot.isNull());
        const QJsonObject first = pages.at(0).toObject();
        const QJsonObject image = first.value("images").toArray().at(0).toObject();
        const double top = first.value("top").toDouble();
        const double w = image.value("w").toDouble();
        const double h = image.value("h").toDouble();
        const auto at = [&](double fx, double fy) { return shot.pixel(int(fx * w), int(top + fy * h)); };
        QVERIFY2(isRed(at(0.17, 0.17)), "no red block on the first page");
        QVERIFY2(isRed(at(0.11, 0.24)) && isRed(at(0.24, 0.11)), "red block not where the picture has it");
        QVERIFY2(isWhite(at(0.6, 0.6)) && isWhite(at(0.05, 0.05)) && isWhite(at(0.3, 0.17)), "picture not white outside its block");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(QFile::exists(readerScript()), "ofd.js is fetched by the test set-up (fetch-ofdjs.sh)");
        QVERIFY(makePage(path("portrait.jpg"), 1240, 1754, 150, 150));
        QVERIFY(makePage(path("landscape.png"), 600, 400, 100, 100));
    }

    void writerPackage()
    {
        const QString ofd = path("written.ofd");
        QVERIFY(OFDHelper::imagesToOfd({path("portrait.jpg"), path("landscape.png")}, ofd));
        QString failure;
        QImage shot;
        const QJsonObject found = render(ofd, m_dir.path(), &failure, &shot);
        QVERIFY2(!found.isEmpty(), qPrintable(failure));
        checkImagePages(found, shot);
    }

    void mergePackage()
    {
        const QString ofd = path("merged.ofd");
        QVERIFY(OFDHelper::mergeImagesToOfd({path("portrait.jpg"), path("landscape.png")}, ofd));
        QString failure;
        QImage shot;
        const QJsonObject found = render(ofd, m_dir.path(), &failure, &shot);
        QVERIFY2(!found.isEmpty(), qPrintable(failure));
        checkImagePages(found, shot);
    }

    // The recognised line comes out as the reader's text, each character placed by its advance,
    // the first at the left of its box.
    void doubleLayerText()
    {
        QVERIFY(vorn::processOcrEngine().init(QStringLiteral(VORN_BIN_DIR)));
        QVERIFY(makeTextPage(path("ledger.png"), QStringLiteral("LEDGER 1987 档案")));
        const QString ofd = path("double.ofd");
        QVERIFY(OFDHelper::imagesToDoubleLayerOfd({path("ledger.png")}, ofd));

        const QDomElement object =
            elements(xmlPart(ofd, "Doc_0/Pages/Page_0/Content.xml"), "ofd:TextObject").value(0);
        QVERIFY(!object.isNull());
        const QStringList boundary = object.attribute("Boundary").split(' ');
        const QString written = object.firstChildElement("ofd:TextCode").text();
        const QStringList advances = object.firstChildElement("ofd:TextCode").attribute("DeltaX").split(' ');

        QString failure;
        const QJsonObject found = render(ofd, m_dir.path(), &failure);
        QVERIFY2(!found.isEmpty(), qPrintable(failure));
        const QJsonObject shown = pagesOf(found).at(0).toObject();
        // 1400 x 300 px at 200 dpi: a page of 177 x 38 mm.
        const double scale = shown.value("box").toObject().value("w").toDouble() / 177.0; // px per mm
        QVERIFY(qAbs(shown.value("box").toObject().value("h").toDouble() / scale - 38) < 0.01);
        QString text;
        QList<double> xs;
        QList<double> lefts;
        for (const QJsonValue &value : shown.value("texts").toArray()) {
            text += value.toObject().value("text").toString();
            xs << value.toObject().value("ax").toDouble();
            lefts << value.toObject().value("x").toDouble();
        }
        QVERIFY2(text.contains("LEDGER") && text.contains("1987") && text.contains("档案"), qPrintable(text));
        QCOMPARE(text, written);
        QCOMPARE(xs.size(), advances.size() + 1);
        // Each character at the sum of the advances before it, in the reader's page scale.
        double sum = 0;
        for (int i = 0; i < xs.size(); ++i) {
            QVERIFY2(qAbs(xs.at(i) - sum * scale) < 0.01, qPrintable(QString("character %1 at %2, expected %3")
                                                                       .arg(i).arg(xs.at(i)).arg(sum * scale)));
            if (i < advances.size())
                sum += advances.at(i).toDouble();
        }
        // The line starts at its box, which lies where the text was drawn (x = 100 px at 200 dpi).
        QVERIFY2(qAbs(lefts.first() / scale - boundary.at(0).toDouble()) < 1.0,
                 qPrintable(QString("x %1 px, box at %2 mm").arg(lefts.first()).arg(boundary.at(0))));
        QVERIFY(qAbs(boundary.at(0).toDouble() - 12.7) < 2.0);
    }
};

OFD_TEST_MAIN(TestOfdPeer)
#include "tst_ofdpeer.moc"
