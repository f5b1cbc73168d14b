#include "pacing.h"

#include <cmath>
#include <thread>

namespace player {

namespace {

// A sleep may overshoot by the kernel's timer slack and scheduling latency;
// the last stretch before the deadline is spun instead of slept.
constexpr std::chrono::microseconds kSpinMargin{300};

} // namespace

std::int64_t passCount(float k)
{
    if (!(k >= 0))
        return 0;
    return static_cast<std::int64_t>(std::floor(static_cast<double>(k))) + 1;
}

std::chrono::nanoseconds waitTime(std::int64_t passes)
{
    return passes * kPassTime;
}

void waitUntil(std::chrono::steady_clock::time_point deadline)
{
    using clock = std::chrono::steady_clock;
    if (deadline - clock::now() > kSpinMargin)
        std::this_thread::sleep_until(deadline - kSpinMargin);
    while (clock::now() < deadline) {
    }
}

} // namespace player
