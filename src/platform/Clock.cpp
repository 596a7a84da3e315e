/*
 * Serves the tick count from a replaceable function, else from the steady clock.
 */
#include "Clock.h"

#include <chrono>

namespace platform {

namespace {
std::function<uint32_t()>& source()
{
    static std::function<uint32_t()> s;
    return s;
}
} // namespace

uint32_t GetTickCount()
{
    if (source())
        return source()();
    using namespace std::chrono;
    // The cast wraps the count to 0 after about 49.7 days.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void setTickSource(std::function<uint32_t()> s) { source() = std::move(s); }

} // namespace platform
