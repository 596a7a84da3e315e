#pragma once
// The steady clock in nanoseconds: the clock of the benchmarks' times, the same in every process
// of this machine, so that times taken in a helper process compare with ours.
#include <QtGlobal>
#include <chrono>

inline qint64 jetztNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
