#pragma once
// Report pages built in code and rendered as the engine renders them: ordinary page items in
// order, a contents page item marked where it stands and rendered last, then the second pass.
// Data comes from real files made in a temporary folder: CSV text, openpyxl workbooks and SQLite
// databases. Rendered pages are described band by band (pattern name, place, texts), so a test
// compares plain lists.

#include "banddesignintf.h"
#include "databands.h"
#include "datadescriptors.h"
#include "datasourcemanager.h"
#include "fontsubstitutions.h"
#include "groupbands.h"
#include "pagebands.h"
#include "pageitemdesignintf.h"
#include "reportrender.h"
#include "scriptenginecontext.h"

#include <QRegularExpression>
#include "scriptenginemanager.h"
#include "textitem.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

namespace Fixtures {

using namespace Tabulon;

inline QFont pinnedFont()
{
    return QFont(QStringLiteral("Arial"), 10);
}

class RenderFixture
{
public:
    // Whether the renderer keeps finished pages compact; the renderer's tests run both ways (CTest
    // runs them a second time with TABULON_TEST_COMPACT_PAGES set).
    bool keepPagesCompact = qEnvironmentVariableIsSet("TABULON_TEST_COMPACT_PAGES");

    RenderFixture()
    {
        ScriptEngineManager::instance().setDataManager(&data);
        ScriptEngineManager::instance().setContext(&context);
    }
    ~RenderFixture()
    {
        ScriptEngineManager::instance().setDataManager(nullptr);
        ScriptEngineManager::instance().setContext(nullptr);
    }

    PageItemDesignIntf *page(const QString &name)
    {
        m_pages.push_back(std::make_unique<PageItemDesignIntf>());
        PageItemDesignIntf *page = m_pages.back().get();
        page->setObjectName(name);
        return page;
    }

    template <class Band>
    Band *band(PageItemDesignIntf *page, const QString &name, qreal height, BandDesignIntf *parent = nullptr)
    {
        auto *band = new Band(page, page);
        band->setObjectName(name);
        band->setBandIndex(page->bands().size());
        band->setAutoHeight(false);
        band->setHeight(height);
        page->registerBand(band);
        if (parent)
            band->setParentBand(parent);
        return band;
    }

    // A text as tall as its band (or the given height), one line in the pinned font.
    TextItem *text(BaseDesignIntf *band, const QString &content, qreal height = 0)
    {
        auto *item = new TextItem(band, band);
        item->setObjectName(QStringLiteral("text%1").arg(++m_items));
        item->setFont(pinnedFont());
        item->setGeometry(QRectF(0, 0, 300, height > 0 ? height : band->height()));
        item->setContent(content);
        return item;
    }

    // A data band over a source, showing the row's field "n".
    DataBand *dataBand(PageItemDesignIntf *page, const QString &source, const QString &name = QStringLiteral("data"),
                       qreal height = 100)
    {
        auto *band = this->band<DataBand>(page, name, height);
        band->setDataSourceName(source);
        text(band, QStringLiteral("$D{%1.n}").arg(source));
        return band;
    }

    // The engine's order: ordinary page items, then the contents page item in its place, then
    // the second pass. prepare sees the renderer before the first page item.
    ReportPages render(const QList<PageItemDesignIntf *> &pages,
                       const std::function<void(ReportRender &)> &prepare = {},
                       bool secondPass = true)
    {
        ReportRender renderer;
        renderer.setLivePages(keepPagesCompact ? 0 : -1);
        renderer.setDatasources(&data);
        renderer.setScriptContext(&context);
        QObject::connect(&renderer, &ReportRender::pageRendered,
                         [this](int count) { pageSignals.append(count); });
        if (prepare)
            prepare(renderer);
        StoredPages result;
        PageItemDesignIntf *contents = nullptr;
        int contentsAt = -1;
        for (PageItemDesignIntf *page : pages) {
            if (page->isTOC()) {
                renderer.markTOCRange(page->resetPageNumber());
                contents = page;
                contentsAt = result.size();
            } else {
                result.append(renderer.renderPageToPages(page));
            }
        }
        if (contents)
            result.insert(contentsAt, renderer.renderTOC(contents, result, contentsAt));
        if (secondPass)
            renderer.secondRenderPass(result);
        return result.toList();
    }

    // ---- data ----

    QString filePath(const QString &name) const { return m_folder.filePath(name); }

    // A CSV file with a header row, read back as the CSV source's text.
    void csv(const QString &name, const QString &header, const QStringList &rows)
    {
        QFile file(filePath(name + QStringLiteral(".csv")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write((QStringList{header} + rows).join(QLatin1Char('\n')).toUtf8());
        file.close();
        QVERIFY(file.open(QIODevice::ReadOnly));
        data.addCSV(name, QString::fromUtf8(file.readAll()), QStringLiteral(","), true);
    }

    // An openpyxl workbook of one sheet, header row first, bound as an Excel source.
    void workbook(const QString &name, const QString &sheet, const QString &rowsAsPython)
    {
        const QString path = filePath(name + QStringLiteral(".xlsx"));
        const QString script = QStringLiteral("import sys, openpyxl\n"
                                              "book = openpyxl.Workbook()\n"
                                              "sheet = book.active\n"
                                              "sheet.title = sys.argv[2]\n"
                                              "for row in %1:\n"
                                              "    sheet.append(row)\n"
                                              "book.save(sys.argv[1])\n")
                                   .arg(rowsAsPython);
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path, sheet});
        QVERIFY(python.waitForFinished(60000));
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        data.addExcel(name, path, sheet, true);
    }

    // An SQLite database made through Qt's driver, opened as connection "main", and a query on it.
    void sqlite(const QStringList &statements, const QString &queryName, const QString &query)
    {
        const QString path = filePath(QStringLiteral("report.db"));
        {
            QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
            database.setDatabaseName(path);
            QVERIFY(database.open());
            QSqlQuery run(database);
            for (const QString &statement : statements)
                QVERIFY2(run.exec(statement), qPrintable(run.lastError().text()));
            database.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
        auto *connection = new ConnectionDesc;
        connection->setName(QStringLiteral("main"));
        connection->setDriver(QStringLiteral("QSQLITE"));
        connection->setDatabaseName(path);
        data.addConnection(connection);
        QVERIFY2(data.openConnection(QStringLiteral("main")), qPrintable(data.lastError()));
        data.addQuery(queryName, query, QStringLiteral("main"));
    }

    DataSourceManager data;
    ScriptEngineContext context;
    QList<int> pageSignals;

private:
    QTemporaryDir m_folder;
    std::vector<std::unique_ptr<PageItemDesignIntf>> m_pages;
    int m_items = 0;
};

// ---- describing rendered pages ----

inline QStringList textsOf(BaseDesignIntf *band)
{
    QStringList texts;
    for (BaseDesignIntf *item : band->allDescendantDesignItems()) {
        if (auto *text = qobject_cast<TextItem *>(item))
            texts.append(text->content());
    }
    return texts;
}

// "pattern@y+height:text|text", with "x," before y for a band not at the left edge.
inline QString describeBand(BandDesignIntf *band)
{
    // A band read back from its compact form knows its pattern only by its own name: the pattern's
    // with the copy's number after it.
    QString name = band->sourceName();
    if (!band->sourceItem())
        name.remove(QRegularExpression(QStringLiteral("\\d+$")));
    QString line = name + QLatin1Char('@');
    if (band->pos().x() != 0)
        line += QString::number(band->pos().x()) + QLatin1Char(',');
    line += QString::number(band->pos().y()) + QLatin1Char('+') + QString::number(band->height());
    const QStringList texts = textsOf(band);
    if (!texts.isEmpty())
        line += QLatin1Char(':') + texts.join(QLatin1Char('|'));
    return line;
}

inline QStringList describePage(const PageItemDesignIntf *page)
{
    QList<BandDesignIntf *> bands;
    for (BaseDesignIntf *child : page->childDesignItems()) {
        if (auto *band = qobject_cast<BandDesignIntf *>(child))
            bands.append(band);
    }
    std::stable_sort(bands.begin(), bands.end(), [](BandDesignIntf *a, BandDesignIntf *b) {
        return a->pos().y() < b->pos().y() || (a->pos().y() == b->pos().y() && a->pos().x() < b->pos().x());
    });
    QStringList lines;
    for (BandDesignIntf *band : bands)
        lines.append(describeBand(band));
    return lines;
}

inline QList<QStringList> describe(const ReportPages &pages)
{
    QList<QStringList> result;
    for (const auto &page : pages)
        result.append(describePage(page.data()));
    return result;
}

// The texts of the bands made from one pattern band, page by page.
inline QList<QStringList> textsByPage(const ReportPages &pages, const QString &pattern)
{
    QList<QStringList> result;
    for (const auto &page : pages) {
        QStringList texts;
        for (const QString &line : describePage(page.data())) {
            if (line.startsWith(pattern + QLatin1Char('@')))
                texts.append(line.section(QLatin1Char(':'), 1));
        }
        result.append(texts);
    }
    return result;
}

inline QStringList numbered(const QString &pattern, int from, int to)
{
    QStringList result;
    for (int i = from; i <= to; ++i)
        result.append(pattern.arg(i));
    return result;
}

} // namespace Fixtures
