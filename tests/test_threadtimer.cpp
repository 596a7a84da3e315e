// The thread timer: worker lifetime, where and when ticks run, and that no tick
// outlives a disable or the timer itself.
#include "TMyThreadTimer.h"
#include "WarningCapture.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Counts tick events as they reach the timer, whether or not they get to run.
class TickCounter : public QObject
{
public:
    explicit TickCounter(QObject* target) { target->installEventFilter(this); }
    int Seen = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == TMyThreadTimer::TickEventType())
            ++Seen;
        return false;
    }
};

// Keeps the main thread busy so that ticks pile up in its queue.
void blockMainThread(std::chrono::milliseconds span)
{
    std::this_thread::sleep_for(span);
}

void drainEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

class ThreadTimer : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(TMyThreadTimer::RunningWorkers(), 0); }
    void TearDown() override { EXPECT_EQ(TMyThreadTimer::RunningWorkers(), 0) << "a worker outlived its timer"; }
};

TEST_F(ThreadTimer, NewTimerIsDisabledWithOneSecondIntervalAndNoHandler)
{
    QObject owner;
    auto* timer = new TMyThreadTimer(&owner);
    EXPECT_EQ(timer->parent(), &owner);
    EXPECT_EQ(timer->Interval(), 1000u);
    EXPECT_FALSE(timer->Enabled());
    EXPECT_FALSE(timer->OnTimer());
    EXPECT_EQ(timer->WorkerId(), 0u);
    EXPECT_EQ(TMyThreadTimer::RunningWorkers(), 0);
}

TEST_F(ThreadTimer, IntervalStoresValuesUpToThePlatformsLongestPause)
{
    struct Case { quint32 set; quint32 expected; };
    const Case cases[] = {
        {30, 30},
        {0, 0},
        {2147483647u, 2147483647u},
        {2147483648u, 2147483647u},
        {4294967295u, 2147483647u},
    };
    TMyThreadTimer timer;
    for (const auto& c : cases) {
        timer.SetInterval(c.set);
        EXPECT_EQ(timer.Interval(), c.expected) << "set " << c.set;
    }
}

TEST_F(ThreadTimer, EnablingAnEnabledOrDisablingADisabledTimerChangesNoThread)
{
    TMyThreadTimer timer;
    timer.SetInterval(30);
    timer.SetOnTimer([](TMyThreadTimer*) {});

    timer.SetEnabled(false);
    EXPECT_EQ(timer.WorkerId(), 0u);
    EXPECT_EQ(TMyThreadTimer::RunningWorkers(), 0);

    timer.SetEnabled(true);
    const quint64 worker = timer.WorkerId();
    EXPECT_NE(worker, 0u);
    EXPECT_EQ(TMyThreadTimer::RunningWorkers(), 1);

    timer.SetEnabled(true);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.WorkerId(), worker);
    EXPECT_EQ(TMyThreadTimer::RunningWorkers(), 1);

    timer.SetEnabled(false);
    EXPECT_EQ(timer.WorkerId(), 0u);
    EXPECT_EQ(TMyThreadTimer::RunningWorkers(), 0);
    timer.SetEnabled(false);
    EXPECT_FALSE(timer.Enabled());
    EXPECT_EQ(TMyThreadTimer::RunningWorkers(), 0);
}

TEST_F(ThreadTimer, TicksRunOnTheMainThreadWithTheTimerAsSenderAndNoneIsSkipped)
{
    TMyThreadTimer timer;
    timer.SetInterval(1);
    std::vector<TMyThreadTimer*> senders;
    std::vector<std::thread::id> threads;
    timer.SetOnTimer([&](TMyThreadTimer* sender) {
        senders.push_back(sender);
        threads.push_back(std::this_thread::get_id());
    });
    TickCounter counter(&timer);

    timer.SetEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !senders.empty(); }, 2000));
    // On a loaded machine the worker may get few turns in one busy spell: try a few spells and
    // keep the largest number of ticks one of them left queued.
    int meiste = 0;
    for (int versuch = 0; versuch < 20 && meiste < 10; ++versuch) {
        const int vorher = counter.Seen;
        blockMainThread(200ms);
        drainEvents();
        meiste = std::max(meiste, counter.Seen - vorher);
    }
    const int seen = counter.Seen;
    timer.SetEnabled(false);

    // Ticks queued while the main thread was busy all ran, none merged.
    EXPECT_GE(meiste, 10);
    EXPECT_EQ(static_cast<int>(senders.size()), seen);
    for (std::size_t i = 0; i < senders.size(); ++i) {
        EXPECT_EQ(senders[i], &timer);
        EXPECT_EQ(threads[i], std::this_thread::get_id());
    }
    EXPECT_EQ(QThread::currentThread(), qApp->thread());
}

TEST_F(ThreadTimer, DisablingWaitsForTheWorkerAndDropsTicksQueuedJustBefore)
{
    TMyThreadTimer timer;
    timer.SetInterval(1);
    int calls = 0;
    timer.SetOnTimer([&](TMyThreadTimer*) { ++calls; });
    TickCounter counter(&timer);

    timer.SetEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 2000));
    blockMainThread(200ms);
    const int callsBeforeDisable = calls;
    const int seenBeforeDisable = counter.Seen;

    timer.SetEnabled(false);
    EXPECT_EQ(TMyThreadTimer::RunningWorkers(), 0);
    drainEvents();

    EXPECT_GT(counter.Seen - seenBeforeDisable, 5) << "no ticks were queued, the test proves nothing";
    EXPECT_EQ(calls, callsBeforeDisable);
}

TEST_F(ThreadTimer, DisablingCutsALongPauseShort)
{
    TMyThreadTimer timer;
    timer.SetInterval(60'000);
    timer.SetOnTimer([](TMyThreadTimer*) {});
    timer.SetEnabled(true);
    std::this_thread::sleep_for(20ms); // let the worker enter its pause

    const auto start = Clock::now();
    timer.SetEnabled(false);
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_EQ(TMyThreadTimer::RunningWorkers(), 0);
}

TEST_F(ThreadTimer, HandlerThatDisablesTheTimerGetsNoFurtherTick)
{
    TMyThreadTimer timer;
    timer.SetInterval(1);
    int calls = 0;
    bool stop = false;
    timer.SetOnTimer([&](TMyThreadTimer* sender) {
        ++calls;
        if (stop)
            sender->SetEnabled(false);
    });
    TickCounter counter(&timer);

    timer.SetEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 2000));
    stop = true;
    blockMainThread(200ms);
    const int callsBefore = calls;
    const int seenBefore = counter.Seen;
    drainEvents();

    EXPECT_FALSE(timer.Enabled());
    EXPECT_EQ(TMyThreadTimer::RunningWorkers(), 0);
    EXPECT_GT(counter.Seen - seenBefore, 5);
    EXPECT_EQ(calls, callsBefore + 1);
}

TEST_F(ThreadTimer, FreeingAnEnabledTimerOrItsOwnerStopsTheWorkerAndDropsItsTicks)
{
    // What gets freed: the timer itself, or the owner it was created with.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QObject>()> makeFreed;
    };
    const Case cases[] = {
        {"timer freed directly", [] { return std::make_unique<TMyThreadTimer>(); }},
        {"owner object freed", [] { return std::make_unique<QObject>(); }},
        {"owner window freed", [] { return std::make_unique<QWidget>(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto freed = c.makeFreed();
        auto* self = qobject_cast<TMyThreadTimer*>(freed.get());
        QPointer<TMyThreadTimer> timer = self ? self : new TMyThreadTimer(freed.get());
        timer->SetInterval(1);
        int calls = 0;
        timer->SetOnTimer([&](TMyThreadTimer*) { ++calls; });
        timer->SetEnabled(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 2000));
        blockMainThread(120ms);
        const int callsBefore = calls;

        freed.reset();
        EXPECT_TRUE(timer.isNull());
        EXPECT_EQ(TMyThreadTimer::RunningWorkers(), 0);
        drainEvents();
        EXPECT_EQ(calls, callsBefore);
    }
}

TEST_F(ThreadTimer, ShorterIntervalTakesEffectAfterTheRunningPause)
{
    TMyThreadTimer timer;
    timer.SetInterval(200);
    std::vector<Clock::time_point> ticks;
    timer.SetOnTimer([&](TMyThreadTimer* sender) {
        ticks.push_back(Clock::now());
        // The worker began its next 200 ms pause when it queued this tick.
        sender->SetInterval(5);
    });

    timer.SetEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.size() >= 6; }, 3000));
    timer.SetEnabled(false);

    // Less than 200 ms only by how late the first tick was delivered.
    EXPECT_GE(ticks[1] - ticks[0], 180ms) << "the running pause was cut short";
    // Four pauses of the old length would take 800 ms.
    EXPECT_LT(ticks[5] - ticks[1], 200ms) << "the new interval was not used after the pause";
}

TEST_F(ThreadTimer, LongerIntervalTakesEffectAfterTheRunningPause)
{
    TMyThreadTimer timer;
    timer.SetInterval(5);
    std::vector<Clock::time_point> ticks;
    timer.SetOnTimer([&](TMyThreadTimer*) { ticks.push_back(Clock::now()); });

    timer.SetEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ticks.empty(); }, 2000));
    timer.SetInterval(300);
    ticks.clear();
    QTest::qWait(700);
    timer.SetEnabled(false);

    // At 5 ms this would be over a hundred ticks: at most the running pause's
    // tick and one already queued, then one about every 300 ms.
    ASSERT_GE(ticks.size(), 2u);
    EXPECT_LE(ticks.size(), 4u);
    EXPECT_GE(ticks.back() - ticks[ticks.size() - 2], 250ms);
}

TEST_F(ThreadTimer, EnabledTimerWithoutHandlerQueuesNothing)
{
    TMyThreadTimer timer;
    timer.SetInterval(1);
    TickCounter counter(&timer);

    timer.SetEnabled(true);
    blockMainThread(120ms);
    drainEvents();
    EXPECT_EQ(counter.Seen, 0);
    EXPECT_EQ(TMyThreadTimer::RunningWorkers(), 1);

    // The same timer does queue once it has a handler, so the count above means something.
    int calls = 0;
    timer.SetOnTimer([&](TMyThreadTimer*) { ++calls; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 2000));
    EXPECT_GT(counter.Seen, 0);
    timer.SetEnabled(false);
}

TEST_F(ThreadTimer, DisableThenEnableStartsANewWorkerAndDropsTheOldOnesTicks)
{
    TMyThreadTimer timer;
    timer.SetInterval(1);
    int calls = 0;
    timer.SetOnTimer([&](TMyThreadTimer*) { ++calls; });
    TickCounter counter(&timer);

    timer.SetEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 2000));
    const quint64 oldWorker = timer.WorkerId();
    blockMainThread(200ms);
    const int callsBefore = calls;
    const int seenBefore = counter.Seen;

    timer.SetEnabled(false);
    timer.SetInterval(60'000); // the new worker stays silent during the check
    timer.SetEnabled(true);
    EXPECT_NE(timer.WorkerId(), oldWorker);
    EXPECT_NE(timer.WorkerId(), 0u);
    EXPECT_EQ(TMyThreadTimer::RunningWorkers(), 1);

    drainEvents();
    EXPECT_GT(counter.Seen - seenBefore, 5);
    EXPECT_EQ(calls, callsBefore);

    // And the new worker's ticks do run.
    timer.SetInterval(1);
    timer.SetEnabled(false);
    timer.SetEnabled(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return calls > callsBefore; }, 2000));
    timer.SetEnabled(false);
}

TEST_F(ThreadTimer, ThrowingHandlerIsReportedAndTheTimerKeepsTicking)
{
    struct Case {
        const char* name;
        std::function<void()> raise;
        const char* reported;
    };
    const Case cases[] = {
        {"standard exception", [] { throw std::runtime_error("clock lost"); }, "clock lost"},
        {"other exception", [] { throw 42; }, "unknown exception"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WarningCapture warnings;
        TMyThreadTimer timer;
        timer.SetInterval(1);
        int calls = 0;
        timer.SetOnTimer([&](TMyThreadTimer*) {
            ++calls;
            c.raise();
        });
        timer.SetEnabled(true);
        EXPECT_TRUE(QTest::qWaitFor([&] { return calls >= 3; }, 2000));
        EXPECT_TRUE(timer.Enabled());
        EXPECT_EQ(TMyThreadTimer::RunningWorkers(), 1);
        timer.SetEnabled(false);

        ASSERT_FALSE(WarningCapture::Messages().empty());
        EXPECT_TRUE(WarningCapture::Messages().front().contains(QLatin1String(c.reported)))
            << WarningCapture::Messages().front().toStdString();
    }
}

} // namespace
