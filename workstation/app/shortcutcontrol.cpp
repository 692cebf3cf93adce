/*
 * Gives actions and buttons one shortcut interface, choosing the type by the control's
 * "actionType" property and confirming it with a cast, so a control without a matching property
 * has no shortcut here.
 */
#include "shortcutcontrol.h"

#include <QAbstractButton>
#include <QAction>
#include <QVariant>

namespace {

QAction *asAction(const QObject *control)
{
    if (control->property("actionType").toString() != QLatin1String("QAction"))
        return nullptr;
    // The cast yields null if the property names a type the object does not have. Constness is
    // dropped so that readers and setShortcut() can share this helper.
    return qobject_cast<QAction *>(const_cast<QObject *>(control));
}

QAbstractButton *asButton(const QObject *control)
{
    const QString kind = control->property("actionType").toString();
    if (kind != QLatin1String("QPushButton") && kind != QLatin1String("QToolButton"))
        return nullptr;
    return qobject_cast<QAbstractButton *>(const_cast<QObject *>(control));
}

} // namespace

namespace ShortcutControl {

QKeySequence shortcut(const QObject *control)
{
    if (QAction *action = asAction(control))
        return action->shortcut();
    if (QAbstractButton *button = asButton(control))
        return button->shortcut();
    return QKeySequence();
}

bool setShortcut(QObject *control, const QKeySequence &keys)
{
    if (QAction *action = asAction(control)) {
        action->setShortcut(keys);
        return true;
    }
    if (QAbstractButton *button = asButton(control)) {
        button->setShortcut(keys);
        return true;
    }
    // Reached when neither helper accepts the control, which is left unchanged.
    return false;
}

bool isShortcutKind(const QObject *control)
{
    return asAction(control) || asButton(control);
}

} // namespace ShortcutControl
