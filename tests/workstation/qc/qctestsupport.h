#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

// Runs a program of the fixtures (ImageMagick, Debian's Python with openpyxl) and tells whether it
// worked; its output is returned through out.
inline bool runTool(const QString &program, const QStringList &arguments, QByteArray *out = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning().noquote() << program << arguments << process.readAllStandardError();
        return false;
    }
    if (out)
        *out = process.readAllStandardOutput();
    return true;
}

inline bool python(const QString &script, const QStringList &arguments, QByteArray *out = nullptr)
{
    return runTool(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + arguments, out);
}

// A child of a window by its object name; a missing one ends the test program.
template <typename T>
T *child(QWidget *window, const char *name)
{
    T *found = window->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}
