// Operations of subsystems that have not landed yet. Each does nothing visible; a subsystem
// deletes its block here when its own mainwindow_<subsystem>.cpp arrives. The initialisers the
// constructor relies on create the objects it goes on to use, so nothing it touches is null.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "filetablemodel.h"

#include <QFrame>
#include <QToolBar>

// ---------------------------------------------------------------- Folder workspace and scanning

void MainWindow::fileBatchRename(QList<stFileModelInfo> &, int, int)
{
}
