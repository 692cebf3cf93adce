// The progress dialog of long jobs: its look, its progress line and its cancel reaching a job
// that runs on a worker thread.
#include "waitingdlg.h"

#include <QFutureWatcher>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QTimer>
#include <QtConcurrent>
#include <QtTest>

#include <atomic>

class TestWaitingDlg : public QObject
{
    Q_OBJECT

private slots:
    void freshDialog()
    {
        WaitingDlg dlg;
        QCOMPARE(dlg.objectName(), QStringLiteral("WaitingDlg"));
        QCOMPARE(dlg.size(), QSize(342, 101));
        QCOMPARE(dlg.windowFlags(), Qt::Dialog | Qt::FramelessWindowHint);
        QCOMPARE(dlg.windowModality(), Qt::WindowModal);
        // The title a task bar or window list shows for it.
        QCOMPARE(dlg.windowTitle(), QStringLiteral("请稍候"));
        auto *text = dlg.findChild<QLabel *>("label_2");
        auto *strip = dlg.findChild<QLabel *>("label");
        auto *button = dlg.findChild<QPushButton *>("pushButton");
        QVERIFY(text && strip && button);
        QCOMPARE(text->text(), QString());
        QCOMPARE(button->text(), QStringLiteral("取消"));
        QVERIFY(strip->movie());
        QCOMPARE(strip->movie()->state(), QMovie::Running);
        QCOMPARE(strip->movie()->frameCount(), 30);
        QVERIFY(strip->hasScaledContents());
    }

    void progressLine()
    {
        WaitingDlg dlg;
        dlg.show();
        auto *text = dlg.findChild<QLabel *>("label_2");
        dlg.processUpdate(QStringLiteral("正在处理 3/10"));
        QCOMPARE(text->text(), QStringLiteral("正在处理 3/10"));
        dlg.processUpdate(QString(400, QChar(0x5377)));
        QApplication::processEvents();
        QVERIFY(dlg.width() <= 500);
        dlg.processUpdate(QString());
        QCOMPARE(text->text(), QString());
    }

    void cancelOnlySignals()
    {
        WaitingDlg dlg;
        dlg.show();
        QSignalSpy cancels(&dlg, &WaitingDlg::sigCancel);
        auto *button = dlg.findChild<QPushButton *>("pushButton");
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(cancels.count(), 3);
        QVERIFY(dlg.isVisible());
        QVERIFY(button->isEnabled());
    }

    // The owner's pattern: the job polls a flag that sigCancel raises, reports through a queued
    // signal, and the dialog is closed when the job has finished.
    void cancelReachesTheJob()
    {
        std::atomic_bool cancelled{false};
        std::atomic_int steps{0};
        WaitingDlg dlg;
        QFutureWatcher<void> watcher;
        QObject::connect(&dlg, &WaitingDlg::sigCancel, [&cancelled] { cancelled = true; });
        QObject::connect(&watcher, &QFutureWatcher<void>::progressTextChanged, &dlg,
                         &WaitingDlg::processUpdate);
        QObject::connect(&watcher, &QFutureWatcher<void>::finished, &dlg, &QDialog::accept);

        QStringList seen;
        auto *text = dlg.findChild<QLabel *>("label_2");
        QObject::connect(&watcher, &QFutureWatcher<void>::progressTextChanged, &dlg,
                         [&seen, text] { seen << text->text(); });

        QFutureInterface<void> job;
        job.reportStarted();
        watcher.setFuture(job.future());
        QThreadPool::globalInstance()->start([&] {
            while (!cancelled && steps < 100000) {
                ++steps;
                job.setProgressValueAndText(steps, QStringLiteral("第%1页").arg(steps));
                QThread::msleep(5);
            }
            job.reportFinished();
        });

        // Cancelled once the job has shown that it runs (a busy machine may start it late).
        QTimer cancel;
        cancel.setInterval(10);
        QObject::connect(&cancel, &QTimer::timeout, &dlg, [&cancel, &dlg, &seen] {
            if (seen.isEmpty())
                return;
            cancel.stop();
            dlg.findChild<QPushButton *>("pushButton")->click();
        });
        cancel.start();
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        QVERIFY(cancelled);
        QVERIFY(steps < 100000);
        QVERIFY(!seen.isEmpty());
        QVERIFY(seen.last().startsWith(QStringLiteral("第")));
        QThreadPool::globalInstance()->waitForDone();
    }
};

QTEST_MAIN(TestWaitingDlg)
#include "tst_waitingdlg.moc"
