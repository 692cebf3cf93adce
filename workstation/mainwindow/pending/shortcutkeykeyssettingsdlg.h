#pragma once

#include <QList>
#include <QWidget>

// Stands in for the shortcut guide until the frame's own lands: an empty widget.
class ShortcutkeykeysSettingsDlg : public QWidget
{
    Q_OBJECT
public:
    explicit ShortcutkeykeysSettingsDlg(const QList<QObject *> &controls, QWidget *parent = nullptr)
        : QWidget(parent)
    {
        Q_UNUSED(controls)
        setObjectName(QStringLiteral("ShortcutkeykeysSettingsDlg"));
    }
};
