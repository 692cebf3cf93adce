#pragma once

#include "librarysettings.h"

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QWidget>

#include <memory>

namespace Tabulon {

// The settings an item editor was given by the designer; an editor given none opens the library's
// native store on first use and keeps it for its lifetime.
class EditorSettings
{
public:
    explicit EditorSettings(QSettings *given) : m_given(given) {}

    // Another store from now on; an owned one is deleted with the holder or the next store.
    void set(QSettings *given, bool owned = false)
    {
        if (given && given == m_own.get())
            return;
        m_own.reset(owned ? given : nullptr);
        m_given = owned ? nullptr : given;
    }

    QSettings *get()
    {
        if (m_given)
            return m_given;
        if (!m_own)
            m_own = openLibrarySettings();
        return m_own.get();
    }

    // The bytes stored under group/key; empty when there are none.
    QByteArray bytes(const QString &group, const QString &key)
    {
        return get()->value(group + QLatin1Char('/') + key).toByteArray();
    }

    void setBytes(const QString &group, const QString &key, const QByteArray &value)
    {
        get()->setValue(group + QLatin1Char('/') + key, value);
    }

    void restoreGeometry(const QString &group, QWidget *widget)
    {
        const QByteArray geometry = bytes(group, QStringLiteral("Geometry"));
        if (!geometry.isEmpty())
            widget->restoreGeometry(geometry);
    }

    void saveGeometry(const QString &group, const QWidget *widget)
    {
        setBytes(group, QStringLiteral("Geometry"), widget->saveGeometry());
    }

private:
    QSettings *m_given;
    std::unique_ptr<QSettings> m_own;
};

} // namespace Tabulon
