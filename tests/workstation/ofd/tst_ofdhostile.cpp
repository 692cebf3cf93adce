// Hostile packages through the whole OFD reading path (package reader, counting, reading model,
// scene and every page of every document), each in a process of its own that must end normally
// within ten seconds, its peak memory under 1 GB: packages of deeply nested elements, of a page of
// 20,001 picture objects, of 20,000 signatures and stamps, and the inputs kept from fuzzing
// (fixtures/hostile/). The program runs itself on each package (--open).
#include "ofdfile.h"
#include "ofdgraphicsscene.h"
#include "ofdhelper.h"
#include "ofdviewfixtures.h"

#include <QDirIterator>

#include <sys/resource.h>

using namespace OfdTest;
using namespace OfdViewFixture;

namespace {

// Opens the package as the workstation does and shows every page; prints the peak memory in KB.
int openEverything(const QString &file)
{
    OFDHelper counter(file);
    for (int i = 0; i < counter.documentCount(); ++i)
        counter.pageCount(i);
    OfdGraphicsScene scene;
    if (scene.loadFile(file)) {
        for (int d = 0; d < scene.documentCount(); ++d) {
            scene.showDocument(d);
            for (int p = 0; p < scene.pageCount(); ++p)
                scene.goToPage(p);
        }
    }
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    printf("peak %ld\n", usage.ru_maxrss);
    return 0;
}

QByteArray nested(int depth)
{
    return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
}

} // namespace

class TestOfdHostile : public OfdTest::FolderTest
{
    Q_OBJECT

    // Runs the package through the reading path in a process of its own.
    void holds(const QString &file)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QCoreApplication::applicationFilePath(), {"--open", file});
        QVERIFY(process.waitForStarted());
        const bool ended = process.waitForFinished(10000);
        if (!ended) {
            process.kill();
            process.waitForFinished();
        }
        QVERIFY2(ended, qPrintable(file + " still open after ten seconds"));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        const QByteArray out = process.readAllStandardOutput();
        const int at = out.lastIndexOf("peak ");
        QVERIFY(at >= 0);
        const qint64 peakKb = out.mid(at + 5).trimmed().toLongLong();
        QVERIFY2(peakKb > 0 && peakKb < (1 << 20), qPrintable(QString("%1 KB at peak").arg(peakKb)));
    }

    QString zipped(const QString &name, const Entries &entries)
    {
        const QString file = path(name);
        return makeZip(file, entries) ? file : QString();
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // 50,000 nested elements in every part: nothing reads them by recursion.
    void deeplyNestedElements()
    {
        Entries entries = package({contentXml(QString::fromLatin1(nested(50000)))});
        entries[0].second = ofdXml().replace("</ofd:DocBody>", nested(50000) + "</ofd:DocBody>");
        entries[1].second.replace("</ofd:Pages>", nested(50000) + "</ofd:Pages>");
        const QString file = zipped("nested.ofd", entries);
        QVERIFY(QFileInfo(file).size() < 64 * 1024);
        holds(file);
    }

    // One page of 20,001 objects over one picture.
    void twentyThousandPictures()
    {
        QImage picture(1240, 1754, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QVERIFY(picture.save(path("page.png")));
        QString objects;
        for (int i = 0; i < 20001; ++i)
            objects += QString("<ofd:ImageObject ID=\"%1\" Boundary=\"0 0 210 297\" CTM=\"210 0 0 297 0 0\" ResourceID=\"9\"/>").arg(i + 10);
        Entries entries = package({contentXml(objects)}, QString(), QString(),
                                  "<ofd:MultiMedias><ofd:MultiMedia ID=\"9\" Type=\"Image\"><ofd:MediaFile>page.png</ofd:MediaFile>"
                                  "</ofd:MultiMedia></ofd:MultiMedias>");
        entries << qMakePair(QString("Doc_0/Res/page.png"), fileBytes(path("page.png")));
        holds(zipped("pictures.ofd", entries));
    }

    // 20,000 signatures naming one signature file, and one signature of 20,000 stamps, each with a
    // seal package to draw.
    void twentyThousandSignatures_data()
    {
        QTest::addColumn<int>("signatures");
        QTest::addColumn<int>("stamps");
        QTest::newRow("signatures") << 20000 << 1;
        QTest::newRow("stamps") << 1 << 20000;
    }
    void twentyThousandSignatures()
    {
        QFETCH(int, signatures);
        QFETCH(int, stamps);
        const QString seal = zipped("seal.ofd", package({contentXml(filledRect(5, QRectF(0, 0, 40, 40), "255 0 0"))}));
        QByteArray list = "<ofd:Signatures xmlns:ofd=\"http://www.ofdspec.org/2016\">";
        for (int i = 0; i < signatures; ++i)
            list += QString("<ofd:Signature ID=\"%1\" Type=\"Seal\" BaseLoc=\"Sign_0/Signature.xml\"/>").arg(i + 1).toUtf8();
        list += "</ofd:Signatures>";
        QString annotations;
        for (int i = 0; i < stamps; ++i)
            annotations += QString("<ofd:StampAnnot ID=\"%1\" PageRef=\"1\" Boundary=\"20 20 40 40\"/>").arg(i + 1);
        Entries entries = package({contentXml("")});
        entries[0].second = ofdXml("Doc_0/Document.xml", "Doc_0/Signs/Signatures.xml");
        entries << qMakePair(QString("Doc_0/Signs/Signatures.xml"), list)
                << qMakePair(QString("Doc_0/Signs/Sign_0/Signature.xml"), signatureXml(annotations))
                << qMakePair(QString("Doc_0/Signs/Sign_0/SignedValue.dat"), derSealValue(fileBytes(seal)));
        holds(zipped(QString("signatures-%1.ofd").arg(QTest::currentDataTag()), entries));
    }

    // Inputs that failed once, kept from fuzzing the reading path with mutated real packages.
    void keptInputs_data()
    {
        QTest::addColumn<QString>("file");
        QDirIterator found(QStringLiteral(VORN_TEST_SOURCE_DIR "/fixtures/hostile"), {"*.ofd"}, QDir::Files);
        while (found.hasNext()) {
            const QString file = found.next();
            QTest::newRow(qPrintable(QFileInfo(file).fileName())) << file;
        }
        if (QDir(QStringLiteral(VORN_TEST_SOURCE_DIR "/fixtures/hostile")).entryList({"*.ofd"}).isEmpty())
            QTest::newRow("none kept") << QString();
    }
    void keptInputs()
    {
        QFETCH(QString, file);
        if (file.isEmpty())
            QSKIP("no inputs kept from fuzzing");
        holds(file);
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--open") {
        ImageMagickHelper::initImageLibrary(argv[0]);
        QApplication app(argc, argv);
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
        return openEverything(QString::fromLocal8Bit(argv[2]));
    }
    TestOfdHostile test;
    return OfdTest::runTests(test, argc, argv);
}

#include "tst_ofdhostile.moc"
