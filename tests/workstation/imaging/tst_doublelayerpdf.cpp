// A double-layer PDF with the real OCR engine: pages are recognised on worker threads side by side,
// and each page's text must still land on its own page.
#include "imagemagickhelper.h"
#include "ocrengine.h"
#include "pdfpagereader.h"
#include "testtools.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

using TestTools::run;

namespace {

// A page of scanned text at 150 dpi: each line drawn large enough for the engine to read.
QImage textPage(const QStringList &lines)
{
    QImage page(1240, 200 + 110 * lines.size(), QImage::Format_RGB32);
    page.fill(Qt::white);
    page.setDotsPerMeterX(5906);
    page.setDotsPerMeterY(5906);
    QPainter painter(&page);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(56);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QPoint(100, 160 + 110 * i), lines.at(i));
    return page;
}

QString pageText(const QString &pdf, int page)
{
    const QString number = QString::number(page);
    return run(QStringLiteral("pdftotext"), {"-f", number, "-l", number, pdf, "-"});
}

} // namespace

class TestDoubleLayerPdf : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(vorn::processOcrEngine().init(QStringLiteral(VORN_BIN_DIR)));
        ImageMagickHelper::initImageLibrary(nullptr);
    }

    // Searching the document finds Latin words and numbers as typed: poppler and QtPdf both give
    // them in ASCII, beside the Chinese text.
    void latinTextComesBackAsAscii()
    {
        QTemporaryDir dir;
        const QString jpg = dir.filePath(QStringLiteral("mixed.jpg"));
        QVERIFY(textPage({QStringLiteral("档案 Records 2023"), QStringLiteral("Archive 1987 目录")}).save(jpg, "JPEG", 90));
        const QString pdf = dir.filePath(QStringLiteral("mixed.pdf"));
        QVERIFY(ImageMagickHelper::imagesToDoubleLayerPdf({jpg}, pdf));
        const QString poppler = pageText(pdf, 1);
        for (const QString &word : {"Records", "2023", "Archive", "1987", "档案", "目录"})
            QVERIFY2(poppler.contains(word), qPrintable(poppler));
        vorn::PdfPageReader reader;
        QVERIFY(reader.open(pdf));
        const QString qtPdf = reader.pageText(0);
        for (const QString &word : {"Records", "2023", "Archive", "1987", "档案", "目录"})
            QVERIFY2(qtPdf.contains(word), qPrintable(qtPdf));
    }

    // Each page of a multi-page TIFF gets its own text layer.
    void everyPageOfAMultiPageFileHasText()
    {
        QTemporaryDir dir;
        const QStringList words = {"KILO", "LIMA", "MIKE"};
        QStringList frames;
        for (const QString &word : words) {
            frames << dir.filePath(word + QStringLiteral(".png"));
            QVERIFY(textPage({word + QStringLiteral(" 卷宗")}).save(frames.last()));
        }
        const QString tif = dir.filePath(QStringLiteral("three.tif"));
        TestTools::make(frames + QStringList{tif});
        const QString pdf = dir.filePath(QStringLiteral("three.pdf"));
        QVERIFY(ImageMagickHelper::imagesToDoubleLayerPdf({tif}, pdf));
        for (int i = 0; i < words.size(); ++i) {
            const QString text = pageText(pdf, i + 1);
            QVERIFY2(text.contains(words.at(i)) && text.contains(QStringLiteral("卷宗")), qPrintable(text));
            for (int j = 0; j < words.size(); ++j)
                QVERIFY2(j == i || !text.contains(words.at(j)), qPrintable(text));
        }
    }

    void eachPageCarriesItsOwnText()
    {
        QTemporaryDir dir;
        const QStringList words = {"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO", "FOXTROT"};
        QStringList pages;
        for (int i = 0; i < words.size(); ++i) {
            const QImage page = textPage({words.at(i) + QStringLiteral(" 档案")});
            pages << dir.filePath(QStringLiteral("page%1.jpg").arg(i));
            QVERIFY(page.save(pages.last(), "JPEG", 90));
        }

        const QString pdf = dir.filePath(QStringLiteral("double.pdf"));
        QVERIFY(ImageMagickHelper::imagesToDoubleLayerPdf(pages, pdf));
        for (int i = 0; i < words.size(); ++i) {
            const QString text = pageText(pdf, i + 1);
            QVERIFY2(text.contains(words.at(i)) && text.contains(QStringLiteral("档案")), qPrintable(text));
            for (int j = 0; j < words.size(); ++j) {
                if (j != i)
                    QVERIFY2(!text.contains(words.at(j)), qPrintable(text));
            }
        }
    }
};

QTEST_MAIN(TestDoubleLayerPdf)
#include "tst_doublelayerpdf.moc"
