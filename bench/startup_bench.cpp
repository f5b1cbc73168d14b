// Start-up time to the first frame on the X server's screen, the viewer
// against feh showing the same picture, and the viewer's memory once loaded.
//
//   startup_bench VIEWER PICTURES_DIR [RUNS]
//
// feh shows PICTURES_DIR/Image1.jpg, frame 0.  Needs DISPLAY to name an X
// server with no window manager.  Each run starts one program and reads the
// picture region back from the server in a tight loop until it shows the
// first frame; the time counts from just before the program is spawned.
// Runs alternate viewer, feh, viewer, feh, ... so that both see the same
// machine load and file cache.
#include "decode.h"
#include "form1.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Xlib's macros (None, Bool, Status, ...) clash with Qt's names; it comes last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::duration<double, std::milli>;

// The region compared: the part of a frame the viewer's picture area shows
// inside its 2-pixel edge, from the frame's top-left corner.
constexpr int kRegionWidth = player::kFrameSize.width() - 2 * player::kPictureAreaEdge;
constexpr int kRegionHeight = player::kFrameSize.height() - 2 * player::kPictureAreaEdge;
// Xvfb answers an image of up to 64 KiB in well under a millisecond and a
// whole 512 x 384 region in several, so each poll reads a few bands spread
// over the picture.  A paint reaches the server as one image, so the bands
// never show parts of two different frames.
constexpr int kBands = 6;
constexpr int kBandRows = 16;
// Mean absolute difference per colour channel (0..255) under which the
// region counts as showing the picture.  Two JPEG decoders differ by about
// one level; in these bands the next frame differs by 16, the next lift's
// frame by 19 and a black screen by 26.
constexpr double kMatchLimit = 8;

constexpr int kDefaultRuns = 20;
constexpr auto kFirstFrameTimeout = std::chrono::seconds(20);
constexpr auto kGoneTimeout = std::chrono::seconds(10);
// Long enough for the viewer to have loaded its frame table.
constexpr auto kLoadedAfter = std::chrono::seconds(2);
constexpr double kStartRatioGoal = 1.5;
constexpr double kResidentGoalMiB = 150;

// The program being measured, so that a failure does not leave it running.
pid_t running = 0;

[[noreturn]] void fail(const std::string &message)
{
    std::fprintf(stderr, "startup_bench: %s\n", message.c_str());
    if (running > 0)
        kill(running, SIGKILL);
    std::exit(EXIT_FAILURE);
}

// The pixels of the bands, row after row.
using Bands = std::vector<std::uint32_t>;

// The first band's top row, spread so that the band centres divide the
// region evenly.
int bandTop(int band)
{
    return kRegionHeight * (2 * band + 1) / (2 * kBands) - kBandRows / 2;
}

Bands bandsOf(const QImage &picture)
{
    Bands pixels;
    for (int band = 0; band < kBands; ++band) {
        for (int y = 0; y < kBandRows; ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(picture.constScanLine(bandTop(band) + y));
            for (int x = 0; x < kRegionWidth; ++x)
                pixels.push_back(row[x] & 0xffffff);
        }
    }
    return pixels;
}

// Mean absolute difference per colour channel.
double difference(const Bands &a, const Bands &b)
{
    long total = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (int shift : {0, 8, 16})
            total += std::abs(static_cast<int>((a[i] >> shift) & 0xff) - static_cast<int>((b[i] >> shift) & 0xff));
    }
    return static_cast<double>(total) / static_cast<double>(3 * a.size());
}

// Reads the bands of a region back from the X server.
class ScreenReader {
public:
    ScreenReader()
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            fail("cannot open the X display named by DISPLAY");
        m_root = DefaultRootWindow(m_display);
    }
    ~ScreenReader() { XCloseDisplay(m_display); }

    // The region whose top-left pixel is (left, top) on the root window.
    Bands read(int left, int top)
    {
        Bands pixels;
        pixels.reserve(static_cast<std::size_t>(kBands * kBandRows * kRegionWidth));
        for (int band = 0; band < kBands; ++band) {
            XImage *shot = XGetImage(m_display, m_root, left, top + bandTop(band), kRegionWidth, kBandRows, AllPlanes,
                                     ZPixmap);
            if (!shot)
                fail("XGetImage failed");
            if (shot->bits_per_pixel != 32 || shot->red_mask != 0xff0000 || shot->green_mask != 0xff00
                || shot->blue_mask != 0xff)
                fail("the X server's screen is not 24-bit RGB in 32-bit pixels");
            for (int y = 0; y < kBandRows; ++y) {
                const auto *row = reinterpret_cast<const std::uint32_t *>(shot->data + y * shot->bytes_per_line);
                for (int x = 0; x < kRegionWidth; ++x)
                    pixels.push_back(row[x] & 0xffffff);
            }
            XDestroyImage(shot);
        }
        return pixels;
    }

private:
    Display *m_display;
    Window m_root;
};

struct Program {
    const char *name;
    int left; // where the picture's top-left pixel lands on the root window
    int top;
    std::vector<std::string> argv;
    std::vector<Bands> firstFrames; // any of them counts as the first frame
    Bands empty;                    // the region before the program starts
};

pid_t spawn(const Program &program)
{
    std::vector<char *> argv;
    for (const std::string &word : program.argv)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        fail("cannot start " + program.argv[0] + ": " + std::strerror(error));
    running = pid;
    return pid;
}

void stop(pid_t pid)
{
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    running = 0;
}

struct Run {
    double millis = 0;
    long polls = 0;
    std::size_t frame = 0; // which of the first frames was seen
};

// Starts the program and returns once its first frame is on the screen; the
// program keeps running.
Run firstFrame(ScreenReader &screen, const Program &program, pid_t &pid)
{
    Run run;
    const Clock::time_point start = Clock::now();
    pid = spawn(program);
    for (;;) {
        const Bands shown = screen.read(program.left, program.top);
        const Clock::time_point now = Clock::now();
        ++run.polls;
        for (run.frame = 0; run.frame < program.firstFrames.size(); ++run.frame) {
            if (difference(shown, program.firstFrames[run.frame]) < kMatchLimit) {
                run.millis = Millis(now - start).count();
                return run;
            }
        }
        if (now - start > kFirstFrameTimeout)
            fail(std::string(program.name) + " showed no first frame within the time limit (difference "
                 + std::to_string(difference(shown, program.firstFrames.front())) + ")");
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            running = 0;
            fail(std::string(program.name) + " ended before showing its first frame");
        }
    }
}

// A killed client's window lingers until the server has noticed; the next
// run must start from the empty screen.
void stopAndWaitUntilGone(ScreenReader &screen, const Program &program, pid_t pid)
{
    stop(pid);
    const Clock::time_point start = Clock::now();
    while (difference(screen.read(program.left, program.top), program.empty) >= kMatchLimit) {
        if (Clock::now() - start > kGoneTimeout)
            fail(std::string("the window of ") + program.name + " stayed on the screen after it ended");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

Run timedRun(ScreenReader &screen, const Program &program)
{
    pid_t pid = 0;
    const Run run = firstFrame(screen, program, pid);
    stopAndWaitUntilGone(screen, program, pid);
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Prints the figures and returns the median.
double printRuns(const Program &program, const std::vector<Run> &runs)
{
    std::vector<double> times;
    long polls = 0;
    std::size_t onFrame0 = 0;
    for (const Run &run : runs) {
        times.push_back(run.millis);
        polls += run.polls;
        onFrame0 += run.frame == 0;
    }
    const auto [least, most] = std::minmax_element(times.begin(), times.end());
    double sum = 0;
    for (double t : times)
        sum += t;
    const double middle = median(times);
    std::printf("  %-7s median %7.1f ms   min %7.1f   max %7.1f   (%zu runs, one poll every %.2f ms", program.name,
                middle, *least, *most, runs.size(), sum / static_cast<double>(polls));
    if (program.firstFrames.size() > 1)
        std::printf("; frame 0 caught in %zu, frame 1 first in the rest", onFrame0);
    std::printf(")\n");
    return middle;
}

// VmRSS and VmHWM of a process, in kB.
std::pair<long, long> residentKiB(pid_t pid)
{
    FILE *status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!status)
        fail("cannot read /proc/" + std::to_string(pid) + "/status");
    long rss = -1;
    long peak = -1;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        std::sscanf(line, "VmRSS: %ld", &rss);
        std::sscanf(line, "VmHWM: %ld", &peak);
    }
    std::fclose(status);
    return {rss, peak};
}

Bands framePicture(const std::string &directory, int number)
{
    const std::string path = directory + "/Image" + std::to_string(number) + ".jpg";
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        fail("cannot read " + path);
    const QImage picture = player::decodeJpeg(file.readAll());
    if (picture.size() != player::kFrameSize)
        fail(path + " is not a 512 x 384 JPEG picture");
    return bandsOf(picture);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: startup_bench VIEWER PICTURES_DIR [RUNS]\n");
        return 2;
    }
    const std::string directory = argv[2];
    const int runs = argc == 4 ? std::atoi(argv[3]) : kDefaultRuns;
    if (runs < 1)
        fail("RUNS must be a positive number");

    const Bands frame0 = framePicture(directory, 1);
    const Bands frame1 = framePicture(directory, 2);
    const std::string geometry = std::to_string(player::kFrameSize.width()) + "x"
        + std::to_string(player::kFrameSize.height()) + "+0+0";
    ScreenReader screen;
    // Without a window manager both windows are mapped at the root's origin.
    // The viewer shows frame 0 while it loads and frame 1 on the first pass
    // after; the load can be too short for a poll to catch frame 0.
    Program viewer{"viewer", player::kPictureAreaEdge, player::kPictureAreaEdge, {argv[1]}, {frame0, frame1}, {}};
    Program feh{"feh", 0, 0, {"feh", "--geometry", geometry, "--borderless", directory + "/Image1.jpg"}, {frame0}, {}};
    for (Program *program : {&viewer, &feh}) {
        program->empty = screen.read(program->left, program->top);
        for (const Bands &frame : program->firstFrames) {
            if (difference(program->empty, frame) < kMatchLimit)
                fail("the empty screen already looks like a first frame");
        }
    }

    // One run each first, so that neither pays alone for a cold file cache.
    timedRun(screen, viewer);
    timedRun(screen, feh);

    std::vector<Run> viewerRuns;
    std::vector<Run> fehRuns;
    for (int i = 0; i < runs; ++i) {
        viewerRuns.push_back(timedRun(screen, viewer));
        fehRuns.push_back(timedRun(screen, feh));
    }

    std::printf("Start-up, process start to first frame on the screen (alternating runs):\n");
    const double viewerMedian = printRuns(viewer, viewerRuns);
    const double fehMedian = printRuns(feh, fehRuns);
    const double ratio = viewerMedian / fehMedian;
    std::printf("  viewer / feh: %.2f (goal at most %.1f): %s\n", ratio, kStartRatioGoal,
                ratio <= kStartRatioGoal ? "met" : "missed");

    std::printf("Resident memory %lld s after the first frame:\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kLoadedAfter).count()));
    for (const Program *program : {&viewer, &feh}) {
        pid_t pid = 0;
        firstFrame(screen, *program, pid);
        std::this_thread::sleep_for(kLoadedAfter);
        const auto [rss, peak] = residentKiB(pid);
        stopAndWaitUntilGone(screen, *program, pid);
        std::printf("  %-7s VmRSS %6.1f MiB   VmHWM %6.1f MiB", program->name, rss / 1024.0, peak / 1024.0);
        if (program == &viewer)
            std::printf("   (goal at most %.0f MiB: %s)", kResidentGoalMiB,
                        rss / 1024.0 <= kResidentGoalMiB ? "met" : "missed");
        std::printf("\n");
    }
    return 0;
}
