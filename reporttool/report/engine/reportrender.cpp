#include "reportrender.h"

#include "datasourcemanager.h"
#include "scriptenginecontext.h"

namespace Tabulon {

ReportRender::ReportRender() = default;
ReportRender::~ReportRender() = default;

void ReportRender::setDatasources(DataSourceManager *dataManager)
{
    m_dataManager = dataManager;
}

void ReportRender::setScriptContext(ScriptEngineContext *context)
{
    m_scriptContext = context;
}

void ReportRender::markTOCRange(bool) {}

ReportPages ReportRender::renderPageToPages(PageItemDesignIntf *)
{
    return {};
}

ReportPages ReportRender::renderTOC(PageItemDesignIntf *)
{
    return {};
}

void ReportRender::secondRenderPass(ReportPages) {}

QObject *ReportRender::datasourcesManager() const
{
    return m_dataManager;
}

void ReportRender::cancelRender()
{
    m_canceled = true;
}

} // namespace Tabulon
