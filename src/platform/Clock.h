#pragma once
// Millisecond tick count of a steady clock. Tests replace the source to step time.
#include <cstdint>
#include <functional>

namespace platform {

uint32_t GetTickCount();
// Replaces the tick source; an empty function restores the steady clock.
void setTickSource(std::function<uint32_t()> source);

} // namespace platform
