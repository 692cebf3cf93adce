#pragma once
// The catalogue report of the render command's tests and benchmark: a page header, column headers
// over the data band on every page, one entry a line (档号, 题名, 页数) from the data source "data",
// the total of the pages under the last entry and "Page N of M" at the foot of every page, saved as
// a template. Lines are rowHeight tenths of a millimetre apart; the benchmark narrows them to put
// as many entries on a page as a spreadsheet program prints of the same workbook.

#include "banddesignintf.h"
#include "designelementsfactory.h"
#include "pagedesignintf.h"
#include "reportengineprivate.h"

#include <QFont>
#include <QProcess>

namespace CatalogueFixture {

inline void addText(Tabulon::BaseDesignIntf *band, const QString &content, const QRectF &geometry,
                    const QString &family = QStringLiteral("Noto Sans CJK SC"))
{
    Tabulon::BaseDesignIntf *item =
        Tabulon::DesignElementsFactory::instance().createObject(QStringLiteral("TextItem"), band, band);
    item->setObjectName(QStringLiteral("%1_text%2").arg(band->objectName()).arg(band->childDesignItems().size()));
    item->setProperty("content", content);
    item->setProperty("font", QFont(family, 10));
    item->setPos(geometry.topLeft());
    item->setSize(geometry.size());
}

// The texts that pdftotext must read back are set in a Latin face. The column headers can be
// hidden, as the designer's visibility switch hides them.
inline bool writeTemplate(const QString &fileName, int rowHeight = 100, bool columnHeadersShown = true)
{
    const QString latin = QStringLiteral("DejaVu Sans");
    Tabulon::ReportEnginePrivate engine;
    Tabulon::PageDesignIntf *page = engine.appendPage(QStringLiteral("page1"));
    Tabulon::PageItemDesignIntf *pageItem = page->pageItem();
    for (const char *margin : {"topMargin", "bottomMargin", "leftMargin", "rightMargin"})
        pageItem->setProperty(margin, 10);
    Tabulon::BaseDesignIntf *header = page->addBand(Tabulon::BandDesignIntf::PageHeader);
    header->setProperty("autoHeight", false);
    header->setHeight(120);
    addText(header, QStringLiteral("档案目录"), QRectF(0, 0, 1900, 100));
    Tabulon::BaseDesignIntf *rows = page->addBand(Tabulon::BandDesignIntf::Data);
    rows->setObjectName(QStringLiteral("entries"));
    rows->setProperty("datasource", QStringLiteral("data"));
    rows->setProperty("autoHeight", false);
    rows->setHeight(rowHeight);
    const int textHeight = rowHeight - 10;
    addText(rows, QStringLiteral("$D{data.档号}"), QRectF(0, 0, 450, textHeight), latin);
    addText(rows, QStringLiteral("$D{data.题名}"), QRectF(450, 0, 1250, textHeight));
    addText(rows, QStringLiteral("$D{data.页数}"), QRectF(1700, 0, 200, textHeight), latin);
    // Header and footer of the data band belong to the band selected as they are added.
    Tabulon::BaseDesignIntf *columns = page->addBand(Tabulon::BandDesignIntf::DataHeader);
    columns->setProperty("autoHeight", false);
    columns->setProperty("reprintOnEachPage", true);
    columns->setHeight(rowHeight);
    columns->setProperty("isVisible", columnHeadersShown);
    addText(columns, QStringLiteral("档号"), QRectF(0, 0, 450, textHeight));
    addText(columns, QStringLiteral("题名"), QRectF(450, 0, 1250, textHeight));
    addText(columns, QStringLiteral("页数"), QRectF(1700, 0, 200, textHeight));
    page->clearSelection();
    rows->setSelected(true);
    Tabulon::BaseDesignIntf *total = page->addBand(Tabulon::BandDesignIntf::DataFooter);
    total->setProperty("autoHeight", false);
    total->setHeight(rowHeight);
    addText(total, QStringLiteral("Total $S{SUM($D{data.页数},\"entries\")}"), QRectF(0, 0, 1900, textHeight), latin);
    Tabulon::BaseDesignIntf *footer = page->addBand(Tabulon::BandDesignIntf::PageFooter);
    footer->setProperty("autoHeight", false);
    footer->setHeight(60);
    addText(footer, QStringLiteral("Page $V{#PAGE} of $V{#PAGE_COUNT}"), QRectF(0, 0, 1900, 50), latin);
    return engine.saveToFile(fileName);
}

// The workbook by openpyxl (Debian's Python, which has it).
inline bool writeWorkbook(const QString &script, const QString &fileName, int rows,
                          const QString &sheet = QStringLiteral("目录"))
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {script, fileName, QString::number(rows), sheet});
    return python.waitForFinished(300000) && python.exitStatus() == QProcess::NormalExit
           && python.exitCode() == 0;
}

} // namespace CatalogueFixture
