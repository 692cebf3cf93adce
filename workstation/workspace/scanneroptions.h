#pragma once

#include "scanrequest.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

// The widgets of the scanning panel that a scan request and the per-source settings are made of.
// The main window points these at its form; tests point them at widgets of their own.
struct ScannerPanel
{
    QComboBox *device = nullptr;
    QComboBox *devType = nullptr;
    QComboBox *scanMode = nullptr;
    QComboBox *paperSize = nullptr;
    QComboBox *imgColor = nullptr;
    QComboBox *imgDpi = nullptr;
    QComboBox *paperDir = nullptr;
    QComboBox *fileSuffix = nullptr;
    QComboBox *fileCompression = nullptr;
    QComboBox *quality = nullptr;
    QSpinBox *brightness = nullptr;
    QSpinBox *contrast = nullptr;
    QSpinBox *blankPageSensitivity = nullptr;
    QCheckBox *showUi = nullptr;
    QCheckBox *ignoreBlankPage = nullptr;
    QCheckBox *overlap = nullptr;
    QCheckBox *priorityQuality = nullptr;
    QCheckBox *edgeRepair = nullptr;
    QLineEdit *codePrefix = nullptr;
    QSpinBox *codeNext = nullptr;
    QSpinBox *codeLength = nullptr;
    QLineEdit *codeSuffix = nullptr;
};

// The scanning panel's contents and the scan options remembered per scan source (scanner.json):
// which items the combos offer, how a source's stored options are shown, how the shown ones are
// stored, and how a request is filled from the panel. GUI thread only.
namespace ScannerOptions {

QStringList comboItemTexts(QComboBox *combo);

// Fills the combos with their fixed items and selects the defaults (300 dpi, 0°, 中, first format);
// sets the ranges of brightness and contrast.
void fillCombos(const ScannerPanel &panel);

// The stored options of a source (empty when it has none).
QVariantMap optionsOfSource(const QString &source);

// Selects the text stored under key when the combo holds exactly that text.
void setComboFromScannerOption(QComboBox *combo, const QVariantMap &options, const QString &key);

// Shows stored options in the panel; missing numbers read 0 and missing flags false.
void applyOptions(const ScannerPanel &panel, const QVariantMap &options);

// The panel's options under the keys of scanner.json (texts of the combos, numbers, flags).
QVariantMap collectOptions(const ScannerPanel &panel);

// The source names the scan server published in winId.ini ("sys/scan_sources", split at '|' with
// empty parts kept).
QStringList readScanSources(const QString &iniPath);
// The names without those beginning "WIA-" (ignoring case).
QStringList withoutWiaSources(const QStringList &sources);

// A request of one operation from the panel, the target folder and the selected file.
stScannerOpt requestFromPanel(const ScannerPanel &panel, int operation, const QString &folder,
                              const QString &selectedFile);

// Where the first page of an append would be filed: folder/name under the naming rule, with the
// extension of the requested file format.
QString appendTargetPath(const stScannerOpt &request);

} // namespace ScannerOptions
