#pragma once

#include <QDebug>
#include <QRandomGenerator>
#include <QString>

// The seed of the random moments at which a test kills a job: VORN_KILL_SEED when it is set (to
// repeat a run that failed), else a new one. Printed either way, so a failure can be repeated.
inline quint32 killSeed(const QString &what)
{
    bool given = false;
    quint32 seed = qEnvironmentVariable("VORN_KILL_SEED").toUInt(&given);
    if (!given)
        seed = QRandomGenerator::global()->generate();
    qInfo().noquote() << what << "killed at moments from seed" << seed << "(VORN_KILL_SEED repeats them)";
    return seed;
}
