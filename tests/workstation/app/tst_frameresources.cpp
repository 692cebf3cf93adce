// What the frame compiles in and sets up before the first window: pictures, default
// configuration, style sheet, Qt's Chinese texts, font substitutions and the static tables.
#include "fontsubstitutions.h"
#include "loading.h"
#include "staticdata.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

// The pictures, texts and settings are read through ":/" paths, so they come from the resources
// linked into the program and not from the disk. Functions ending in _data supply the rows for the
// test of the same name.
class TestFrameResources : public QObject
{
    Q_OBJECT

private slots:
    void splashAndStrip()
    {
        // Decoding depends on Qt's image plugins: without the JPEG one the format is empty and the
        // size invalid, even if the resource is there.
        QImageReader welcome(":/images/welcome.jpg");
        QCOMPARE(welcome.format(), QByteArray("jpeg"));
        QCOMPARE(welcome.size(), QSize(448, 300));
        QImageReader strip(":/images/waiting.gif");
        QCOMPARE(strip.size(), QSize(214, 15));
        QCOMPARE(strip.imageCount(), 30);
        QCOMPARE(strip.loopCount(), -1); // loops for ever

        // The splash takes the size of its picture, the same 448 x 300 as read above, so a new
        // picture changes both checks.
        Loading splash(":/images/welcome.jpg");
        QCOMPARE(splash.size(), QSize(448, 300));
        QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
        // The meta object gives this name only if Loading has its own Q_OBJECT; otherwise the name
        // of a base class would come back.
        QCOMPARE(splash.metaObject()->className(), "Loading");
    }

    void everyNamedPictureLoads_data()
    {
        // One row for each picture, so a failure names the picture and the remaining ones are
        // still tried.
        QTest::addColumn<QString>("name");
        const QStringList names = {
            "logo_vorn_kp.ico", "action_set.png", "booksort.png", "file_del.png",
            "file_rename.png", "file_replace.png", "file_split.png", "folder_del.png",
            "folder_new.png", "folder_open.png", "folder_rename.png", "image_add.png",
            "multview.png", "refresh.png", "root_dir.png", "tooltip_info.png", "window_close.png",
            "window_hide.png", "window_max.png", "Down.png", "Up.png", "bg_title.png",
            "checkbox_checked.png", "drop_arrow.png", "title_mode_jg.png", "title_mode_qc.png",
            "toolbar_more.png", "icon_dict.png", "ico_nav_entry.png", "ico_nav_template.png",
            "file_all.png", "file_checked.png", "folder_add.png", "folder_batch.png",
            "angle180.ico", "area_in.png", "area_out.png", "colour_set.png", "context_deep.ico",
            "context_light.ico", "correct_auto.png", "correct_dot.png", "ico_cancel.png",
            "ico_ok.png", "image_bg_color.png", "image_binary.png", "image_clear_bg.png",
            "image_color.png", "image_copy.png", "image_correct.png", "image_cut.png",
            "image_dots.png", "image_dpi.png", "image_flip.png", "image_font.png",
            "image_hor.png", "image_merge.png", "image_ocr.png", "image_pagesize.png",
            "image_paste.png", "image_rotate.png", "image_sign_code.png", "image_signet.png",
            "image_slope.png", "image_split.png", "image_ver.png", "img_adapt_height.png",
            "img_adapt_none.png", "img_adapt_screen.png", "img_adapt_width.png",
            "img_bg_board.png", "left90.ico", "page_first.png", "page_last.png",
            "page_margin.png", "page_next.ico", "page_pre.ico", "redo.png", "right90.ico",
            "save.png", "signet_blue.png", "signet_red.png", "slop_auto.ico", "slop_left.png",
            "slop_line.ico", "slop_right.png", "undo.png", "icon_aj.png", "icon_jn.png",
            "icon_ywyj.png", "qc_new.png", "qc_open.png", "tooltip_warn.png", "zoom_in.ico",
            "zoom_out.ico"};
        for (const QString &n : names)
            QTest::newRow(qPrintable(n)) << n;
    }

    void everyNamedPictureLoads()
    {
        QFETCH(QString, name);
        // An image is null both when the resource is missing and when no plugin can decode it. The
        // .ico names need Qt's ICO plugin.
        QVERIFY(!QImage(":/images/" + name).isNull());
    }

    // Pictures that stand for commands come from the icon theme: none may be one of the neutral
    // tiles (an opaque rounded square of one colour with a short mark) that stand in for the rest.
    void commandPicturesAreNotTiles_data()
    {
        // A narrower list than the one above: logo_vorn_kp.ico, Down.png and bg_title.png, for
        // instance, are loaded there but not held to this rule. A new command picture belongs in
        // both lists.
        QTest::addColumn<QString>("name");
        const QStringList names = {
            "folder_new.png", "folder_open.png", "folder_rename.png", "folder_del.png", "folder_add.png",
            "folder_batch.png", "root_dir.png", "refresh.png", "file_del.png", "file_rename.png",
            "file_replace.png", "file_split.png", "file_all.png", "file_checked.png", "booksort.png",
            "multview.png", "image_add.png", "save.png", "undo.png", "redo.png", "page_first.png",
            "page_last.png", "page_pre.ico", "page_next.ico", "img_adapt_none.png", "img_adapt_screen.png",
            "img_adapt_width.png", "img_adapt_height.png", "zoom_in.ico", "zoom_out.ico", "img_bg_board.png",
            "page_margin.png", "area_in.png", "area_out.png", "image_rotate.png", "left90.ico",
            "right90.ico", "angle180.ico", "image_slope.png", "slop_auto.ico", "slop_line.ico",
            "slop_left.png", "slop_right.png", "image_flip.png", "image_ver.png", "image_hor.png",
            "image_correct.png", "correct_auto.png", "correct_dot.png", "image_clear_bg.png",
            "image_cut.png", "image_font.png", "context_light.ico", "context_deep.ico", "image_signet.png",
            "signet_red.png", "signet_blue.png", "image_color.png", "colour_set.png", "image_binary.png",
            "image_bg_color.png", "image_sign_code.png", "image_dpi.png", "image_pagesize.png",
            "image_copy.png", "image_paste.png", "image_merge.png", "image_split.png", "image_ocr.png",
            "ico_ok.png", "ico_cancel.png", "action_set.png", "icon_dict.png", "ico_nav_entry.png",
            "ico_nav_template.png", "qc_new.png", "qc_open.png", "window_close.png", "window_hide.png",
            "window_max.png", "tooltip_info.png", "tooltip_warn.png"};
        for (const QString &n : names)
            QTest::newRow(qPrintable(n)) << n;
    }

    void commandPicturesAreNotTiles()
    {
        QFETCH(QString, name);
        // One common format lets pixels be compared as whole values, alpha included. Converting a
        // null image gives a null image, so the check below still catches a missing picture.
        const QImage picture = QImage(":/images/" + name).convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!picture.isNull());
        // This has to come before the sampling, which uses fixed positions up to 20 in a 24 x 24
        // picture.
        QCOMPARE(picture.size(), QSize(24, 24));
        // A tile: its edge midpoints share one opaque colour, which fills most of the picture.
        const QRgb fill = picture.pixel(12, 3);
        // The four points are the middles of the top, left, right and bottom edges, three pixels
        // in from the border. A picture that is transparent at the top one is no tile.
        const bool edgesOfOneColour = qAlpha(fill) == 255 && picture.pixel(3, 12) == fill
            && picture.pixel(20, 12) == fill && picture.pixel(12, 20) == fill;
        // Counts the pixels that have exactly the colour of the top edge, the sampled points
        // included.
        int filled = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                filled += picture.pixel(x, y) == fill ? 1 : 0;
        // Both conditions are needed. The limit is 24 * 24 / 3 = 192 pixels: a frame one pixel
        // wide through the four points has 68 and passes, while a filled square of 18 x 18 has 324
        // and fails.
        QVERIFY2(!(edgesOfOneColour && filled > picture.width() * picture.height() / 3),
                 qPrintable(name + " is a generated tile"));
    }

    // The tiles still stand where no theme icon fits, so the detector above sees them as tiles.
    void neutralPicturesAreTiles()
    {
        // Samples the same four points as the test above, but does not count the filled area. If
        // the tiles were drawn with another margin, this test would fail and show that the
        // sampling points need to move too.
        const QImage logo = QImage(":/images/logo_vorn_kp.ico").convertToFormat(QImage::Format_ARGB32);
        const QRgb fill = logo.pixel(12, 3);
        QCOMPARE(qAlpha(fill), 255);
        QCOMPARE(logo.pixel(3, 12), fill);
        QCOMPARE(logo.pixel(20, 12), fill);
    }

    void themeLicenceShipsWithThePictures()
    {
        // The licence text is compiled in like the pictures, so it must stay in the resource list
        // as long as they do. The checks look for the theme's name, the short licence mark and the
        // heading of the full text.
        QFile licence(":/licenses/breeze-icons.txt");
        QVERIFY(licence.open(QIODevice::ReadOnly));
        const QByteArray text = licence.readAll();
        QVERIFY(text.contains("breeze-icons"));
        QVERIFY(text.contains("LGPL-3+"));
        QVERIFY(text.contains("GNU LESSER GENERAL PUBLIC LICENSE"));
    }

    void defaultShortcuts()
    {
        QFile f(":/config/shortcut.json");
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file nests as "shortcut", then a group name, then an array of objects with "action"
        // and "key". Broken JSON or a missing level yields empty values, so the failure appears as
        // a size of 0 below.
        const QJsonObject groups =
            QJsonDocument::fromJson(f.readAll()).object().value("shortcut").toObject();
        const QJsonArray image = groups.value("ImageProcess").toArray();
        // Checked before first() is called, which needs a non-empty array, and before the fixed
        // positions 11 and 12 are read.
        QCOMPARE(image.size(), 17);
        QCOMPARE(image.first().toObject().value("action").toString(), QStringLiteral("向左旋转"));
        QCOMPARE(image.first().toObject().value("key").toString(), QStringLiteral("Q"));
        // An action may have no default key. Its entry still takes a place in the array, so the
        // positions after it do not shift.
        QCOMPARE(image.at(11).toObject().value("key").toString(), QString()); // 上一页
        QCOMPARE(image.at(12).toObject().value("key").toString(), QStringLiteral("Space"));
        const QJsonArray ocr = groups.value("OCR_TOOL").toArray();
        QCOMPARE(ocr.size(), 1);
        QCOMPARE(ocr.first().toObject().value("key").toString(), QStringLiteral("F1"));
    }

    void styleSheetGivesButtonStates()
    {
        QFile f(":/qss/normalstyle.css");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString css = QString::fromUtf8(f.readAll());
        // The selectors are searched as plain text, so they must be written exactly like
        // [state="ok"], with double quotes and no spaces.
        for (const char *state : {"ok", "cancel", "add", "del", "update", "import", "export",
                                  "white", "blue", "blue_dark", "green", "green_dark"})
            QVERIFY2(css.contains(QStringLiteral("[state=\"%1\"]").arg(state)), state);

        // The sheet parses and styles a button by its state.
        QPushButton ok("确认");
        // The property is set before the sheet is applied, because a selector on a property is
        // matched when the widget is polished. Changing the state later does not restyle the
        // button by itself.
        ok.setProperty("state", "ok");
        ok.setStyleSheet(css);
        // The button is never shown, so polishing has to be asked for; showing it would otherwise
        // trigger that.
        ok.ensurePolished();
        QCOMPARE(ok.palette().color(QPalette::ButtonText), QColor(Qt::white));
    }

    void qtChineseTranslation()
    {
        QTranslator translator;
        // The catalogue refers to its parts by file name and looks for them beside itself, so
        // qtbase_zh_CN.qm has to lie in the same resource folder.
        QVERIFY(translator.load(":/qt_zh_CN.qm"));
        QVERIFY(QCoreApplication::installTranslator(&translator));
        // A text of Qt's base module, held in the catalogue's part qtbase_zh_CN.qm.
        const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
        // The text is fetched first and the translator removed before the comparison, so a failing
        // comparison does not leave Chinese texts switched on for the tests that follow.
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(cancel, QStringLiteral("取消"));
    }

    // The second column names fonts that must be installed on the machine running the test. A
    // typeface can be asked for by its Chinese or its Latin name, such as 宋体 and SimSun, so both
    // need an entry.
    void windowsFamiliesResolve_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("installed");
        QTest::newRow("yahei") << "Microsoft YaHei" << "WenQuanYi Micro Hei";
        QTest::newRow("yahei ui") << "Microsoft YaHei UI" << "WenQuanYi Micro Hei";
        QTest::newRow("heiti") << "黑体" << "WenQuanYi Micro Hei";
        QTest::newRow("songti") << "宋体" << "AR PL UMing CN";
        QTest::newRow("simsun") << "SimSun" << "AR PL UMing CN";
        QTest::newRow("fangsong") << "仿宋" << "FandolFang";
        QTest::newRow("fangsong latin") << "FangSong" << "FandolFang";
        QTest::newRow("fangsong gb2312") << "仿宋_GB2312" << "FandolFang";
        QTest::newRow("kaiti") << "楷体" << "AR PL UKai CN";
        QTest::newRow("kaiti gb2312") << "楷体_GB2312" << "AR PL UKai CN";
        QTest::newRow("arial") << "Arial" << "Liberation Sans";
        QTest::newRow("courier") << "Courier New" << "Liberation Mono";
    }

    void windowsFamiliesResolve()
    {
        QFETCH(QString, family);
        QFETCH(QString, installed);
        // Runs again for each row in the same process, so installing the substitutions repeatedly
        // must do no harm.
        installFontSubstitutions();
        // QFontInfo tells which font was really matched, whereas QFont::family() would just return
        // the name asked for.
        QCOMPARE(QFontInfo(QFont(family)).family(), installed);
        // Looks into Qt's own substitution table, so a match made by the system's font settings
        // alone is not enough.
        QVERIFY(!QFont::substitutes(QStringLiteral("楷体")).isEmpty());
    }

    void paperSizes()
    {
        // The leading :: is needed, since inside this method the plain name means the test slot
        // itself. The keys are compared in order, with 超A0 last.
        QCOMPARE(::paperSizes.keys(), (QStringList{"A0", "A1", "A2", "A3", "A4", "超A0"}));
        // A3 is stored wider than high and A4 higher than wide, so code using the table must not
        // assume one orientation.
        QCOMPARE(::paperSizes.value("A3"), QSize(420, 297));
        QCOMPARE(::paperSizes.value("A4"), QSize(210, 297));
        QVERIFY(!qcPaperSizes.contains(QStringLiteral("超A0")));
        QCOMPARE(qcPaperSizes.size(), 5);
    }

    void filtersMatchAnyCase()
    {
        QTemporaryDir tmp;
        // The files are empty, because the filters look at names alone. The names mix upper and
        // lower case and include endings close to pdf, namely pfd and ofd.
        for (const char *name : {"scan.pdf", "SCAN2.PDF", "note.pfd", "a.Pdf", "p.TIF", "q.ofd"}) {
            QFile f(tmp.path() + "/" + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QDir dir(tmp.path());
        // QDir matches name filters without regard to case unless QDir::CaseSensitive is given.
        // IgnoreCase here affects just the sorting: without it SCAN2.PDF would come before a.Pdf.
        const auto list = [&dir](const QStringList &filters) {
            return dir.entryList(filters, QDir::Files, QDir::Name | QDir::IgnoreCase);
        };
        QCOMPARE(list(pdfFileFilters), (QStringList{"a.Pdf", "scan.pdf", "SCAN2.PDF"}));
        QCOMPARE(list(imageFileFilters), QStringList{"p.TIF"});
        // Five of the six files match, so the document filters reach further than the PDF and
        // image filters checked above, which find four.
        QCOMPARE(list(documentFileFilters).size(), 5);
    }

    void otherTables()
    {
        QCOMPARE(qcImageCheckItems.size(), 6);
        QCOMPARE(qcImageCheckItems.first(), QStringLiteral("图像分辨率"));
        QCOMPARE(qcImageCheckItems.last(), QStringLiteral("倾斜度"));
        // Lists are equal only with the same order, so moving a code fails this as well.
        QCOMPARE(regionOperationCodes, (QList<int>{12, 53, 26, 27, 60, 80}));
        QCOMPARE(imageBackgroundColor, QColor(255, 255, 255, 255));
        // Checks the start value of a shared variable, so a test that sets it must not run earlier
        // in this program. Until a source is chosen, looking the current one up among the options
        // finds nothing.
        QVERIFY(currentScanSource.isEmpty());
        QVERIFY(!scanSourceOptions.contains(currentScanSource));
    }
};

QTEST_MAIN(TestFrameResources)
#include "tst_frameresources.moc"
