#pragma once

// The scan server program as its tests run it: started in service mode, asked over UDP with the
// requests the workstation sends, and the small file helpers those tests share.
#include <QByteArray>
#include <QDir>
#include <QDebug>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <memory>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../platform/core/otheruser.h"
#include "../platform/scanner/sanetestbackend.h"
#include "scanauth.h"
#include "scanping.h"

namespace pennowtest {

inline const QString source0 = QStringLiteral("Noname frontend-tester (test:0)");
inline const QString source1 = QStringLiteral("Noname frontend-tester (test:1)");

inline QJsonObject scanParameters(bool feeder, int pixelType, int dpi)
{
    return QJsonObject{{"source", source0}, {"feeder_enabled", feeder}, {"pixel_type", pixelType},
                       {"dpi", dpi}, {"scanQuality", 90}, {"paper_size", 0}, {"angle", 0}};
}

// Names are "A" + four digits + "-s".
inline QJsonObject request(int opt, const QString &folder, const QString &selected, int format,
                           const QJsonObject &parameters, int codeNum = 1)
{
    return QJsonObject{{"scanner_opt", opt}, {"scanner_path", folder}, {"scanner_sel_file", selected},
                       {"scanner_code_num", codeNum}, {"scanner_code_len", 4}, {"scanner_code_prefix", "A"},
                       {"scanner_code_suffix", "-s"}, {"scanner_file_format", format},
                       {"scan_parameter", parameters}};
}

// A request as this user's programs send it: with a fresh nonce and the time, signed with the
// user's key.
inline QByteArray compact(const QJsonObject &o)
{
    return signScanRequest(o, scanAuthKey(), nullptr, QJsonDocument::Compact);
}

// A signed request made earlier (in a test's data table) stamped afresh, as it would be if made
// now; a datagram that does not open under the key stays as it is.
inline QByteArray restamped(const QByteArray &datagram)
{
    QJsonObject message;
    if (!openScanMessage(datagram, scanAuthKey(), &message) || scanNonceOf(message).isEmpty())
        return datagram;
    message.remove(ScanNonceKey);
    message.remove(ScanTimeKey);
    return compact(message);
}

// The same request without its code, as a program without the key can send it.
inline QByteArray unsignedCompact(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// A signed datagram that is not a request: the server answers it with status 3 at once.
inline QByteArray ping()
{
    return compact(QJsonObject());
}

inline bool writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Hidden entries and folders without files under a folder, by path: what a killed job must not
// leave behind once the next start has taken it up.
inline QStringList strays(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName().startsWith(QLatin1Char('.')))
            found << path;
        else if (it.fileInfo().isDir() && QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            found << path + QLatin1Char('/');
    }
    return found;
}

// The environment of a server with its own program folder (home), scanner configuration and
// runtime folder (where its scan folder lies), shown offscreen.
inline QProcessEnvironment serverEnvironment(const QString &home, const QString &sane, const QString &runtime)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VORN_HOME"), home);
    env.insert(QStringLiteral("SANE_CONFIG_DIR"), sane);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

inline std::unique_ptr<QProcess> launchScanServer(const QProcessEnvironment &env, const QStringList &arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start(QStringLiteral(VORN_BIN_DIR "/pennow_bin/pennow"), arguments);
    return process;
}

// The next reply on the client's socket from the scan port, without its code; empty when none
// comes in time or its code is not this user's. The progress a long job sends meanwhile is passed
// over.
inline QJsonObject readScanReply(QUdpSocket *client, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const int left = int(qMax<qint64>(0, timeoutMs - waited.elapsed()));
        if (!client->hasPendingDatagrams() && !client->waitForReadyRead(left))
            return QJsonObject();
        QByteArray data(int(client->pendingDatagramSize()), '\0');
        QHostAddress from;
        quint16 port = 0;
        client->readDatagram(data.data(), data.size(), &from, &port);
        QJsonObject reply;
        if (port != 59001 || !openScanMessage(data, scanAuthKey(), &reply))
            return QJsonObject();
        if (!reply.contains("scan_progress"))
            return reply;
    }
}

// True once the job's own reply has come (taken from the socket); the progress a long job sends
// meanwhile is taken and passed over. For loops that wait for a moment within a job.
inline bool jobAnswered(QUdpSocket *client)
{
    return client->hasPendingDatagrams() && !readScanReply(client, 0).isEmpty();
}

inline void stopScanServer(std::unique_ptr<QProcess> *server)
{
    if (*server) {
        (*server)->kill();
        // A killed server caught in a flush to a busy disk ends only when the flush does; the
        // next test's server would find the old one's lock still held and leave at once.
        (*server)->waitForFinished(120000);
        server->reset();
    }
}

// Mounts a tmpfs of its own (of size, as mount takes it) at folder, where the machine lets this
// test mount one (as root): its files are filed onto another file system than the scan folder's,
// and its thousands of pages go again at once. False where none could be mounted.
inline bool mountTmpfs(const QString &folder, const QString &size = QStringLiteral("512m"))
{
    return ::geteuid() == 0
        && QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=" + size, "tmpfs", folder}) == 0;
}

inline void unmountLazily(const QString &folder)
{
    QProcess::execute(QStringLiteral("umount"), {"-l", folder});
}

// The scan server of a test that kills it: folders of its own (program folder, scanner
// configuration, runtime folder with the scan folder, and a work folder for the test's targets),
// the program started in service mode, killed and started again, and the socket that asks it.
struct ScanServerRun
{
    QTemporaryDir sane;
    QTemporaryDir home;
    QTemporaryDir runtime;
    QTemporaryDir work;
    QProcessEnvironment env;
    std::unique_ptr<QProcess> server;
    std::unique_ptr<QUdpSocket> client;

    // Once per test program: the scanner library reads its configuration folder once per process.
    void setUp()
    {
        QVERIFY(sane.isValid() && home.isValid() && runtime.isValid() && work.isValid());
        QVERIFY(useSaneTestBackend(sane.path()));
        QVERIFY(::chmod(QFile::encodeName(runtime.path()).constData(), 0700) == 0);
        env = serverEnvironment(home.path(), sane.path(), runtime.path());
    }

    void start()
    {
        client = std::make_unique<QUdpSocket>();
        QVERIFY(client->bind(QHostAddress(QHostAddress::LocalHost), 0));
        server = launchScanServer(env, {QStringLiteral("-ipc")});
        QVERIFY(server->waitForStarted(10000));
        QVERIFY2(scanServerAnswers(client.get()), "the scan server does not answer");
    }

    void stop()
    {
        stopScanServer(&server);
        client.reset();
    }

    void kill()
    {
        ::kill(pid_t(server->processId()), SIGKILL);
        QVERIFY(server->waitForFinished(10000));
    }

    void send(const QJsonObject &request)
    {
        client->writeDatagram(compact(request), QHostAddress(QHostAddress::LocalHost), 59001);
    }

    QString scanFolder() const { return runtime.path() + QStringLiteral("/vorn_img"); }
    QString unfiledRoot() const { return home.filePath(QStringLiteral("unfiled")); }
};

// Compares a reply's fields; every reply names the nonce of its request besides.
inline void compareReply(const QJsonObject &reply, int opt, int status, int count)
{
    QCOMPARE(reply.keys(), QStringList({"nonce", "opt", "scan_count", "scan_status"}));
    QCOMPARE(scanNonceOf(reply).size(), 32);
    QCOMPARE(reply.value("opt").toInt(), opt);
    QCOMPARE(reply.value("scan_status").toInt(), status);
    QCOMPARE(reply.value("scan_count").toInt(), count);
}

} // namespace pennowtest
