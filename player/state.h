#pragma once

#include <cstdint>

namespace player {

inline constexpr int kFramesPerLift = 24;
inline constexpr int kLifts = 3;
inline constexpr int kFrameCount = kFramesPerLift * kLifts;

// Commands a handler leaves in `n` for the next pass of the loop.
inline constexpr int kCmdRunBackward = -1;
inline constexpr int kCmdRunForward = 3;
inline constexpr int kCmdStepBack = -2;
inline constexpr int kCmdStepForward = 2;

inline constexpr float kStartPace = 1000000;  // empty passes of `delay` at start-up
inline constexpr float kMouseStepPace = 80000; // empty passes per frame in mouse-step mode
inline constexpr double kPaceFactor = 70;      // k = X * 70 * Y in play mode

inline constexpr int kEscCode = 27;

// The window's state.  Every variable starts at 0, which is how the player
// treats a variable nothing has been written to yet.
struct State {
    float k = 0;      // pace: `delay` makes whole part of k + 1 empty passes, none when negative
    int l = 0;        // position in the current lift, 0..23
    int m = 0;        // 1 while a backward run started by "-" is going
    int mm = 0;       // 1 while a forward run started by "+" or "," is going
    int n = 0;        // pending command, or 1 while running, 0 standing still
    int m1 = 0;       // copy of m taken when mouse-step mode begins
    int mm1 = 0;      // copy of mm taken when mouse-step mode begins
    int n1 = 0;       // copy of n taken when mouse-step mode begins
    int nm = 0;       // 0 play mode, 1 mouse-step mode
    float yyy = 0;    // pointer Y of the last motion in mouse-step mode
    int hl = 0;       // current lift, 0..2
    int updo = 0;     // direction of the next lift change, +1 or -1
};

// The values the loop starts from once the frames are loaded.
void setStartValues(State &s);

// One pass of the loop's rules: applies the command in `n` to `l`, `m`, `mm`.
void applyCommand(State &s);

// The entry of the frame table the loop shows: l + 24 * hl.
int frameIndex(const State &s);

enum class KeyEffect { None, End };

// A typed character (its 16-bit code) on the picture area.
KeyEffect keyPress(State &s, std::int16_t code);

// One space: the next lift in the order 0, 1, 2, 1, 0, 1, ...
void changeLift(State &s);

// A pointer motion at X, Y in the picture area's own scale.  Returns false
// when the play-mode pace is not a finite number; `k` is then left alone.
bool mouseMove(State &s, float x, float y);

// A click on the picture area: toggles play mode and mouse-step mode.
void click(State &s);

} // namespace player
