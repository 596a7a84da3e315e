/*
 * Grabs one screen rectangle again and again and reports when its bytes reached a given or a newly
 * settled content. Both waiting calls go through aufnahme(), which spaces the grabs, stamps them
 * and adds up the figures for the means. m_letzter carries the last content from call to call, so
 * bisAnders() compares with whatever merke() or an earlier wait left there.
 */
#include "Pixelwaechter.h"

#include <algorithm>
#include <time.h>
#include <utility>

#include "XServer.h"

Pixelwaechter::Pixelwaechter(XServer& x, const QRect& bereich, int pauseUs)
    : m_x(x), m_bereich(bereich), m_pauseNs(qint64(pauseUs) * 1000)
{
}

QByteArray Pixelwaechter::aufnahme(qint64& zeit, bool folgt)
{
    // A grab of 3 ms is followed by 6 ms of rest, one of 0.2 ms by the default 1 ms.
    if (folgt) {
        // At least twice the previous grab: a large region keeps the server busy longer.
        const qint64 bis = m_ende + std::max(m_pauseNs, 2 * (m_ende - m_start));
        const timespec t{time_t(bis / 1000000000), long(bis % 1000000000)};
        // The steady clock of jetztNs() is CLOCK_MONOTONIC.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {
        }
    }
    zeit = jetztNs();
    if (folgt) {
        m_abstandNs += zeit - m_start;
        ++m_abstaende;
    }
    QByteArray b = m_x.pixel(m_bereich);
    m_start = zeit;
    m_ende = jetztNs();
    ++m_aufnahmen;
    m_aufnahmeNs += m_ende - zeit;
    return b;
}

qint64 Pixelwaechter::bisEndgueltig(const QByteArray& endgueltig, int ruheMs, int timeoutMs)
{
    const qint64 ende = jetztNs() + qint64(timeoutMs) * 1000000;
    qint64 t = 0;
    bool folgt = false;
    // Without a wanted content, this is the grab to differ from; the loop's first grab then
    // already counts as following it.
    const QByteArray anfang = endgueltig.isEmpty() ? aufnahme(t, std::exchange(folgt, true)) : QByteArray();
    m_letzter.clear();
    qint64 seit = 0; // first grab of the present stretch of one content
    for (;;) {
        const QByteArray b = aufnahme(t, std::exchange(folgt, true));
        if (b.isEmpty())
            return 0;
        if (b != m_letzter) {
            m_letzter = b;
            seit = t;
        }
        const bool ziel = endgueltig.isEmpty() ? m_letzter != anfang : m_letzter == endgueltig;
        // The start of the stretch is returned: content first seen at 800 ms and held for 1000 ms
        // gives 800.
        if (ziel && t - seit >= qint64(ruheMs) * 1000000)
            return seit;
        if (t > ende)
            return 0;
    }
}

void Pixelwaechter::merke()
{
    qint64 t = 0;
    m_letzter = aufnahme(t, false);
}

qint64 Pixelwaechter::bisAnders(int timeoutMs)
{
    const qint64 ende = jetztNs() + qint64(timeoutMs) * 1000000;
    bool folgt = false;
    for (;;) {
        qint64 t = 0;
        const QByteArray b = aufnahme(t, std::exchange(folgt, true));
        if (b.isEmpty())
            return 0;
        if (b != m_letzter) {
            // The new content becomes the reference, so a further call waits for the next change.
            m_letzter = b;
            return t;
        }
        if (t > ende)
            return 0;
    }
}
