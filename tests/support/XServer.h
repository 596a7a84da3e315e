#pragma once
// A private X server (Xvfb) on a free display number, and a connection of our own to it for
// watching windows appear and reading back their pixels.
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

struct xcb_connection_t;

class XServer {
public:
    explicit XServer(const QString& bildschirm = QStringLiteral("1280x1024x24"));
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", empty when the server did not start (Xvfb missing).
    QString display() const { return m_display; }
    // The environment of a program that shows its windows on this server.
    QProcessEnvironment umgebung() const;

    // The names of all windows on the display.
    QStringList fensterNamen() const;

    // Waits, event-driven, until a top-level window with this name is mapped; the steady-clock
    // nanoseconds of its arrival, or 0 when the time is up. Watching starts with beobachten().
    void beobachten();
    qint64 warteAufFenster(const QString& name, int timeoutMs);

    // The pixels of a rectangle of the root window, for comparing.
    QByteArray pixel(const QRect& r);

private:
    QString fensterName(unsigned fenster);

    QProcess m_xvfb;
    QString m_display;
    xcb_connection_t* m_xcb = nullptr;
};
