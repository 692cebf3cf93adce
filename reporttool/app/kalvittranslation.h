#pragma once
// The Chinese texts of the report tool and its library (tabulon_zh.qm, built from tabulon_zh.ts
// beside the programs).

#include <QString>

class QTranslator;

namespace Kalvit {

// Loads folder/tabulon_zh.qm into translator and installs it when the system locale is Chinese;
// under any other locale the texts stay as written. Returns whether it was installed.
bool installTranslation(QTranslator &translator, const QString &folder);

} // namespace Kalvit
