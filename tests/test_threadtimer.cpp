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
#include <string>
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

// A loaded machine may give the worker few turns in a short busy spell: a test that needs ticks
// piled up tries again with spells twice as long, up to the longest.
constexpr std::chrono::milliseconds kFirstSpell{200};
constexpr std::chrono::milliseconds kLongestSpell{6400};

// Limit for a tick that should come within milliseconds.
constexpr int kWaitMs = 10000;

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
    ASSERT_TRUE(QTest::qWaitFor([&] { return !senders.empty(); }, kWaitMs));
    // The largest number of ticks one busy spell left queued.
    int meiste = 0;
    for (auto spell = kFirstSpell; meiste < 10 && spell <= kLongestSpell; spell *= 2) {
        const int vorher = counter.Seen;
        blockMainThread(spell);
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

TEST_F(ThreadTimer, OneTickPerIntervalOverSeconds)
{
    // One tick per pause, each pause one interval: a doubled pause, or a worker that sends every
    // other tick, takes twice as long for the same ticks. Load makes ticks later, never sooner (on a
    // loaded machine each came up to 90 ms late): the interval is long beside that, and a try that
    // took too long is made again, which no such fault can pass. No try comes in below the ticks'
    // pauses.
    constexpr auto kIntervall = 500ms;
    constexpr int kTicks = 6;
    constexpr auto kObergrenze = kTicks * kIntervall * 3 / 2;
    bool inDerZeit = false;
    std::string versuche;
    for (int versuch = 0; versuch < 3 && !inDerZeit; ++versuch) {
        TMyThreadTimer timer;
        timer.SetInterval(static_cast<quint32>(kIntervall.count()));
        int calls = 0;
        timer.SetOnTimer([&](TMyThreadTimer*) { ++calls; });

        const auto start = Clock::now();
        timer.SetEnabled(true);
        inDerZeit = QTest::qWaitFor([&] { return calls >= kTicks; }, int(std::chrono::milliseconds(kObergrenze).count()));
        const auto dauer = Clock::now() - start;
        timer.SetEnabled(false);
        versuche += " " + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(dauer).count()) + " ms (" +
                    std::to_string(calls) + " ticks)";
        if (inDerZeit) {
            EXPECT_GE(dauer, (kTicks - 1) * kIntervall) << calls << " ticks came sooner than their pauses allow";
        }
    }
    EXPECT_TRUE(inDerZeit) << "no try saw " << kTicks << " ticks at " << kIntervall.count() << " ms within "
                           << std::chrono::milliseconds(kObergrenze).count() << " ms; the tries took" << versuche;
}

TEST_F(ThreadTimer, DisablingWaitsForTheWorkerAndDropsTicksQueuedJustBefore)
{
    TMyThreadTimer timer;
    timer.SetInterval(1);
    int calls = 0;
    timer.SetOnTimer([&](TMyThreadTimer*) { ++calls; });
    TickCounter counter(&timer);

    int dropped = 0;
    for (auto spell = kFirstSpell; dropped <= 5 && spell <= kLongestSpell; spell *= 2) {
        const int callsBeforeEnable = calls;
        timer.SetEnabled(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return calls > callsBeforeEnable; }, kWaitMs));
        blockMainThread(spell);
        const int callsBeforeDisable = calls;
        const int seenBeforeDisable = counter.Seen;

        timer.SetEnabled(false);
        EXPECT_EQ(TMyThreadTimer::RunningWorkers(), 0);
        drainEvents();

        dropped = counter.Seen - seenBeforeDisable;
        EXPECT_EQ(calls, callsBeforeDisable);
    }
    EXPECT_GT(dropped, 5) << "no ticks were queued, the test proves nothing";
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
    // Far below the pause, and far above what a loaded machine takes to end a thread.
    EXPECT_LT(Clock::now() - start, 20s);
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

    int queued = 0;
    for (auto spell = kFirstSpell; queued <= 5 && spell <= kLongestSpell; spell *= 2) {
        stop = false;
        const int callsBeforeEnable = calls;
        timer.SetEnabled(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return calls > callsBeforeEnable; }, kWaitMs));
        stop = true;
        blockMainThread(spell);
        const int callsBefore = calls;
        const int seenBefore = counter.Seen;
        drainEvents();

        EXPECT_FALSE(timer.Enabled());
        EXPECT_EQ(TMyThreadTimer::RunningWorkers(), 0);
        EXPECT_EQ(calls, callsBefore + 1);
        queued = counter.Seen - seenBefore;
    }
    EXPECT_GT(queued, 5) << "no ticks were queued, the test proves nothing";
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
        ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, kWaitMs));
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
    // The worker reads the interval right after queueing a tick. Were it held up just there while
    // the main thread ran the handler, it would rightly take the new value for that pause already:
    // so a few tries, of which one must show the whole old pause.
    bool ganzePause = false;
    for (int versuch = 0; versuch < 5 && !ganzePause; ++versuch) {
        TMyThreadTimer timer;
        timer.SetInterval(200);
        std::vector<Clock::time_point> ticks;
        timer.SetOnTimer([&](TMyThreadTimer* sender) {
            ticks.push_back(Clock::now());
            // The worker began its next 200 ms pause when it queued this tick.
            sender->SetInterval(5);
        });

        const auto start = Clock::now();
        timer.SetEnabled(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.size() >= 2; }, kWaitMs));
        // Two whole pauses lie before the second tick, however late the first one ran.
        ganzePause = ticks[1] - start >= 390ms;
        if (!ganzePause)
            continue;

        // At 200 ms the ticks after the change could number at most one more than the whole
        // pauses in the time they took (and one that was queued already): five milliseconds
        // give many more.
        const std::size_t erster = ticks.size();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.size() >= erster + 20; }, kWaitMs))
            << "the timer stopped ticking";
        const auto dauer = ticks.back() - ticks[erster - 1];
        const auto nachDerAenderung = static_cast<long long>(ticks.size() - erster);
        EXPECT_LT(dauer, (nachDerAenderung - 2) * 200ms) << "the new interval was not used after the pause";
        timer.SetEnabled(false);
    }
    EXPECT_TRUE(ganzePause) << "the running pause was cut short";
}

TEST_F(ThreadTimer, LongerIntervalTakesEffectAfterTheRunningPause)
{
    TMyThreadTimer timer;
    timer.SetInterval(5);
    std::vector<Clock::time_point> ticks;
    bool markiert = false;
    timer.SetOnTimer([&](TMyThreadTimer*) {
        if (markiert)
            ticks.push_back(Clock::now());
    });
    QObject marke;
    TickCounter counter(&timer);

    timer.SetEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.Seen > 0; }, kWaitMs));
    timer.SetInterval(300);
    // Ticks queued before this point may still be waiting, however many a busy main thread let
    // pile up; the marker queued now separates them from the ones that come after the change.
    const auto aenderung = Clock::now();
    QMetaObject::invokeMethod(&marke, [&] { markiert = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.size() >= 3; }, kWaitMs)) << "the timer stopped ticking";
    timer.SetEnabled(false);

    // After the marker at most the running pause's tick comes at once, then one per 300 ms; at
    // 5 ms the third would be there after a few milliseconds.
    EXPECT_GE(ticks[1] - aenderung, 290ms) << "more than the running pause's tick came at once";
    EXPECT_GE(ticks[2] - aenderung, 2 * 290ms) << "the longer interval was not used";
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
    EXPECT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, kWaitMs));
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

    int queued = 0;
    int callsBefore = 0;
    for (auto spell = kFirstSpell; queued <= 5 && spell <= kLongestSpell; spell *= 2) {
        timer.SetEnabled(false);
        timer.SetInterval(1);
        const int callsBeforeEnable = calls;
        timer.SetEnabled(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return calls > callsBeforeEnable; }, kWaitMs));
        const quint64 oldWorker = timer.WorkerId();
        blockMainThread(spell);
        callsBefore = calls;
        const int seenBefore = counter.Seen;

        timer.SetEnabled(false);
        timer.SetInterval(60'000); // the new worker stays silent during the check
        timer.SetEnabled(true);
        EXPECT_NE(timer.WorkerId(), oldWorker);
        EXPECT_NE(timer.WorkerId(), 0u);
        EXPECT_EQ(TMyThreadTimer::RunningWorkers(), 1);

        drainEvents();
        queued = counter.Seen - seenBefore;
        EXPECT_EQ(calls, callsBefore);
    }
    EXPECT_GT(queued, 5) << "no ticks were queued, the test proves nothing";

    // And the new worker's ticks do run.
    timer.SetInterval(1);
    timer.SetEnabled(false);
    timer.SetEnabled(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return calls > callsBefore; }, kWaitMs));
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
        EXPECT_TRUE(QTest::qWaitFor([&] { return calls >= 3; }, kWaitMs));
        EXPECT_TRUE(timer.Enabled());
        EXPECT_EQ(TMyThreadTimer::RunningWorkers(), 1);
        timer.SetEnabled(false);

        ASSERT_FALSE(WarningCapture::Messages().empty());
        EXPECT_TRUE(WarningCapture::Messages().front().contains(QLatin1String(c.reported)))
            << WarningCapture::Messages().front().toStdString();
    }
}

} // namespace
