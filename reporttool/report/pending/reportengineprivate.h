#pragma once
// Stands in for the report engine until it lands: its settings store and an outside painter that
// paints nothing.

#include "librarysettings.h"
#include "reporthelpers.h"
#include "reportsettings.h"

#include <memory>

namespace Tabulon {

class ReportEnginePrivate : public IExternalPainter
{
public:
    QSettings *settings()
    {
        if (!m_settings)
            m_settings = openLibrarySettings();
        return m_settings.get();
    }
    ReportSettings *reportSettings() { return &m_reportSettings; }
    void paintExternally(const QString &, QPainter *, const QStyleOptionGraphicsItem *) override {}

private:
    std::unique_ptr<QSettings> m_settings;
    ReportSettings m_reportSettings;
};

} // namespace Tabulon
