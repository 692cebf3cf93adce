#pragma once

#include <QKeySequence>
#include <QObject>

// A system-wide hot key: activated() is emitted when the key is pressed, whichever program
// has the keyboard focus. On X11 the key is grabbed on the root window (also with Caps Lock
// and Num Lock on); a key another program has grabbed cannot be had, and setShortcut() then
// returns false. Without an X11 session (Wayland, offscreen) no key can be set.
class QxtGlobalShortcut : public QObject
{
    Q_OBJECT
public:
    explicit QxtGlobalShortcut(QObject *parent = nullptr);
    ~QxtGlobalShortcut() override;

    // Releases the current key, then grabs the first key of shortcut. True when the grab
    // succeeded; on failure no key is held, the warning "QxtGlobalShortcut failed to
    // register:" is logged and shortcut() still returns the key asked for.
    bool setShortcut(const QKeySequence &shortcut);
    QKeySequence shortcut() const { return m_shortcut; }

    // A disabled shortcut keeps its key but emits nothing. Enabled from construction.
    bool isEnabled() const { return m_enabled; }

public slots:
    void setEnabled(bool enabled = true);

signals:
    void activated();

private:
    friend class GlobalShortcutFilter;
    void releaseKey();

    QKeySequence m_shortcut;
    bool m_enabled = true;
    bool m_registered = false;
    quint32 m_keycode = 0;
    quint32 m_modifiers = 0;
};
