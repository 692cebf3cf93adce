#pragma once

#include <QKeySequence>

class QObject;

// The key of a registered control (an action or a push or tool button), chosen by the control's
// dynamic property "actionType" ("QAction", "QPushButton" or "QToolButton"). Controls of another
// kind have no key here.
namespace ShortcutControl {

QKeySequence shortcut(const QObject *control);

// False when the control is of no known kind (nothing is set then).
bool setShortcut(QObject *control, const QKeySequence &keys);

// The control kind is one of the three that can carry a key.
bool isShortcutKind(const QObject *control);

} // namespace ShortcutControl
