// Feeder scanning throughput of the scan server against the scanner library's own command-line
// front end, on the library's test backend with the same options: 300 dpi colour, the whole
// 200 x 200 mm test area, JPEG at quality 75, two feeder loads of 10 sheets (the test feeder
// empties after 10). Our side is the real program, asked over UDP to append the pages into a
// folder; the other side is `scanimage --batch` writing the pages into a folder of its own. Both
// write to the same disk and run on the same cores (taskset), and both outputs are checked.
//
//   bench_scanserver [rounds] [cores]   (5 rounds, cores "0,1" by default)
//
// Each round runs both sides one after the other; the ratio printed is the median of the rounds'
// ratios (pennow pages/s over scanimage pages/s), which a busy machine disturbs least. The
// processor time each side takes per page is printed with it: the server's from the request of its
// first load to the reply of its last, all its threads together.
//
// The scan port is one per machine: the program holds /tmp/vorn_scan_port.lock while it runs,
// unless VORN_SCAN_PORT_HELD=1 says that its caller holds it (flock /tmp/vorn_scan_port.lock ...).
#include "../../tests/platform/scanner/sanetestbackend.h"
#include "processlist.h"
#include "scanauth.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QUdpSocket>

#include <algorithm>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QTextStream out(stdout);

constexpr int Loads = 2;
constexpr int SheetsPerLoad = 10;
constexpr int Dpi = 300;
constexpr int Quality = 75;

QJsonObject appendRequest(const QString &folder, int firstCode)
{
    const QJsonObject parameters{{"source", "Noname frontend-tester (test:0)"}, {"feeder_enabled", true},
                                 {"pixel_type", 2}, {"dpi", Dpi}, {"scanQuality", Quality},
                                 {"paper_size", 0}, {"angle", 0}, {"check_double_feed", false}};
    return QJsonObject{{"scanner_opt", 1}, {"scanner_path", folder}, {"scanner_sel_file", ""},
                       {"scanner_code_num", firstCode}, {"scanner_code_len", 4},
                       {"scanner_code_prefix", "P"}, {"scanner_code_suffix", ""},
                       {"scanner_file_format", 200}, {"scan_parameter", parameters}};
}

// Processor seconds of the children waited for so far.
double childrenSeconds()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Every file of the folder is a complete JPEG of the full test area.
bool checkPages(const QString &folder, int expected, QString *why)
{
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
    if (files.size() != expected) {
        *why = QStringLiteral("%1 files in %2").arg(files.size()).arg(folder);
        return false;
    }
    const int side = qRound(200 / 25.4 * Dpi);
    for (const QFileInfo &fi : files) {
        QImageReader reader(fi.absoluteFilePath());
        const QSize size = reader.size();
        if (reader.format() != "jpeg" || std::abs(size.width() - side) > 1 || std::abs(size.height() - side) > 1
            || reader.read().isNull()) {
            *why = QStringLiteral("%1 is not a full page").arg(fi.fileName());
            return false;
        }
    }
    return true;
}

class Bench
{
public:
    Bench(const QString &cores) : m_cores(cores) {}

    bool setUp()
    {
        if (!m_sane.isValid() || !m_home.isValid() || !m_runtime.isValid() || !m_work.isValid())
            return false;
        if (!writeSaneTestConfig(m_sane.path()))
            return false;
        ::chmod(QFile::encodeName(m_runtime.path()).constData(), 0700);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("SANE_CONFIG_DIR"), m_sane.path());
        m_env.insert(QStringLiteral("VORN_HOME"), m_home.path());
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return true;
    }

    // Seconds for the scans of our server, -1 on failure; its processor seconds in cpu.
    double runServer(int round, QString *why, double *cpu)
    {
        const QString folder = m_work.filePath(QStringLiteral("pennow%1").arg(round));
        QDir().mkpath(folder);
        QProcess server;
        server.setProcessEnvironment(m_env);
        server.setStandardOutputFile(QProcess::nullDevice());
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(QStringLiteral("taskset"),
                     {QStringLiteral("-c"), m_cores, QStringLiteral(VORN_BIN_DIR "/pennow_bin/pennow"),
                      QStringLiteral("-ipc")});
        if (!server.waitForStarted(10000)) {
            *why = QStringLiteral("the scan server does not start");
            return -1;
        }
        QUdpSocket client;
        client.bind(QHostAddress(QHostAddress::LocalHost), 0);
        bool listening = false;
        for (int i = 0; i < 200 && !listening; ++i) {
            client.writeDatagram(signScanRequest(QJsonObject(), scanAuthKey()), QHostAddress(QHostAddress::LocalHost),
                                 59001);
            listening = client.waitForReadyRead(100);
            while (client.hasPendingDatagrams())
                client.receiveDatagram();
        }
        double seconds = -1;
        if (!listening) {
            *why = QStringLiteral("the scan server does not answer");
        } else {
            const double cpuBefore = vorn::processorSeconds(server.processId());
            QElapsedTimer timer;
            timer.start();
            bool ok = true;
            for (int load = 0; load < Loads && ok; ++load) {
                const QByteArray request = signScanRequest(appendRequest(folder, 1 + load * SheetsPerLoad),
                                                           scanAuthKey(), nullptr, QJsonDocument::Compact);
                client.writeDatagram(request, QHostAddress(QHostAddress::LocalHost), 59001);
                // The progress of a long load comes before its reply.
                QJsonObject reply;
                do {
                    reply = QJsonObject();
                    ok = (client.hasPendingDatagrams() || client.waitForReadyRead(300000))
                        && openScanMessage(client.receiveDatagram().data(), scanAuthKey(), &reply);
                } while (ok && reply.contains(QLatin1String("scan_progress")));
                ok = ok && reply.value("scan_status").toInt() == 1
                    && reply.value("scan_count").toInt() == SheetsPerLoad;
                if (!ok)
                    *why = QStringLiteral("reply %1").arg(QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
            }
            if (ok)
                seconds = timer.nsecsElapsed() / 1e9;
            *cpu = vorn::processorSeconds(server.processId()) - cpuBefore;
        }
        server.kill();
        server.waitForFinished(10000);
        if (seconds > 0 && !checkPages(folder, Loads * SheetsPerLoad, why))
            return -1;
        return seconds;
    }

    // Seconds for the same scans with the library's own front end, -1 on failure; its processor
    // seconds in cpu.
    double runScanimage(int round, QString *why, double *cpu)
    {
        const double cpuBefore = childrenSeconds();
        const QString folder = m_work.filePath(QStringLiteral("scanimage%1").arg(round));
        QDir().mkpath(folder);
        QElapsedTimer timer;
        timer.start();
        for (int load = 0; load < Loads; ++load) {
            QProcess tool;
            tool.setProcessEnvironment(m_env);
            tool.setStandardOutputFile(QProcess::nullDevice());
            tool.setStandardErrorFile(QProcess::nullDevice());
            tool.start(QStringLiteral("taskset"),
                       {QStringLiteral("-c"), m_cores, QStringLiteral("scanimage"), QStringLiteral("-d"),
                        QStringLiteral("test:0"), QStringLiteral("--source"),
                        QStringLiteral("Automatic Document Feeder"), QStringLiteral("--mode"),
                        QStringLiteral("Color"), QStringLiteral("--resolution"), QString::number(Dpi),
                        QStringLiteral("-l"), QStringLiteral("0"), QStringLiteral("-t"), QStringLiteral("0"),
                        QStringLiteral("-x"), QStringLiteral("200"), QStringLiteral("-y"), QStringLiteral("200"),
                        QStringLiteral("--format=jpeg"),
                        QStringLiteral("--batch=%1/load%2-%d.jpg").arg(folder).arg(load)});
            if (!tool.waitForFinished(300000)) {
                *why = QStringLiteral("scanimage does not finish");
                return -1;
            }
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        *cpu = childrenSeconds() - cpuBefore;
        if (!checkPages(folder, Loads * SheetsPerLoad, why))
            return -1;
        return seconds;
    }

private:
    QString m_cores;
    QTemporaryDir m_sane;
    QTemporaryDir m_home;
    QTemporaryDir m_runtime;
    QTemporaryDir m_work;
    QProcessEnvironment m_env;
};

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rounds = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 5;
    const QString cores = args.size() > 2 ? args.at(2) : QStringLiteral("0,1");

    if (qgetenv("VORN_SCAN_PORT_HELD") != "1") {
        const int lock = ::open("/tmp/vorn_scan_port.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
            out << "cannot take /tmp/vorn_scan_port.lock\n";
            return 1;
        }
    }
    Bench bench(cores);
    if (!bench.setUp()) {
        out << "cannot set up the folders\n";
        return 1;
    }
    const int pages = Loads * SheetsPerLoad;
    out << "Feeder scan, " << pages << " pages (" << Loads << " loads of " << SheetsPerLoad << "), " << Dpi
        << " dpi colour, JPEG quality " << Quality << ", SANE test backend, cores " << cores << "\n";
    out.flush();
    QList<double> ours;
    QList<double> theirs;
    QList<double> ratios;
    QList<double> ourCpu;
    QList<double> theirCpu;
    for (int round = 0; round < rounds; ++round) {
        QString why;
        double cpuA = 0;
        double cpuB = 0;
        const double a = bench.runScanimage(round, &why, &cpuA);
        const double b = a > 0 ? bench.runServer(round, &why, &cpuB) : -1;
        if (a <= 0 || b <= 0) {
            out << "round " << round + 1 << " failed: " << why << "\n";
            return 1;
        }
        theirs << pages / a;
        ours << pages / b;
        ratios << a / b;
        theirCpu << cpuA * 1000 / pages;
        ourCpu << cpuB * 1000 / pages;
        out << QStringLiteral("round %1: scanimage --batch %2 pages/s, pennow %3 pages/s, ratio %4x; "
                              "processor ms/page scanimage %5, pennow %6\n")
                   .arg(round + 1)
                   .arg(pages / a, 0, 'f', 2)
                   .arg(pages / b, 0, 'f', 2)
                   .arg(a / b, 0, 'f', 2)
                   .arg(theirCpu.last(), 0, 'f', 1)
                   .arg(ourCpu.last(), 0, 'f', 1);
        out.flush();
    }
    out << QStringLiteral("median: scanimage --batch %1 pages/s, pennow %2 pages/s, ratio %3x; "
                          "processor ms/page scanimage %4, pennow %5\n")
               .arg(median(theirs), 0, 'f', 2)
               .arg(median(ours), 0, 'f', 2)
               .arg(median(ratios), 0, 'f', 2)
               .arg(median(theirCpu), 0, 'f', 1)
               .arg(median(ourCpu), 0, 'f', 1);
    return 0;
}
