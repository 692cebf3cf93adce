// The workstation program started for real: it logs into its program folder, creates settings.ini
// with the compression defaults and keeps values already there.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString program = QStringLiteral(VORN_BIN_DIR "/corvane_vorn");

QString todaysLog(const QString &home)
{
    return home + "/log/log" + QDate::currentDate().toString("yyyyMMdd") + ".txt";
}

// Starts the workstation on its own program folder and waits until its window is built.
bool runUntilReady(const QString &home, QByteArray *errors)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VORN_HOME", home);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(program, QStringList());
    if (!p.waitForStarted(5000))
        return false;
    bool ready = false;
    for (int i = 0; i < 200 && !ready; ++i) {
        QFile log(todaysLog(home));
        ready = log.open(QIODevice::ReadOnly) && log.readAll().contains("workstation window ready");
        if (!ready && p.waitForFinished(50))
            break; // it died
    }
    const bool running = p.state() == QProcess::Running;
    p.kill();
    p.waitForFinished(5000);
    *errors = p.readAllStandardError();
    return ready && running;
}

} // namespace

class TestWorkstationStart : public QObject
{
    Q_OBJECT

private slots:
    void firstStart()
    {
        QTemporaryDir home;
        QByteArray errors;
        QVERIFY(runUntilReady(home.path(), &errors));
        QVERIFY2(!errors.contains("translator err"), errors.constData());

        QFile log(todaysLog(home.path()));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray bytes = log.readAll();
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        const QList<QByteArray> lines = bytes.split('\n');
        QVERIFY(lines.size() >= 2);
        const QRegularExpression form("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d .*\r$");
        for (const QByteArray &line : lines.mid(0, lines.size() - 1))
            QVERIFY2(form.match(QString::fromUtf8(line)).hasMatch(), line.constData());
        QVERIFY(lines.last().isEmpty());

        QSettings s(home.path() + "/settings.ini", QSettings::IniFormat);
        QCOMPARE(s.allKeys(), (QStringList{"compression/jpeg_compression",
                                           "compression/jpeg_quality", "compression/tif_bw",
                                           "compression/tif_color"}));
        QCOMPARE(s.value("compression/tif_bw").toInt(), 8);
    }

    void keepsExistingValues()
    {
        QTemporaryDir home;
        {
            QFile ini(home.path() + "/settings.ini");
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[compression]\njpeg_quality=60\n[settings]\nrootpath=/data/\xe6\xa1\xa3\n");
        }
        QByteArray errors;
        QVERIFY(runUntilReady(home.path(), &errors));
        QSettings s(home.path() + "/settings.ini", QSettings::IniFormat);
        s.setIniCodec("UTF-8");
        QCOMPARE(s.value("compression/jpeg_quality").toInt(), 60);
        QCOMPARE(s.value("compression/tif_color").toInt(), 12);
        QCOMPARE(s.value("settings/rootpath").toString(), QStringLiteral("/data/档"));
    }
};

QTEST_GUILESS_MAIN(TestWorkstationStart)
#include "tst_workstation_start.moc"
