#include "TMyThreadTimer.h"

#include <QCoreApplication>
#include <QThread>
#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <exception>
#include <semaphore>
#include <thread>

#if defined(__SANITIZE_THREAD__)
#define QUENDAL_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUENDAL_TSAN 1
#endif
#endif

#ifdef QUENDAL_TSAN
extern "C" void AnnotateIgnoreWritesBegin(const char* file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char* file, int line);
#endif

namespace {

std::atomic<int> GRunningWorkers{0};

// Qt hands a posted event to the main thread under its own futex-based lock,
// which ThreadSanitizer cannot see. Creating the event unobserved, as if Qt had
// made it, keeps that hand-over from showing up as a race on the event's memory.
struct TUnobservedByTsan
{
#ifdef QUENDAL_TSAN
    TUnobservedByTsan() { AnnotateIgnoreWritesBegin(__FILE__, __LINE__); }
    ~TUnobservedByTsan() { AnnotateIgnoreWritesEnd(__FILE__, __LINE__); }
#else
    TUnobservedByTsan() = default;
#endif
    TUnobservedByTsan(const TUnobservedByTsan&) = delete;
    TUnobservedByTsan& operator=(const TUnobservedByTsan&) = delete;
};

// A tick carries the run number of the worker that queued it, so that the main
// thread can tell a tick of the current worker from a stale one.
class TTickEvent final : public QEvent
{
public:
    explicit TTickEvent(quint64 ARun) : QEvent(TMyThreadTimer::TickEventType()), Run(ARun) {}
    const quint64 Run;
};

} // namespace

class TTimerWorkerThread final
{
public:
    TTimerWorkerThread(TMyThreadTimer* AOwner, quint64 ARun)
        : FOwner(AOwner), FRun(ARun)
    {
        GRunningWorkers.fetch_add(1, std::memory_order_relaxed);
        try {
            FHandle = std::thread([this] { Execute(); });
        } catch (...) {
            GRunningWorkers.fetch_sub(1, std::memory_order_relaxed);
            throw;
        }
    }

    ~TTimerWorkerThread()
    {
        Terminate();
        WaitFor();
    }

    TTimerWorkerThread(const TTimerWorkerThread&) = delete;
    TTimerWorkerThread& operator=(const TTimerWorkerThread&) = delete;

    quint64 Run() const { return FRun; }

    void Terminate()
    {
        if (!FTerminated.exchange(true, std::memory_order_relaxed))
            FWake.release(); // cuts the running pause short
    }

    void WaitFor()
    {
        if (FHandle.joinable())
            FHandle.join();
    }

private:
    void Execute()
    {
        for (;;) {
            const std::chrono::milliseconds pause{FOwner->FInterval.load(std::memory_order_relaxed)};
            // Only Terminate releases the semaphore, so acquiring it means "stop".
            if (FWake.try_acquire_for(pause) || FTerminated.load(std::memory_order_relaxed))
                break;
            if (FOwner->FHasHandler.load(std::memory_order_relaxed)
                && FOwner->FEnabled.load(std::memory_order_relaxed)) {
                // The event is the queue entry; Qt owns it once posted and
                // discards it with the timer if the timer goes first.
                std::unique_ptr<TTickEvent> tick;
                {
                    [[maybe_unused]] const TUnobservedByTsan unobserved;
                    tick = std::make_unique<TTickEvent>(FRun);
                }
                QCoreApplication::postEvent(FOwner, tick.release());
            }
        }
        GRunningWorkers.fetch_sub(1, std::memory_order_relaxed);
    }

    TMyThreadTimer* const FOwner;
    const quint64 FRun;
    std::atomic<bool> FTerminated{false};
    std::binary_semaphore FWake{0};
    std::thread FHandle; // last, so the thread starts with every other member in place
};

TMyThreadTimer::TMyThreadTimer(QObject* AOwner) : QObject(AOwner) {}

TMyThreadTimer::~TMyThreadTimer()
{
    // The worker holds a plain pointer to us: it must be gone before we are.
    SetEnabled(false);
}

void TMyThreadTimer::SetInterval(quint32 Value)
{
    FInterval.store(std::min(Value, MaxInterval), std::memory_order_relaxed);
}

void TMyThreadTimer::SetEnabled(bool Value)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (Value == Enabled())
        return;
    FEnabled.store(Value, std::memory_order_relaxed);
    if (Value) {
        if (!FThread) {
            try {
                FThread = std::make_unique<TTimerWorkerThread>(this, ++FLastRun);
            } catch (...) {
                FEnabled.store(false, std::memory_order_relaxed);
                throw;
            }
        }
    } else if (FThread) {
        FThread->Terminate();
        FThread->WaitFor();
        FThread.reset();
    }
}

void TMyThreadTimer::SetOnTimer(TTimerEvent Value)
{
    FOnTimer = std::move(Value);
    FHasHandler.store(static_cast<bool>(FOnTimer), std::memory_order_relaxed);
}

quint64 TMyThreadTimer::WorkerId() const
{
    return FThread ? FThread->Run() : 0;
}

int TMyThreadTimer::RunningWorkers()
{
    return GRunningWorkers.load(std::memory_order_relaxed);
}

QEvent::Type TMyThreadTimer::TickEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void TMyThreadTimer::customEvent(QEvent* AEvent)
{
    if (AEvent->type() != TickEventType()) {
        QObject::customEvent(AEvent);
        return;
    }
    // Ticks queued before a disable, or by an earlier worker, are dropped here;
    // ticks for a destroyed timer never get this far because Qt discards them.
    const auto* tick = static_cast<const TTickEvent*>(AEvent);
    if (Enabled() && FThread && FThread->Run() == tick->Run)
        DoTimer();
}

void TMyThreadTimer::DoTimer()
{
    if (!FOnTimer)
        return;
    // A copy, so the handler may replace or clear OnTimer while it runs.
    const TTimerEvent handler = FOnTimer;
    // Qt's event loop does not let exceptions pass; report it and keep ticking.
    try {
        handler(this);
    } catch (const std::exception& e) {
        qWarning("TMyThreadTimer: tick handler failed: %s", e.what());
    } catch (...) {
        qWarning("TMyThreadTimer: tick handler failed with an unknown exception");
    }
}
