#pragma once

#include <QDate>
#include <QString>
#include <QtGlobal>

// The daily log of a program: every Qt message of every thread becomes one line
// "yyyy-MM-dd hh:mm:ss <text>\r\n" in <program folder>/log/log<yyyyMMdd>.txt (UTF-8).

// Folder of the log files: the program folder followed by "/log".
QString logFolder();

// The Qt message handler; install it with qInstallMessageHandler.
void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &msg);

// Deletes the log files born more than seven days before today (a file born on day D is kept up
// to and including D + 7). Where the file system records no birth time, the last modification
// stands in for it; a file with neither is kept.
void removeOldLogs(const QDate &today = QDate::currentDate());
