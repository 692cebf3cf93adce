// The settings dialogs of the image commands, on a settings.ini of their own: what they show for
// the stored values, what they announce while the operator edits, and that confirming writes
// exactly their keys while cancelling writes none.
#include "../../mainwindow/mainwindowfixture.h"

#include "dpisetdlg.h"
#include "imagecoloursetdlg.h"
#include "imagecompresssetdlg.h"
#include "pagemarginsetdlg.h"
#include "pagenoareasetdlg.h"
#include "pagesizesetdlg.h"
#include "settingshelper.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

#include <opencv2/core.hpp>

namespace {

// Takes its list by value, so a brace list can be passed and sorted in place. QCOMPARE on string
// lists compares position by position, so the expected keys can be written in any readable order
// here and still match changedKeys(), as long as that lists its keys in ascending order.
QStringList sorted(QStringList keys)
{
    keys.sort();
    return keys;
}

// Searches the whole tree below parent, not only direct children, for an object with this name
// that is a T or derives from it, which is why QWidget can stand for any widget. The result is
// null after the warning and the tests use it unchecked, so both name and type must fit the
// dialog.
template <typename T>
T *child(QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qWarning() << "no child" << name;
    return found;
}

// Removes every key under the group from the file; the QSettings destructor writes the change out
// before the function returns. An empty group would remove all keys. Values already loaded into
// memory stay as they are, so the caller has to run SettingsHelper::loadSettings() afterwards.
void clearGroup(const QString &group)
{
    QSettings settings(SettingsHelper::filePath(), QSettings::IniFormat);
    settings.remove(group);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with a _data twin once for each row. Most
// tests follow one path: set stored values, reload them, take a snapshot with storedSettings(),
// drive the dialog through its named widgets, then compare a second snapshot. The dialogs are
// never shown or executed; clicking a button sets result() directly.
class TestImageDialogs : public QObject
{
    Q_OBJECT

    ProgramFolder m_home;

private slots:
    // Runs before every test and every data row. The file goes first and the reload follows,
    // because the loaded settings are global and would otherwise carry the values of the previous
    // test into the next dialog.
    void init()
    {
        QFile::remove(SettingsHelper::filePath());
        SettingsHelper::loadSettings();
    }

    void dpiDialogAsksForBothResolutions()
    {
        DpiSetDlg dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("DPI设置"));
        QCOMPARE(dialog.getDpi(), qMakePair(300, 300));
        dialog.setDpi(0, 0);
        QCOMPARE(child<QSpinBox>(&dialog, "spinBoxDpiX")->value(), 0);
        // A spin box clamps what it is given: 1200 comes back as 1000, the upper limit, while 200
        // passes unchanged.
        child<QSpinBox>(&dialog, "spinBoxDpiX")->setValue(1200);
        child<QSpinBox>(&dialog, "spinBoxDpiY")->setValue(200);
        QCOMPARE(dialog.getDpi(), qMakePair(1000, 200));
        auto *box = child<QDialogButtonBox>(&dialog, "buttonBox");
        QCOMPARE(box->button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
        QCOMPARE(box->button(QDialogButtonBox::Cancel)->property("state").toString(), QStringLiteral("cancel"));
    }

    void pageSizeDialogFollowsThePaperTable()
    {
        // Taken before the dialog exists, so that a write made by its constructor would show up in
        // the final comparison as well.
        const auto before = storedSettings();
        PageSizeSetDlg dialog;
        auto *type = child<QComboBox>(&dialog, "comboBox_pageType");
        auto *width = child<QSpinBox>(&dialog, "spinBox_widthMM");
        auto *height = child<QSpinBox>(&dialog, "spinBox_heightMM");
        QStringList items;
        for (int i = 0; i < type->count(); ++i)
            items << type->itemText(i);
        QCOMPARE(items, (QStringList{"A0", "A1", "A2", "A3", "A4", "超A0", "自定义"}));
        QCOMPARE(type->currentText(), QStringLiteral("A4"));
        QVERIFY(width->isReadOnly() && height->isReadOnly());
        stPageSizeInfo info = dialog.pageSizeInfo();
        QCOMPARE(info.widthMM, 210);
        QCOMPARE(info.heightMM, 297);
        QCOMPARE(info.adjustMode, 0);
        // isHidden() instead of !isVisible(): as the dialog is never shown, no child is visible,
        // and only an explicitly hidden one tells the two cases apart.
        QVERIFY(child<QCheckBox>(&dialog, "checkBox_keepAspectRatio")->isHidden());

        // The table gives A3 lying down, 420 x 297, but A4 upright, 210 x 297. The height is the
        // same for both, so only the width proves that the selection was followed.
        type->setCurrentText(QStringLiteral("A3"));
        QCOMPARE(dialog.pageSizeInfo().widthMM, 420);
        QCOMPARE(dialog.pageSizeInfo().heightMM, 297);
        type->setCurrentText(QStringLiteral("自定义"));
        QVERIFY(!width->isReadOnly() && !height->isReadOnly());
        // Switching to the custom entry unlocks the fields but keeps the size of the paper chosen
        // before, here the 420 of A3.
        QCOMPARE(width->value(), 420);
        // Custom sizes are clamped to 1..9999: 0 becomes 1 and 100000 becomes 9999.
        width->setValue(0);
        QCOMPARE(dialog.pageSizeInfo().widthMM, 1);
        height->setValue(100000);
        QCOMPARE(dialog.pageSizeInfo().heightMM, 9999);
        child<QComboBox>(&dialog, "comboBox_adjustMode")->setCurrentIndex(1);
        QCOMPARE(dialog.pageSizeInfo().adjustMode, 1);
        // The dialog itself writes nothing; its users store the record.
        QCOMPARE(changedKeys(before, storedSettings()), QStringList());
    }

    void marginDialogAnnouncesEveryChangeAndSavesOnConfirm()
    {
        putSetting(SettingsKey::marginTop, 5);
        putSetting(SettingsKey::marginRight, 7);
        // The order matters: the margins are put in the file, loaded for the dialog to show, and
        // only then is the snapshot taken, so that they do not count as changes made by the
        // dialog.
        SettingsHelper::loadSettings();
        const auto before = storedSettings();
        {
            PageMarginSetDlg dialog;
            QSignalSpy moved(&dialog, &PageMarginSetDlg::sigMarginChanged);
            QCOMPARE(child<QSpinBox>(&dialog, "spinBox_top")->value(), 5);
            QCOMPARE(child<QSpinBox>(&dialog, "spinBox_right")->value(), 7);
            QCOMPARE(moved.count(), 0);
            child<QSpinBox>(&dialog, "spinBox_left")->setValue(3);
            child<QSpinBox>(&dialog, "spinBox_bottom")->setValue(9);
            QCOMPARE(moved.count(), 2);
            // Each edit announces all four margins, not just the one that moved, in the order
            // left, top, right, bottom: the edited 3 and 9 around the stored 5 and 7.
            QCOMPARE(moved.last(), (QVariantList{3, 5, 7, 9}));
            child<QPushButton>(&dialog, "btn_cancel")->click();
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        }
        QCOMPARE(changedKeys(before, storedSettings()), QStringList());

        PageMarginSetDlg dialog;
        QSignalSpy saved(&dialog, &PageMarginSetDlg::sigSavePageMarginSettings);
        child<QSpinBox>(&dialog, "spinBox_left")->setValue(3);
        child<QPushButton>(&dialog, "btn_confirm")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(saved.count(), 1);
        const auto after = storedSettings();
        // Confirming stores the bottom margin too although it is not edited here, and it had no
        // equal entry before. Top and right keep their 5 and 7 and therefore do not appear as
        // changed.
        QCOMPARE(changedKeys(before, after), sorted({"margins/bottom", "margins/left"}));
        QCOMPARE(after.value("margins/left"), QStringLiteral("3"));
        // The running program's copy has to follow the file without another loadSettings().
        QCOMPARE(appSettings.marginLeft, 3);
    }

    // The constructor argument picks the mode: 1 offers the field for a typed number and hides the
    // format fields, 0 does the reverse. The tests of formatted numbers below use 2.
    void pageNumberDialogModes()
    {
        PageNoAreaSetDlg single(1);
        QCOMPARE(single.windowTitle(), QStringLiteral("添加页码"));
        QVERIFY(!child<QWidget>(&single, "widget_input")->isHidden());
        // The spelling "widget_fromat" is the object name in the dialog; writing it differently
        // here makes the lookup return null.
        QVERIFY(child<QWidget>(&single, "widget_fromat")->isHidden());
        PageNoAreaSetDlg batch(0);
        QCOMPARE(batch.windowTitle(), QStringLiteral("批量添加页码"));
        QVERIFY(child<QWidget>(&batch, "widget_input")->isHidden());
        QVERIFY(!child<QWidget>(&batch, "widget_fromat")->isHidden());

        // Defaults of a fresh installation.
        QCOMPARE(child<QComboBox>(&batch, "combox_align")->currentText(), QStringLiteral("右上"));
        QCOMPARE(child<QSpinBox>(&batch, "spinBox_margin_h")->value(), 15);
        QCOMPARE(child<QSpinBox>(&batch, "spinBox_fontSize")->value(), 6);
        QCOMPARE(child<QFontComboBox>(&batch, "fontComboBox")->currentText(), QStringLiteral("黑体"));
        QCOMPARE(child<QLineEdit>(&single, "edit_inputNo")->text(), QStringLiteral("1"));
    }

    // The second character of the position decides the vertical label and the first the horizontal
    // one. The centred positions have no side of their own and share the right margin's label.
    void pageNumberMarginLabels_data()
    {
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("horizontal");
        QTest::addColumn<QString>("vertical");
        QTest::newRow("右上") << "右上" << "右边距" << "上边距";
        QTest::newRow("中上") << "中上" << "右边距" << "上边距";
        QTest::newRow("左上") << "左上" << "左边距" << "上边距";
        QTest::newRow("右下") << "右下" << "右边距" << "下边距";
        QTest::newRow("中下") << "中下" << "右边距" << "下边距";
        QTest::newRow("左下") << "左下" << "左边距" << "下边距";
    }
    void pageNumberMarginLabels()
    {
        QFETCH(QString, position);
        QFETCH(QString, horizontal);
        QFETCH(QString, vertical);
        PageNoAreaSetDlg dialog(1);
        QSignalSpy moved(&dialog, &PageNoAreaSetDlg::sigPosChanged);
        auto *align = child<QComboBox>(&dialog, "combox_align");
        // The detour guarantees at least one signal. Selecting the entry that is already current
        // emits nothing, and a fresh dialog stands at 右上, so that row would otherwise leave the
        // spy empty and last() without an element. In the 中下 row the detour itself is the change
        // that gets recorded.
        align->setCurrentText(QStringLiteral("中下"));
        align->setCurrentText(position);
        QCOMPARE(child<QLabel>(&dialog, "label_margin_h")->text(), horizontal);
        QCOMPARE(child<QLabel>(&dialog, "label_margin_v")->text(), vertical);
        QCOMPARE(moved.last(), (QVariantList{position, 15, 15}));
    }

    // The digits are a minimum width: 7 with 4 digits becomes 0007, 12345 is not cut to 4, and a
    // width of 0 adds nothing. Without filling, the width has no effect.
    void pageNumberText_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("digits");
        QTest::addColumn<bool>("fill");
        QTest::addColumn<QString>("text");
        QTest::newRow("filled") << 7 << 4 << true << "P0007S";
        QTest::newRow("longer than the digits") << 12345 << 4 << true << "P12345S";
        QTest::newRow("no digits") << 7 << 0 << true << "P7S";
        QTest::newRow("not filled") << 7 << 4 << false << "P7S";
    }
    void pageNumberText()
    {
        QFETCH(int, start);
        QFETCH(int, digits);
        QFETCH(bool, fill);
        QFETCH(QString, text);
        PageNoAreaSetDlg dialog(2);
        QSignalSpy format(&dialog, &PageNoAreaSetDlg::sigFormatChanged);
        child<QLineEdit>(&dialog, "edit_prefix")->setText("P");
        child<QLineEdit>(&dialog, "edit_suffix")->setText("S");
        child<QSpinBox>(&dialog, "spinBox_no_len")->setValue(digits);
        child<QSpinBox>(&dialog, "spinBox_startNo")->setValue(start);
        // click() toggles the box, so it is pressed only when its state differs from the row's.
        // Unlike setChecked(), it also emits clicked(), as a press by the operator would.
        if (child<QCheckBox>(&dialog, "checkBox_fill_zero")->isChecked() != fill)
            child<QCheckBox>(&dialog, "checkBox_fill_zero")->click();
        QCOMPARE(dialog.formatPageNo(), text);
        // The text last announced must equal what the dialog returns when asked, or a listener
        // would show another number than the one used.
        QCOMPARE(format.last().first().toString(), text);
    }

    void pageNumberTypedTextAndFont()
    {
        putSetting(SettingsKey::pageNoPrefix, "P");
        SettingsHelper::loadSettings();
        PageNoAreaSetDlg dialog(1);
        QSignalSpy format(&dialog, &PageNoAreaSetDlg::sigFormatChanged);
        QSignalSpy font(&dialog, &PageNoAreaSetDlg::sigFontChanged);
        child<QLineEdit>(&dialog, "edit_inputNo")->setText("A-3");
        // In this mode the typed text follows the stored prefix as it stands, neither parsed as a
        // number nor padded: "P" and "A-3" give "PA-3".
        QCOMPARE(format.last().first().toString(), QStringLiteral("PA-3"));
        child<QSpinBox>(&dialog, "spinBox_fontSize")->setValue(9);
        child<QCheckBox>(&dialog, "checkBox_bold")->click();
        child<QCheckBox>(&dialog, "checkBox_deleteline")->click();
        // One signal for each edit, carrying a code for the attribute and its new value: 2 comes
        // with the font size, 3 with bold and 6 with the strike-out box. The two true values rely
        // on both boxes starting unchecked.
        QCOMPARE(font.count(), 3);
        QCOMPARE(font.at(0), (QVariantList{2, 9}));
        QCOMPARE(font.at(1), (QVariantList{3, true}));
        QCOMPARE(font.at(2), (QVariantList{6, true}));
    }

    void pageNumberDialogWritesItsKeysOnlyOnOk()
    {
        const auto before = storedSettings();
        {
            PageNoAreaSetDlg dialog(2);
            child<QSpinBox>(&dialog, "spinBox_startNo")->setValue(30);
            child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Cancel)->click();
        }
        QCOMPARE(changedKeys(before, storedSettings()), QStringList());

        PageNoAreaSetDlg dialog(2);
        child<QComboBox>(&dialog, "combox_align")->setCurrentText(QStringLiteral("左下"));
        child<QSpinBox>(&dialog, "spinBox_startNo")->setValue(30);
        child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const auto after = storedSettings();
        // Only the position and the start number were edited, yet all fourteen keys appear,
        // because OK writes the whole record and a fresh file has no entries for them. A new key
        // in the dialog has to be added to this list.
        QCOMPARE(changedKeys(before, after),
                 sorted({"pageno/area", "pageno/margins-hor", "pageno/margins-ver", "pageno/font-family",
                         "pageno/font-size", "pageno/font-bold", "pageno/font-italic", "pageno/font-underline",
                         "pageno/font-deleteline", "pageno/suffix", "pageno/prefix", "pageno/no-len",
                         "pageno/no-start", "pageno/no-zero"}));
        QCOMPARE(after.value("pageno/area"), QStringLiteral("左下"));
        QCOMPARE(after.value("pageno/no-start"), QStringLiteral("30"));
        QCOMPARE(after.value("pageno/font-family"), QStringLiteral("黑体"));
        // Reopened, the numbers start again at 1.
        PageNoAreaSetDlg again(2);
        QCOMPARE(child<QSpinBox>(&again, "spinBox_startNo")->value(), 1);
        // The position does come back, unlike the start number, although 30 was stored for that.
        // No loadSettings() runs in between, so saving alone must make the position available to
        // the next dialog.
        QCOMPARE(child<QComboBox>(&again, "combox_align")->currentText(), QStringLiteral("左下"));
    }

    void colourDialogPreviewsAndSaves()
    {
        // Cleared and reloaded before the snapshot, so that saving counts as a change for all
        // three keys, including the saturation that stays at its default.
        clearGroup(QStringLiteral("colour"));
        SettingsHelper::loadSettings();
        const auto before = storedSettings();
        ImageColourSetDlg dialog;
        auto *brightness = child<QSlider>(&dialog, "slider_brightness");
        auto *contrast = child<QSlider>(&dialog, "slider_contrast");
        auto *saturation = child<QSlider>(&dialog, "slider_saturation");
        QCOMPARE(brightness->value(), appSettings.colour.brightness);
        QCOMPARE(contrast->value(), 100);
        QCOMPARE(saturation->value(), 100);
        auto *preview = child<QLabel>(&dialog, "label_preview");
        QCOMPARE(preview->text(), QStringLiteral("预览"));
        // QLabel holds either a text or a pixmap, so until an image is set there is only the
        // placeholder text. The pointer may be null, hence the check before isNull().
        QVERIFY(!preview->pixmap() || preview->pixmap()->isNull());

        // cv::Mat takes rows before columns: this is an upright picture 200 wide and 300 high, in
        // one even grey, so any pixel inside it can serve as the sample.
        dialog.setImage(cv::Mat(300, 200, CV_8UC3, cv::Scalar(120, 120, 120)));
        QVERIFY(preview->pixmap() && !preview->pixmap()->isNull());
        // The colour is copied out now because the label's pixmap is replaced when a slider moves.
        // The sample lies on the middle column, which stays inside the picture whatever width the
        // preview scales it to.
        const QColor plain = preview->pixmap()->toImage().pixelColor(preview->pixmap()->width() / 2, 100);
        contrast->setValue(150);
        QCOMPARE(child<QSpinBox>(&dialog, "spinBox_contrast")->value(), 150);
        const QColor stronger = preview->pixmap()->toImage().pixelColor(preview->pixmap()->width() / 2, 100);
        // Shows that moving the slider redraws the preview without another setImage(). Only a
        // difference is required, not its direction.
        QVERIFY(stronger != plain);
        // The slider and its spin box drive each other: contrast was set through the slider above,
        // brightness is set through the spin box here.
        child<QSpinBox>(&dialog, "spinBox_brightness")->setValue(-40);
        QCOMPARE(brightness->value(), -40);

        child<QPushButton>(&dialog, "btn_save")->click();
        const auto after = storedSettings();
        QCOMPARE(changedKeys(before, after), sorted({"colour/brightness", "colour/contrast", "colour/saturation"}));
        // Contrast and saturation are percentages in the dialog but factors with two decimals in
        // the file, so 150 is stored as 1.50. Brightness is stored as the plain integer.
        QCOMPARE(after.value("colour/contrast"), QStringLiteral("1.50"));
        QCOMPARE(after.value("colour/saturation"), QStringLiteral("1.00"));
        QCOMPARE(after.value("colour/brightness"), QStringLiteral("-40"));
    }

    void colourDialogCancelWritesNothing()
    {
        const auto before = storedSettings();
        ImageColourSetDlg dialog;
        child<QSlider>(&dialog, "slider_contrast")->setValue(30);
        child<QPushButton>(&dialog, "btn_cancel")->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(changedKeys(before, storedSettings()), QStringList());
    }

    // A quality that matches a preset checks that preset and leaves the custom field at 0, as 45
    // and 95 do; 70 matches none and goes into the custom field. Unrecognised values, 99 for
    // colour and 3 for black and white, fall back to the JPEG and G4 buttons.
    void compressionDialogShowsTheStoredChoices_data()
    {
        QTest::addColumn<int>("colour");
        QTest::addColumn<int>("bw");
        QTest::addColumn<int>("jpeg");
        QTest::addColumn<int>("quality");
        QTest::addColumn<QString>("checkedColour");
        QTest::addColumn<QString>("checkedBw");
        QTest::addColumn<QString>("checkedQuality");
        QTest::addColumn<int>("customValue");
        QTest::newRow("presets") << 15 << 7 << 12 << 45 << "radio_tif_color_lzw" << "radio_tif_bw_g3"
                                 << "radio_jpeg_quality_low" << 0;
        QTest::newRow("custom quality") << 16 << 16 << 12 << 70 << "radio_tif_color_none" << "radio_tif_bw_none"
                                        << "radio_jpeg_quality_custom" << 70;
        QTest::newRow("unknown values") << 99 << 3 << 12 << 95 << "radio_tif_color_jpeg" << "radio_tif_bw_g4"
                                        << "radio_jpeg_quality_high" << 0;
    }
    void compressionDialogShowsTheStoredChoices()
    {
        QFETCH(int, colour);
        QFETCH(int, bw);
        QFETCH(int, jpeg);
        QFETCH(int, quality);
        QFETCH(QString, checkedColour);
        QFETCH(QString, checkedBw);
        QFETCH(QString, checkedQuality);
        QFETCH(int, customValue);
        // The record begins with black and white, then colour, the reverse of the first two data
        // columns. Swapped, the values would still compile and check the wrong buttons.
        SettingsHelper::setSettingsValueOfCompression({bw, colour, jpeg, quality});
        ImageCompressSetDlg dialog;
        QVERIFY(dialog.findChild<QRadioButton *>(checkedColour)->isChecked());
        QVERIFY(dialog.findChild<QRadioButton *>(checkedBw)->isChecked());
        QVERIFY(dialog.findChild<QRadioButton *>(checkedQuality)->isChecked());
        QCOMPARE(child<QSpinBox>(&dialog, "spinBox_jpeg_quality")->value(), customValue);
        QVERIFY(child<QRadioButton>(&dialog, "radio_jpeg_lossless")->isHidden());
        // Every row stores 12 for JPEG, the choice that keeps the quality frame enabled; the
        // disabled state is covered by the next test.
        QVERIFY(child<QFrame>(&dialog, "frame_jpg_quality")->isEnabled());
    }

    void compressionDialogWritesItsFourKeys()
    {
        // Set before the snapshot, so that all four keys already have values and only real
        // differences are reported afterwards.
        SettingsHelper::setSettingsValueOfCompression({8, 12, 12, 70});
        const auto before = storedSettings();
        {
            ImageCompressSetDlg dialog;
            child<QRadioButton>(&dialog, "radio_tif_bw_none")->click();
            child<QPushButton>(&dialog, "btn_cancel")->click();
        }
        QCOMPARE(changedKeys(before, storedSettings()), QStringList());

        ImageCompressSetDlg dialog;
        auto *frame = child<QFrame>(&dialog, "frame_jpg_quality");
        child<QRadioButton>(&dialog, "radio_jpeg_none")->click();
        QVERIFY(!frame->isEnabled());
        child<QRadioButton>(&dialog, "radio_tif_color_lzw")->click();
        child<QPushButton>(&dialog, "btn_confirm")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const auto after = storedSettings();
        // Two of the four keys differ, since black and white and quality keep their values.
        // Disabling the quality frame must not reset the stored 70, which is needed again when
        // JPEG is chosen later.
        QCOMPARE(changedKeys(before, after), sorted({"compression/jpeg_compression", "compression/tif_color"}));
        QCOMPARE(after.value("compression/jpeg_compression"), QStringLiteral("16"));
        QCOMPARE(after.value("compression/jpeg_quality"), QStringLiteral("70"));
        QCOMPARE(compressionParam.tifColor, 15);

        ImageCompressSetDlg reopened;
        // The frame's state must also be right straight after construction, from the stored choice
        // alone and before any button is clicked.
        QVERIFY(!child<QFrame>(&reopened, "frame_jpg_quality")->isEnabled());
        child<QRadioButton>(&reopened, "radio_jpeg_jpeg")->click();
        QVERIFY(child<QFrame>(&reopened, "frame_jpg_quality")->isEnabled());
    }
};

// Supplies main() with the application object that widgets need before they are created. The moc
// include has to follow the class, because a Q_OBJECT class defined in a .cpp file gets its
// meta-object code only that way.
QTEST_MAIN(TestImageDialogs)
#include "tst_imagedialogs.moc"
