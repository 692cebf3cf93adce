#pragma once

// A print server of the test's own: the print system's daemon started as a child process with its
// configuration, spool, cache, state and logs in a folder of the test's, listening only on a local
// socket there. The test process and its children reach it through CUPS_SERVER, which must be set
// (use()) before anything in the process first asks the print system. Its queues take PDF jobs
// through the print system's PDF filter, which applies the copies, collation and pages a job asks
// for, and write each job to a file of the queue's own in the folder, replacing the last one.

#include <QByteArray>
#include <QList>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QUrl>

#include <algorithm>

#include <sys/stat.h>

class PrivatePrintServer
{
public:
    // folder: an empty folder of the test's; the print system's filters, which run as another user,
    // read the spooled jobs below it, so it is opened to others for reading.
    explicit PrivatePrintServer(const QString &folder) : m_folder(folder) {}
    ~PrivatePrintServer() { stop(); }
    PrivatePrintServer(const PrivatePrintServer &) = delete;
    PrivatePrintServer &operator=(const PrivatePrintServer &) = delete;

    static QString daemonProgram()
    {
        QString found = QStandardPaths::findExecutable(QStringLiteral("cupsd"));
        if (found.isEmpty())
            found = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        return found;
    }

    // In a folder only the test's user may enter: whoever reaches the socket may add queues.
    QString socket() const { return m_folder + QStringLiteral("/run/cups.sock"); }
    QString errorLog() const { return m_folder + QStringLiteral("/log/error_log"); }
    // The file the queue's device writes its last job to.
    QString output(const QString &queue) const { return m_folder + QStringLiteral("/out/") + queue + QStringLiteral(".pdf"); }

    // Points the print system's clients of this process and of its children at the server.
    void use() const
    {
        qputenv("CUPS_SERVER", QFile::encodeName(socket()));
        // Nor are the machine's client settings and saved printer options read.
        qputenv("CUPS_SERVERROOT", QFile::encodeName(m_folder + QStringLiteral("/client")));
    }

    // Writes the configuration, starts the daemon and waits until it answers. False with the reason
    // in error otherwise.
    bool start(QString *error)
    {
        const QString daemon = daemonProgram();
        if (daemon.isEmpty())
            return fail(error, QStringLiteral("the print system's daemon cupsd is not installed"));
        for (const char *sub : {"etc", "etc/ppd", "spool", "spool/tmp", "cache", "state", "log", "out", "client"}) {
            const QString path = m_folder + QLatin1Char('/') + QLatin1String(sub);
            if (!QDir().mkpath(path) || ::chmod(QFile::encodeName(path).constData(), 0755) != 0)
                return fail(error, QStringLiteral("cannot make ") + path);
        }
        const QString socketFolder = m_folder + QStringLiteral("/run");
        if (!QDir().mkpath(socketFolder) || ::chmod(QFile::encodeName(socketFolder).constData(), 0700) != 0
            || ::chmod(QFile::encodeName(m_folder).constData(), 0755) != 0)
            return fail(error, QStringLiteral("cannot make the server's folders in ") + m_folder);
        const QByteArray root = QFile::encodeName(m_folder);
        const QByteArray files = "ServerRoot " + root + "/etc\n"
                                 "RequestRoot " + root + "/spool\n"
                                 "TempDir " + root + "/spool/tmp\n"
                                 "CacheDir " + root + "/cache\n"
                                 "StateDir " + root + "/state\n"
                                 "ErrorLog " + root + "/log/error_log\n"
                                 "AccessLog " + root + "/log/access_log\n"
                                 "PageLog " + root + "/log/page_log\n"
                                 "Printcap " + root + "/state/printcap\n"
                                 "FileDevice Yes\n"
                                 "SystemGroup root\n";
        const QByteArray daemonConf = "Listen " + QFile::encodeName(socket()) + "\n"
                                      "Browsing No\n"
                                      "BrowseLocalProtocols none\n"
                                      "WebInterface No\n"
                                      "LogLevel info\n"
                                      "DefaultAuthType None\n"
                                      "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                      "<Policy default>\n  JobPrivateValues none\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
        if (!write(m_folder + QStringLiteral("/etc/cups-files.conf"), files)
            || !write(m_folder + QStringLiteral("/etc/cupsd.conf"), daemonConf)
            || !write(ppdFile(), filedPdfPpd()))
            return fail(error, QStringLiteral("cannot write the print server's configuration"));
        m_daemon.setProcessChannelMode(QProcess::MergedChannels);
        m_daemon.setStandardInputFile(QProcess::nullDevice());
        m_daemon.setStandardOutputFile(m_folder + QStringLiteral("/log/daemon.out"));
        m_daemon.start(daemon, {QStringLiteral("-f"), QStringLiteral("-c"), m_folder + QStringLiteral("/etc/cupsd.conf"),
                                QStringLiteral("-s"), m_folder + QStringLiteral("/etc/cups-files.conf")});
        if (!m_daemon.waitForStarted())
            return fail(error, QStringLiteral("cupsd could not be started: ") + m_daemon.errorString());
        const QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            if (m_daemon.state() != QProcess::Running)
                return fail(error, QStringLiteral("cupsd ended at once: ") + log());
            int code = -1;
            if (QFile::exists(socket()) && run(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &code).contains(QStringLiteral("is running")))
                return true;
            QThread::msleep(50);
        }
        return fail(error, QStringLiteral("cupsd did not answer within 20 seconds: ") + log());
    }

    void stop()
    {
        if (m_daemon.state() == QProcess::NotRunning)
            return;
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(10000)) {
            m_daemon.kill();
            m_daemon.waitForFinished();
        }
    }

    // A queue whose device writes each job to output(name). A queue not enabled is stopped and
    // refuses jobs, as the print system makes a queue it is not told to start.
    bool addQueue(const QString &name, bool enabled = true, QString *error = nullptr)
    {
        QStringList arguments = {QStringLiteral("-p"), name, QStringLiteral("-v"),
                                 QStringLiteral("file://") + output(name), QStringLiteral("-P"), ppdFile()};
        if (enabled)
            arguments.insert(2, QStringLiteral("-E"));
        return admin(QStringLiteral("lpadmin"), arguments, error);
    }
    // The queue refuses new jobs with reason as its message.
    bool reject(const QString &name, const QString &reason, QString *error = nullptr)
    {
        return admin(QStringLiteral("cupsreject"), {QStringLiteral("-r"), reason, name}, error);
    }
    // The queue takes jobs but holds them until it is enabled again.
    bool disable(const QString &name, QString *error = nullptr)
    {
        return admin(QStringLiteral("cupsdisable"), {name}, error);
    }
    // The queue the print system's clients print to when they are given none.
    bool setDefault(const QString &name, QString *error = nullptr)
    {
        return admin(QStringLiteral("lpadmin"), {QStringLiteral("-d"), name}, error);
    }
    bool enable(const QString &name, QString *error = nullptr)
    {
        return admin(QStringLiteral("cupsenable"), {name}, error);
    }

    struct Job
    {
        int id = 0;
        QString state;
        QString name;
        int copies = 1;
        int sheets = -1;
    };
    // The queue's jobs of which (completed, not-completed or all), newest first, as the server
    // tells them.
    QList<Job> jobs(const QString &queue, const QString &which = QStringLiteral("all"))
    {
        const QString test = m_folder + QStringLiteral("/jobs.test");
        write(test, "{\n OPERATION Get-Jobs\n GROUP operation-attributes-tag\n"
                    " ATTR charset attributes-charset utf-8\n ATTR naturalLanguage attributes-natural-language en\n"
                    " ATTR uri printer-uri $uri\n ATTR keyword which-jobs $which\n"
                    " ATTR keyword requested-attributes job-id,job-state,job-name,copies,job-media-sheets-completed\n"
                    " STATUS successful-ok\n}\n");
        QString uri = QStringLiteral("ipp://") + QString::fromLatin1(QUrl::toPercentEncoding(socket()))
                      + QStringLiteral("/printers/") + queue;
        int code = -1;
        const QString answer = run(QStringLiteral("ipptool"), {QStringLiteral("-t"), QStringLiteral("-v"), QStringLiteral("-d"),
                                                               QStringLiteral("which=") + which, uri, test}, &code);
        // The answer's attributes, one a line, the jobs parted by separators.
        QList<Job> found;
        Job job;
        const auto keep = [&] {
            if (job.id > 0)
                found.append(job);
            job = Job();
        };
        const QRegularExpression line(QStringLiteral("^\\s*([a-z-]+) \\([a-zA-Z0-9 ]+\\) = (.*)$"));
        for (const QString &text : answer.split(QLatin1Char('\n'))) {
            if (text.trimmed() == QLatin1String("-- separator --")) {
                keep();
                continue;
            }
            const QRegularExpressionMatch match = line.match(text);
            if (!match.hasMatch())
                continue;
            const QString key = match.captured(1);
            const QString value = match.captured(2).trimmed();
            if (key == QLatin1String("job-id"))
                job.id = value.toInt();
            else if (key == QLatin1String("job-state"))
                job.state = value;
            else if (key == QLatin1String("job-name"))
                job.name = value;
            else if (key == QLatin1String("copies"))
                job.copies = value.toInt();
            else if (key == QLatin1String("job-media-sheets-completed"))
                job.sheets = value.toInt();
        }
        keep();
        std::sort(found.begin(), found.end(), [](const Job &a, const Job &b) { return a.id > b.id; });
        return found;
    }

    // Waits until the queue holds no job that is still to be printed.
    bool waitUntilIdle(const QString &queue, int milliseconds = 30000)
    {
        const QDeadlineTimer deadline(milliseconds);
        while (!deadline.hasExpired()) {
            if (jobs(queue, QStringLiteral("not-completed")).isEmpty())
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    QString log() const
    {
        QFile file(errorLog());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).right(4000) : QString();
    }

    // Runs a client of the print system, with its standard error after its output.
    static QString run(const QString &program, const QStringList &arguments, int *exitCode)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(program, arguments);
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
            *exitCode = -1;
            return QStringLiteral("%1 did not end").arg(program);
        }
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return QString::fromLocal8Bit(process.readAll());
    }

private:
    QString ppdFile() const { return m_folder + QStringLiteral("/etc/filed-pdf.ppd"); }

    // A printer that takes PDF: the print system's PDF filter prepares the job (pages, copies,
    // collation, on A4) and the result goes unchanged to the device.
    static QByteArray filedPdfPpd()
    {
        return "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
               "*LanguageEncoding: ISOLatin1\n*PCFileName: \"FILEDPDF.PPD\"\n*Manufacturer: \"Test\"\n"
               "*Product: \"(Filed PDF)\"\n*ModelName: \"Filed PDF\"\n*ShortNickName: \"Filed PDF\"\n"
               "*NickName: \"Filed PDF\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: True\n"
               "*DefaultColorSpace: RGB\n*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n"
               "*TTRasterizer: Type42\n*cupsVersion: 2.4\n*cupsManualCopies: True\n"
               "*cupsFilter2: \"application/vnd.cups-pdf application/pdf 0 -\"\n"
               "*OpenUI *PageSize/Page Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n*DefaultPageSize: A4\n"
               "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n"
               "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n*DefaultPageRegion: A4\n"
               "*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageRegion\n"
               "*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"0 0 595 842\"\n"
               "*DefaultPaperDimension: A4\n*PaperDimension A4/A4: \"595 842\"\n";
    }

    bool admin(const QString &program, const QStringList &arguments, QString *error)
    {
        int code = -1;
        const QString said = run(program, arguments, &code);
        return code == 0 || fail(error, program + QStringLiteral(": ") + said);
    }

    static bool write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }

    static bool fail(QString *error, const QString &reason)
    {
        if (error)
            *error = reason;
        return false;
    }

    QString m_folder;
    QProcess m_daemon;
};
