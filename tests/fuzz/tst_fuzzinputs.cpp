// Every input kept from fuzzing (kept/<target>/ beside each target's source) and every seed, each
// through its target of the normal build in a process of its own: it must end normally within ten
// seconds, its peak memory under 1 GB.
#include <QDirIterator>
#include <QProcess>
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
        QProcess process;
        process.setWorkingDirectory(home.path());
        process.start(QStringLiteral(VORN_FUZZ_DIR "/fuzz_") + target, {input});
        QVERIFY2(process.waitForStarted(), qPrintable(target));
        const bool ended = process.waitForFinished(10000);
        if (!ended) {
            process.kill();
            process.waitForFinished();
        }
        QVERIFY2(ended, "still reading after ten seconds");
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        const QByteArray out = process.readAllStandardOutput();
        const int at = out.lastIndexOf("peak ");
        QVERIFY(at >= 0);
        const qint64 peakKb = out.mid(at + 5).trimmed().toLongLong();
        QVERIFY2(peakKb > 0 && peakKb < (1 << 20), qPrintable(QString("%1 KB at peak").arg(peakKb)));
    }
};

QTEST_GUILESS_MAIN(TestFuzzInputs)
#include "tst_fuzzinputs.moc"
