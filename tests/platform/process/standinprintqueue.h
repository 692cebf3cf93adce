#pragma once

// A stand-in for the print system's lp command, put first on PATH for as long as it lives: a small
// script that records its arguments, one a line, and keeps a copy of the file it is handed (its
// last argument), or that refuses the job with a message and an exit code of its choice.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

class StandInPrintQueue
{
public:
    // folder: an empty folder of the test's. failWith: the message lp writes to its standard
    // error before it exits with exit code exitCode; empty for an lp that takes the job.
    explicit StandInPrintQueue(const QString &folder, const QString &failWith = QString(), int exitCode = 1)
        : m_folder(folder), m_oldPath(qgetenv("PATH"))
    {
        QDir().mkpath(bin());
        QFile script(bin() + QStringLiteral("/lp"));
        if (!script.open(QIODevice::WriteOnly))
            return;
        QByteArray body = "#!/bin/sh\n";
        body += "printf '%s\\n' \"$@\" > '" + QFile::encodeName(argumentsFile()) + "'\n";
        if (failWith.isEmpty()) {
            body += "for last; do :; done\n";
            body += "cp \"$last\" '" + QFile::encodeName(handedFile()) + "'\n";
        } else {
            body += "echo '" + failWith.toUtf8() + "' >&2\n";
            body += "exit " + QByteArray::number(exitCode) + "\n";
        }
        script.write(body);
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(bin()) + ":" + m_oldPath);
        m_ready = true;
    }
    ~StandInPrintQueue() { qputenv("PATH", m_oldPath); }
    StandInPrintQueue(const StandInPrintQueue &) = delete;
    StandInPrintQueue &operator=(const StandInPrintQueue &) = delete;

    bool ready() const { return m_ready; }
    QString bin() const { return m_folder + QStringLiteral("/bin"); }
    QString argumentsFile() const { return m_folder + QStringLiteral("/arguments.txt"); }
    // The copy of the file lp was handed.
    QString handedFile() const { return m_folder + QStringLiteral("/handed.pdf"); }
    bool ran() const { return QFile::exists(argumentsFile()); }
    // The arguments of the last run, as lp received them.
    QStringList arguments() const
    {
        QFile file(argumentsFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

private:
    QString m_folder;
    QByteArray m_oldPath;
    bool m_ready = false;
};
