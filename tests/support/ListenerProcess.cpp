/*
 * Runs the event_listener program as a child process and collects its output. The constructor
 * blocks until the line READY; after that bytes gather in m_buf, and readLines() moves the
 * complete lines to m_events. Both waiting methods return the whole list since the start.
 */
#include "ListenerProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <stdexcept>

#include "TestDatabase.h"

ListenerProcess::ListenerProcess(const QStringList& events, bool mitZeit)
{
    auto& inst = TestInstallation::instance();
    const QStringList zeit = mitZeit ? QStringList{QStringLiteral("--zeit")} : QStringList{};
    m_proc.start(QStringLiteral(QUENDAL_BINARY_DIR "/tests/support/event_listener"),
                 zeit + QStringList{inst.databaseFile(), QStringLiteral("SYSDBA"), inst.password()} + events);
    QElapsedTimer t;
    t.start();
    while (!m_buf.contains("READY\n") && t.elapsed() < 10000) {
        m_proc.waitForReadyRead(100);
        m_buf += m_proc.readAllStandardOutput();
        if (m_proc.state() == QProcess::NotRunning)
            break;
    }
    if (!m_buf.contains("READY\n"))
        throw std::runtime_error("event listener did not start: " + m_proc.readAllStandardError().toStdString());
    // Bytes behind READY (six with its newline) are kept, as they may already be the first events.
    m_buf.remove(0, m_buf.indexOf("READY\n") + 6);
}

ListenerProcess::~ListenerProcess()
{
    m_proc.kill();
    m_proc.waitForFinished(2000);
}

void ListenerProcess::readLines()
{
    m_buf += m_proc.readAllStandardOutput();
    int nl;
    // An unfinished line stays in the buffer: "A\nB" yields "A" and keeps "B" until its newline
    // comes.
    while ((nl = int(m_buf.indexOf('\n'))) >= 0) {
        m_events << QString::fromUtf8(m_buf.left(nl));
        m_buf.remove(0, nl + 1);
    }
}

QStringList ListenerProcess::waitFor(int count, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    readLines();
    // The count is a total: with two events already received, waitFor(3) waits for one more.
    while (m_events.size() < count && t.elapsed() < timeoutMs) {
        m_proc.waitForReadyRead(50);
        QCoreApplication::processEvents();
        readLines();
    }
    return m_events;
}

QStringList ListenerProcess::received(int quietMs)
{
    QElapsedTimer t;
    t.start();
    // Runs for the full time even when events arrive, so that surplus ones are noticed too.
    while (t.elapsed() < quietMs) {
        m_proc.waitForReadyRead(20);
        readLines();
    }
    return m_events;
}
