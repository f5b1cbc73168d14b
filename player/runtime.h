#pragma once

#include <QString>

#include <functional>

class QObject;

namespace player {

// The few services the window needs from the process it runs in.  The
// program uses QtRuntime; tests give the window one that records instead of
// ending the test process.
class Runtime {
public:
    virtual ~Runtime() = default;

    // Runs the main routine from the event loop, after the dispatch that
    // asks for it has finished.
    virtual void startMainRoutine(QObject *window, std::function<void()> routine) = 0;

    // Dispatches what is pending for the window, once, without waiting.
    virtual void processEvents() = 0;

    // Ends the process at once; runs no more code of the program.
    virtual void end() = 0;

    // Reports a run-time error to the user and ends the program.
    virtual void error(const QString &message) = 0;
};

class QtRuntime final : public Runtime {
public:
    void startMainRoutine(QObject *window, std::function<void()> routine) override;
    void processEvents() override;
    [[noreturn]] void end() override;
    [[noreturn]] void error(const QString &message) override;
};

} // namespace player
