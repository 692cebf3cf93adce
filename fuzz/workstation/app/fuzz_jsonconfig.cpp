// The JSON files the workstation reads beside the program, each given the input as its content:
// shortcut.json, scanner.json, schemes.json and ocr_cfg.json, read by their own readers.
#include "fuzztarget.h"
#include "jsonutil.h"
#include "ocrschemes.h"
#include "ruleschemes.h"
#include "testprompter.h"

#include <QMainWindow>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzTarget::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vorn::TestPrompter prompter; // toasts and boxes recorded, never shown
    FuzzTarget::write(data, size, QStringLiteral("shortcut.json"));
    JsonUtil::loadShortcuts();
    FuzzTarget::write(data, size, QStringLiteral("scanner.json"));
    JsonUtil::loadScannerConfig();
    const QString schemes = FuzzTarget::write(data, size, QStringLiteral("schemes.json"));
    QJsonObject object;
    RuleSchemes::readSchemes(schemes, object);
    RuleSchemes::schemeNames(schemes);
    // One switcher of one window, loading the file again for each input as the main window does:
    // its menu and actions are made again each time, the last ones let go.
    static QMainWindow window;
    static OcrSchemeSwitcher switcher(&window, FuzzTarget::folder().filePath(QStringLiteral("ocr_cfg.json")));
    FuzzTarget::write(data, size, QStringLiteral("ocr_cfg.json"));
    switcher.loadOcrConfig();
    return 0;
}
