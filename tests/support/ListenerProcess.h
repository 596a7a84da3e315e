#pragma once
// The event listener program in a process of its own, as the scoreboard listens.
#include <QProcess>
#include <QStringList>

class ListenerProcess {
public:
    // Starts the listener on the test installation's database and waits until it is registered.
    // With `mitZeit` each received line is "NAME NANOSECONDS", the steady clock at the arrival.
    explicit ListenerProcess(const QStringList& events, bool mitZeit = false);
    ~ListenerProcess();

    // Waits until `count` events in all have arrived (or the time is up) and returns them in order.
    QStringList waitFor(int count, int timeoutMs = 5000);
    // Whatever arrived so far, after waiting `quietMs`.
    QStringList received(int quietMs = 300);

private:
    void readLines();
    QProcess m_proc;
    QStringList m_events;
    QByteArray m_buf;
};
