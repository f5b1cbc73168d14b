// The built program in its own X server: start, drive, watch, end.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <optional>
#include <sys/types.h>

struct _XDisplay;

namespace e2e {

using namespace std::chrono_literals;
using Duration = std::chrono::milliseconds;

inline constexpr QSize kScreenSize{1024, 768}; // pixels, the X server's one screen

// The part of the window that shows a frame: the picture area's inner area,
// cut off by the window's bottom edge.
inline constexpr QPoint kShownTopLeft{2, 2}; // window pixels
inline constexpr QSize kShownSize{508, 382}; // pixels, frame columns 0-507 and rows 0-381

// At the start pace a frame stays 0.25 s and input is handled once per frame;
// every wait for something on screen allows several times that.
inline constexpr Duration kStartFrameTime = 250ms;
inline constexpr Duration kReactionDeadline = 4s;
// Long enough that a stand-still is not mistaken for a slow run.
inline constexpr Duration kStillTime = 1000ms;

// Which frame a screenshot shows.
struct FrameMatch {
    int entry = -1;          // frame table entry, -1 when none is clearly the one
    double distance = 0;     // to the best frame: mean absolute difference per colour channel, 0..255
    double runnerUpDistance = 0; // to the second best, on the sampled pixels
};

// The committed pictures, decoded the way the program decodes them.
class FrameCatalogue {
public:
    static const FrameCatalogue &instance();
    // Compares the shown region with every frame's visible part.
    FrameMatch match(const QImage &shown) const;

private:
    FrameCatalogue();
    QList<QImage> m_frames;
};

struct SizeHints {
    bool hasMinimum = false;
    bool hasMaximum = false;
    QSize minimum;
    QSize maximum;
};

// One Xvfb with no window manager and the program on it.  The destructor
// ends both and passes on what the program wrote to its standard error; if
// the test process itself dies, they get SIGTERM from the kernel.
class XSession {
public:
    XSession();
    ~XSession();
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    // Starts the server and the program and waits for the program's window.
    // On failure returns false and says why in failure().
    bool start();
    // start(), then waits until the loop runs: keys typed while the frames
    // load are overwritten by the start values.
    bool startPlaying();
    QString failure() const { return m_failure; }

    QProcess &program() { return m_program; }
    qint64 programPid() const { return m_programPid; }
    qint64 serverPid() const { return m_serverPid; }
    bool programRunning();
    // False once the program has reported a run-time error or has ended,
    // which every wait below checks between screenshots so that a test of a
    // broken program fails at once; failure() then says what happened.
    bool programOk();
    // What the program has written to its standard error so far.
    QByteArray programErrors() const;
    // Waits for the program to end; false if it is still running at the deadline.
    bool waitForProgramEnd(Duration deadline);

    // The window, read back from the server.
    QByteArray windowProperty(const char *name) const;
    QSize windowSize() const;
    SizeHints sizeHints() const;

    // Input through xdotool; false when xdotool fails.
    bool xdotool(const QStringList &arguments);
    bool key(const QString &keysym) { return key(QStringList{keysym}); }
    bool key(const QStringList &keysyms);
    // The press alone: a program that ends on it may be gone before a
    // release could reach its window.
    bool keyDown(const QString &keysym);
    bool moveTo(QPoint windowPixel);
    bool moveToInner(QPoint innerPixel) { return moveTo(innerPixel + kShownTopLeft); }
    bool click();
    // A WM_DELETE_WINDOW request, as a window manager sends it.
    bool sendCloseRequest();

    // The shown region as the server holds it; null when it cannot be read.
    QImage grab();
    FrameMatch shownFrame();
    // Polls until the shown frame is `entry`; the last entry seen otherwise.
    int waitForFrame(int entry, Duration deadline = kReactionDeadline);
    // Polls until some frame is recognised; the last match at the deadline.
    FrameMatch waitForRecognisedFrame(Duration deadline = kReactionDeadline);
    // Polls until one frame has stayed on screen for `still`; nothing at the deadline.
    std::optional<int> waitForStill(Duration still = kStillTime, Duration deadline = 3 * kReactionDeadline);
    // "/" and the frame it stands still at.
    std::optional<int> standStill();
    // The recognised frames over `duration`, each change once.
    QList<int> watch(Duration duration);

    // Closes this side's connection and terminates the server.
    void stopServer();

private:
    bool startServer();
    bool startProgram();
    bool findWindow();
    void stopProgram();

    QTemporaryDir m_runtimeDir;
    QString m_errorFile; // the program's standard error
    QProcess m_server;
    QProcess m_program;
    qint64 m_serverPid = 0;
    qint64 m_programPid = 0;
    QString m_display;
    _XDisplay *m_x = nullptr;
    unsigned long m_window = 0;
    QString m_failure;
    bool m_programFailed = false;
};

// The program under test.
QString executable();

// Processes whose parent is this test process.
QList<pid_t> childProcesses();

// Entries as text, for failure messages.
QString describe(const QList<int> &entries);

// Steps of lift position between successive entries, each in 0..23.
QList<int> positionSteps(const QList<int> &entries);

} // namespace e2e
