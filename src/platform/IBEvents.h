#pragma once
// Database event listener: the alerts of the registered events are delivered on the main thread,
// one at a time, in the order of the registered names. The server does not tell a listener that it
// went away, so while registered the listener asks it now and then; when the connection broke it
// reports that once, registers again as soon as the server answers, and says so.
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

#include "IBDatabase.h"

class TIBEvents final : public QObject {
    Q_OBJECT
public:
    explicit TIBEvents(TIBDatabase* db, QObject* owner = nullptr);
    ~TIBEvents() override;

    TIBDatabase* Database;
    QStringList Events; // at most 15 names (one event block)
    std::function<void(TIBEvents* sender, const QString& eventName, int eventCount)> OnEventAlert;
    // Called on the main thread when the events cannot be queued again after an alert;
    // without a handler the error is thrown.
    std::function<void(TIBEvents* sender, const QString& message)> OnError;
    // Called on the main thread when the events are registered again after a broken connection;
    // alerts posted in between were missed.
    std::function<void(TIBEvents* sender)> OnReconnect;
    // How often a registered listener checks the connection, and the longest wait between two
    // attempts to register again (the first comes after a fifth of it), in milliseconds.
    int CheckInterval = 2000;
    int RetryInterval = 5000;

    void RegisterEvents();
    void UnRegisterEvents();
    bool Registered() const { return m_events != nullptr; }
    // The server has answered the registration: its answer is the first alert and reports no
    // event, every later alert does.
    bool Listening() const { return m_events != nullptr && !m_first; }
    // Waiting for the server to register again.
    bool Reconnecting() const { return m_wiederholung.isActive(); }

private:
    struct Callback;
    void deliver(quint64 generation, QByteArray result);
    void queue();
    void abmelden();
    void verbindungWeg();
    void wiederholen();

    QTimer m_pruefung;
    QTimer m_wiederholung;
    int m_warten = 0;
    bool m_fehlerGemeldet = false;

    Firebird::IEvents* m_events = nullptr;
    Callback* m_callback = nullptr;
    unsigned char* m_eventBuffer = nullptr;
    unsigned char* m_resultBuffer = nullptr;
    short m_length = 0;
    quint64 m_generation = 0;
    bool m_first = true;
};
