/*
 * Carries the scanning panel's state between its widgets, the options stored per source and the
 * scan requests. fillCombos has to run first, since the other functions rely on the item texts and
 * item data it sets up. Options travel as item texts: applyOptions and collectOptions walk the
 * same three key tables, so a widget added to a table is both shown and stored. Requests travel as
 * item data, which requestFromPanel converts to numbers and flags. The device combo is not filled
 * here, so it needs its items before a stored source can be selected.
 */
#include "scanneroptions.h"

#include "filenaming.h"
#include "staticdata.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>

namespace ScannerOptions {

namespace {

// One combo entry: text is UTF-8 and doubles as the stored option value, data is what a request
// carries.
struct Item
{
    const char *text;
    QVariant data;
};

void fill(QComboBox *combo, const QList<Item> &items)
{
    combo->clear();
    for (const Item &item : items)
        combo->addItem(QString::fromUtf8(item.text), item.data);
}

// A text that no item has gives index -1, which leaves the combo with nothing selected, so the
// text must match one of the filled items.
void select(QComboBox *combo, const char *text)
{
    combo->setCurrentIndex(combo->findText(QString::fromUtf8(text), Qt::MatchExactly));
}

// Combo keys of the stored options, in the order they are applied.
QList<QPair<QString, QComboBox *>> comboKeys(const ScannerPanel &panel)
{
    // fileSuffix, fileCompression and quality have no key here, so they keep their selection when
    // another source's options are applied.
    return {{QStringLiteral("source"), panel.device},       {QStringLiteral("source-type"), panel.devType},
            {QStringLiteral("paper-face"), panel.scanMode}, {QStringLiteral("pixtype"), panel.imgColor},
            {QStringLiteral("dpi"), panel.imgDpi},          {QStringLiteral("paper-size"), panel.paperSize},
            {QStringLiteral("angle"), panel.paperDir}};
}

QList<QPair<QString, QCheckBox *>> checkKeys(const ScannerPanel &panel)
{
    return {{QStringLiteral("show-ui"), panel.showUi},
            {QStringLiteral("ignore-blank-page"), panel.ignoreBlankPage},
            {QStringLiteral("check-overlap"), panel.overlap},
            {QStringLiteral("priority-quality"), panel.priorityQuality},
            {QStringLiteral("remove-black-frame"), panel.edgeRepair}};
}

QList<QPair<QString, QSpinBox *>> spinKeys(const ScannerPanel &panel)
{
    return {{QStringLiteral("brightness"), panel.brightness},
            {QStringLiteral("contrast"), panel.contrast},
            {QStringLiteral("ignore-blank-page-sensitivity"), panel.blankPageSensitivity}};
}

// A missing key or a text that is no number, such as "abc", fails the conversion and yields 0; a
// stored "200" yields 200.
int storedInt(const QVariantMap &options, const QString &key)
{
    bool ok = false;
    const int value = options.value(key).toInt(&ok);
    return ok ? value : 0;
}

} // namespace

QStringList comboItemTexts(QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts.append(combo->itemText(i));
    return texts;
}

void fillCombos(const ScannerPanel &panel)
{
    // Stored options hold these texts, so renaming an item makes options saved under the old text
    // match nothing.
    fill(panel.devType, {{"平板", false}, {"高扫", true}});
    fill(panel.scanMode, {{"单面扫描", false}, {"双面扫描", true}});
    fill(panel.paperSize, {{"自动", 0}, {"A5", 5}, {"A4", 1}, {"A3", 11}, {"A2", 21}, {"A1", 20},
                           {"B5", 2}, {"B4", 6}, {"B3", 12}});
    fill(panel.imgColor, {{"彩色", 2}, {"黑白", 0}, {"灰度图", 1}});
    panel.imgDpi->clear();
    // The uneven low steps are listed; the loop below adds 200 to 1200 by hundreds, 14 items in
    // all.
    for (int dpi : {75, 100, 150})
        panel.imgDpi->addItem(QString::number(dpi), dpi);
    for (int dpi = 200; dpi <= 1200; dpi += 100)
        panel.imgDpi->addItem(QString::number(dpi), dpi);
    select(panel.imgDpi, "300");
    fill(panel.paperDir, {{"0°", 0}, {"90°", 90}, {"180°", 180}, {"270°", 270}, {"自动", 360}});
    select(panel.paperDir, "0°");
    fill(panel.fileSuffix, {{"JPG", 200}, {"TIF", 600}, {"TIF(JPEG)", 803}, {"TIF(LZW)", 500},
                            {"TIF(Group3)", 700}, {"TIF(Group4)", 800}, {"BMP", 100}, {"多页TIF", 900},
                            {"多页TIF(JPEG)", 905}, {"多页TIF(LZW)", 906}, {"多页TIF(Group3)", 901},
                            {"多页TIF(Group4)", 902}, {"PDF", 251}});
    panel.fileSuffix->setCurrentIndex(0);
    fill(panel.fileCompression, {{"无压缩", 0}, {"JPEG压缩", 6}, {"LZW压缩", 7}, {"PNG压缩", 9},
                                 {"ZIP压缩", 13}});
    fill(panel.quality, {{"高", 100}, {"中", 60}, {"低", 20}});
    select(panel.quality, "中");
    // The range comes before any value because a spin box clamps what it is given: with its
    // default range of 0 to 99, a stored -300 would be shown as 0.
    for (QSpinBox *box : {panel.brightness, panel.contrast}) {
        box->setRange(-1000, 1000);
        box->setValue(0);
        box->setSingleStep(100);
    }
}

QVariantMap optionsOfSource(const QString &source)
{
    return scanSourceOptions.value(source).toMap();
}

// The stored value is compared as text, so a number 300 also finds the item "300". An unknown text
// leaves the current selection alone.
void setComboFromScannerOption(QComboBox *combo, const QVariantMap &options, const QString &key)
{
    const QString text = options.value(key).toString();
    if (comboItemTexts(combo).contains(text))
        combo->setCurrentText(text);
}

void applyOptions(const ScannerPanel &panel, const QVariantMap &options)
{
    // A combo whose key is missing keeps what it showed before, while the numbers and flags below
    // are reset, so nothing of those carries over from the previous source.
    for (const auto &combo : comboKeys(panel)) {
        if (options.contains(combo.first))
            setComboFromScannerOption(combo.second, options, combo.first);
    }
    for (const auto &spin : spinKeys(panel))
        spin.second->setValue(storedInt(options, spin.first));
    for (const auto &check : checkKeys(panel))
        check.second->setChecked(options.value(check.first).toBool());
}

QVariantMap collectOptions(const ScannerPanel &panel)
{
    QVariantMap options;
    // A combo with nothing selected stores an empty text, which applyOptions later skips unless
    // the combo has an empty item.
    for (const auto &combo : comboKeys(panel))
        options.insert(combo.first, combo.second->currentText());
    for (const auto &spin : spinKeys(panel))
        options.insert(spin.first, spin.second->value());
    for (const auto &check : checkKeys(panel))
        options.insert(check.first, check.second->isChecked());
    return options;
}

QStringList readScanSources(const QString &iniPath)
{
    QSettings ini(iniPath, QSettings::IniFormat);
    // The codec must be set before the first read, or source names outside ASCII would be decoded
    // wrongly.
    ini.setIniCodec("UTF-8");
    // A missing file or key reads as an empty text, and splitting that gives a list of one empty
    // name, not an empty list.
    return ini.value(QStringLiteral("sys/scan_sources")).toString().split(QLatin1Char('|'));
}

QStringList withoutWiaSources(const QStringList &sources)
{
    QStringList kept;
    for (const QString &source : sources) {
        if (!source.startsWith(QLatin1String("WIA-"), Qt::CaseInsensitive))
            kept.append(source);
    }
    return kept;
}

// Reads item data, not texts; a combo with nothing selected gives 0 or false. For example, "双面扫描"
// holds true, which toInt turns into 1, so duplex_enabled is set.
stScannerOpt requestFromPanel(const ScannerPanel &panel, int operation, const QString &folder,
                              const QString &selectedFile)
{
    stScannerOpt opt;
    opt.scanner_opt = operation;
    opt.scanner_path = folder;
    opt.scanner_sel_file = selectedFile;
    opt.scanner_code_num = panel.codeNext->value();
    opt.scanner_code_len = panel.codeLength->value();
    opt.scanner_code_prefix = panel.codePrefix->text();
    opt.scanner_code_suffix = panel.codeSuffix->text();
    // A preview takes the format of the "JPG" item whatever the panel shows.
    opt.scanner_file_format =
        operation == SCAN_MODE_PREVIEW ? 200 : panel.fileSuffix->currentData().toInt();
    opt.source = panel.device->currentText();
    opt.feeder_enabled = panel.devType->currentData().toBool();
    opt.duplex_enabled = panel.scanMode->currentData().toInt() != 0;
    opt.paper_size = panel.paperSize->currentData().toInt();
    opt.pixel_type = panel.imgColor->currentData().toInt();
    opt.dpi = float(panel.imgDpi->currentData().toInt());
    opt.compression = panel.fileCompression->currentData().toInt();
    opt.scanQuality = panel.quality->currentData().toInt();
    opt.angle = float(panel.paperDir->currentData().toInt());
    opt.direction = 0;
    opt.brightness = float(panel.brightness->value());
    opt.contrast = float(panel.contrast->value());
    opt.ui_enabled = panel.showUi->isChecked();
    opt.ignore_blank_page = panel.ignoreBlankPage->isChecked();
    opt.check_double_feed = panel.overlap->isChecked();
    return opt;
}

// Only builds the path, without looking at the disk. The extension is appended as returned, with
// no dot added here.
QString appendTargetPath(const stScannerOpt &request)
{
    return request.scanner_path + QLatin1Char('/') + scanFileBaseName(request, request.scanner_code_num)
        + fileExtensionForFormat(request.scanner_file_format);
}

} // namespace ScannerOptions
