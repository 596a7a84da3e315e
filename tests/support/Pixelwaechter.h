#pragma once
// Watches a rectangle of the private X server's screen the way a spectator would: its pixels
// grabbed again and again through our own X connection, each grab stamped with the steady clock.
#include <QByteArray>
#include <QRect>
#include <QtGlobal>

class XServer;

class Pixelwaechter {
public:
    Pixelwaechter(XServer& x, const QRect& bereich);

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

    // The mean time between two grabs so far: the resolution of the figures.
    double msProAufnahme() const { return m_aufnahmen ? double(m_aufnahmeNs) / 1e6 / double(m_aufnahmen) : 0.0; }

private:
    // One grab; `zeit` receives the clock value at its request.
    QByteArray aufnahme(qint64& zeit);

    XServer& m_x;
    QRect m_bereich;
    QByteArray m_letzter;
    qint64 m_aufnahmen = 0;
    qint64 m_aufnahmeNs = 0;
};
