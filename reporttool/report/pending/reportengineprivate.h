#pragma once
// Stands in for the report engine until it lands: its settings store and an outside painter that
// paints nothing.

#include "datasourcemanager.h"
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
    // The report's data, owned by the engine.
    DataSourceManager *dataManager() { return &m_dataManager; }
    void paintExternally(const QString &, QPainter *, const QStyleOptionGraphicsItem *) override {}

private:
    std::unique_ptr<QSettings> m_settings;
    ReportSettings m_reportSettings;
    DataSourceManager m_dataManager;
};

} // namespace Tabulon
