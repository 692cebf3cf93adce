#pragma once

#include <QStringList>

// Process-wide mode of the scan server: true when it was started with the single argument "-ipc"
// (hidden window, settings taken from each request, no preview window).
bool isIpcMode();
void setIpcMode(bool on);

// True for the command line that selects the service mode: exactly the one argument "-ipc".
bool selectsIpcMode(const QStringList &arguments);
