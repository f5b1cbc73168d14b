#pragma once

#include <chrono>
#include <cstdint>

namespace player {

// One empty pass of `delay`.  At this length the start pace (1,000,001
// passes) gives a quarter of a second per frame and mouse-step mode about
// 20 ms.
inline constexpr std::chrono::nanoseconds kPassTime{250};

// How many empty passes `delay` makes for pace k: the counter runs 0, 1, 2, ...
// while it does not exceed k.
std::int64_t passCount(float k);

// The wait that stands for that many passes.
std::chrono::nanoseconds waitTime(std::int64_t passes);

// Waits until the deadline on the steady clock: sleeps for the bulk and spins
// only for the last fraction of a millisecond, so the wait is accurate without
// keeping a core busy.
void waitUntil(std::chrono::steady_clock::time_point deadline);

} // namespace player
