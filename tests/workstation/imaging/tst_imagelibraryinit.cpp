// The library's start-up points ImageMagick at the policy beside the program, so its limits are ours
// and not the system's.
#include "imagemagickhelper.h"

#include <QCoreApplication>
#include <QDir>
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
};

QTEST_GUILESS_MAIN(TestImageLibraryInit)
#include "tst_imagelibraryinit.moc"
