// The preview of a long catalogue (20,000 entries, 435 pages) opened by the engine: it pages to the
// last page and back showing each page's own entries and "Page N of M", keeps only the pages around
// the one shown live, keeps a page changed in edit mode, exports the whole report with that change,
// and peaks far below a preview holding every page live. Each preview runs in a process of its own
// (this program again), so that its peak memory is its own.
#include "pageitemdesignintf.h"
#include "pagedesignintf.h"
#include "previewreportwindow.h"
#include "reportengine.h"
#include "reportengineprivate.h"
#include "testprompter.h"
#include "textitem.h"
#include "../../tools/cataloguefixture.h"

#include <QAction>
#include <QApplication>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QtTest>

#include <sys/resource.h>

#include <memory>

using Tabulon::PreviewReportWidget;
using Tabulon::PreviewReportWindow;

namespace {

constexpr int rows = 20000;
// Lines 5.5 mm apart: 46 entries a page, 435 pages with the total.
constexpr int rowHeight = 55;
const char *childSwitch = "--preview-run";

QString texts(const QObject *page)
{
    QStringList found;
    if (page) {
        for (Tabulon::TextItem *item : page->findChildren<Tabulon::TextItem *>())
            found << item->content();
    }
    return found.join(QLatin1Char('|'));
}

void settle()
{
    // The preview lets go of hidden pages a few at a time, between events.
    for (int i = 0; i < 400; ++i)
        QCoreApplication::processEvents();
}

// Drives the open preview as an operator would and writes what it saw, a "key=value" a line.
void drive(PreviewReportWindow *window, vorn::TestPrompter &prompter, const QString &pdf, QTextStream &out)
{
    PreviewReportWidget *widget = window->previewWidget();
    auto shown = [widget] { return texts(widget->scene()->pageItem()); };
    settle();
    out << "count=" << widget->pageCount() << '\n';
    out << "first=" << shown() << '\n';
    // Dragged to the middle of the report: the page in view is there.
    QScrollBar *bar = widget->view()->verticalScrollBar();
    bar->setValue((bar->minimum() + bar->maximum()) / 2);
    settle();
    const QPoint centre = widget->view()->viewport()->rect().center();
    const Tabulon::PageItemDesignIntf *inView = nullptr;
    for (QGraphicsItem *item : widget->view()->items(centre)) {
        for (QGraphicsItem *up = item; up && !inView; up = up->parentItem())
            inView = dynamic_cast<const Tabulon::PageItemDesignIntf *>(up);
        if (inView)
            break;
    }
    out << "middle=" << texts(inView) << '\n';
    window->slotLastPage();
    settle();
    out << "current=" << widget->currentPageNumber() << '\n';
    out << "last=" << shown() << '\n';

    // The last page's footer changed in edit mode.
    QAction *edit = window->findChild<QAction *>(QStringLiteral("actionEdit_Mode"));
    edit->trigger();
    for (Tabulon::TextItem *item : widget->scene()->pageItem()->findChildren<Tabulon::TextItem *>()) {
        if (item->content().startsWith(QLatin1String("Page ")))
            item->setContent(QStringLiteral("Edited in the preview"));
    }
    edit->trigger();

    window->slotFirstPage();
    settle();
    out << "back=" << shown() << '\n';
    // Pages live in the store (not read back for the scene only).
    int live = 0;
    for (int i = 0; i < widget->storedPages().size(); ++i)
        live += widget->storedPages().isCompact(i) ? 0 : 1;
    out << "live=" << live << '\n';
    out << "shown=" << widget->shownPages().size() << '\n';
    window->slotLastPage();
    settle();
    out << "edited=" << shown() << '\n';

    prompter.answerPath(pdf);
    window->findChild<QAction *>(QStringLiteral("actionPrint_To_PDF"))->trigger();
    out.flush();
    window->close();
}

// One preview run: "on demand" through the engine's own preview, "all live" over every page
// rendered live and held, as the preview held them before.
int previewRun(const QString &mode, const QString &templateFile, const QString &csvFile, const QString &pdf)
{
    QTextStream out(stdout);
    vorn::TestPrompter prompter;
    Tabulon::ReportEngine engine;
    Tabulon::ReportEnginePrivate *report = engine.d_ptr();
    report->setShowProgressDialog(false);
    if (!engine.loadFromFile(templateFile))
        return 2;
    QFile csv(csvFile);
    if (!csv.open(QIODevice::ReadOnly))
        return 3;
    report->dataManager()->addCSV(QStringLiteral("data"), QString::fromUtf8(csv.readAll()), QStringLiteral(","),
                                  true);

    std::unique_ptr<PreviewReportWindow> ownWindow;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *window =
            ownWindow ? ownWindow.get() : qobject_cast<PreviewReportWindow *>(report->previewWindow());
        if (!window || !window->isVisible())
            return;
        watch.stop();
        drive(window, prompter, pdf, out);
    });
    watch.start();
    if (mode == QLatin1String("all-live")) {
        const Tabulon::ReportPages pages = report->renderToPages();
        ownWindow = std::make_unique<PreviewReportWindow>(&engine, nullptr, report->settings());
        ownWindow->setPages(pages);
        ownWindow->show();
        ownWindow->exec();
    } else {
        engine.previewReport(Tabulon::ShowAllPreviewBars);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    out << "peak=" << usage.ru_maxrss << '\n';
    return 0;
}

QString tool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString pdfPageText(const QString &pdf, int page)
{
    const QString number = QString::number(page);
    return tool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), number, QStringLiteral("-l"), number, pdf,
                                              QStringLiteral("-")});
}

int pdfPages(const QString &pdf)
{
    const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    return pages.match(tool(QStringLiteral("pdfinfo"), {pdf})).captured(1).toInt();
}

// The catalogue's entry number n as printed.
QString entry(int n)
{
    return QStringLiteral("A001-%1").arg(n, 5, 10, QLatin1Char('0'));
}

} // namespace

class TestPreviewLongReport : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QMap<QString, QString> run(const QString &mode)
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(childSwitch), mode, m_dir.filePath(QStringLiteral("long.tbxml")),
                     m_dir.filePath(QStringLiteral("long.csv")), pdf(mode)});
        QMap<QString, QString> seen;
        if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit
            || child.exitCode() != 0)
            return seen;
        const QString output = QString::fromUtf8(child.readAllStandardOutput());
        for (const QString &line : output.split(QLatin1Char('\n'))) {
            const int equals = line.indexOf(QLatin1Char('='));
            if (equals > 0)
                seen.insert(line.left(equals), line.mid(equals + 1));
        }
        return seen;
    }
    QString pdf(const QString &mode) const { return m_dir.filePath(mode + QStringLiteral(".pdf")); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(CatalogueFixture::writeTemplate(m_dir.filePath(QStringLiteral("long.tbxml")), rowHeight));
        QString csv = QStringLiteral("档号,题名,页数\n");
        for (int i = 1; i <= rows; ++i)
            csv += QStringLiteral("%1,关于第%2号档案的整理报告,%3\n").arg(entry(i)).arg(i).arg(i % 97 + 1);
        QFile file(m_dir.filePath(QStringLiteral("long.csv")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(csv.toUtf8());
    }

    void longReportPagesThroughInBoundedMemory()
    {
        const int perPage = (2590 - rowHeight) / rowHeight;
        const int pages = (rows + 1 + perPage - 1) / perPage;
        qint64 total = 0;
        for (int i = 1; i <= rows; ++i)
            total += i % 97 + 1;
        const QString ofAll = QStringLiteral(" of %1").arg(pages);
        QMap<QString, qint64> peaks;
        for (const QString &mode : {QStringLiteral("on-demand"), QStringLiteral("all-live")}) {
            const QMap<QString, QString> seen = run(mode);
            QVERIFY2(seen.contains(QStringLiteral("peak")), qPrintable(mode));
            QCOMPARE(seen.value(QStringLiteral("count")).toInt(), pages);
            const QString first = seen.value(QStringLiteral("first"));
            QVERIFY2(first.contains(entry(1)) && first.contains(QStringLiteral("Page 1") + ofAll)
                         && !first.contains(entry(perPage + 1)),
                     qPrintable(first));

            // In the middle: some page k between the ends with its own entries.
            const QString middle = seen.value(QStringLiteral("middle"));
            const int k = QRegularExpression(QStringLiteral("Page (\\d+)") + ofAll).match(middle).captured(1).toInt();
            qInfo("%s: page %d in view after the drag", qPrintable(mode), k);
            QVERIFY2(k > pages / 4 && k < pages * 3 / 4, qPrintable(middle));
            QVERIFY2(middle.contains(entry((k - 1) * perPage + 1)) && middle.contains(entry(k * perPage)),
                     qPrintable(middle));

            QCOMPARE(seen.value(QStringLiteral("current")).toInt(), pages);
            const QString last = seen.value(QStringLiteral("last"));
            QVERIFY2(last.contains(entry(rows)) && last.contains(QStringLiteral("Total %1").arg(total))
                         && last.contains(QStringLiteral("Page %1").arg(pages) + ofAll),
                     qPrintable(last));
            QCOMPARE(seen.value(QStringLiteral("back")), first);
            const QString edited = seen.value(QStringLiteral("edited"));
            QVERIFY2(edited.contains(QStringLiteral("Edited in the preview")) && edited.contains(entry(rows)),
                     qPrintable(edited));

            // The export from the preview holds every page and the change.
            QCOMPARE(pdfPages(pdf(mode)), pages);
            const QString lastPrinted = pdfPageText(pdf(mode), pages);
            QVERIFY2(lastPrinted.contains(QStringLiteral("Edited in the preview")) && lastPrinted.contains(entry(rows)),
                     qPrintable(lastPrinted));
            const QString firstPrinted = pdfPageText(pdf(mode), 1);
            QVERIFY2(firstPrinted.contains(QStringLiteral("Page 1") + ofAll), qPrintable(firstPrinted));

            peaks.insert(mode, seen.value(QStringLiteral("peak")).toLongLong());
            if (mode == QLatin1String("on-demand")) {
                // In the scene: the first page and those around it. Live besides: the pages shown
                // while edit mode was on at the end, and at most a few the compact form refuses.
                const int shown = seen.value(QStringLiteral("shown")).toInt();
                QVERIFY2(shown >= 1 && shown <= 8, qPrintable(QString::number(shown)));
                const int live = seen.value(QStringLiteral("live")).toInt();
                QVERIFY2(live >= 1 && live <= 8, qPrintable(QString::number(live)));
            }
        }
        const qint64 onDemand = peaks.value(QStringLiteral("on-demand"));
        const qint64 allLive = peaks.value(QStringLiteral("all-live"));
        qInfo("peak memory: %lld kB on demand, %lld kB with every page live", onDemand, allLive);
        QVERIFY2(onDemand < 160 * 1024, qPrintable(QString::number(onDemand)));
        QVERIFY(onDemand * 3 / 2 < allLive);
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc == 6 && qstrcmp(argv[1], childSwitch) == 0)
        return previewRun(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                          QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5]));
    TestPreviewLongReport test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_previewlongreport.moc"
