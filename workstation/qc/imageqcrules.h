#pragma once

#include "imageqcmodel.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

// The rule settings of one image check run, filled from the tool's form before the run and read
// unchanged by the run task.
struct stImageQcCfg
{
    bool showErr = false;
    bool dpiEnabled = true;
    bool paperEnabled = true;
    bool memsizeEnabled = true;
    bool colorModeEnabled = true;
    bool formatEnabled = true;
    bool angleEnabled = true;
    QStringList papers{QStringLiteral("A4")};
    QVector<qint32> dpis{300};
    QStringList formats{QStringLiteral("JPG")};
    QStringList colorModes{QStringLiteral("彩色")};
    qint64 memsizeMin = 20;
    qint64 memsizeMax = 307200;
    float angle = 5.0f;
    float paperThreshold = 0.5f;
};

// Measuring and judging one page image by the six image rules. No widget, no state: safe on the
// run task while the GUI thread waits.
namespace ImageQcRules {

// Length in millimetres to 1/100 mm. A resolution of 0 (or less) gives infinity, so such an
// image is larger than every paper.
float pixelsToMm(int pixels, int resolution);

// The smallest paper, walked A4 to A0, whose area (widened by the tolerance in percent) holds the
// image's area; "超A0" when none does.
QString paperSizeName(int width, int height, int xResolution, int yResolution, float tolerance);

// A new record for the file: "图像损坏" when its header cannot be read, else its texts; the
// skew is measured only when the skew rule is on.
std::unique_ptr<stImageQcInfo> measureImage(const QString &path, const stImageQcCfg &cfg);

// Writes the record's verdict from its texts and the settings.
void judgeResult(stImageQcInfo &info, const stImageQcCfg &cfg);

// The image files under folder: its own first, by name without regard to case, then each
// subfolder's, depth first; hidden files and folders are left out. Appended to paths.
void collectImages(const QString &folder, QStringList &paths);

} // namespace ImageQcRules
