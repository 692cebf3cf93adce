// The engine library over Tesseract, driven through the wrapper: rendered Latin and Chinese text comes
// back with its text and with boxes where it was drawn, in grey, colour and with transparency, from
// files and from matrices, and the same from several threads as from one; cut-outs drawn tight round
// small text are read too.

#include "ocrengine.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent>
#include <QtTest>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

struct Rendering
{
    QImage image;
    QRect textRect;  // where the ink of the text lies
};

// Black text (blue in colour images) at 48 pixels on a page that is white, tinted, or transparent.
Rendering render(const QString &text, QImage::Format format)
{
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(48);
    const QFontMetrics metrics(font);
    const QPoint origin(60, 40 + metrics.ascent());
    const QRect ink = metrics.tightBoundingRect(text).translated(origin);
    Rendering r{QImage(ink.right() + 80, ink.bottom() + 60, format), ink};
    const bool alpha = format == QImage::Format_ARGB32;
    const bool colour = format == QImage::Format_RGB32;
    r.image.fill(alpha ? QColor(0, 0, 0, 0) : colour ? QColor(255, 250, 220) : QColor(Qt::white));
    QPainter p(&r.image);
    p.setFont(font);
    p.setPen(colour ? QColor(20, 40, 160) : QColor(Qt::black));
    p.drawText(origin, text);
    return r;
}

// The page as the workstation holds it in memory: blue-green-red, grey, or with alpha.
cv::Mat toMat(const QImage &image)
{
    if (image.format() == QImage::Format_Grayscale8)
        return cv::Mat(image.height(), image.width(), CV_8UC1, const_cast<uchar *>(image.constBits()),
                       image.bytesPerLine()).clone();
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    cv::Mat bgra(argb.height(), argb.width(), CV_8UC4, const_cast<uchar *>(argb.constBits()), argb.bytesPerLine());
    if (image.hasAlphaChannel())
        return bgra.clone();
    cv::Mat bgr;
    cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
    return bgr;
}

QString withoutSpaces(QString s)
{
    return s.remove(QLatin1Char(' '));
}

} // namespace

class TestOcrRecognition : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void recognisesRenderedText_data();
    void recognisesRenderedText();
    void linesInReadingOrder();
    void sameResultsFromSeveralThreads();
    void tessdataBesideTheModels();
    void tightCutOutsAreRead_data();
    void tightCutOutsAreRead();

private:
    QTemporaryDir m_tmp;
    vorn::OcrEngine m_engine;
};

void TestOcrRecognition::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    QVERIFY2(m_engine.init(VORN_BIN_DIR), "the engine library and its parameter file lie in the bin folder");
}

void TestOcrRecognition::recognisesRenderedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("format");

    const QString latin = QStringLiteral("Archive Workstation 2024");
    const QString chinese = QStringLiteral("数字档案管理系统");
    for (const auto &[name, format] : {std::pair{"grey", QImage::Format_Grayscale8},
                                       std::pair{"colour", QImage::Format_RGB32},
                                       std::pair{"alpha", QImage::Format_ARGB32}}) {
        QTest::newRow(qPrintable(QString("latin, %1").arg(name))) << latin << int(format);
        QTest::newRow(qPrintable(QString("chinese, %1").arg(name))) << chinese << int(format);
    }
}

void TestOcrRecognition::recognisesRenderedText()
{
    QFETCH(QString, text);
    QFETCH(int, format);
    const Rendering page = render(text, QImage::Format(format));
    const QString file = m_tmp.filePath(QString("页面-%1-%2.png").arg(format).arg(qHash(text)));  // paths go to the engine in the local encoding
    QVERIFY(page.image.save(file));
    const bool chinese = text.at(0).unicode() > 0x2E80;

    // From the file: one box for the line, around the ink.
    const QList<stOcrTextBox> boxes = m_engine.imageBoxes(file);
    QCOMPARE(boxes.size(), 1);
    const stOcrTextBox &box = boxes.first();
    const QString recognised = QString::fromUtf8(box.text);
    if (chinese)
        QCOMPARE(recognised, text);     // no blanks between the characters
    else
        QCOMPARE(withoutSpaces(recognised), withoutSpaces(text));
    const QRect found(box.x, box.y, box.width, box.height);
    QVERIFY2(found.adjusted(-12, -12, 12, 12).contains(page.textRect)
                 && page.textRect.adjusted(-12, -12, 12, 12).contains(found),
             qPrintable(QString("drawn %1,%2 %3x%4, found %5,%6 %7x%8")
                            .arg(page.textRect.x()).arg(page.textRect.y()).arg(page.textRect.width())
                            .arg(page.textRect.height()).arg(found.x()).arg(found.y()).arg(found.width())
                            .arg(found.height())));

    // From memory, as the screenshot and region tools hand it over.
    const cv::Mat mat = toMat(page.image);
    QCOMPARE(m_engine.matText(mat, "|"), recognised);
    const QList<stOcrTextBox> matBoxes = m_engine.matBoxes(mat);
    QCOMPARE(matBoxes.size(), 1);
    QCOMPARE(matBoxes.first().x, box.x);
    QCOMPARE(matBoxes.first().angle, 180.0f);
}

void TestOcrRecognition::linesInReadingOrder()
{
    QImage image(1400, 420, QImage::Format_RGB32);
    image.fill(Qt::white);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(44);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPoint(60, 100), QStringLiteral("第一章 总则"));
    p.drawText(QPoint(60, 220), QStringLiteral("Scanning and cataloguing"));
    p.drawText(QPoint(60, 340), QStringLiteral("档案编号 2024"));
    p.end();
    const QString file = m_tmp.filePath("lines.png");
    QVERIFY(image.save(file));

    const QString txt = m_tmp.filePath("lines.txt");
    QVERIFY(m_engine.toTextFile({file}, txt));
    QFile f(txt);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    QCOMPARE(lines.size(), 4);  // three lines, each ended
    QCOMPARE(lines[0], QStringLiteral("第一章总则"));
    QCOMPARE(withoutSpaces(lines[1]), QStringLiteral("Scanningandcataloguing"));
    QCOMPARE(lines[2], QStringLiteral("档案编号2024"));
    QCOMPARE(m_engine.matText(toMat(image), "|"), lines.mid(0, 3).join('|'));
}

void TestOcrRecognition::sameResultsFromSeveralThreads()
{
    const QStringList texts = {"Volume 12 of 40", "会议纪要", "Catalogue entry 0815", "人事档案目录",
                               "Quality check passed", "基建档案", "Page count 37", "文书档案"};
    QList<cv::Mat> pages;
    for (const QString &t : texts)
        pages.append(toMat(render(t, QImage::Format_RGB32).image));

    QStringList alone;
    for (const cv::Mat &page : pages)
        alone.append(m_engine.matText(page, " "));
    QVERIFY(!alone.contains(QString()));

    QThreadPool pool;
    pool.setMaxThreadCount(4);
    QList<QFuture<QString>> running;
    for (const cv::Mat &page : pages + pages)
        running.append(QtConcurrent::run(&pool, [this, page] { return m_engine.matText(page, " "); }));
    QStringList together;
    for (QFuture<QString> &f : running)
        together.append(f.result());
    QCOMPARE(together, alone + alone);
}

// A tessdata folder in ocr/inference replaces Debian's data: one without the Chinese data refuses.
void TestOcrRecognition::tessdataBesideTheModels()
{
    const QString app = m_tmp.filePath("own-data");
    QVERIFY(QDir().mkpath(app + "/ocr/inference/tessdata"));
    QVERIFY(QFile::link(QString(VORN_BIN_DIR) + "/libvorn_ocr.so", app + "/libvorn_ocr.so"));
    QVERIFY(QFile::copy(QString(VORN_BIN_DIR) + "/ocr/inference/PaddleOCR.config.json",
                        app + "/ocr/inference/PaddleOCR.config.json"));
    QVERIFY(QFile::link("/usr/share/tesseract-ocr/5/tessdata/eng.traineddata",
                        app + "/ocr/inference/tessdata/eng.traineddata"));
    vorn::OcrEngine engine;
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^ocrInit Failed .*own-data/ocr/inference/tessdata/chi_sim"));
    QVERIFY(!engine.init(app));
}

// Titles as a screen shows them (glyphs 13 to 16 pixels high, dark on white or grey, white on a blue
// bar) in a box drawn tight round their ink, or with a pixel or two to spare, are read as one block.
void TestOcrRecognition::tightCutOutsAreRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("spare");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("ink");
    const QColor white(Qt::white), grey(240, 240, 240), bar(0x2A, 0x82, 0xE4), dark(60, 60, 60);
    const QString manual = QStringLiteral("影像扫描加工系统用户手册");
    const QString title = QStringLiteral("档案数字化加工系统 2024");
    const QString catalogue = QStringLiteral("文书档案案卷目录");
    QTest::newRow("manual 14 px, tight, white") << manual << 14 << 0 << white << dark;
    QTest::newRow("manual 13 px, tight, grey") << manual << 13 << 0 << grey << dark;
    QTest::newRow("manual 11 px, tight, bar") << manual << 11 << 0 << bar << white;
    QTest::newRow("title 16 px, tight, white") << title << 16 << 0 << white << dark;
    QTest::newRow("title 16 px, tight, bar") << title << 16 << 0 << bar << white;
    QTest::newRow("catalogue 16 px, tight, grey") << catalogue << 16 << 0 << grey << dark;
    QTest::newRow("catalogue 13 px, tight, bar") << catalogue << 13 << 0 << bar << white;
    QTest::newRow("title 12 px, 2 px to spare") << title << 12 << 2 << white << dark;
    QTest::newRow("title 48 px, 2 px to spare") << title << 48 << 2 << white << dark;
}

void TestOcrRecognition::tightCutOutsAreRead()
{
    QFETCH(QString, text);
    QFETCH(int, pixels);
    QFETCH(int, spare);
    QFETCH(QColor, background);
    QFETCH(QColor, ink);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(pixels);
    const QFontMetrics metrics(font);
    const QRect drawn = metrics.tightBoundingRect(text);
    QImage cutOut(drawn.width() + 2 * spare, drawn.height() + 2 * spare, QImage::Format_RGB32);
    cutOut.fill(background);
    {
        QPainter p(&cutOut);
        p.setFont(font);
        p.setPen(ink);
        p.drawText(QPoint(spare - drawn.x(), spare - drawn.y()), text);
    }
    QCOMPARE(withoutSpaces(m_engine.regionText(toMat(cutOut), QString())), withoutSpaces(text));
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestOcrRecognition test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_ocrrecognition.moc"
