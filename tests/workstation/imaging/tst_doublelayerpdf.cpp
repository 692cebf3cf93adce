// A double-layer PDF with the real OCR engine: pages are recognised on worker threads side by side,
// and each page's text must still land on its own page.
#include "backgroundtask.h"
#include "imagemagickhelper.h"
#include "ocrengine.h"
#include "pdfpagereader.h"
#include "pdfwriters.h"
#include "printedwords.h"
#include "testtools.h"
#include "waitingdlg.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <functional>

#include <unistd.h>

using TestTools::residentMb;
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


// The printed words, with their ink in points.
struct PrintedWord
{
    QString text;
    QRectF ink;
};

QList<PrintedWord> printWords(const QString &path)
{
    QList<PrintedWord> words;
    for (const PrintedWords::Word &word : PrintedWords::print(path))
        words.append({word.text, QRectF(word.ink.topLeft() * 72 / 300, word.ink.bottomRight() * 72 / 300)});
    return words;
}

// Runs job on the pool behind the waiting dialog, as the workstation runs its jobs.
void runAsJob(const std::function<void()> &job)
{
    WaitingDlg dialog;
    QFutureWatcher<void> watcher;
    BackgroundTask::execWhileRunning(dialog, watcher, job);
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

    // A picture stored turned, with the EXIF orientation that turns it back: its text layer lies on
    // the text as the page shows it.
    void turnedPageTextLiesOnItsText()
    {
        QTemporaryDir dir;
        const QString shown = dir.filePath(QStringLiteral("shown.png"));
        QVERIFY(textPage({QStringLiteral("Records 2023 档案")}).save(shown));
        const QString jpg = dir.filePath(QStringLiteral("turned.jpg"));
        TestTools::make({shown, "-rotate", "-90", "-quality", "95", jpg});
        // Orientation 6 in an EXIF block: turn a quarter to the right to show.
        QFile file(jpg);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray jpeg = file.readAll();
        file.close();
        const QByteArray tiff = QByteArray::fromHex("4d4d002a00000008" "0001" "011200030000000100060000" "00000000");
        const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
        QByteArray app1 = QByteArray::fromHex("ffe1");
        app1.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xff)).append(payload);
        jpeg.insert(2, app1);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(jpeg);
        file.close();
        const QString pdf = dir.filePath(QStringLiteral("turned.pdf"));
        QVERIFY(ImageMagickHelper::imagesToDoubleLayerPdf({jpg}, pdf));
        // Drawn from x = 100 px, its line's top near 160 - 56 px, at 150 dpi: 48 pt and 50 pt.
        const QString words = run(QStringLiteral("pdftotext"), {"-bbox", pdf, "-"});
        const QRegularExpression word(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\"|"
                                                     "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>Records<"));
        QRegularExpressionMatchIterator found = word.globalMatch(words);
        QStringList page;
        QStringList records;
        while (found.hasNext()) {
            const QRegularExpressionMatch m = found.next();
            if (!m.captured(1).isEmpty())
                page = QStringList{m.captured(1), m.captured(2)};
            else
                records = QStringList{m.captured(3), m.captured(4)};
        }
        QCOMPARE(page.size(), 2);
        QVERIFY2(qAbs(page.at(0).toDouble() - 595.2) < 0.01 && qAbs(page.at(1).toDouble() - 148.8) < 0.01, qPrintable(page.join(' ')));
        QVERIFY2(!records.isEmpty(), qPrintable(words));
        QVERIFY2(qAbs(records.at(0).toDouble() - 48) < 6 && qAbs(records.at(1).toDouble() - 50) < 8, qPrintable(records.join(' ')));
    }

    // Each recognised word of the invisible layer lies within 1 mm (2.83 pt) of its printed ink,
    // as poppler finds the words: its left and right ends, and the middle of its height.
    void recognisedWordsLieOnTheirInk()
    {
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("words.png"));
        const QList<PrintedWord> printed = printWords(png);
        QCOMPARE(printed.size(), 9);
        const QString pdf = dir.filePath(QStringLiteral("words.pdf"));
        QVERIFY(ImageMagickHelper::imagesToDoubleLayerPdf({png}, pdf));
        const QString words = run(QStringLiteral("pdftotext"), {"-bbox", pdf, "-"});
        const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" "
                                                     "xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)<"));
        QHash<QString, QRectF> found;
        for (QRegularExpressionMatchIterator it = word.globalMatch(words); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            found.insert(m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                               QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())));
        }
        const double mm = 72 / 25.4;
        QStringList far;
        for (const PrintedWord &printedWord : printed) {
            QVERIFY2(found.contains(printedWord.text), qPrintable(words));
            const QRectF box = found.value(printedWord.text);
            const QString offsets = QString("%1: left %2 mm, right %3 mm, middle %4 mm")
                                        .arg(printedWord.text)
                                        .arg((box.left() - printedWord.ink.left()) / mm, 0, 'f', 2)
                                        .arg((box.right() - printedWord.ink.right()) / mm, 0, 'f', 2)
                                        .arg((box.center().y() - printedWord.ink.center().y()) / mm, 0, 'f', 2);
            qInfo().noquote() << offsets;
            if (!(qAbs(box.left() - printedWord.ink.left()) <= mm && qAbs(box.right() - printedWord.ink.right()) <= mm
                         && qAbs(box.center().y() - printedWord.ink.center().y()) <= mm))
                far << offsets;
        }
        QVERIFY2(far.isEmpty(), qPrintable(far.join('\n')));
    }

    // Every character of a Chinese page lies within 1 mm of the cell it was printed in, as poppler
    // finds it: each line is one word of poppler's, its middle on the middle of its ink, and each
    // character is found at the middle of its cell and not 1 mm beyond either side of it (poppler
    // gives a character cut out of the page when its advance reaches into the cut).
    void recognisedChineseCharactersLieOnTheirPrint()
    {
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("chinese.png"));
        const QList<PrintedCharacters::Line> printed = PrintedCharacters::print(png);
        QVERIFY(!printed.isEmpty());
        const QString pdf = dir.filePath(QStringLiteral("chinese.pdf"));
        QVERIFY(ImageMagickHelper::imagesToDoubleLayerPdf({png}, pdf));
        // At 300 dpi poppler's coordinates are the page's pixels.
        const QString words = run(QStringLiteral("pdftotext"), {"-r", "300", "-bbox", pdf, "-"});
        const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" "
                                                     "xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)<"));
        const double mm = 300 / 25.4;
        int near = 0;
        QStringList far;
        for (const PrintedCharacters::Line &line : printed) {
            const QRectF ink = line.characters.first().cell.united(line.characters.last().cell);
            QString read;
            QRectF box;
            for (QRegularExpressionMatchIterator it = word.globalMatch(words); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                const QRectF found(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                   QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
                if (found.center().y() >= ink.top() && found.center().y() <= ink.bottom()) {
                    read += m.captured(5);
                    box = box.isNull() ? found : box.united(found);
                }
            }
            if (read.size() != line.text.size()) {
                far << QStringLiteral("%1: read as %2").arg(line.text, read);
                continue;
            }
            if (qAbs(box.center().y() - ink.center().y()) > mm)
                far << QStringLiteral("%1: middle %2 mm").arg(line.text).arg((box.center().y() - ink.center().y()) / mm, 0, 'f', 2);
            // What poppler finds in a cut one pixel wide at x, across the line (its baseline in it).
            const std::function<QString(double)> cut = [&](double x) {
                return run(QStringLiteral("pdftotext"),
                           {"-r", "300", "-x", QString::number(qFloor(x)), "-y", QString::number(qFloor(ink.top())), "-W", "1",
                            "-H", QString::number(qCeil(ink.height() + mm)), pdf, "-"});
            };
            // The cuts run side by side: three for each character.
            QVector<double> cuts;
            for (const PrintedCharacters::Character &printedCharacter : line.characters)
                cuts << printedCharacter.cell.center().x() << printedCharacter.cell.left() - mm - 1
                     << printedCharacter.cell.right() + mm + 1;
            const QVector<QString> found = QtConcurrent::blockingMapped<QVector<QString>>(cuts, cut);
            for (int i = 0; i < read.size(); ++i) {
                const QChar c = read.at(i);
                const bool inside = found.at(3 * i).contains(c);
                const bool left = found.at(3 * i + 1).contains(c);
                const bool right = found.at(3 * i + 2).contains(c);
                if (inside && !left && !right) {
                    ++near;
                    continue;
                }
                far << QStringLiteral("%1 (%2 of %3, read %4):%5%6%7")
                           .arg(line.text.at(i)).arg(i + 1).arg(line.text).arg(c)
                           .arg(inside ? "" : " not over its cell", left ? " reaches 1 mm before it" : "",
                                right ? " reaches 1 mm past it" : "");
            }
        }
        for (const QString &offset : far)
            qInfo().noquote() << offset;
        QVERIFY2(far.isEmpty(), qPrintable(QStringLiteral("%1 characters within 1 mm, %2 further or not read").arg(near).arg(far.size())));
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

    // However many pool threads a double-layer job has, only a few recognitions run at once, so no
    // more recognisers are ever open: the turns of the recognition budget (three at most).
    void recognitionsAreFewWhateverTheCores()
    {
        QTemporaryDir dir;
        QStringList pages;
        for (int i = 0; i < 12; ++i) {
            pages << dir.filePath(QStringLiteral("page%1.jpg").arg(i));
            QVERIFY(textPage({QStringLiteral("FOLDER %1 卷宗").arg(i)}).save(pages.last(), "JPEG", 90));
        }
        QThreadPool *pool = QThreadPool::globalInstance();
        const int poolThreads = pool->maxThreadCount();
        pool->setMaxThreadCount(16);
        const vorn::OcrEngine &engine = vorn::processOcrEngine();
        std::atomic<int> mostOpen{0};
        const auto counted = [&](const PdfWriters::PageImage &page) {
            const QList<stOcrTextBox> boxes = PdfWriters::recognisedBoxes(page);
            const int open = engine.liveRecognisers();
            int seen = mostOpen.load();
            while (open > seen && !mostOpen.compare_exchange_weak(seen, open)) {
            }
            return boxes;
        };
        vorn::RecognitionTurn::resetMostHeld();
        const QString pdf = dir.filePath(QStringLiteral("double.pdf"));
        runAsJob([&] { QVERIFY(PdfWriters::writeImagesPdf(pages, pdf, counted)); });
        pool->setMaxThreadCount(poolThreads);
        qInfo() << mostOpen.load() << "recognisers open at most," << vorn::RecognitionTurn::mostHeld()
                << "turns held at most, of" << vorn::RecognitionTurn::limit();
        QVERIFY2(pageText(pdf, 12).contains(QStringLiteral("FOLDER 11")), qPrintable(pageText(pdf, 12)));
        QVERIFY(vorn::RecognitionTurn::limit() <= 3);
        QVERIFY(mostOpen.load() >= 1);
        QVERIFY(mostOpen.load() <= vorn::RecognitionTurn::limit());
        QVERIFY(vorn::RecognitionTurn::mostHeld() <= vorn::RecognitionTurn::limit());
        QCOMPARE(engine.liveRecognisers(), 0);
    }

    // The recognisers a double-layer job opens on its threads (one per thread at most) are closed
    // when the job ends, and the memory they held goes back to the system.
    void recognisersGoWhenTheJobEnds()
    {
        QTemporaryDir dir;
        QStringList pages;
        for (int i = 0; i < 12; ++i) {
            pages << dir.filePath(QStringLiteral("page%1.jpg").arg(i));
            QVERIFY(textPage({QStringLiteral("VOLUME %1 卷宗").arg(i)}).save(pages.last(), "JPEG", 90));
        }
        const int threads = 4;
        QThreadPool *pool = QThreadPool::globalInstance();
        const int poolThreads = pool->maxThreadCount();
        pool->setMaxThreadCount(threads);
        const vorn::OcrEngine &engine = vorn::processOcrEngine();

        // A job without text first, so what any PDF job leaves behind is in the measure before.
        runAsJob([&] { QVERIFY(ImageMagickHelper::imagesToPdf(pages, dir.filePath(QStringLiteral("plain.pdf")))); });
        const double before = residentMb();
        QCOMPARE(engine.liveRecognisers(), 0);

        std::atomic<int> mostOpen{0};
        std::atomic<double> peak{0};
        const auto counted = [&](const PdfWriters::PageImage &page) {
            const QList<stOcrTextBox> boxes = PdfWriters::recognisedBoxes(page);
            const int open = engine.liveRecognisers();
            int seen = mostOpen.load();
            while (open > seen && !mostOpen.compare_exchange_weak(seen, open)) {
            }
            double resident = residentMb(), top = peak.load();
            while (resident > top && !peak.compare_exchange_weak(top, resident)) {
            }
            return boxes;
        };
        const QString pdf = dir.filePath(QStringLiteral("double.pdf"));
        runAsJob([&] { QVERIFY(PdfWriters::writeImagesPdf(pages, pdf, counted)); });
        pool->setMaxThreadCount(poolThreads);
        const double after = residentMb();
        qInfo() << "resident before" << before << "MB, at most" << peak.load() << "MB, after" << after
                << "MB;" << mostOpen.load() << "recognisers open at most";

        QVERIFY2(pageText(pdf, 12).contains(QStringLiteral("VOLUME 11")), qPrintable(pageText(pdf, 12)));
        QVERIFY(mostOpen.load() >= 1);
        QVERIFY(mostOpen.load() <= threads);
        QCOMPARE(engine.liveRecognisers(), 0);
        // Each recogniser holds some 60 MB of Chinese and Latin models.
        QVERIFY2(after < before + 80, qPrintable(QStringLiteral("%1 MB before, %2 MB after").arg(before).arg(after)));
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

    // libharu writes a document with a text layer only once every page is added: until then the
    // pictures wait in a temporary file of the user's own, or in memory where none can be written.
    // Either way each page shows its own picture, byte for byte the same, and no file stays behind.
    void picturesWaitInATemporaryFileUntilTheDocumentIsSaved()
    {
        QTemporaryDir dir;
        const QStringList words = {"ALPHA", "BRAVO", "CHARLIE", "DELTA"};
        QStringList pages;
        for (int i = 0; i < words.size(); ++i) {
            pages << dir.filePath(QStringLiteral("page%1.jpg").arg(i));
            QVERIFY(textPage({words.at(i) + QStringLiteral(" 档案"), QString(i + 1, QLatin1Char('X'))}).save(pages.last(), "JPEG", 90));
        }
        const QString runtime = dir.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString spool = runtime + QStringLiteral("/vorn_pictures");
        const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        const auto restore = qScopeGuard([&runtimeBefore] {
            if (runtimeBefore.isNull())
                qunsetenv("XDG_RUNTIME_DIR");
            else
                qputenv("XDG_RUNTIME_DIR", runtimeBefore);
        });
        // Files open in the temporary folder (made without a name, they are seen by the process's open
        // files alone) and files left there.
        const auto spoolFiles = [&spool] {
            int open = 0;
            const QString descriptors = QStringLiteral("/proc/self/fd");
            for (const QString &descriptor : QDir(descriptors).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
                char target[4096];
                const ssize_t length = ::readlink(QFile::encodeName(descriptors + QLatin1Char('/') + descriptor).constData(),
                                                  target, sizeof target);
                if (length > 0 && QFile::decodeName(QByteArray(target, int(length))).startsWith(spool + QLatin1Char('/')))
                    ++open;
            }
            return open + QDir(spool).entryList(QDir::Files | QDir::Hidden | QDir::System).size();
        };
        // The page recognised last waits until the pages before it are in the document: the
        // temporary file holds their pictures then. A page holds its turn to be recognised until its
        // job ends, so only the last one may wait (the others may need a turn it would hold), and
        // it must not be the first page (no page is added before that one). Should the first page
        // come last, the document is written again.
        std::atomic<int> waiting{-1};
        std::atomic<int> recognised{0};
        const auto boxes = [&](const PdfWriters::PageImage &page) {
            const QList<stOcrTextBox> found = PdfWriters::recognisedBoxes(page);
            if (++recognised == pages.size() && page.path != pages.first()) {
                QElapsedTimer clock;
                clock.start();
                while (spoolFiles() == 0 && clock.elapsed() < 10000)
                    QThread::msleep(20);
                waiting = spoolFiles();
            }
            return found;
        };
        const QString spooled = dir.filePath(QStringLiteral("spooled.pdf"));
        for (int attempt = 0; attempt < 5 && waiting < 0; ++attempt) {
            recognised = 0;
            QVERIFY(PdfWriters::writeImagesPdf(pages, spooled, boxes));
        }
        QVERIFY2(waiting == 1, qPrintable(QStringLiteral("%1 temporary files while the pages were added").arg(waiting)));
        QCOMPARE(spoolFiles(), 0);

        // A file where the temporary folder would be: no temporary file can be made.
        QVERIFY(QDir(spool).removeRecursively());
        QFile blocker(spool);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString held = dir.filePath(QStringLiteral("held.pdf"));
        QVERIFY(ImageMagickHelper::imagesToDoubleLayerPdf(pages, held));

        QList<QByteArray> pictures[2];
        const QStringList documents = {spooled, held};
        for (int d = 0; d < 2; ++d) {
            const QString out = dir.filePath(QStringLiteral("pictures%1").arg(d));
            QVERIFY(QDir().mkpath(out));
            int exitCode = -1;
            run(QStringLiteral("pdfimages"), {QStringLiteral("-j"), documents.at(d), out + "/p"}, &exitCode);
            QCOMPARE(exitCode, 0);
            for (const QString &name : QDir(out).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name)) {
                QFile picture(out + "/" + name);
                QVERIFY(picture.open(QIODevice::ReadOnly));
                pictures[d] << picture.readAll();
            }
            QCOMPARE(pictures[d].size(), words.size());
            for (int i = 0; i < words.size(); ++i) {
                const QString text = pageText(documents.at(d), i + 1);
                QVERIFY2(text.contains(words.at(i)), qPrintable(text));
                const QImage picture = QImage::fromData(pictures[d].at(i));
                QCOMPARE(picture.size(), QImage(pages.at(i)).size());
            }
        }
        QCOMPARE(pictures[0], pictures[1]);
    }
};

QTEST_MAIN(TestDoubleLayerPdf)
#include "tst_doublelayerpdf.moc"
