#pragma once
// Database event listener: the alerts of the registered events are delivered on the main thread,
// one at a time, in the order of the registered names.
#include <QObject>
#include <QStringList>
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

    void RegisterEvents();
    void UnRegisterEvents();
    bool Registered() const { return m_events != nullptr; }

private:
    struct Callback;
    void deliver(quint64 generation, QByteArray result);
    void queue();

    Firebird::IEvents* m_events = nullptr;
    Callback* m_callback = nullptr;
    unsigned char* m_eventBuffer = nullptr;
    unsigned char* m_resultBuffer = nullptr;
    short m_length = 0;
    quint64 m_generation = 0;
    bool m_first = true;
};
