// The library's start-up points ImageMagick at the policy beside the program, so its limits are ours
// and not the system's, and keeps libtiff's reports on other readers' TIFFs from ImageMagick.
#include "imagemagickhelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtTest>

#include <opencv2/imgcodecs.hpp>

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Reads a sound TIFF with ImageMagick, then the damaged one with Qt and OpenCV, on the calling
// thread: none of them decodes it. The number of readers that gave a picture.
int foreignReadsAfterTheLibrary(const QString &sound, const QString &damaged)
{
    stImageInfo info;
    if (!ImageMagickHelper::readImageInfo(sound, info))
        return -1;
    const std::string path = QFile::encodeName(damaged).toStdString();
    int decoded = 0;
    try {
        decoded += cv::imread(path, cv::IMREAD_UNCHANGED).empty() ? 0 : 1;
        decoded += cv::imcount(path, cv::IMREAD_ANYCOLOR) > 0 ? 1 : 0;
        std::vector<cv::Mat> pages;
        decoded += cv::imreadmulti(path, pages, cv::IMREAD_ANYCOLOR) ? 1 : 0;
    } catch (const cv::Exception &e) {
        qWarning() << e.what();
    }
    decoded += QImage(damaged).isNull() ? 0 : 1;
    decoded += QImageReader(damaged).size().isValid() ? 1 : 0;
    return decoded;
}

} // namespace

class TestImageLibraryInit : public QObject
{
    Q_OBJECT

private slots:
    void policyBesideTheProgramIsUsed()
    {
        // The build puts a copy of the policy beside this test, as it does beside the programs.
        const QString ours = QCoreApplication::applicationDirPath() + "/magick";
        QVERIFY(QFile::exists(ours + "/policy.xml"));
        qputenv("MAGICK_CONFIGURE_PATH", "/nonexistent/elsewhere");
        ImageMagickHelper::initImageLibrary(nullptr);
        QCOMPARE(qgetenv("MAGICK_CONFIGURE_PATH"), QFile::encodeName(ours) + ":/nonexistent/elsewhere");
        QCOMPARE(MagickCore::GetMagickResourceLimit(MagickCore::WidthResource), MagickCore::MagickSizeType(64000));
        QCOMPARE(MagickCore::GetMagickResourceLimit(MagickCore::MemoryResource), MagickCore::MagickSizeType(4) << 30);
        // A page wider than the system policy's 16K pixels.
        Magick::Image wide(Magick::Geometry(17000, 10), Magick::Color("white"));
        QCOMPARE(int(wide.columns()), 17000);
    }

    // A TIFF cut short, read by Qt and OpenCV on a thread where ImageMagick has read a TIFF before:
    // each reader fails and the process goes on. ImageMagick itself still hears libtiff's reports on
    // the TIFFs it reads, whatever read a TIFF first, and refuses a damaged one with them.
    void damagedTiffsReadByOthersLeaveTheProcessAlive()
    {
        ImageMagickHelper::initImageLibrary(nullptr);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString sound = dir.filePath("sound.tif");
        const QString cut = dir.filePath("cut.tif");
        QImage whole(600, 400, QImage::Format_RGB32);
        whole.fill(Qt::darkCyan);
        QVERIFY(whole.save(sound, "TIFF"));
        const QByteArray bytes = bytesOf(sound);
        QVERIFY(writeBytes(cut, bytes.left(bytes.size() / 2)));
        // OpenCV has read a TIFF before ImageMagick reads one, as the viewer's first page is read.
        QVERIFY(!cv::imread(QFile::encodeName(sound).toStdString(), cv::IMREAD_UNCHANGED).empty());
        QCOMPARE(foreignReadsAfterTheLibrary(sound, cut), 0);
        QCOMPARE(QtConcurrent::run(foreignReadsAfterTheLibrary, sound, cut).result(), 0);

        // Strips of LZW data overwritten in their middle.
        const QString lzw = dir.filePath("lzw.tif");
        Magick::Image noise(Magick::Geometry(300, 200), Magick::Color("white"));
        noise.addNoise(Magick::GaussianNoise);
        noise.compressType(Magick::LZWCompression);
        noise.write(QFile::encodeName(lzw).toStdString());
        QByteArray damaged = bytesOf(lzw);
        for (int i = damaged.size() / 4; i < damaged.size() / 2; ++i)
            damaged[i] = char(0xff);
        QVERIFY(writeBytes(lzw, damaged));
        QString told;
        try {
            Magick::Image read;
            read.read(QFile::encodeName(lzw).toStdString());
        } catch (const Magick::Exception &e) {
            told = QString::fromLocal8Bit(e.what());
        }
        // ImageMagick names the handler that raised it: its own, given libtiff's report.
        QVERIFY2(told.contains("TIFFErrors"), qPrintable(told));
    }

    // The cache files a killed job left are removed at the next start; files in use by a running
    // job, and other files, stay.
    void abandonedCachesAreRemoved()
    {
        QTemporaryDir cache;
        QVERIFY(cache.isValid());
        QFile::setPermissions(cache.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const QString &name : {"magick-AbandonedOne", "magick-InUse", "notes.txt"}) {
            QFile file(cache.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, 'x'));
        }
        QFile inUse(cache.filePath("magick-InUse"));
        QVERIFY(inUse.open(QIODevice::ReadWrite));
        qputenv("MAGICK_TEMPORARY_PATH", QFile::encodeName(cache.path()));
        ImageMagickHelper::initImageLibrary(nullptr);
        qunsetenv("MAGICK_TEMPORARY_PATH");
        QCOMPARE(QDir(cache.path()).entryList(QDir::Files, QDir::Name), (QStringList{"magick-InUse", "notes.txt"}));
        inUse.close();
        QCOMPARE(ImageMagickHelper::removeAbandonedCaches(cache.path()), 1);
        QCOMPARE(QDir(cache.path()).entryList(QDir::Files), QStringList{"notes.txt"});
        // A link in place of the folder: nothing is touched.
        QVERIFY(QFile::link(cache.path(), cache.path() + "-link"));
        QFile again(cache.filePath("magick-Again"));
        QVERIFY(again.open(QIODevice::WriteOnly));
        again.close();
        QCOMPARE(ImageMagickHelper::removeAbandonedCaches(cache.path() + "-link"), 0);
        QVERIFY(again.exists());
        QFile::remove(cache.path() + "-link");
    }
};

QTEST_GUILESS_MAIN(TestImageLibraryInit)
#include "tst_imagelibraryinit.moc"
