// Every writer of page files of the image library on real pages: a link that another user planted
// under the output name in a shared folder (run as root) is never written through, and a flush
// that fails (injected by the preloaded failsync library) fails the writer with the earlier file
// kept and nothing left beside it.
#include "imagemagickhelper.h"
#include "magickfiles.h"
#include "testtools.h"
#include "writertesting.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace WriterTesting;

namespace {

// A writer of page files: writes into folder, from the pages in sources, and says which file it
// writes (one of the outputs when it writes several).
struct PageWriter
{
    QString output;
    std::function<bool(const QString &folder, const QString &sources)> write;
    // Writes the output only under a free name, or (saveImage) edits the file at it.
    bool replacesTheName = true;
};

bool saveAs(const QString &source, const QString &destination)
{
    Magick::Image image;
    return MagickFiles::readFirstPage(source, image)
        && ImageMagickHelper::saveImage(destination, image, 200, int(image.type()));
}

QMap<QString, PageWriter> writers()
{
    QMap<QString, PageWriter> all;
    all["saveImage JPEG"] = {"page.jpg", [](const QString &f, const QString &s) { return saveAs(s + "/a.jpg", f + "/page.jpg"); }, false};
    all["saveImage PNG"] = {"page.png", [](const QString &f, const QString &s) { return saveAs(s + "/b.png", f + "/page.png"); }, false};
    all["saveImage TIFF"] = {"page.tif", [](const QString &f, const QString &s) { return saveAs(s + "/a.jpg", f + "/page.tif"); }, false};
    all["joinHorizontal JPEG"] = {"joined.jpg", [](const QString &f, const QString &s) {
        return ImageMagickHelper::joinHorizontal({s + "/a.jpg", s + "/c.jpg"}, f + "/joined.jpg");
    }};
    all["joinVertical PNG"] = {"joined.png", [](const QString &f, const QString &s) {
        return ImageMagickHelper::joinVertical({s + "/b.png", s + "/b.png"}, f + "/joined.png");
    }};
    all["imageFormatConvert"] = {"converted.tif", [](const QString &f, const QString &s) {
        return imageFormatConvert(s + "/a.jpg", f + "/converted.tif");
    }};
    all["imagesToMultiPageTif"] = {"pages.tif", [](const QString &f, const QString &s) {
        return ImageMagickHelper::imagesToMultiPageTif({s + "/a.jpg", s + "/b.png"}, f + "/pages.tif");
    }};
    all["imagesToPdf"] = {"pages.pdf", [](const QString &f, const QString &s) {
        return ImageMagickHelper::imagesToPdf({s + "/a.jpg", s + "/b.png"}, f + "/pages.pdf");
    }};
    all["splitByHorizontal"] = {"scan-1.jpg", [](const QString &f, const QString &s) {
        return QFile::copy(s + "/a.jpg", f + "/scan.jpg") && ImageMagickHelper::splitByHorizontal(f + "/scan.jpg", -1);
    }, false};
    return all;
}

void writerRows()
{
    QTest::addColumn<QString>("writer");
    for (const QString &name : writers().keys())
        QTest::newRow(qPrintable(name)) << name;
}

// Every name in folder, hidden ones too.
QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestPageWriters : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_sources;
    int m_folders = 0;

    QString freshFolder() { return m_dir.filePath(QStringLiteral("out-%1").arg(++m_folders)); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        openToOthers(m_dir.path());
        ImageMagickHelper::initImageLibrary(nullptr);
        m_sources = m_dir.filePath("sources");
        QVERIFY(QDir().mkpath(m_sources));
        const QStringList drawing = {"-size", "120x80", "xc:#f0ece0", "-fill", "black", "-draw", "rectangle 10,10 60,40",
                                     "-density", "200", "-units", "PixelsPerInch"};
        TestTools::make(drawing + QStringList{"-quality", "90", m_sources + "/a.jpg"});
        TestTools::make(drawing + QStringList{m_sources + "/b.png"});
        TestTools::make(drawing + QStringList{"-quality", "90", m_sources + "/c.jpg"});
    }

    void linkPlantedUnderTheOutputName_data() { writerRows(); }
    void linkPlantedUnderTheOutputName()
    {
        QFETCH(QString, writer);
        const PageWriter w = writers().value(writer);
        const QString folder = freshFolder();
        PlantedLink planted;
        if (!plantLink(folder, w.output, planted))
            QSKIP("no process can run as another user here");
        const bool written = w.write(folder, m_sources);
        // Nobody's file is as it was, whatever the writer did.
        QCOMPARE(contentOf(planted.theirFile), planted.theirContent);
        if (w.replacesTheName) {
            // The link was replaced as a name by the finished output.
            QVERIFY(written);
            QVERIFY(!QFileInfo(planted.link).isSymLink());
            QVERIFY(QFileInfo(planted.link).size() > 100);
        } else {
            // An edit through another user's link, or a part under a taken name, is refused.
            QVERIFY(!written);
            QVERIFY(QFileInfo(planted.link).isSymLink());
        }
        for (const QString &name : namesIn(folder))
            QVERIFY2(!name.contains(".writing."), qPrintable(name));
    }

    void failingFlushKeepsTheEarlierFile_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("what");
        for (const QString &name : writers().keys()) {
            for (const char *what : {"files", "folders"})
                QTest::newRow(qPrintable(name + " " + what)) << name << QString::fromLatin1(what);
        }
    }
    void failingFlushKeepsTheEarlierFile()
    {
        QFETCH(QString, writer);
        QFETCH(QString, what);
        QVERIFY2(syncFailuresInjectable(), "run through ctest: failsync must be preloaded");
        const PageWriter w = writers().value(writer);
        const QString folder = freshFolder();
        QVERIFY(QDir().mkpath(folder));
        const QString output = folder + "/" + w.output;
        // A split never replaces: it has no earlier file, and must leave none.
        const bool earlier = writer != "splitByHorizontal";
        if (earlier)
            QVERIFY(QFile::copy(m_sources + "/c.jpg", output));
        const QByteArray before = TestTools::digestOf(output);
        const QStringList names = namesIn(folder);
        bool written = true;
        {
            const FailingSync failing(qPrintable(what), folder);
            written = w.write(folder, m_sources);
        }
        QVERIFY(!written);
        if (earlier) {
            QCOMPARE(TestTools::digestOf(output), before);
            QCOMPARE(namesIn(folder), names);
        } else {
            QCOMPARE(namesIn(folder), QStringList{"scan.jpg"});
        }
    }
};

QTEST_GUILESS_MAIN(TestPageWriters)
#include "tst_pagewriters.moc"
