// Thumbnail loads outlived by their cells, under AddressSanitizer: the page code is built into this
// program instrumented, so a load that reached a deleted cell would stop it with a report.
#include "thumbnailpages.h"

#include "imageunitview.h"
#include "imageviewdlg.h"
#include "rubberbandwidget.h"
#include "uihelper.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

class TestThumbnailLoadsAsan : public QObject
{
    Q_OBJECT

private slots:
    void pageSwitchesDuringLoadsTouchNoFreedCell()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // 100 A4 300-dpi pages: two pages of 50 whose decodes outlast the walk that starts them.
        const QString first = ThumbnailPages::save(dir.path(), "0001.jpg",
                                                   ThumbnailPages::pageOf(ThumbnailPages::Text, {2480, 3508}));
        for (int i = 2; i <= 100; ++i)
            QVERIFY(QFile::copy(first, dir.filePath(QStringLiteral("%1.jpg").arg(i, 4, 10, QLatin1Char('0')))));
        QThreadPool::globalInstance()->setMaxThreadCount(2);

        UiHelper::TestPrompter prompter;
        ImageViewDlg viewer;
        viewer.refreshView(dir.path(), 0, {});
        int switchesDuringLoads = 0;
        for (int i = 0; i < 20; ++i) {
            QPointer<RubberBandWidget> shown = viewer.grid();
            int loading = 0;
            for (const ImageUnitView *cell : shown->cells())
                loading += cell->isLoading() ? 1 : 0;
            switchesDuringLoads += loading > 0 ? 1 : 0;
            QPushButton *button = i % 2 == 0 ? viewer.nextPageButton() : viewer.previousPageButton();
            button->click();
            // The page is gone at once, its loads still queued or running.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!shown);
        }
        QVERIFY2(switchesDuringLoads >= 10, qPrintable(QString::number(switchesDuringLoads)));

        // The page shown last still gets every picture.
        RubberBandWidget *last = viewer.grid();
        QCOMPARE(last->cells().size(), 50);
        for (const ImageUnitView *cell : last->cells())
            QTRY_VERIFY_WITH_TIMEOUT(cell->hasPicture(), 60000);
        QThreadPool::globalInstance()->waitForDone();
    }
};

QTEST_MAIN(TestThumbnailLoadsAsan)
#include "tst_thumbnailloads_asan.moc"
