// Every input kept from fuzzing (kept/<target>/ beside each target's source) and every seed, each
// through its target of the normal build in a process of its own: it must end normally within ten
// seconds of processor time, its peak memory under 1 GB.
#include "boundedrun.h"

#include <QDirIterator>
#include <QtTest>

class TestFuzzInputs : public QObject
{
    Q_OBJECT

private slots:
    void inputsReadWithinBounds_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("input");
        int kept = 0;
        for (const QString &entry : QStringLiteral(VORN_FUZZERS).split(QLatin1Char(','))) {
            const QString name = entry.section(QLatin1Char('='), 0, 0);
            const QString folder = entry.section(QLatin1Char('='), 1);
            for (const char *kind : {"kept", "seeds"}) {
                QDirIterator files(folder + QLatin1Char('/') + QLatin1String(kind) + QLatin1Char('/') + name, QDir::Files,
                                   QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
                while (files.hasNext()) {
                    const QString file = files.next();
                    QTest::newRow(qPrintable(name + QLatin1Char('/') + QLatin1String(kind) + QLatin1Char('/') + files.fileName()))
                        << name << file;
                    kept += QByteArray(kind) == "kept";
                }
            }
        }
        QVERIFY(kept > 0);
    }

    void inputsReadWithinBounds()
    {
        QFETCH(QString, target);
        QFETCH(QString, input);
        QTemporaryDir home;
        const BoundedRun::Result run = BoundedRun::run(QStringLiteral(VORN_FUZZ_DIR "/fuzz_") + target, {input}, 10000, home.path());
        QVERIFY2(run.ended, qPrintable(QStringLiteral("still reading after %1 ms of processor time, %2 ms in all")
                                           .arg(run.cpuMilliseconds)
                                           .arg(run.milliseconds)));
        QVERIFY(run.normalExit);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.peakKb > 0 && run.peakKb < (1 << 20), qPrintable(QString("%1 KB at peak").arg(run.peakKb)));
    }
};

QTEST_GUILESS_MAIN(TestFuzzInputs)
#include "tst_fuzzinputs.moc"
