#pragma once

#include <QString>
#include <QVariantMap>

// Reads and writes the two JSON files beside the program: shortcut.json (the operator's keys of
// the image and cataloguing controls, seeded from ":/config/shortcut.json") and scanner.json (the
// scan options last used with each scan source). Loading fills the process-wide values
// imageProcessShortcuts, currentScanSource and scanSourceOptions (staticdata.h).
// Each operation opens and closes its file within the call. GUI thread only.
class JsonUtil
{
public:
    static QString shortcutFilePath();
    static QString scannerFilePath();

    // Makes sure shortcut.json exists, loads it, then loads scanner.json.
    static void init();

    // Fills imageProcessShortcuts from the "ImageProcess" group; false when the file cannot be read.
    static bool loadShortcuts();

    // Sets currentScanSource and fills scanSourceOptions; creates an empty file when there is none.
    // False when the file cannot be opened.
    static bool loadScannerConfig();

    // Stores one source's options (with their "source" member) in place of that source's earlier
    // options, makes it the chosen source and reloads the file.
    static void saveScannerConfig(const QVariantMap &options);

    // Stores the key of one action of a group in shortcut.json. The loaded values are left as
    // they are: the caller applies the key to its control.
    static void setShortcutValue(const QString &group, const QString &action, const QString &key);
};
