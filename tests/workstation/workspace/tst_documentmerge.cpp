// Merging files in list order into one multi-page TIFF, PDF, double-layer PDF or OFD, read back
// with Qt's TIFF reader, poppler's pdfinfo and unzip.
#include "documentmerge.h"
#include "imagemagickhelper.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Page widths in points, in page order.
QList<int> pdfPageWidths(const QString &pdf)
{
    QList<int> widths;
    const QString info = run("pdfinfo", {"-f", "1", "-l", "100", pdf});
    QRegularExpression re("Page\\s+\\d+ size:\\s+([\\d.]+) x");
    auto it = re.globalMatch(info);
    while (it.hasNext())
        widths << qRound(it.next().captured(1).toDouble());
    return widths;
}

QList<int> tiffPageWidths(const QString &tif)
{
    QList<int> widths;
    QImageReader reader(tif);
    for (int i = 0; i < reader.imageCount(); ++i) {
        reader.jumpToImage(i);
        widths << reader.read().width();
    }
    return widths;
}

// Page widths in millimetres of a merged OFD, in page order, as unzip reads the parts.
QStringList ofdPageWidths(const QString &ofd)
{
    QStringList widths;
    const QString document = run("unzip", {"-p", ofd, "Doc_0/Document.xml"});
    QRegularExpression page("BaseLoc=\"([^\"]+)\"");
    for (auto it = page.globalMatch(document); it.hasNext();) {
        const QString content = run("unzip", {"-p", ofd, "Doc_0/" + it.next().captured(1)});
        widths << QRegularExpression("<ofd:PhysicalBox>0 0 ([\\d.]+) ").match(content).captured(1);
    }
    return widths;
}

} // namespace

class TestDocumentMerge : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QStringList m_pages; // c, a, b as the list shows them

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // At 300 dpi: 300 px = 72 pt, 600 px = 144 pt, 900 px = 216 pt.
        const QList<QPair<QString, int>> pages = {{"c.jpg", 900}, {"a.jpg", 300}, {"b.png", 600}};
        for (const auto &page : pages) {
            QImage image(page.second, 400, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            image.setDotsPerMeterX(11811);
            image.setDotsPerMeterY(11811);
            const QString path = m_dir.filePath(page.first);
            QVERIFY(image.save(path));
            m_pages << path;
        }
    }

    void extensions()
    {
        using namespace DocumentMerge;
        QCOMPARE(withDefaultExtension("/home/u/out", Pdf), QString("/home/u/out.pdf"));
        QCOMPARE(withDefaultExtension("/home/u/out", MultiPageTif), QString("/home/u/out.tif"));
        QCOMPARE(withDefaultExtension("/home/u/out", Ofd), QString("/home/u/out.ofd"));
        QCOMPARE(withDefaultExtension("/home/u/out.png", Pdf), QString("/home/u/out.png"));
    }

    void pagesFollowListOrder_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("pdf") << int(DocumentMerge::Pdf) << "out.pdf";
        QTest::newRow("double layer") << int(DocumentMerge::DoubleLayerPdf) << "two.pdf";
        QTest::newRow("tif") << int(DocumentMerge::MultiPageTif) << "out.tif";
        QTest::newRow("ofd") << int(DocumentMerge::Ofd) << "out.ofd";
    }
    void pagesFollowListOrder()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        const QString output = m_dir.filePath(name);
        QVERIFY(DocumentMerge::mergeFiles(DocumentMerge::Kind(kind), m_pages, output));
        if (kind == DocumentMerge::MultiPageTif)
            QCOMPARE(tiffPageWidths(output), (QList<int>{900, 300, 600}));
        else if (kind == DocumentMerge::Ofd)
            QCOMPARE(ofdPageWidths(output), (QStringList{"76.2", "25.4", "50.8"}));
        else
            QCOMPARE(pdfPageWidths(output), (QList<int>{216, 72, 144}));
    }

    // Every page of a multi-page TIFF in the list becomes a page of the merged OFD, in order.
    void multiPageTiffGivesEveryPage()
    {
        QStringList parts;
        for (int width : {300, 600, 900, 1200}) {
            QImage image(width, 400, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            image.setDotsPerMeterX(11811);
            image.setDotsPerMeterY(11811);
            parts << m_dir.filePath(QString("part%1.tif").arg(width));
            QVERIFY(image.save(parts.last()));
        }
        const QString tif = m_dir.filePath("four.tif");
        run("tiffcp", parts + QStringList{tif});
        const QString output = m_dir.filePath("four.ofd");
        QVERIFY(DocumentMerge::mergeFiles(DocumentMerge::Ofd, {m_pages.at(1), tif}, output));
        QCOMPARE(ofdPageWidths(output), (QStringList{"25.4", "25.4", "50.8", "76.2", "101.6"}));
    }

    void failedMergeIsNoSuccess()
    {
        const QString output = m_dir.filePath("none.pdf");
        QVERIFY(!DocumentMerge::mergeFiles(DocumentMerge::Pdf, {m_dir.filePath("missing.jpg")}, output));
        QString failure;
        QVERIFY(!DocumentMerge::mergeFiles(DocumentMerge::MultiPageTif, {m_pages.at(0), m_dir.filePath("missing.jpg")},
                                           m_dir.filePath("none.tif"), &failure));
        QVERIFY(!QFile::exists(m_dir.filePath("none.tif")));
        // The operator learns which page stopped the merge.
        QVERIFY2(failure.contains("第2页") && failure.contains("missing.jpg"), qPrintable(failure));
        // A document left from an earlier run does not count as written.
        QFile old(output);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        QVERIFY(!DocumentMerge::mergeFiles(DocumentMerge::Pdf, {m_dir.filePath("missing.jpg")}, output));
        QVERIFY(!DocumentMerge::mergeFiles(DocumentMerge::Ofd, {m_dir.filePath("missing.jpg")},
                                           m_dir.filePath("none.ofd")));
        QVERIFY(!QFile::exists(m_dir.filePath("none.ofd")));
    }
};

int main(int argc, char **argv)
{
    // Merging to OFD builds its package in a folder of its own under this runtime folder.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    ImageMagickHelper::initImageLibrary(argv[0]);
    QCoreApplication app(argc, argv);
    TestDocumentMerge test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_documentmerge.moc"
