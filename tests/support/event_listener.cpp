// Listens to database events in a process of its own, the way the scoreboard does.
// Usage: event_listener DATABASE USER PASSWORD EVENT...   (client configuration from FIREBIRD)
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "IBEvents.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 5) {
        std::fprintf(stderr, "usage: event_listener DATABASE USER PASSWORD EVENT...\n");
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
    try {
        db.Open();
        ev.RegisterEvents();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // Registration is answered by the server asynchronously; give it a moment before READY.
    QTimer::singleShot(150, [] {
        std::printf("READY\n");
        std::fflush(stdout);
    });
    return app.exec();
}
