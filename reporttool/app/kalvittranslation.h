#pragma once
// The Chinese texts of the report tool and its library (tabulon_zh.qm, built from tabulon_zh.ts
// beside the programs).

#include <QString>

class QTranslator;

namespace Kalvit {

// When the system locale is Chinese: installs folder/tabulon_zh.qm in tool and Qt's own Chinese
// texts (its buttons and standard dialogs, from the Qt translations folder) in qt; under any
// other locale the texts stay as written. Returns whether the tool's translation was installed.
bool installTranslation(QTranslator &tool, QTranslator &qt, const QString &folder);

} // namespace Kalvit
