#include "Pixelwaechter.h"

#include "XServer.h"

Pixelwaechter::Pixelwaechter(XServer& x, const QRect& bereich) : m_x(x), m_bereich(bereich) {}

QByteArray Pixelwaechter::aufnahme(qint64& zeit)
{
    zeit = jetztNs();
    QByteArray b = m_x.pixel(m_bereich);
    ++m_aufnahmen;
    m_aufnahmeNs += jetztNs() - zeit;
    return b;
}

qint64 Pixelwaechter::bisEndgueltig(const QByteArray& endgueltig, int ruheMs, int timeoutMs)
{
    const qint64 ende = jetztNs() + qint64(timeoutMs) * 1000000;
    qint64 t = 0;
    const QByteArray anfang = endgueltig.isEmpty() ? aufnahme(t) : QByteArray();
    m_letzter.clear();
    qint64 seit = 0; // first grab of the present stretch of one content
    for (;;) {
        const QByteArray b = aufnahme(t);
        if (b.isEmpty())
            return 0;
        if (b != m_letzter) {
            m_letzter = b;
            seit = t;
        }
        const bool ziel = endgueltig.isEmpty() ? m_letzter != anfang : m_letzter == endgueltig;
        if (ziel && t - seit >= qint64(ruheMs) * 1000000)
            return seit;
        if (t > ende)
            return 0;
    }
}

void Pixelwaechter::merke()
{
    qint64 t = 0;
    m_letzter = aufnahme(t);
}

qint64 Pixelwaechter::bisAnders(int timeoutMs)
{
    const qint64 ende = jetztNs() + qint64(timeoutMs) * 1000000;
    for (;;) {
        qint64 t = 0;
        const QByteArray b = aufnahme(t);
        if (b.isEmpty())
            return 0;
        if (b != m_letzter) {
            m_letzter = b;
            return t;
        }
        if (t > ende)
            return 0;
    }
}
