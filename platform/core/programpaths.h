#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace vorn {

// The folder that holds a program's own files (settings, database, logs, configuration).
// It is the folder of the executable unless the environment variable VORN_HOME names another,
// so tests and installs can give a program a writable folder of their own.
QString programDir();

// The folder the running executable lies in. Other programs of the suite are found from here,
// never from VORN_HOME or the working directory.
QString executableDir();

// Absolute path of another program of the suite, given relative to this executable's folder
// (for example "pennow_bin/pennow" or "kalvit/kalvit").
QString suiteProgram(const QString &relativePath);

// The environment another program of the suite is started with: this one's, less VORN_HOME, so
// that program keeps its own files beside itself.
QProcessEnvironment suiteProgramEnvironment();

} // namespace vorn
