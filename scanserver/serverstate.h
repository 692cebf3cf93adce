#pragma once

#include <QStringList>

// Process-wide mode of the scan server: true when it was started with the single argument "-ipc"
// (hidden window, settings taken from each request, no preview window).
bool isIpcMode();
void setIpcMode(bool on);

// True for the command line that selects the service mode: exactly the one argument "-ipc".
bool selectsIpcMode(const QStringList &arguments);

// When this server started (scanClockMs), as the program entry marked it before it took the scan
// port; a request sent before it is one that was meant for an earlier server. Until marked, the
// time of the first call.
qint64 serverStartTime();
void markServerStart();

// Signs of life of the running job, for the progress datagrams the request server sends while it
// runs: the job's thread notes each step it makes (a block read from the scanner, a page, a file
// filed), and the request server, on its own thread, sends progress only while these keep coming.
// A job stuck in the scanner library then goes silent, as a stopped server does.
void beginJobActivity();
void noteJobActivity();
void noteJobPages(int pagesSoFar);
quint64 jobActivity();
int jobPages();
