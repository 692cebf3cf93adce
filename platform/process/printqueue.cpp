/*
 * Hands a finished file to the lp command and waits for it to end. print looks up the command,
 * turns the public fields into an argument list through arguments, and sorts a failure into not
 * installed, not started, too slow, crashed or refused, each with its own message. The fields are
 * read at the moment of the call, so they have to be set before it.
 */
#include "printqueue.h"

#include <QProcess>
#include <QStandardPaths>

namespace vorn {

namespace {

// lp ends once the print system holds the job; a print system that does not answer within this
// time is a failed print rather than a program that hangs.
constexpr int finishMilliseconds = 120000;

QString sidesOption(PrintQueue::Sides sides)
{
    switch (sides) {
    case PrintQueue::Sides::LongEdge:
        return QStringLiteral("sides=two-sided-long-edge");
    case PrintQueue::Sides::ShortEdge:
        return QStringLiteral("sides=two-sided-short-edge");
    // One-sided leaves the switch for the return below, which also gives a value outside the enum
    // a valid option.
    case PrintQueue::Sides::OneSided:
        break;
    }
    return QStringLiteral("sides=one-sided");
}

} // namespace

QString PrintQueue::program()
{
    return QStandardPaths::findExecutable(QStringLiteral("lp"));
}

QStringList PrintQueue::arguments(const QString &file) const
{
    QStringList arguments;
    if (!printer.isEmpty())
        arguments << QStringLiteral("-d") << printer;
    // Zero or negative counts are sent as one copy.
    arguments << QStringLiteral("-n") << QString::number(qMax(1, copies));
    arguments << QStringLiteral("-o") << (collate ? QStringLiteral("collate=true") : QStringLiteral("collate=false"));
    arguments << QStringLiteral("-o") << sidesOption(sides);
    if (!title.isEmpty())
        arguments << QStringLiteral("-t") << title;
    // Stepping by pairs drops a last name without a value: number-up, 2, page-set gives only
    // number-up=2. A pair with an empty name is skipped.
    for (int i = 0; i + 1 < options.size(); i += 2) {
        if (!options.at(i).isEmpty())
            arguments << QStringLiteral("-o") << options.at(i) + QLatin1Char('=') + options.at(i + 1);
    }
    arguments << file;
    return arguments;
}

bool PrintQueue::print(const QString &file, QString *error) const
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QString lp = program();
    if (lp.isEmpty())
        return fail(QStringLiteral("the print system's lp command is not installed"));
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(lp, arguments(file));
    if (!process.waitForStarted())
        return fail(QStringLiteral("lp could not be started: %1").arg(process.errorString()));
    if (!process.waitForFinished(finishMilliseconds)) {
        process.kill();
        // Waits for the killed process to be gone before the QProcess is destroyed.
        process.waitForFinished();
        return fail(QStringLiteral("lp did not end within %1 seconds").arg(finishMilliseconds / 1000));
    }
    const QString message = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    // The exit code means something only after a normal exit, so a crash is sorted out first.
    if (process.exitStatus() != QProcess::NormalExit)
        return fail(QStringLiteral("lp ended abnormally%1").arg(message.isEmpty() ? QString() : QStringLiteral(": ") + message));
    if (process.exitCode() != 0) {
        const QString code = QStringLiteral("lp ended with exit code %1").arg(process.exitCode());
        return fail(message.isEmpty() ? code : code + QStringLiteral(": ") + message);
    }
    return true;
}

} // namespace vorn
