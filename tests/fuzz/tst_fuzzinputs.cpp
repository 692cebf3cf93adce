// Every input kept from fuzzing (kept/<target>/ beside each target's source) and every seed, each
// through its target of the normal build in a process of its own: it must end normally within ten
// seconds of processor time, its peak memory under 1 GB, and ask for no more than 1 GB at once (as
// the fuzzer bounds a single allocation: a reader that takes room for a claim before it finds the
// file cut short is a fault even where the room is never touched).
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
        const int at = run.output.indexOf("largest ");
        QVERIFY(at >= 0);
        const qint64 largest = run.output.mid(at + 8, run.output.indexOf('\n', at) - at - 8).toLongLong();
        QVERIFY2(largest > 0 && largest <= qint64(1) << 30, qPrintable(QString("%1 bytes asked for at once").arg(largest)));
    }
};

QTEST_GUILESS_MAIN(TestFuzzInputs)
#include "tst_fuzzinputs.moc"
