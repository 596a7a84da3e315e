// Listens to database events in a process of its own, the way the scoreboard does.
// Usage: event_listener [--zeit] DATABASE USER PASSWORD EVENT...   (client configuration from
// FIREBIRD); with --zeit each line carries the steady clock's nanoseconds at the arrival too.
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "IBEvents.h"
#include "Uhr.h"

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
    ev.OnEventAlert = [mitZeit](TIBEvents*, const QString& name, int count) {
        const qint64 t = jetztNs();
        for (int i = 0; i < count; ++i) {
            if (mitZeit)
                std::printf("%s %lld\n", name.toUtf8().constData(), static_cast<long long>(t));
            else
                std::printf("%s\n", name.toUtf8().constData());
        }
        std::fflush(stdout);
    };
    try {
        db.Open();
        ev.RegisterEvents();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // Ready once the server has answered the registration (the first alert, which reports no
    // event), not after a guessed while.
    QTimer bereit;
    bereit.setInterval(5);
    QObject::connect(&bereit, &QTimer::timeout, [&] {
        if (!ev.Listening())
            return;
        bereit.stop();
        std::printf("READY\n");
        std::fflush(stdout);
    });
    bereit.start();
    return app.exec();
}
