// The designer as a report writer in China sees it: under LANG=zh_CN.UTF-8, on a real X display,
// with a report of every band kind and its data open. The band markers, the script browser's
// categories and the docks' titles read in Chinese, and pictures of the tool column, the data
// browser, the structure tree, the script browser and the band markers are saved: into the folder
// VORN_SHOTS_DIR names when it is set (to look at), else into the test's own temporary folder.
#include "../../longwait.h"
#include "databrowser.h"
#include "kalvittranslation.h"
#include "objectbrowser.h"
#include "pagedesignintf.h"
#include "reportdesignwidget.h"
#include "reportdesignwindow.h"
#include "reportengine.h"
#include "reportengineprivate.h"
#include "scriptbrowser.h"
#include "../report/designer/writersreport.h"

#include <QApplication>
#include <QDockWidget>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTranslator>
#include <QTreeWidget>
#include <QtTest>

namespace {

const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));

QStringList rowsOf(QTreeWidget *tree)
{
    QStringList rows;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        rows << (*it)->text(0);
    return rows;
}

} // namespace

class TestDesignerShots : public QObject
{
    Q_OBJECT

private slots:
    void theDesignerReadsInChineseAndIsPictured()
    {
        QTranslator translator;
        QTranslator qtTexts;
        QVERIFY(Kalvit::installTranslation(translator, qtTexts, QStringLiteral(VORN_BIN_DIR "/kalvit")));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString shots = qEnvironmentVariableIsSet("VORN_SHOTS_DIR") ? qEnvironmentVariable("VORN_SHOTS_DIR")
                                                                          : dir.path();
        QVERIFY(QDir().mkpath(shots));
        QSettings settings(dir.filePath(QStringLiteral("designer.ini")), QSettings::IniFormat);
        Tabulon::ReportEngine engine;
        Tabulon::ReportEnginePrivate *report = engine.d_ptr();
        QVERIFY(WritersReport::open(*report, dir.filePath(QStringLiteral("archive.db"))));
        Tabulon::ReportDesignWindow designer(report, nullptr, &settings);
        designer.resize(1400, 900);
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer, LongWait::limitMs));
        WritersReport::fillBrowser(designer.dataBrowser());
        QTest::qWait(200);

        // The band markers name each band in Chinese, a band that belongs to another with "连接到".
        Tabulon::PageDesignIntf *page = report->pageAt(0);
        QStringList titles;
        for (Tabulon::BandDesignIntf *band : page->pageItem()->bands())
            titles << band->bandTitle();
        QVERIFY2(titles.filter(chinese).size() == titles.size(), qPrintable(titles.join(QStringLiteral(", "))));
        QVERIFY2(titles.filter(QStringLiteral("连接到")).size() >= 6, qPrintable(titles.join(QStringLiteral(", "))));
        QVERIFY2(titles.filter(QStringLiteral("connected")).isEmpty(), qPrintable(titles.join(QStringLiteral(", "))));

        // The script browser's categories are Chinese; the functions keep their names.
        auto *scripts = designer.findChild<Tabulon::ScriptBrowser *>();
        QVERIFY(scripts);
        QStringList categories;
        for (QTreeWidget *tree : scripts->findChildren<QTreeWidget *>()) {
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                categories << tree->topLevelItem(i)->text(0);
        }
        for (const char *category : {"系统", "数字", "日期和时间", "常规"})
            QVERIFY2(categories.contains(QString::fromUtf8(category)), qPrintable(categories.join(QStringLiteral(", "))));
        QVERIFY2(categories.filter(QRegularExpression(QStringLiteral("^[A-Z&]{4,}$"))).isEmpty(),
                 qPrintable(categories.join(QStringLiteral(", "))));

        // The data browser holds the connection, the query and its fields; the structure tree the bands.
        auto *data = designer.dataBrowser();
        QStringList dataRows;
        for (QTreeWidget *tree : data->findChildren<QTreeWidget *>())
            dataRows += rowsOf(tree);
        for (const char *row : {"archive", "records", "file_no", "title"})
            QVERIFY2(dataRows.contains(QString::fromLatin1(row)), qPrintable(dataRows.join(QStringLiteral(", "))));
        auto *structure = designer.findChild<Tabulon::ObjectBrowser *>();
        QVERIFY(structure);

        const auto save = [&](QWidget *widget, const QString &name) {
            const QString file = QDir(shots).filePath(name);
            QVERIFY2(widget->grab().save(file), qPrintable(file));
            QVERIFY(QImage(file).width() > 20);
        };
        const auto showDock = [&](QWidget *inside) {
            for (QWidget *w = inside; w; w = w->parentWidget()) {
                if (auto *dock = qobject_cast<QDockWidget *>(w)) {
                    dock->show();
                    dock->raise();
                    QTest::qWait(150);
                    return static_cast<QWidget *>(dock);
                }
            }
            return inside;
        };
        save(designer.findChild<QToolBar *>(QStringLiteral("reportTools")), QStringLiteral("designer-tool-column.png"));
        for (QTreeWidget *tree : data->findChildren<QTreeWidget *>())
            tree->expandAll();
        save(showDock(data), QStringLiteral("designer-data-browser.png"));
        save(showDock(structure), QStringLiteral("designer-structure-tree.png"));
        save(showDock(scripts), QStringLiteral("designer-script-browser.png"));
        // Selected bands show their markers' titles.
        for (Tabulon::BandDesignIntf *band : page->pageItem()->bands())
            band->setSelected(true);
        QTest::qWait(200);
        save(designer.designWidget(), QStringLiteral("designer-band-markers.png"));
        save(&designer, QStringLiteral("designer-window.png"));
        QCoreApplication::removeTranslator(&translator);
        QCoreApplication::removeTranslator(&qtTexts);
    }
};

int main(int argc, char *argv[])
{
    // The locale an operator in China works under, read when the application starts.
    qputenv("LANG", "zh_CN.UTF-8");
    qputenv("LC_ALL", "zh_CN.UTF-8");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    TestDesignerShots test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_designershots.moc"
