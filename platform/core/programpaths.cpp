/*
 * Builds paths from the running executable's folder, with VORN_HOME overriding only where this
 * program keeps its own files.
 */
#include "programpaths.h"

#include <QCoreApplication>
#include <QDir>

namespace vorn {

QString programDir()
{
    // Unset and empty read alike here; a relative value resolves against the working directory.
    const QString home = QString::fromLocal8Bit(qgetenv("VORN_HOME"));
    if (!home.isEmpty())
        return QDir::cleanPath(QDir(home).absolutePath());
    return executableDir();
}

QString executableDir()
{
    return QCoreApplication::applicationDirPath();
}

QString suiteProgram(const QString &relativePath)
{
    return QDir::cleanPath(executableDir() + QLatin1Char('/') + relativePath);
}

QProcessEnvironment suiteProgramEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("VORN_HOME"));
    return environment;
}

} // namespace vorn
