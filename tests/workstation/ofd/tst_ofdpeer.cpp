// Our packages in an independent reader: the npm package ofd.js (0.2.6, fetched at set-up into a
// cache outside the tree) renders them in a headless Chromium. A generated page parses the package,
// renders every page and writes what it found into the document, which the browser dumps; a
// screenshot of the same page gives pixels to probe.
#include "ocrengine.h"
#include "ofdhelper.h"
#include "ofdtestsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using namespace OfdTest;

namespace {

constexpr int renderWidth = 802; // pages come out 2 px narrower

QString readerScript()
{
    const QString cache = qEnvironmentVariableIsSet("VORN_OFDJS_CACHE")
        ? qEnvironmentVariable("VORN_OFDJS_CACHE")
        : QDir::homePath() + "/.cache/vorn-ofdjs";
    return cache + "/ofd.js-0.2.6/package/lib/ofd.umd.min.js";
}

// The page that renders one package and reports, as JSON in #result, each page's box and its image
// and text elements with their boxes relative to the page.
QString pageHtml(const QString &ofd)
{
    static const char *body = R"(
<div id="pages"></div><pre id="result">pending</pre>
<script>
function buffer(text) {
  const bytes = atob(text); const a = new Uint8Array(bytes.length);
  for (let i = 0; i < bytes.length; ++i) a[i] = bytes.charCodeAt(i);
  return a.buffer;
}
function box(e, origin) {
  const r = e.getBoundingClientRect();
  return {x: r.left - origin.left, y: r.top - origin.top, w: r.width, h: r.height};
}
const result = document.getElementById('result');
try {
  ofd.parseOfdDocument({
    ofd: buffer(PACKAGE),
    success(docs) {
      try {
        const divs = ofd.renderOfd(WIDTH, docs[0]);
        const holder = document.getElementById('pages');
        for (const div of divs) holder.appendChild(div);
        const pages = divs.map(div => {
          const origin = div.getBoundingClientRect();
          return {
            box: box(div, origin),
            images: [...div.querySelectorAll('image')].map(i => Object.assign(box(i, origin),
                {href: (i.getAttribute('href') || i.getAttribute('xlink:href') || '').slice(0, 22)})),
            texts: [...div.querySelectorAll('text')].map(t => Object.assign(box(t, origin),
                {text: t.textContent, ax: parseFloat(t.getAttribute('x'))})),
            top: origin.top
          };
        });
        result.textContent = JSON.stringify({pages: pages});
      } catch (e) { result.textContent = 'render error ' + e; }
    },
    fail(e) { result.textContent = 'parse failed ' + e; }
  });
} catch (e) { result.textContent = 'error ' + e; }
</script>)";
    QString html = QString("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>body{margin:0}</style>"
                           "<script src=\"file://%1\"></script></head><body>")
                       .arg(readerScript());
    html += QString::fromUtf8(body)
                .replace("PACKAGE", "\"" + QString::fromLatin1(fileBytes(ofd).toBase64()) + "\"")
                .replace("WIDTH", QString::number(renderWidth));
    return html + "</body></html>";
}

QStringList browserArguments(const QString &profile)
{
    return {"--no-sandbox", "--disable-gpu", "--hide-scrollbars", "--user-data-dir=" + profile,
            "--allow-file-access-from-files", "--virtual-time-budget=20000"};
}

// What the reader found, or an empty object with the reason in failure.
QJsonObject render(const QString &ofd, const QString &folder, QString *failure, QImage *screenshot = nullptr)
{
    const QString page = folder + "/page.html";
    QFile file(page);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(pageHtml(ofd).toUtf8());
    file.close();
    const QString profile = folder + "/profile";
    const QByteArray dom = runTool("chromium-headless-shell",
                                   browserArguments(profile) + QStringList{"--dump-dom", "file://" + page});
    const QRegularExpressionMatch found =
        QRegularExpression("<pre id=\"result\">(.*)</pre>", QRegularExpression::DotMatchesEverythingOption)
            .match(QString::fromUtf8(dom));
    QString text = found.captured(1);
    text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
    const QJsonDocument json = QJsonDocument::fromJson(text.toUtf8());
    if (!json.isObject()) {
        // A page that never called back is still "pending": the reader did not take the package.
        *failure = text.isEmpty() ? QString::fromUtf8(dom.left(400)) : text.left(400);
        return {};
    }
    if (screenshot) {
        const QString shot = folder + "/shot.png";
        QFile::remove(shot);
        runTool("chromium-headless-shell", browserArguments(profile)
                    + QStringList{"--window-size=" + QString::number(renderWidth) + ",1400",
                                  "--screenshot=" + shot, "file://" + page});
        *screenshot = QImage(shot);
    }
    return json.object();
}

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
