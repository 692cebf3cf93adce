// A double-layer PDF with the real OCR engine: pages are recognised on worker threads side by side,
// and each page's text must still land on its own page.
#include "imagemagickhelper.h"
#include "ocrengine.h"
#include "testtools.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

using TestTools::run;

class TestDoubleLayerPdf : public QObject
{
    Q_OBJECT

private slots:
    void eachPageCarriesItsOwnText()
    {
        QVERIFY(vorn::processOcrEngine().init(QStringLiteral(VORN_BIN_DIR)));
        ImageMagickHelper::initImageLibrary(nullptr);
        QTemporaryDir dir;
        const QStringList words = {"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO", "FOXTROT"};
        QStringList pages;
        for (int i = 0; i < words.size(); ++i) {
            QImage page(1240, 600, QImage::Format_RGB32);
            page.fill(Qt::white);
            page.setDotsPerMeterX(5906); // 150 dpi
            page.setDotsPerMeterY(5906);
            QPainter painter(&page);
            QFont font(QStringLiteral("Noto Sans CJK SC"));
            font.setPixelSize(56);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(QPoint(100, 200), words.at(i) + QStringLiteral(" 档案"));
            painter.end();
            pages << dir.filePath(QStringLiteral("page%1.jpg").arg(i));
            QVERIFY(page.save(pages.last(), "JPEG", 90));
        }

        const QString pdf = dir.filePath(QStringLiteral("double.pdf"));
        QVERIFY(ImageMagickHelper::imagesToDoubleLayerPdf(pages, pdf));
        for (int i = 0; i < words.size(); ++i) {
            const QString number = QString::number(i + 1);
            // The invisible text comes back in full-width forms with spacing: fold both away.
            const QString text = run(QStringLiteral("pdftotext"), {"-f", number, "-l", number, pdf, "-"})
                                     .normalized(QString::NormalizationForm_KC)
                                     .remove(QRegularExpression(QStringLiteral("\\s")));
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
