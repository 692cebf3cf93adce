#pragma once

#include "../../longwait.h"
#include "qxtglobalshortcut.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QProcess>

#include <cstdio>

// Run as "--hold-key KEY", a test program only grabs that key, like any other program holding it;
// it prints "held" once it has the key. Returns -1 when the program was not asked to.
inline int holdKeyIfAsked(int argc, char *argv[])
{
    if (argc != 3 || qstrcmp(argv[1], "--hold-key") != 0)
        return -1;
    QApplication app(argc, argv);
    QxtGlobalShortcut shortcut;
    const bool held = shortcut.setShortcut(QKeySequence(QString::fromLatin1(argv[2])));
    fputs(held ? "held\n" : "failed\n", stdout);
    fflush(stdout);
    return held ? app.exec() : 1;
}

// Another X client of this test program holding a key while it lives.
class KeyHolder
{
public:
    explicit KeyHolder(const QString &key)
    {
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-key"), key});
        // Its line once it holds the key (or cannot); a busy machine takes long to start a client.
        QElapsedTimer waited;
        waited.start();
        m_process.waitForStarted(startLimit);
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running && waited.elapsed() < startLimit)
            m_process.waitForReadyRead(1000);
        m_held = m_process.readLine().trimmed() == QByteArray("held");
    }
    ~KeyHolder()
    {
        m_process.kill();
        m_process.waitForFinished(startLimit);
    }
    bool held() const { return m_held; }

private:
    static constexpr int startLimit = LongWait::limitMs;
    QProcess m_process;
    bool m_held = false;
};
