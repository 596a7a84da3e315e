// Listens to database events in a process of its own, the way the scoreboard does.
// Usage: event_listener [--zeit] DATABASE USER PASSWORD EVENT...   (client configuration from
// FIREBIRD); with --zeit each line carries the steady clock's nanoseconds at the arrival too,
// taken in the client library's callback: the earliest moment the event is in this process.
#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <ibase.h>

#include "FbApi.h"
#include "IBEvents.h"
#include "Uhr.h"

namespace {

// The events queued directly on the attachment. The callback stamps the arrival and prints it
// at once; queueing again (one-shot requests) follows on the main thread, as with TIBEvents.
class Zeitnehmer final : public Firebird::IEventCallbackImpl<Zeitnehmer, Firebird::ThrowStatusWrapper> {
public:
    Zeitnehmer(TIBDatabase& db, const QStringList& events) : m_db(db)
    {
        for (const QString& e : events)
            m_namen.push_back(e.toUtf8());
        const char* n[15] = {};
        for (size_t i = 0; i < m_namen.size() && i < 15; ++i)
            n[i] = m_namen[i].constData();
        m_laenge = short(isc_event_block(&m_ereignisse, &m_ergebnis, static_cast<unsigned short>(std::min<size_t>(m_namen.size(), 15)),
                                         n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], n[9], n[10], n[11], n[12],
                                         n[13], n[14]));
    }
    ~Zeitnehmer() override
    {
        if (m_anfrage) {
            fb::Status st;
            m_anfrage->cancel(&st);
            if (st.failed())
                m_anfrage->release();
        }
        isc_free(reinterpret_cast<char*>(m_ereignisse));
        isc_free(reinterpret_cast<char*>(m_ergebnis));
    }

    void anmelden()
    {
        std::lock_guard g(m_lock);
        fb::releaseQuietly(m_anfrage); // a fired request is finished
        Firebird::IAttachment* att = m_db.attachment();
        m_anfrage = fb::call([&](auto* s) { return att->queEvents(s, this, unsigned(m_laenge), m_ereignisse); });
    }

    // The server has answered the registration (the first call).
    bool lauscht() const { return m_lauscht.load(); }

    // Lives as long as main(); the client library's references do not own it.
    void addRef() override {}
    int release() override { return 1; }

    void eventCallbackFunction(unsigned length, const unsigned char* events) override
    {
        const qint64 t = jetztNs();
        if (length == 0 || !events)
            return; // a cancel, not an event
        {
            std::lock_guard g(m_lock);
            std::memcpy(m_ergebnis, events, std::min<size_t>(length, size_t(m_laenge)));
            ISC_ULONG zahlen[20] = {};
            isc_event_counts(zahlen, m_laenge, m_ereignisse, m_ergebnis);
            // The first call answers the registration.
            if (std::exchange(m_erster, false))
                m_lauscht = true;
            else
                for (size_t i = 0; i < m_namen.size(); ++i)
                    for (ISC_ULONG k = 0; k < zahlen[i]; ++k)
                        std::printf("%s %lld\n", m_namen[i].constData(), static_cast<long long>(t));
            std::fflush(stdout);
        }
        QMetaObject::invokeMethod(QCoreApplication::instance(), [this] { anmelden(); }, Qt::QueuedConnection);
    }

private:
    TIBDatabase& m_db;
    std::vector<QByteArray> m_namen;
    std::mutex m_lock;
    unsigned char* m_ereignisse = nullptr;
    unsigned char* m_ergebnis = nullptr;
    short m_laenge = 0;
    bool m_erster = true;
    std::atomic<bool> m_lauscht{false};
    Firebird::IEvents* m_anfrage = nullptr;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList a = app.arguments();
    const bool mitZeit = a.size() > 1 && a[1] == QLatin1String("--zeit");
    if (mitZeit)
        a.removeAt(1);
    if (a.size() < 5) {
        std::fprintf(stderr, "usage: event_listener [--zeit] DATABASE USER PASSWORD EVENT...\n");
        return 2;
    }
    TIBDatabase db;
    db.DatabaseName = a[1];
    db.UserName = a[2];
    db.Password = a[3];
    TIBEvents ev(&db);
    ev.Events = a.mid(4);
    ev.OnEventAlert = [](TIBEvents*, const QString& name, int count) {
        for (int i = 0; i < count; ++i)
            std::printf("%s\n", name.toUtf8().constData());
        std::fflush(stdout);
    };
    std::unique_ptr<Zeitnehmer> zeitnehmer; // after the database: its request goes first
    try {
        db.Open();
        if (mitZeit) {
            zeitnehmer = std::make_unique<Zeitnehmer>(db, a.mid(4));
            zeitnehmer->anmelden();
        } else {
            ev.RegisterEvents();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // Ready once the server has answered the registration (the first alert, which reports no
    // event), not after a guessed while.
    QTimer bereit;
    bereit.setInterval(5);
    QObject::connect(&bereit, &QTimer::timeout, [&] {
        if (!(zeitnehmer ? zeitnehmer->lauscht() : ev.Listening()))
            return;
        bereit.stop();
        std::printf("READY\n");
        std::fflush(stdout);
    });
    bereit.start();
    return app.exec();
}
