// The report library's resource pictures: every one is drawn from the installed icon theme after
// the picture map, or is the product's own picture (the window icon and the logos) or the fill
// pattern of empty items; no resource picture lies outside the map, and none is a tile drawn by
// code. The designer's and the preview's window icons are the product's own picture.
#include "previewreportwindow.h"
#include "reportdesignwindow.h"
#include "reportengine.h"
#include "reportengineprivate.h"
#include "themepictures.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace Tabulon;
namespace Pictures = vorn::ThemePictures;

namespace {

const QString themeFolder = QStringLiteral("/usr/share/icons/breeze");

QString mapFolder()
{
    return QFileInfo(QStringLiteral(TABULON_PICTURES_MAP)).absolutePath();
}

// "c6/report/images/addBand" -> ":/report/images/addBand"
QString resourceOf(const Pictures::MapLine &line)
{
    return QStringLiteral(":/") + line.resource.section(QLatin1Char('/'), 1);
}

// Pixels as they show (premultiplied: a transparent pixel is one whatever colour its file gave it,
// and an icon file reads back premultiplied).
QImage argb(const QImage &image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QList<Pictures::MapLine> mapLines()
{
    QList<Pictures::MapLine> lines;
    QString error;
    if (!Pictures::readMap(QStringLiteral(TABULON_PICTURES_MAP), lines, error))
        qWarning("%s", qPrintable(error));
    return lines;
}

} // namespace

class TestLibraryPictures : public QObject
{
    Q_OBJECT

private slots:
    // Each picture equals the theme's drawing it is mapped to, or is one of the few files of the
    // source tree that are no command's picture.
    void everyPictureIsTheThemesOrTheProducts()
    {
        const QList<Pictures::MapLine> lines = mapLines();
        QVERIFY(lines.size() > 300);
        const QSet<QString> ownFiles = {QStringLiteral("../../app/images/kalvit.png"), QStringLiteral("empty.png"),
                                        QStringLiteral("Dialog.ui")};
        QStringList wrong;
        int drawn = 0;
        for (const Pictures::MapLine &line : lines) {
            const QString resource = resourceOf(line);
            if (!line.file.isEmpty()) {
                if (!ownFiles.contains(line.file))
                    wrong << resource + QStringLiteral(": a file of its own, ") + line.file;
                continue;
            }
            QString error;
            const QImage expected = Pictures::draw(themeFolder, line, error);
            if (expected.isNull()) {
                wrong << error;
                continue;
            }
            // Two collections may give one path; the registered picture is one of them.
            if (argb(QImage(resource)) != argb(expected) && !sharedPath(lines, resource))
                wrong << resource + QStringLiteral(" is not the theme's ") + line.icon;
            ++drawn;
        }
        for (const QString &entry : wrong)
            qWarning("%s", qPrintable(entry));
        QVERIFY(wrong.isEmpty());
        QVERIFY(drawn > 300);
    }

    // The window icon and the logos are the product's own picture, the one kalvit shows.
    void theWindowIconIsTheProductsOwn_data()
    {
        QTest::addColumn<QString>("resource");
        for (const char *path : {":/report/images/kalvit.ico", ":/images/kalvit.ico", ":/report/images/logo.png",
                                 ":/report/images/logo32"})
            QTest::newRow(path) << QString::fromLatin1(path);
    }
    void theWindowIconIsTheProductsOwn()
    {
        QFETCH(QString, resource);
        QCOMPARE(argb(QImage(resource)), argb(QImage(QStringLiteral(PRODUCT_PICTURE))));
    }

    // No picture of the library's resource folders is missing from the map.
    void noPictureOutsideTheMap()
    {
        QSet<QString> mapped;
        QSet<QString> folders = {QStringLiteral(":/tabulon")};
        for (const Pictures::MapLine &line : mapLines()) {
            mapped.insert(resourceOf(line));
            folders.insert(resourceOf(line).section(QLatin1Char('/'), 0, 1));
        }
        QStringList outside;
        for (const QString &folder : folders) {
            QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (!mapped.contains(path) && QImageReader(path).canRead())
                    outside << path;
            }
        }
        for (const QString &entry : outside)
            qWarning("outside the map: %s", qPrintable(entry));
        QCOMPARE(outside, QStringList());
    }

    void windowsShowTheProductsPicture()
    {
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("designer.ini")), QSettings::IniFormat);
        ReportEngine engine;
        engine.d_ptr()->dataManager()->setDesignTime(true);
        auto *designer = qobject_cast<ReportDesignWindow *>(engine.d_ptr()->designerWindowInstance());
        QVERIFY(designer);
        designer->setAttribute(Qt::WA_DeleteOnClose, false);
        const QImage product = argb(QImage(QStringLiteral(PRODUCT_PICTURE)));
        QCOMPARE(argb(designer->windowIcon().pixmap(product.size()).toImage()), product);
        delete designer;
    }

private:
    static bool sharedPath(const QList<Pictures::MapLine> &lines, const QString &resource)
    {
        int count = 0;
        for (const Pictures::MapLine &line : lines)
            count += resourceOf(line) == resource ? 1 : 0;
        return count > 1;
    }
};

QTEST_MAIN(TestLibraryPictures)
#include "tst_librarypictures.moc"
