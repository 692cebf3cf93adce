#include <QStringList>

#include "serverstate.h"

namespace {
bool ipcMode = false;
}

bool isIpcMode()
{
    return ipcMode;
}

void setIpcMode(bool on)
{
    ipcMode = on;
}

bool selectsIpcMode(const QStringList &arguments)
{
    return arguments.size() == 1 && arguments.first() == QLatin1String("-ipc");
}
