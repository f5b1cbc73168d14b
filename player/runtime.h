#pragma once

#include <QString>

namespace player {

// The few services the window needs from the process it runs in.  The
// program uses QtRuntime; tests give the window one that records instead of
// ending the test process.
class Runtime {
public:
    virtual ~Runtime() = default;

    // Dispatches what is pending for the window, once, without waiting.
    virtual void processEvents() = 0;

    // Ends the process at once; runs no more code of the program.
    virtual void end() = 0;

    // Reports a run-time error to the user and ends the program.
    virtual void error(const QString &message) = 0;
};

class QtRuntime final : public Runtime {
public:
    void processEvents() override;
    [[noreturn]] void end() override;
    [[noreturn]] void error(const QString &message) override;
};

} // namespace player
