// The library's start-up points ImageMagick at the policy beside the program, so its limits are ours
// and not the system's.
#include "imagemagickhelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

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
