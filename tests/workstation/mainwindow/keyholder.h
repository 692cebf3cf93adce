#pragma once

#include "qxtglobalshortcut.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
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
        m_held = m_process.waitForStarted(3000) && m_process.waitForReadyRead(10000)
                 && m_process.readAll().trimmed() == QByteArray("held");
    }
    ~KeyHolder()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    bool held() const { return m_held; }

private:
    QProcess m_process;
    bool m_held = false;
};
