#pragma once
// A private X server (Xvfb) on a free display number, and a connection of our own to it for
// watching windows appear and reading back their pixels.
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include "Uhr.h"

struct xcb_connection_t;

class XServer {
public:
    explicit XServer(const QString& bildschirm = QStringLiteral("1280x1024x24"));
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", empty when the server did not come up; then fehler() says why, for the test's failure.
    QString display() const { return m_display; }
    QString fehler() const { return m_fehler; }
    // The environment of a program that shows its windows on this server.
    QProcessEnvironment umgebung() const;
    // Kills the server at once: the display goes away under the programs on it.
    void abbrechen() { m_xvfb.kill(); }

    // The names of all windows on the display.
    QStringList fensterNamen() const;

    // Waits, event-driven, until a top-level window with this name is mapped; the steady-clock
    // nanoseconds of its arrival, or 0 when the time is up; `fenster` receives its id. Watching
    // starts with beobachten().
    void beobachten();
    qint64 warteAufFenster(const QString& name, int timeoutMs, unsigned* fenster = nullptr);
    // Where a window lies on the screen (without a window manager: its own geometry).
    QRect rechteck(unsigned fenster);
    // A key pressed and released on a window, as the keyboard would send it (keysym, e.g. 0xff0d
    // for Return).
    void taste(unsigned fenster, unsigned keysym);

    // The pixels of a rectangle of the root window, for comparing (32 bits a pixel, rows
    // without padding). Through shared memory where the server offers it: the server copies the
    // pixels once and sends nothing over the connection, so a watcher loads it as little as it can.
    QByteArray pixel(const QRect& r);
    bool mitGeteiltemSpeicher() const { return m_shmSegment != 0; }

private:
    QString fensterName(unsigned fenster);
    // A shared segment of at least `bytes`, attached to the server; false when MIT-SHM is not there.
    bool geteilterSpeicher(size_t bytes);
    void geteiltenSpeicherLoesen();

    static constexpr int kFristMs = 120000;

    QProcess m_xvfb;
    QString m_display, m_fehler;
    xcb_connection_t* m_xcb = nullptr;
    bool m_shmGeprueft = false, m_shmDa = false;
    unsigned m_shmSegment = 0; // the server's id of the attached segment
    void* m_shmAdresse = nullptr;
    size_t m_shmGroesse = 0;
};
