#include "state.h"

#include <cmath>

namespace player {

namespace {

constexpr int kOneBack = kFramesPerLift - 1; // adding 23 mod 24 steps back one frame

int wrap(int position)
{
    return position % kFramesPerLift;
}

} // namespace

void setStartValues(State &s)
{
    s.n = 1;
    s.k = kStartPace;
    s.hl = 0;
    s.updo = 1;
}

// Six separate tests in a fixed order.  A run command both sets the run and
// lets the running rule move once more in the same pass, so starting a run
// moves two frames; a step command during a run started by a key only stops it
// (the flag it subtracts or adds cancels the step).
void applyCommand(State &s)
{
    if (s.n == kCmdRunBackward) {
        s.l = wrap(s.l + kOneBack);
        s.mm = 0;
        s.m = 1;
        s.n = 1;
    }
    if (s.n == kCmdRunForward) {
        s.l = wrap(s.l + 1);
        s.m = 0;
        s.mm = 1;
        s.n = 1;
    }
    if (s.n == kCmdStepBack) {
        s.l = wrap(s.l + kOneBack + s.m + s.mm);
        s.mm = 0;
        s.m = 0;
        s.n = 0;
    }
    if (s.n == kCmdStepForward) {
        s.l = wrap(s.l + 1 - s.m - s.mm);
        s.mm = 0;
        s.m = 0;
        s.n = 0;
    }
    if (s.n != 0 && s.m == 0)
        s.l = wrap(s.l + s.n);
    if (s.m == 1)
        s.l = wrap(s.l + kOneBack);
}

int frameIndex(const State &s)
{
    return s.l + kFramesPerLift * s.hl;
}

KeyEffect keyPress(State &s, std::int16_t code)
{
    if (code == kEscCode)
        return KeyEffect::End;
    switch (code) {
    case '-':
        s.n = kCmdRunBackward;
        break;
    case '+':
    case ',':
        s.n = kCmdRunForward;
        break;
    case '/':
        s.n = kCmdStepBack;
        break;
    case '*':
    case '.':
        s.n = kCmdStepForward;
        break;
    case ' ':
        changeLift(s);
        break;
    default:
        break;
    }
    return KeyEffect::None;
}

void changeLift(State &s)
{
    s.hl += s.updo;
    if (s.hl > 1)
        s.updo = -1;
    if (s.hl < 1)
        s.updo = 1;
}

bool mouseMove(State &s, float x, float y)
{
    if (s.nm == 0) {
        // Both products in double, rounded once to single precision.
        const auto pace = static_cast<float>(static_cast<double>(x) * kPaceFactor * static_cast<double>(y));
        if (!std::isfinite(pace))
            return false;
        s.k = pace;
    }
    if (s.nm != 0) {
        s.k = kMouseStepPace;
        s.n = y >= s.yyy ? kCmdStepForward : kCmdStepBack;
        s.yyy = y;
    }
    return true;
}

void click(State &s)
{
    if (s.nm == 0) {
        s.n1 = s.n;
        s.mm1 = s.mm;
        s.m1 = s.m;
    }
    s.nm = (s.nm + 1) % 2;
    if (s.nm == 0) {
        s.n = s.n1;
        s.mm = s.mm1;
        s.m = s.m1;
    }
}

} // namespace player
