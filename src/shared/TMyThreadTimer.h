// Timer whose pauses run on a worker thread of its own and whose ticks run on the
// main thread. Unlike QTimer it keeps ticking while a modal dialog or a long
// handler holds the main thread: the ticks queue up and run as soon as it is free.
#pragma once

#include <QEvent>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

class TTimerWorkerThread;

class TMyThreadTimer : public QObject
{
    Q_OBJECT

public:
    using TTimerEvent = std::function<void(TMyThreadTimer* Sender)>;

    // The platform's sleep takes no longer pause.
    static constexpr quint32 MaxInterval = 2147483647;

    // Freed with its owner, like any child QObject.
    explicit TMyThreadTimer(QObject* AOwner = nullptr);
    ~TMyThreadTimer() override;

    TMyThreadTimer(const TMyThreadTimer&) = delete;
    TMyThreadTimer& operator=(const TMyThreadTimer&) = delete;

    quint32 Interval() const { return FInterval.load(std::memory_order_relaxed); }
    // Milliseconds; values above MaxInterval are clamped. A running worker
    // picks the new value up from its next pause on.
    void SetInterval(quint32 Value);

    bool Enabled() const { return FEnabled.load(std::memory_order_relaxed); }
    // Main thread only. Disabling waits until the worker has ended.
    void SetEnabled(bool Value);

    const TTimerEvent& OnTimer() const { return FOnTimer; }
    void SetOnTimer(TTimerEvent Value);

    // Identity of the current worker (0 while disabled); a new one per enable.
    quint64 WorkerId() const;
    // Workers of all timers that were started and whose loop has not ended yet.
    static int RunningWorkers();
    // Type of the event that carries a tick to the main thread.
    static QEvent::Type TickEventType();

protected:
    void customEvent(QEvent* AEvent) override;

private:
    friend class TTimerWorkerThread;

    void DoTimer();

    // Written on the main thread only; the worker reads them without a lock.
    std::atomic<quint32> FInterval{1000};
    std::atomic<bool> FEnabled{false};
    std::atomic<bool> FHasHandler{false};

    TTimerEvent FOnTimer;
    std::unique_ptr<TTimerWorkerThread> FThread;
    quint64 FLastRun = 0;
};
