#pragma once

// Running the Debian tools the image tests make fixtures with and read results back with.
#include <QProcess>
#include <QStringList>
#include <QtTest>

namespace TestTools {

// Standard output of a finished program.
inline QString run(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    if (exitCode)
        *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Standard error of a finished program (ImageMagick's compare writes its measure there).
inline QString runErrors(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    return QString::fromUtf8(process.readAllStandardError());
}

// Makes a fixture with ImageMagick's convert; the last argument is the output file.
inline void make(const QStringList &arguments)
{
    int code = -1;
    run(QStringLiteral("convert"), arguments, &code);
    QVERIFY2(code == 0, qPrintable(arguments.join(' ')));
}

} // namespace TestTools
