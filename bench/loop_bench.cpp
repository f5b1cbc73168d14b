// Pace accuracy and loop rate of the player's loop, in process, on the Qt
// platform QT_QPA_PLATFORM selects (offscreen, or xcb under Xvfb).
//
// The benchmark drives the window's main routine stage by stage -- load, the
// start values, then pass and delay over and over -- with the built-in
// pictures, and times each stage.  One frame period runs from the start of
// one pass (which sets the frame) to the start of the next.
#include "decode.h"
#include "form1.h"
#include "pacing.h"
#include "pictures.h"
#include "runtime.h"

#include <QApplication>
#include <QWindow>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Micros = std::chrono::duration<double, std::micro>;

constexpr auto kExposeTimeout = std::chrono::seconds(10);
constexpr auto kRateDuration = std::chrono::seconds(3);

struct PaceCase {
    float k;
    int frames;
};

// Frames per pace: about ten, six and two seconds of playing.
constexpr std::array<PaceCase, 3> kPaceCases{{{1'000'000, 40}, {80'000, 300}, {4'000, 8'000}}};

[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "loop_bench: %s\n", qPrintable(message));
    std::exit(EXIT_FAILURE);
}

// Timestamps each processing of events, which ends each wait.
class TimingRuntime : public player::Runtime {
public:
    std::vector<Clock::time_point> processStarts;
    std::vector<Clock::time_point> processEnds;

    // The benchmark runs the stages of the main routine itself.
    void startMainRoutine(QObject *, std::function<void()>) override {}
    void processEvents() override
    {
        processStarts.push_back(Clock::now());
        QCoreApplication::processEvents();
        processEnds.push_back(Clock::now());
    }
    void end() override { fail(QStringLiteral("the window asked to end the process")); }
    void error(const QString &message) override { fail(message); }
};

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
    return values[std::max<std::size_t>(rank, 1) - 1];
}

void measurePace(player::Form1 &form, TimingRuntime &runtime, PaceCase pace)
{
    form.k = pace.k;
    // One pass at the new pace first, so the first period measured does not
    // start in the previous case's wait.
    form.pass();
    form.delay();

    const int passes = pace.frames + 1;
    std::vector<Clock::time_point> passStarts;
    std::vector<Clock::time_point> passEnds;
    passStarts.reserve(static_cast<std::size_t>(passes));
    passEnds.reserve(static_cast<std::size_t>(passes));
    runtime.processStarts.clear();
    runtime.processEnds.clear();
    runtime.processStarts.reserve(static_cast<std::size_t>(passes));
    runtime.processEnds.reserve(static_cast<std::size_t>(passes));
    for (int i = 0; i < passes; ++i) {
        passStarts.push_back(Clock::now());
        form.pass();
        passEnds.push_back(Clock::now());
        form.delay();
    }

    const double target = Micros(player::waitTime(player::passCount(pace.k))).count();
    std::vector<double> errors;
    std::vector<double> passWork;
    std::vector<double> overshoots;
    std::vector<double> processing;
    for (std::size_t i = 0; i + 1 < passStarts.size(); ++i) {
        errors.push_back(Micros(passStarts[i + 1] - passStarts[i]).count() - target);
        passWork.push_back(Micros(passEnds[i] - passStarts[i]).count());
        overshoots.push_back(Micros(runtime.processStarts[i] - passEnds[i]).count() - target);
        processing.push_back(Micros(runtime.processEnds[i] - runtime.processStarts[i]).count());
    }
    std::printf("  k = %9.0f  target %9.1f us  %5d frames  error: median %+8.1f us  p99 %+8.1f us  max %+8.1f us\n",
                static_cast<double>(pace.k), target, pace.frames, percentile(errors, 0.5),
                percentile(errors, 0.99), percentile(errors, 1.0));
    std::printf("  %13s median of pass (sets and paints the frame) %6.1f us, wait beyond target %6.1f us, "
                "processing of events %6.1f us\n",
                "", percentile(passWork, 0.5), percentile(overshoots, 0.5), percentile(processing, 0.5));
}

void measureRate(player::Form1 &form, TimingRuntime &runtime)
{
    form.k = 0;
    runtime.processStarts.clear();
    runtime.processEnds.clear();
    long passes = 0;
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + kRateDuration;
    Clock::time_point now = start;
    while (now < end) {
        form.pass();
        form.delay();
        ++passes;
        now = Clock::now();
        // Only the count matters here; the timestamps would grow for ever.
        runtime.processStarts.clear();
        runtime.processEnds.clear();
    }
    const double seconds = std::chrono::duration<double>(now - start).count();
    const double rate = static_cast<double>(passes) / seconds;
    std::printf("  k = 0: %.0f passes per second (%.1f us per pass, of which the wait is %.2f us)\n", rate,
                1e6 / rate, Micros(player::waitTime(player::passCount(0))).count());
}

} // namespace

int main(int argc, char *argv[])
{
    std::array<QByteArrayView, player::kFrameCount> files;
    for (int number = 1; number <= player::kFrameCount; ++number)
        files[static_cast<std::size_t>(number - 1)] = pictures::builtIn(number);
    std::vector<QImage> decoded = player::decodeAll(files, std::thread::hardware_concurrency());

    QApplication app(argc, argv);
    TimingRuntime runtime;
    player::Form1 form(std::move(decoded), runtime);
    form.show();
    const Clock::time_point shown = Clock::now();
    while (!form.windowHandle() || !form.windowHandle()->isExposed()) {
        if (Clock::now() - shown > kExposeTimeout)
            fail(QStringLiteral("the window was never exposed"));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    form.load();
    player::setStartValues(form);

    std::printf("Loop on the %s platform:\n", qPrintable(QGuiApplication::platformName()));
    std::printf(" Frame period minus the wait for pace k ((floor(k) + 1) x %lld ns):\n",
                static_cast<long long>(player::kPassTime.count()));
    for (const PaceCase &pace : kPaceCases)
        measurePace(form, runtime, pace);
    std::printf(" Fastest pace, pointer on the top or left edge:\n");
    measureRate(form, runtime);
    return 0;
}
