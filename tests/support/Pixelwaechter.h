#pragma once
// Watches a rectangle of the private X server's screen the way a spectator would: its pixels
// grabbed again and again through our own X connection, each grab stamped with the steady clock.
// Between two grabs the server is left alone for a pause, so that the watching does not slow the
// watched program's drawing (the server does one thing at a time); the resolution of the times
// stays a few milliseconds at most (msAbstand()).
#include <QByteArray>
#include <QRect>
#include <QtGlobal>

class XServer;

class Pixelwaechter {
public:
    // The pause between the end of one grab and the start of the next; at least twice as long as
    // the grab took, so that the server spends at most a third of its time on the watcher.
    static constexpr int kPauseUs = 1000;

    Pixelwaechter(XServer& x, const QRect& bereich, int pauseUs = kPauseUs);

    // Grabs until the region holds `endgueltig` and keeps it for `ruheMs`. With an empty
    // `endgueltig`: until the region has changed from its content at the call and then kept one
    // content for `ruheMs` (that content is then endgueltigerInhalt()). Returns the clock value
    // of the first grab from which on the region held that content; 0 when the time ran out.
    qint64 bisEndgueltig(const QByteArray& endgueltig, int ruheMs, int timeoutMs);
    QByteArray endgueltigerInhalt() const { return m_letzter; }

    // Takes the region's present content; bisAnders() then grabs until it differs and returns the
    // clock value of that grab, 0 when the time ran out.
    void merke();
    qint64 bisAnders(int timeoutMs);

    // The mean time one grab takes, and the mean time from the start of one grab to the start of
    // the next while watching (grab and pause): the resolution of the figures.
    double msProAufnahme() const { return m_aufnahmen ? double(m_aufnahmeNs) / 1e6 / double(m_aufnahmen) : 0.0; }
    double msAbstand() const { return m_abstaende ? double(m_abstandNs) / 1e6 / double(m_abstaende) : 0.0; }

private:
    // One grab, after the pause since the previous one; `zeit` receives the clock value at its
    // request. `folgt` when it follows the previous grab of the same watch.
    QByteArray aufnahme(qint64& zeit, bool folgt);

    XServer& m_x;
    QRect m_bereich;
    qint64 m_pauseNs;
    QByteArray m_letzter;
    qint64 m_ende = 0; // clock value at the end of the previous grab
    qint64 m_start = 0; // and at its start
    qint64 m_aufnahmen = 0, m_aufnahmeNs = 0;
    qint64 m_abstaende = 0, m_abstandNs = 0;
};
