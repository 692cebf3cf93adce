#pragma once

#include <QString>

class QWidget;

namespace vorn {

// The fading toast behind UiHelper::showToast (kept above other windows) and Utils::showToast
// (not kept above). The window deletes itself when the 3 s fade ends; the pointer is for
// observers only. With a test prompter installed nothing is shown: the toast is recorded and
// nullptr returned.
QWidget *showFadingToast(const QString &message, const QString &textColor,
                         const QString &backgroundColor, bool stayOnTop);

} // namespace vorn
