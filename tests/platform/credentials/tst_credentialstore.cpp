// The credential layer against a real Secret Service: the test runs itself again under a session
// bus of its own (dbus-run-session) with gnome-keyring-daemon in private XDG folders, so nothing of
// the machine's own keyring is read or written. The in-memory store stands in for it elsewhere.
#include "credentialstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

using vorn::CredentialResult;

namespace {

const char sessionMark[] = "TST_CREDENTIALSTORE_SESSION";

// Runs this program again under its own session bus with private XDG folders; its exit status.
int runInPrivateSession(int argc, char **argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString dir = home.filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(name, dir.toLocal8Bit());
    }
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv(sessionMark, "1");
    std::vector<char *> args{const_cast<char *>("dbus-run-session"), const_cast<char *>("--")};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return 1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace

class TestCredentialStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The daemon reads the new keyring's password from its input and unlocks it, then leaves
        // for the background, living as long as the session bus.
        QProcess daemon;
        daemon.start(QStringLiteral("gnome-keyring-daemon"),
                     {QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
        QVERIFY(daemon.waitForStarted());
        daemon.write("\n"); // an empty password, ended
        daemon.closeWriteChannel();
        QVERIFY(daemon.waitForFinished(30000));
        QCOMPARE(daemon.exitCode(), 0);
    }

    void keychainKeepsSecretsUnderServiceAndKey()
    {
        vorn::KeychainCredentialStore store;
        const QString service = QStringLiteral("/srv/rep/invoice.db");
        QVERIFY(store.writeSecret(service, QStringLiteral("main"), QStringLiteral("s3cret 密码")).ok());
        QVERIFY(store.writeSecret(service, QStringLiteral("archive"), QStringLiteral("other")).ok());
        QVERIFY(store.writeSecret(QStringLiteral("/srv/rep/a.db"), QStringLiteral("main"),
                                  QStringLiteral("third")).ok());

        CredentialResult read = store.readSecret(service, QStringLiteral("main"));
        QCOMPARE(read.status, CredentialResult::Ok);
        QCOMPARE(read.secret, QStringLiteral("s3cret 密码"));
        QCOMPARE(store.readSecret(service, QStringLiteral("archive")).secret, QStringLiteral("other"));
        QCOMPARE(store.readSecret(QStringLiteral("/srv/rep/a.db"), QStringLiteral("main")).secret,
                 QStringLiteral("third"));

        // A second write replaces the secret.
        QVERIFY(store.writeSecret(service, QStringLiteral("main"), QStringLiteral("new")).ok());
        QCOMPARE(store.readSecret(service, QStringLiteral("main")).secret, QStringLiteral("new"));

        read = store.readSecret(service, QStringLiteral("nobody"));
        QCOMPARE(read.status, CredentialResult::NotFound);
        QVERIFY(read.secret.isEmpty());
    }

    void noSessionBusMeansNoStore()
    {
        // A child of ours with a bus address that leads nowhere: the store answers that it keeps
        // nothing and says why, and nothing hangs.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
        env.insert(QStringLiteral("TST_CREDENTIALSTORE_NOBUS"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForFinished(60000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        QVERIFY2(child.exitCode() == 0, qPrintable(out + child.readAllStandardError()));
        QVERIFY2(out.startsWith(QLatin1String("unavailable:")) && out.trimmed().size() > 12, qPrintable(out));
    }

    void memoryStoreTable_data()
    {
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("secret");
        QTest::newRow("written key") << true << "main" << int(CredentialResult::Ok) << "pw";
        QTest::newRow("other key") << true << "other" << int(CredentialResult::NotFound) << "";
        QTest::newRow("no store") << false << "main" << int(CredentialResult::Unavailable) << "";
    }

    void memoryStoreTable()
    {
        QFETCH(bool, available);
        QFETCH(QString, key);
        vorn::MemoryCredentialStore store;
        QVERIFY(store.writeSecret(QStringLiteral("s"), QStringLiteral("main"), QStringLiteral("pw")).ok());
        store.setAvailable(available);
        const CredentialResult read = store.readSecret(QStringLiteral("s"), key);
        QTEST(int(read.status), "status");
        QTEST(read.secret, "secret");
        QCOMPARE(store.writeSecret(QStringLiteral("s"), key, QStringLiteral("x")).ok(), available);
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("TST_CREDENTIALSTORE_NOBUS")) {
        QCoreApplication app(argc, argv);
        vorn::KeychainCredentialStore store;
        const CredentialResult written = store.writeSecret(QStringLiteral("s"), QStringLiteral("k"),
                                                           QStringLiteral("v"));
        const bool unavailable = written.status == CredentialResult::Unavailable
                                 && store.readSecret(QStringLiteral("s"), QStringLiteral("k")).status
                                        == CredentialResult::Unavailable;
        printf("%s:%s\n", unavailable ? "unavailable" : "other", qPrintable(written.error));
        return 0;
    }
    if (!qEnvironmentVariableIsSet(sessionMark))
        return runInPrivateSession(argc, argv);
    QCoreApplication app(argc, argv);
    TestCredentialStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_credentialstore.moc"
