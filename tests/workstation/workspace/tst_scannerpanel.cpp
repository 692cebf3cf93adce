// The scanning panel's per-source options and request filling on real widgets and a real
// scanner.json in a program folder of the test's own.
#include "jsonutil.h"
#include "scanneroptions.h"
#include "staticdata.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Widgets standing in for the form.
struct PanelWidgets
{
    // Every widget is created as a child of owner, so owner's destructor deletes them all. The
    // pointers in panel are therefore good only while this PanelWidgets lives.
    QWidget owner;
    ScannerPanel panel;
    PanelWidgets()
    {
        // The loops run over the addresses of panel's pointers, so each assignment lands in panel
        // itself and not in a copy.
        for (QComboBox **c : {&panel.device, &panel.devType, &panel.scanMode, &panel.paperSize, &panel.imgColor,
                              &panel.imgDpi, &panel.paperDir, &panel.fileSuffix, &panel.fileCompression,
                              &panel.quality})
            *c = new QComboBox(&owner);
        for (QSpinBox **s : {&panel.brightness, &panel.contrast, &panel.blankPageSensitivity, &panel.codeNext,
                             &panel.codeLength})
            *s = new QSpinBox(&owner);
        // A QSpinBox clamps to 0-99 by default; without the wider range the 12345 set in
        // requestFromThePanel would become 99.
        panel.codeNext->setRange(0, 99999999);
        panel.codeLength->setRange(1, 99);
        for (QCheckBox **c : {&panel.showUi, &panel.ignoreBlankPage, &panel.overlap, &panel.priorityQuality,
                              &panel.edgeRepair})
            *c = new QCheckBox(&owner);
        panel.codePrefix = new QLineEdit(&owner);
        panel.codeSuffix = new QLineEdit(&owner);
        // Runs once every pointer is set. Besides the combo items it sets up the spin boxes: the
        // brightness minimum and contrast step checked below come from here.
        ScannerOptions::fillCombos(panel);
        // The first item added to an empty combo becomes current, so a panel left alone has
        // "scanner A" as its source.
        panel.device->addItems({"scanner A", "scanner B"});
    }
};

// Tests that need widgets build their own PanelWidgets, so no widget state passes between them;
// m_home and the environment variable set from it are shared.
class TestScannerPanel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    // Qt Test calls this before the other slots, so the variable is in place before any of them
    // reads or writes a file.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("VORN_HOME", QFile::encodeName(m_home.path()));
    }

    void combosOfferTheFixedItems()
    {
        PanelWidgets w;
        const ScannerPanel &p = w.panel;
        QCOMPARE(ScannerOptions::comboItemTexts(p.paperSize),
                 (QStringList{"自动", "A5", "A4", "A3", "A2", "A1", "B5", "B4", "B3"}));
        // Index 3 is A3 in the list just compared; the item carries a number apart from its text.
        QCOMPARE(p.paperSize->itemData(3).toInt(), 11);
        QCOMPARE(p.imgDpi->count(), 14);
        QCOMPARE(p.imgDpi->currentText(), QString("300"));
        QCOMPARE(p.paperDir->currentText(), QString("0°"));
        QCOMPARE(p.paperDir->itemData(4).toInt(), 360);
        QCOMPARE(p.fileSuffix->currentData().toInt(), 200);
        QCOMPARE(ScannerOptions::comboItemTexts(p.fileSuffix).at(2), QString("TIF(JPEG)"));
        QCOMPARE(p.fileSuffix->itemData(12).toInt(), 251);
        QCOMPARE(p.quality->currentData().toInt(), 60);
        QCOMPARE(p.brightness->minimum(), -1000);
        QCOMPARE(p.contrast->singleStep(), 100);
    }

    void storedOptionsAreAppliedAndMissingOnesCleared()
    {
        PanelWidgets w;
        const ScannerPanel &p = w.panel;
        // Brightness and showUi are missing from the options below and must fall back to 0 and
        // unchecked; A3 must give way to the stored A4.
        p.brightness->setValue(300);
        p.showUi->setChecked(true);
        p.paperSize->setCurrentText("A3");
        QVariantMap options{{"source", "scanner B"}, {"dpi", "600"}, {"paper-size", "A4"},
                            {"pixtype", "黑白"}, {"contrast", 200}, {"check-overlap", true}};
        ScannerOptions::applyOptions(p, options);
        QCOMPARE(p.device->currentText(), QString("scanner B"));
        QCOMPARE(p.imgDpi->currentText(), QString("600"));
        QCOMPARE(p.paperSize->currentText(), QString("A4"));
        // The option holds the item's text, while the number is that item's data.
        QCOMPARE(p.imgColor->currentData().toInt(), 0);
        QCOMPARE(p.brightness->value(), 0);
        QCOMPARE(p.contrast->value(), 200);
        QVERIFY(!p.showUi->isChecked());
        QVERIFY(p.overlap->isChecked());
        // A resolution no longer offered leaves the combo as it was.
        ScannerOptions::applyOptions(p, {{"dpi", "250"}});
        QCOMPARE(p.imgDpi->currentText(), QString("600"));
    }

    void optionsRoundTripThroughScannerJson()
    {
        PanelWidgets w;
        const ScannerPanel &p = w.panel;
        p.device->setCurrentText("scanner B");
        p.devType->setCurrentIndex(1);
        p.paperSize->setCurrentText("A4");
        p.brightness->setValue(-200);
        p.ignoreBlankPage->setChecked(true);
        JsonUtil::saveScannerConfig(ScannerOptions::collectOptions(p));
        // Saving also updates the global currentScanSource from the collected options.
        QCOMPARE(currentScanSource, QString("scanner B"));

        QFile file(JsonUtil::scannerFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(root.value("source").toString(), QString("scanner B"));
        // This is the class's only call that saves, so scanner B's entry is the first in devs.
        const QJsonObject dev = root.value("devs").toArray().at(0).toObject();
        QCOMPARE(dev.keys().size(), 15);
        QCOMPARE(dev.value("paper-size").toString(), QString("A4"));
        QCOMPARE(dev.value("source-type").toString(), QString("高扫"));
        QCOMPARE(dev.value("brightness").toInt(), -200);
        QCOMPARE(dev.value("ignore-blank-page").toBool(), true);

        // A fresh panel starts on scanner A with default values, so equal maps show that the
        // changed options came back from what was saved, and that the untouched ones agree too.
        PanelWidgets other;
        ScannerOptions::applyOptions(other.panel, ScannerOptions::optionsOfSource("scanner B"));
        QCOMPARE(ScannerOptions::collectOptions(other.panel), ScannerOptions::collectOptions(p));
    }

    void sourcesFromTheServersFile()
    {
        const QString ini = m_home.filePath("winId.ini");
        {
            // The inner scope destroys the QSettings, which writes the file out before
            // readScanSources opens it.
            QSettings s(ini, QSettings::IniFormat);
            s.setIniCodec("UTF-8");
            s.setValue("sys/scan_sources", "WIA-one|扫描仪 2|wia-three|扫描仪 2");
        }
        const QStringList all = ScannerOptions::readScanSources(ini);
        QCOMPARE(all.size(), 4);
        // The prefix is matched in either case, dropping "WIA-one" and "wia-three"; duplicates
        // stay and order is kept.
        QCOMPARE(ScannerOptions::withoutWiaSources(all), (QStringList{"扫描仪 2", "扫描仪 2"}));
        // A file that does not exist gives one empty string, not an empty list, so isEmpty() on
        // the result does not detect it.
        QCOMPARE(ScannerOptions::readScanSources(m_home.filePath("none.ini")), QStringList{QString()});
    }

    void requestFromThePanel()
    {
        PanelWidgets w;
        const ScannerPanel &p = w.panel;
        p.codePrefix->setText("A-");
        p.codeNext->setValue(7);
        p.codeLength->setValue(4);
        p.fileSuffix->setCurrentText("TIF(LZW)");
        p.scanMode->setCurrentIndex(1);
        p.imgDpi->setCurrentText("600");
        p.paperDir->setCurrentText("90°");
        p.brightness->setValue(100);
        // Operation 1 is an append. The number comes from codeNext, not from the selected file:
        // "A-", then 7 padded to four digits, then the format's ending give A-0007.tif, although
        // A-0003.jpg is passed.
        const stScannerOpt append = ScannerOptions::requestFromPanel(p, 1, "/d", "/d/A-0003.jpg");
        QCOMPARE(append.scanner_file_format, 500);
        QVERIFY(append.duplex_enabled);
        QCOMPARE(append.dpi, 600.0f);
        QCOMPARE(append.angle, 90.0f);
        QCOMPARE(append.brightness, 100.0f);
        QCOMPARE(append.scanQuality, 60);
        QCOMPARE(append.source, QString("scanner A"));
        QCOMPARE(ScannerOptions::appendTargetPath(append), QString("/d/A-0007.tif"));
        // Operation 4 does not take the panel's format: TIF(LZW) is still chosen, yet the result
        // is 200, the number of the default item.
        QCOMPARE(ScannerOptions::requestFromPanel(p, 4, "", "").scanner_file_format, 200);
        // codeLength is a minimum width: with 4 set, the five digits of 12345 are kept whole.
        p.codeNext->setValue(12345);
        p.fileSuffix->setCurrentIndex(0);
        QCOMPARE(ScannerOptions::appendTargetPath(ScannerOptions::requestFromPanel(p, 1, "/d", "")),
                 QString("/d/A-12345.jpg"));
    }
};

// QTEST_MAIN creates the QApplication that widgets need before any is built.
QTEST_MAIN(TestScannerPanel)
#include "tst_scannerpanel.moc"
