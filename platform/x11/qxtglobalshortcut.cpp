/*
 * Turns a Qt key sequence into an X keycode and modifier mask, grabs that pair on the root window
 * and emits activated() when a press of it arrives. setShortcut() goes from Qt key to keysym to
 * keycode, then registers the object with one process-wide filter, which finds the targets of a
 * press by the same packed pair. Several shortcuts may share a pair: the grab is taken with the
 * first and given up with the last, so the filter's table decides both steps.
 */
#include "qxtglobalshortcut.h"

#include "x11connection.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDebug>
#include <QMultiHash>

#include <cstdlib>

namespace {

// The modifiers that tell one shortcut from another. The state of a key press also carries lock
// and mouse button bits, which must be masked off before the lookup: Ctrl with Num Lock on arrives
// as 0x14, and 0x14 & 0x4d leaves 0x04, plain Ctrl.
constexpr quint32 keyModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1
                                 | XCB_MOD_MASK_4;
// Caps Lock and Num Lock change the state of every key press; a grab must cover each mix.
constexpr quint32 lockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                    XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

// Qt keys outside Latin-1 and their X keysyms; Latin-1 keys are their own keysyms.
quint32 specialKeysym(int key)
{
    // Both numberings run without gaps here: F5 gives 0xffbe + 4 = 0xffc2.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return 0xffbe + quint32(key - Qt::Key_F1);
    static const QHash<int, quint32> table{
        {Qt::Key_Escape, 0xff1b},   {Qt::Key_Tab, 0xff09},      {Qt::Key_Backtab, 0xfe20},
        {Qt::Key_Backspace, 0xff08}, {Qt::Key_Return, 0xff0d},  {Qt::Key_Enter, 0xff8d},
        {Qt::Key_Insert, 0xff63},   {Qt::Key_Delete, 0xffff},   {Qt::Key_Pause, 0xff13},
        {Qt::Key_Print, 0xff61},    {Qt::Key_SysReq, 0xff15},   {Qt::Key_Home, 0xff50},
        {Qt::Key_End, 0xff57},      {Qt::Key_Left, 0xff51},     {Qt::Key_Up, 0xff52},
        {Qt::Key_Right, 0xff53},    {Qt::Key_Down, 0xff54},     {Qt::Key_PageUp, 0xff55},
        {Qt::Key_PageDown, 0xff56}, {Qt::Key_Menu, 0xff67}};
    return table.value(key, 0);
}

quint32 keysymOf(int key)
{
    // Key 0, from an empty sequence, falls through to the table and comes back as 0, no keysym.
    if (key >= 0x20 && key <= 0xff)
        return quint32(key);
    return specialKeysym(key);
}

// The keycode that carries keysym in the server's keyboard map (letters are also looked
// up in lower case, as some maps list only that); 0 when no key carries it.
quint32 keycodeOf(xcb_connection_t *c, quint32 keysym)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    // Both end keycodes are included, hence the + 1: a range of 8 to 255 gives 248, which still
    // fits the uint8_t of the request.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *reply = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, uint8_t(count)), nullptr);
    if (!reply)
        return 0;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int perCode = reply->keysyms_per_keycode;
    const quint32 lower = QChar::toLower(keysym);
    quint32 found = 0;
    // The map is one flat array with perCode keysyms for each keycode, so i / perCode is the
    // distance from min_keycode: with 7 per code and a minimum of 8, index 30 belongs to keycode
    // 12. The lowest matching keycode wins. The lower-case match is kept to Latin-1, where keysyms
    // equal character codes.
    for (int i = 0; i < count * perCode && found == 0; ++i) {
        if (syms[i] == keysym || (keysym < 0x100 && syms[i] == lower))
            found = quint32(setup->min_keycode + i / perCode);
    }
    std::free(reply);
    return found;
}

quint32 xModifiersOf(Qt::KeyboardModifiers modifiers)
{
    quint32 mods = 0;
    if (modifiers & Qt::ShiftModifier)
        mods |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mods |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mods |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier)
        mods |= XCB_MOD_MASK_4;
    return mods;
}

void ungrab(xcb_connection_t *c, quint32 keycode, quint32 modifiers)
{
    for (const quint32 lock : lockVariants)
        xcb_ungrab_key(c, xcb_keycode_t(keycode), vorn::x11::rootWindow(), uint16_t(modifiers | lock));
    // Ungrabbing has no reply to wait for, so without the flush the requests could stay in xcb's
    // buffer and the key stay grabbed.
    xcb_flush(c);
}

// Grabs every lock variant; a refusal (BadAccess: another client holds the key) undoes
// the variants already taken.
bool grab(xcb_connection_t *c, quint32 keycode, quint32 modifiers)
{
    bool ok = true;
    for (const quint32 lock : lockVariants) {
        const auto cookie = xcb_grab_key_checked(c, 1, vorn::x11::rootWindow(),
                                                 uint16_t(modifiers | lock), xcb_keycode_t(keycode),
                                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // Waits for the server's answer, so the result is known when grab() returns. A null error
        // means the variant was granted.
        xcb_generic_error_t *error = xcb_request_check(c, cookie);
        ok = ok && error == nullptr;
        std::free(error);
    }
    if (!ok)
        ungrab(c, keycode, modifiers);
    return ok;
}

// Keycode in the high half, modifiers in the low: keycode 38 with Ctrl (4) becomes 0x2600000004.
quint64 keyId(quint32 keycode, quint32 modifiers)
{
    return (quint64(keycode) << 32) | modifiers;
}

} // namespace

// Delivers the grabbed key presses arriving on Qt's X connection to the shortcuts that
// hold them. One filter serves every shortcut of the process.
class GlobalShortcutFilter : public QAbstractNativeEventFilter
{
public:
    static GlobalShortcutFilter &instance()
    {
        static GlobalShortcutFilter filter;
        return filter;
    }

    bool holds(quint32 keycode, quint32 modifiers) const
    {
        return m_shortcuts.contains(keyId(keycode, modifiers));
    }
    void add(QxtGlobalShortcut *shortcut)
    {
        if (!m_installed && QCoreApplication::instance()) {
            QCoreApplication::instance()->installNativeEventFilter(this);
            m_installed = true;
        }
        m_shortcuts.insert(keyId(shortcut->m_keycode, shortcut->m_modifiers), shortcut);
    }
    void remove(QxtGlobalShortcut *shortcut)
    {
        // Removes just this key and object pair; other shortcuts on the same key stay. The
        // object's keycode and modifiers must still be those it was added with.
        m_shortcuts.remove(keyId(shortcut->m_keycode, shortcut->m_modifiers), shortcut);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        auto *event = static_cast<xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
            return false;
        auto *press = reinterpret_cast<xcb_key_press_event_t *>(event);
        const QList<QxtGlobalShortcut *> targets =
            m_shortcuts.values(keyId(press->detail, press->state & keyModifiers));
        // Comes before the signals, so that a window shown by a slot already carries the time of
        // this press.
        if (!targets.isEmpty())
            vorn::x11::takeUserTime(press->time);
        for (QxtGlobalShortcut *shortcut : targets) {
            if (shortcut->isEnabled())
                emit shortcut->activated();
        }
        // True keeps Qt from handling the press further, even when the shortcuts holding it are
        // all disabled.
        return !targets.isEmpty();
    }

private:
    QMultiHash<quint64, QxtGlobalShortcut *> m_shortcuts;
    bool m_installed = false;
};

QxtGlobalShortcut::QxtGlobalShortcut(QObject *parent)
    : QObject(parent)
{
}

QxtGlobalShortcut::~QxtGlobalShortcut()
{
    releaseKey();
}

bool QxtGlobalShortcut::setShortcut(const QKeySequence &shortcut)
{
    // Must run while the old keycode and modifiers are still stored, as they identify the grab to
    // give up.
    releaseKey();
    m_shortcut = shortcut;
    xcb_connection_t *c = vorn::x11::connection();
    // Key and modifiers share one int: Ctrl+F5 is 0x05000034, split below into key 0x01000034 and
    // modifier 0x04000000.
    const int combined = shortcut.isEmpty() ? 0 : shortcut[0];
    const int key = combined & ~int(Qt::KeyboardModifierMask);
    const quint32 keysym = keysymOf(key);
    // 0 serves as failure for a missing connection, an unknown key and a key absent from the map
    // alike; X keycodes start at 8.
    const quint32 keycode = (c && keysym) ? keycodeOf(c, keysym) : 0;
    const quint32 modifiers = xModifiersOf(Qt::KeyboardModifiers(combined & Qt::KeyboardModifierMask));
    GlobalShortcutFilter &filter = GlobalShortcutFilter::instance();
    // A key this process already holds needs no second grab.
    if (keycode == 0 || (!filter.holds(keycode, modifiers) && !grab(c, keycode, modifiers))) {
        qWarning() << "QxtGlobalShortcut failed to register:" << shortcut.toString();
        return false;
    }
    // Set before add(), which builds the table key from them.
    m_keycode = keycode;
    m_modifiers = modifiers;
    m_registered = true;
    filter.add(this);
    return true;
}

void QxtGlobalShortcut::setEnabled(bool enabled)
{
    m_enabled = enabled;
}

void QxtGlobalShortcut::releaseKey()
{
    if (!m_registered)
        return;
    GlobalShortcutFilter &filter = GlobalShortcutFilter::instance();
    // Leaves the table first, so that holds() below speaks only of other shortcuts. With two
    // objects on F5, releasing one keeps the grab and releasing the second ends it.
    filter.remove(this);
    xcb_connection_t *c = vorn::x11::connection();
    if (c && !filter.holds(m_keycode, m_modifiers))
        ungrab(c, m_keycode, m_modifiers);
    m_registered = false;
    m_keycode = 0;
    m_modifiers = 0;
}
