#pragma once
// The report engine as the designer's tests use it: a real engine that reads and writes template
// files, with its secrets in memory, and that counts the saves it announces and the previews it
// is asked for instead of rendering them.

#include "credentialstore.h"
#include "pagedesignintf.h"
#include "reportengineprivate.h"
#include "scriptenginecontext.h"

namespace DesignerFixtures {

using namespace Tabulon;

class TestReport : public ReportEnginePrivate
{
public:
    TestReport() { setCredentialStore(&m_store); }

    void announceSaveFinished() override
    {
        ++saveFinishedCount;
        ReportEnginePrivate::announceSaveFinished();
    }
    void previewReport(PreviewHints hints) override
    {
        ++previewCount;
        lastHints = hints;
    }
    bool isBusy() override { return busy || ReportEnginePrivate::isBusy(); }

    QStringList pageNames()
    {
        QStringList names;
        for (int i = 0; i < pageCount(); ++i)
            names << pageAt(i)->objectName();
        return names;
    }

    int saveFinishedCount = 0;
    int previewCount = 0;
    PreviewHints lastHints;
    bool busy = false;

private:
    vorn::MemoryCredentialStore m_store;
};

// A template file of pageCount pages, each with a data band holding one text item, the named
// dialogs and a one-line init script, written by the engine.
inline QString writeTemplate(const QString &file, int pageCount, const QStringList &dialogs = {})
{
    TestReport report;
    for (int i = 1; i <= pageCount; ++i) {
        PageDesignIntf *page = report.appendPage(QStringLiteral("page%1").arg(i));
        BaseDesignIntf *band = page->addBand(BandDesignIntf::Data);
        page->createItemByKey(QStringLiteral("TextItem"), band, band);
    }
    for (const QString &dialog : dialogs)
        report.scriptContext()->addDialog(dialog, QByteArray("<ui/>"));
    report.scriptContext()->setInitScript(QStringLiteral("var x = 1;"));
    if (!report.saveToFile(file))
        qWarning("template not written");
    return file;
}

} // namespace DesignerFixtures
