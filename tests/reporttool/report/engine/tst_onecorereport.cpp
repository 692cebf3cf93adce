// A report rendered by a process that may run on one core only: pages kept compact are written,
// read back and let go by the rendering thread itself, no helper thread is started, and the
// pages print as the same report kept live prints. The program limits itself to one core before
// anything asks how many it has.
#include "reportengine.h"
#include "reportengineprivate.h"
#include "reportshapes.h"
#include "shapefixture.h"
#include "storedpages.h"
#include "../processthreads.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sched.h>

using namespace Tabulon;
using ShapeFixture::Shape;

namespace {

QString tool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

bool printTo(ReportEnginePrivate *report, const QString &pdf, const std::function<bool(QPrinter *)> &print)
{
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFileName(pdf);
    printer.setOutputFormat(QPrinter::PdfFormat);
    return print(&printer) && QFileInfo(pdf).size() > 1000;
}

} // namespace

class tst_OneCoreReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void pagesKeptCompactNeedNoHelperThread()
    {
        QCOMPARE(coresAllowed(), 1);
        QTemporaryDir dir;
        Shape report(QStringLiteral("plain"), 8000, dir);
        QVERIFY(report.ready());
        const StoredPages stored = report.report()->renderToStoredPages();
        QVERIFY(stored.size() > 150);
        int compact = 0;
        for (int i = 0; i < stored.size(); ++i)
            compact += stored.isCompact(i) ? 1 : 0;
        QVERIFY2(compact > 40, qPrintable(QString::number(compact)));
        const QString fromCompact = report.file(QStringLiteral("compact.pdf"));
        QVERIFY(printTo(report.report(), fromCompact, [&](QPrinter *printer) {
            return report.report()->printPages(stored, printer);
        }));
        // Pool threads stay until the program ends: one started at any time above is still here.
        const QStringList names = ProcessThreads::names();
        QVERIFY2(!names.contains(QStringLiteral("Thread (pooled)")), qPrintable(names.join(QLatin1Char(','))));

        const ReportPages live = report.report()->renderToPages();
        QCOMPARE(live.size(), stored.size());
        const QString fromLive = report.file(QStringLiteral("live.pdf"));
        QVERIFY(printTo(report.report(), fromLive, [&](QPrinter *printer) {
            return report.report()->printPages(live, printer);
        }));
        const QRegularExpression pages(QStringLiteral("Pages:\\s+%1\\n").arg(stored.size()));
        QVERIFY(tool(QStringLiteral("pdfinfo"), {fromCompact}).contains(pages));
        const QString text = tool(QStringLiteral("pdftotext"), {fromCompact, QStringLiteral("-")});
        QVERIFY(text.contains(QStringLiteral("A001-008000")));
        QCOMPARE(text, tool(QStringLiteral("pdftotext"), {fromLive, QStringLiteral("-")}));
    }

    // Whether a page helper may be used is decided in one place: every job for the helpers goes
    // through it.
    void pageHelpersAreGivenWorkInOnePlace()
    {
        int starts = 0;
        QDirIterator sources(QStringLiteral(VORN_SOURCE_DIR "/reporttool"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                             QDir::Files, QDirIterator::Subdirectories);
        while (sources.hasNext()) {
            QFile file(sources.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString code = QString::fromUtf8(file.readAll());
            const int here = code.count(QRegularExpression(QStringLiteral("pageHelpers\\(\\)\\s*->\\s*start\\s*\\(")));
            if (here) {
                QVERIFY2(file.fileName().endsWith(QLatin1String("/engine/storedpages.cpp")), qPrintable(file.fileName()));
                const int body = code.indexOf(QLatin1String("\nvoid onPageHelper("));
                const int start = code.indexOf(QLatin1String("pageHelpers()->start("));
                QVERIFY2(body >= 0 && start > body && start < code.indexOf(QLatin1String("\n}\n"), body),
                         "helpers are given work outside onPageHelper");
            }
            starts += here;
        }
        QCOMPARE(starts, 1);
    }
};

int main(int argc, char *argv[])
{
    // One of the cores this program was given, before anything counts them.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
        for (int core = 0; core < CPU_SETSIZE; ++core) {
            if (CPU_ISSET(core, &allowed)) {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(core, &one);
                sched_setaffinity(0, sizeof(one), &one);
                break;
            }
        }
    }
    QApplication app(argc, argv);
    tst_OneCoreReport test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_onecorereport.moc"
