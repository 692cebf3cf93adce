#pragma once

#include <QObject>

class QSocketNotifier;

namespace vorn {

// The signals that end a desktop program from outside, SIGTERM (a task manager, a shutdown) and
// SIGHUP (the session ending), as a Qt signal on the thread that made the object: the program can
// then end as its own close command does, rather than dying at once and leaving what it started
// behind. Make one per process, before the event loop runs; a signal that comes before the loop is
// told once the loop starts. The default handling comes back when the object goes.
class EndSignals : public QObject
{
    Q_OBJECT
public:
    explicit EndSignals(QObject *parent = nullptr);
    ~EndSignals() override;
    EndSignals(const EndSignals &) = delete;
    EndSignals &operator=(const EndSignals &) = delete;

signals:
    void received(int signalNumber);

private:
    void readSignals();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace vorn
