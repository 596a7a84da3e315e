#include "IBEvents.h"

#include <QMetaObject>
#include <QPointer>
#include <atomic>
#include <cstring>
#include <mutex>

#include <ibase.h>

using namespace Firebird;

// Called on a client library thread. Copies the counts and hands them to the main thread;
// after UnRegisterEvents the sink is cleared and late calls go nowhere.
struct TIBEvents::Callback final : IEventCallbackImpl<TIBEvents::Callback, ThrowStatusWrapper> {
    std::atomic<int> refs{1};
    std::mutex lock;
    QPointer<TIBEvents> sink;
    quint64 generation = 0;

    void addRef() override { ++refs; }
    int release() override
    {
        if (--refs == 0) {
            delete this;
            return 0;
        }
        return 1;
    }
    void eventCallbackFunction(unsigned length, const unsigned char* events) override
    {
        if (length == 0 || !events)
            return; // a cancel, not an event
        QByteArray copy(reinterpret_cast<const char*>(events), int(length));
        std::lock_guard g(lock);
        if (!sink)
            return;
        TIBEvents* target = sink.data();
        const quint64 gen = generation;
        QMetaObject::invokeMethod(
            target, [target, gen, copy] { target->deliver(gen, copy); }, Qt::QueuedConnection);
    }
};

TIBEvents::TIBEvents(TIBDatabase* db, QObject* owner) : QObject(owner), Database(db)
{
    connect(db, &TIBDatabase::disconnecting, this, [this] { UnRegisterEvents(); });
    connect(db, &TIBDatabase::verloren, this, [this](bool*) { verbindungWeg(); });
    m_pruefung.setSingleShot(false);
    connect(&m_pruefung, &QTimer::timeout, this, [this] {
        if (m_events)
            Database->ping(); // a broken connection comes back through verbindungWeg
    });
    m_wiederholung.setSingleShot(true);
    connect(&m_wiederholung, &QTimer::timeout, this, [this] { wiederholen(); });
}

TIBEvents::~TIBEvents() { UnRegisterEvents(); }

void TIBEvents::RegisterEvents()
{
    if (m_events)
        return;
    if (Events.isEmpty() || Events.size() > 15)
        throw fb::Error(QStringLiteral("Zwischen 1 und 15 Ereignisse registrieren"));
    std::vector<QByteArray> names;
    for (const QString& e : Events)
        names.push_back(e.toUtf8());
    const char* n[15] = {};
    for (size_t i = 0; i < names.size(); ++i)
        n[i] = names[i].constData();
    m_length = short(isc_event_block(&m_eventBuffer, &m_resultBuffer, static_cast<unsigned short>(names.size()),
                                     n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], n[9], n[10], n[11],
                                     n[12], n[13], n[14]));
    m_callback = new Callback;
    m_callback->sink = this;
    m_callback->generation = ++m_generation;
    m_first = true;
    try {
        queue();
    } catch (...) {
        abmelden();
        throw;
    }
    m_wiederholung.stop();
    m_pruefung.start(std::max(100, CheckInterval));
}

void TIBEvents::queue()
{
    IAttachment* att = Database->attachment();
    // A fired request is finished; dropping it first keeps its release from touching the new one.
    fb::releaseQuietly(m_events);
    m_events = fb::call([&](auto* s) {
        return att->queEvents(s, m_callback, unsigned(m_length), m_eventBuffer);
    });
}

void TIBEvents::UnRegisterEvents()
{
    m_pruefung.stop();
    m_wiederholung.stop();
    m_fehlerGemeldet = false;
    abmelden();
}

void TIBEvents::verbindungWeg()
{
    // Only a listener that is registered, or still trying to be, waits for the server.
    if (!m_callback && !m_wiederholung.isActive())
        return;
    abmelden();
    m_pruefung.stop();
    if (!m_fehlerGemeldet) {
        m_fehlerGemeldet = true;
        // Reported from the event loop: the loss may surface in the middle of another operation.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Not when the listener was unregistered in the meantime (its window closed).
                if (m_fehlerGemeldet && OnError)
                    OnError(this, QStringLiteral("Die Verbindung zur Datenbank ist unterbrochen."));
            },
            Qt::QueuedConnection);
    }
    m_warten = std::max(50, RetryInterval / 5);
    m_wiederholung.start(m_warten);
}

void TIBEvents::wiederholen()
{
    try {
        RegisterEvents();
    } catch (const fb::Error& e) {
        Database->pruefe(e);
        // Quick at first, then no more often than the longest interval.
        m_warten = std::min(std::max(50, RetryInterval), m_warten * 2);
        m_wiederholung.start(m_warten);
        return;
    }
    m_fehlerGemeldet = false;
    if (OnReconnect)
        OnReconnect(this);
}

void TIBEvents::abmelden()
{
    if (m_callback) {
        std::lock_guard g(m_callback->lock);
        m_callback->sink = nullptr;
    }
    if (m_events) {
        fb::Status st;
        m_events->cancel(&st);
        if (st.failed())
            m_events->release();
        m_events = nullptr;
    }
    if (m_callback) {
        m_callback->release();
        m_callback = nullptr;
    }
    if (m_eventBuffer) {
        isc_free(reinterpret_cast<char*>(m_eventBuffer));
        isc_free(reinterpret_cast<char*>(m_resultBuffer));
        m_eventBuffer = m_resultBuffer = nullptr;
    }
    ++m_generation;
}

void TIBEvents::deliver(quint64 generation, QByteArray result)
{
    if (generation != m_generation || !m_callback)
        return;
    std::memcpy(m_resultBuffer, result.constData(), std::min<size_t>(size_t(result.size()), size_t(m_length)));
    ISC_ULONG counts[20] = {};
    isc_event_counts(counts, m_length, m_eventBuffer, m_resultBuffer);
    // Events are one-shot: queue again before anything else can run.
    try {
        queue();
    } catch (const fb::Error& e) {
        if (e.connectionLost()) {
            Database->verbindungVerloren(); // reported once, registered again when the server answers
            return;
        }
        if (!OnError)
            throw;
        OnError(this, e.text());
    } catch (const std::exception& e) {
        if (!OnError)
            throw;
        OnError(this, QString::fromUtf8(e.what()));
    }
    if (m_first) {
        m_first = false; // the first call answers the registration
        return;
    }
    const QStringList names = Events;
    const quint64 gen = m_generation;
    for (int i = 0; i < names.size(); ++i) {
        if (counts[i] == 0)
            continue;
        if (OnEventAlert)
            OnEventAlert(this, names[i], int(counts[i]));
        if (gen != m_generation)
            break; // the handler unregistered
    }
}
