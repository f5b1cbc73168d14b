/*
 * Runs the program under test on a private virtual X server, drives it with synthetic input and
 * reads back which picture it shows, for the end-to-end tests. XSession starts Xvfb, learns its
 * display number, opens one Xlib connection, then launches the program with DISPLAY pointed there
 * and its standard error sent to a file, and finds its window by _NET_WM_PID. Input goes through
 * short-lived xdotool processes aimed at that window. Output is read by grabbing the shown area
 * and matching it against FrameCatalogue, whose pictures are decoded once. Wait loops poll at a
 * fixed interval and stop early through programOk, which keeps the first failure in m_failure;
 * start must succeed before any call that uses the display or window.
 */
#include "xsession.h"

#include "decode.h"
#include "state.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>

namespace e2e {

namespace {

// These counts are handed to QProcess waits, which take milliseconds.
constexpr Duration kServerStartDeadline = 20s;
constexpr Duration kWindowDeadline = 30s;
constexpr Duration kXdotoolDeadline = 20s;
constexpr Duration kStopDeadline = 5s;
constexpr Duration kPollInterval = 10ms;

// Frames are compared on every kSampleStep-th pixel in both directions, then
// the best one on every pixel.
constexpr int kSampleStep = 4;
// The program decodes the same files with the same library, so a shown frame
// matches its picture exactly; the limit leaves room for a decoder that rounds
// differently (mean absolute difference per channel, 0..255).
constexpr double kNoiseLimit = 3.0;
// Any two frames differ by more than 18 on average; a runner-up this close
// means the screenshot caught something that is not one frame.
constexpr double kMinimumSeparation = 9.0;

// Children get SIGTERM when this process dies, however it dies.
void dieWithParent()
{
    // Runs in the child between fork and exec, so the death signal is tied to this test process as
    // parent.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
}

// Xlib's default handler ends the process on any protocol error; a failed
// request here only makes the call that sent it fail.
int lastXError = 0;
int recordXError(Display *, XErrorEvent *event)
{
    // Only the last error code is kept; a caller clears it to 0 before a request and syncs before
    // reading it, as sendCloseRequest does.
    lastXError = event->error_code;
    return 0;
}

// Xlib ends the process after this; the children follow by their death signal.
int onLostConnection(Display *)
{
    std::fputs("e2e: lost the connection to the X server\n", stderr);
    return 0;
}

const QString kExecutable = QStringLiteral(QUIMBRELAX_EXECUTABLE);

// Reads both images as 32-bit QRgb rows over the top-left kShownSize area only. With step 4 it
// visits every fourth row and column, a sixteenth of the pixels; a pixel off by 10 in red alone
// adds 10 to sum and 3 to channels, so on its own it would give a mean of 3.33.
double meanDifference(const QImage &a, const QImage &b, int step)
{
    std::int64_t sum = 0;
    std::int64_t channels = 0;
    for (int y = 0; y < kShownSize.height(); y += step) {
        const auto *rowA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *rowB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < kShownSize.width(); x += step) {
            sum += std::abs(qRed(rowA[x]) - qRed(rowB[x])) + std::abs(qGreen(rowA[x]) - qGreen(rowB[x]))
                   + std::abs(qBlue(rowA[x]) - qBlue(rowB[x]));
            channels += 3;
        }
    }
    return static_cast<double>(sum) / static_cast<double>(channels);
}

// Looks only at the direct children of parent that are viewable, and returns the first whose
// property holds exactly pid, or 0 when none does or the tree query fails.
Window findPidWindow(Display *x, Window parent, unsigned long pid, Atom pidAtom)
{
    Window root = 0;
    Window parentOut = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, parent, &root, &parentOut, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(x, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(x, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &data)
                == Success
            && data) {
            // Xlib returns format-32 properties as an array of long, whatever the width of long,
            // hence the unsigned long read.
            if (format == 32 && items == 1 && *reinterpret_cast<unsigned long *>(data) == pid)
                found = children[i];
            XFree(data);
        }
    }
    // XQueryTree may leave children null when there are none, so it is freed only when set.
    if (children)
        XFree(children);
    return found;
}

bool pastDeadline(std::chrono::steady_clock::time_point start, Duration deadline)
{
    return std::chrono::steady_clock::now() - start >= deadline;
}

} // namespace

// Entry n is read from Image(n+1).jpg and cropped from the top-left to kShownSize, the same area
// grab reads, so the two line up pixel for pixel. A picture that cannot be opened or decoded ends
// the whole test run.
FrameCatalogue::FrameCatalogue()
{
    for (int entry = 0; entry < player::kFrameCount; ++entry) {
        QFile file(QStringLiteral(PICTURES_DIR "/Image%1.jpg").arg(entry + 1));
        QImage picture;
        if (file.open(QIODevice::ReadOnly))
            picture = player::decodeJpeg(file.readAll());
        if (picture.isNull())
            qFatal("e2e: cannot decode %s", qPrintable(file.fileName()));
        m_frames << picture.copy(QRect(QPoint(0, 0), kShownSize));
    }
}

const FrameCatalogue &FrameCatalogue::instance()
{
    // A function-local static, so the catalogue is built once on first use and shared by every
    // session in the process.
    static const FrameCatalogue catalogue;
    return catalogue;
}

// A grab of the wrong size or format, such as the null image grab returns on failure, gives back a
// default FrameMatch without comparing. Otherwise the sampled pass picks the best and runner-up,
// and only the best is measured again on every pixel.
FrameMatch FrameCatalogue::match(const QImage &shown) const
{
    FrameMatch result;
    if (shown.size() != kShownSize || shown.format() != QImage::Format_RGB32)
        return result;
    int best = -1;
    double bestSampled = std::numeric_limits<double>::infinity();
    double runnerUp = std::numeric_limits<double>::infinity();
    for (int entry = 0; entry < m_frames.size(); ++entry) {
        const double d = meanDifference(shown, m_frames[entry], kSampleStep);
        if (d < bestSampled) {
            runnerUp = bestSampled;
            bestSampled = d;
            best = entry;
        } else if (d < runnerUp) {
            runnerUp = d;
        }
    }
    // The distance is measured on every pixel while the runner-up stays a sampled figure. For
    // sampled distances 0.4, 25 and 30, entry 0 wins with a separation of 24.6; if its full
    // distance is 0.5 the entry is set, and at 3.0 or more it is left unset.
    result.distance = meanDifference(shown, m_frames[best], 1);
    result.runnerUpDistance = runnerUp;
    if (result.distance < kNoiseLimit && runnerUp - bestSampled > kMinimumSeparation)
        result.entry = best;
    return result;
}

// Xlib's handlers are process-wide, so they are installed before any connection opens and stay in
// force for every later session.
XSession::XSession()
{
    XSetErrorHandler(recordXError);
    XSetIOErrorHandler(onLostConnection);
}

XSession::~XSession()
{
    // The program is killed before the server goes, and its standard error is printed last, once
    // nothing more can be written to the file.
    stopProgram();
    stopServer();
    const QByteArray errors = programErrors();
    if (!errors.isEmpty())
        std::fprintf(stderr, "e2e: the program's standard error:\n%s", errors.constData());
}

bool XSession::start()
{
    // Decoding the pictures here means a bad picture ends the run before any child process exists,
    // and the first frame wait is not slowed by decoding.
    FrameCatalogue::instance();
    // Each step runs only when the one before it succeeded, and the one that fails leaves its
    // reason in m_failure.
    return startServer() && startProgram() && findWindow();
}

bool XSession::startPlaying()
{
    if (!start())
        return false;
    const auto started = std::chrono::steady_clock::now();
    // Waits for a recognised frame past entry 0; unrecognised grabs keep the loop going too.
    while (shownFrame().entry < 1) {
        if (!programOk())
            return false;
        if (pastDeadline(started, kWindowDeadline)) {
            m_failure = QStringLiteral("the window shows no frame after the first");
            return false;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    return true;
}

bool XSession::startServer()
{
    m_server.setProgram(QStringLiteral("Xvfb"));
    // The server picks a free display and writes its number once it accepts
    // connections, so parallel sessions never collide.
    m_server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                           QStringLiteral("0"),
                           QStringLiteral("%1x%2x24").arg(kScreenSize.width()).arg(kScreenSize.height()),
                           QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    // The server's own messages are discarded; only its display number on standard output is read.
    m_server.setStandardErrorFile(QProcess::nullDevice());
    m_server.setChildProcessModifier(dieWithParent);
    m_server.start();
    if (!m_server.waitForStarted(static_cast<int>(kServerStartDeadline.count()))) {
        m_failure = QStringLiteral("Xvfb did not start: %1").arg(m_server.errorString());
        return false;
    }
    m_serverPid = m_server.processId();
    QByteArray number;
    const auto started = std::chrono::steady_clock::now();
    // The number can arrive in pieces, so output is gathered until a newline. The loop also stops
    // if the server exits or the deadline passes. For output "3\n" the display becomes ":3".
    while (!number.contains('\n')) {
        if (pastDeadline(started, kServerStartDeadline) || m_server.state() == QProcess::NotRunning) {
            m_failure = QStringLiteral("Xvfb gave no display number");
            return false;
        }
        m_server.waitForReadyRead(static_cast<int>(kPollInterval.count()));
        number += m_server.readAllStandardOutput();
    }
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    // This connection serves every window query, image grab and close request; if it fails, the
    // destructor still stops the server.
    m_x = XOpenDisplay(m_display.toLatin1().constData());
    if (!m_x) {
        m_failure = QStringLiteral("cannot open display %1").arg(m_display);
        return false;
    }
    return true;
}

bool XSession::startProgram()
{
    // The pointer starts away from where the window will appear, so the pace
    // is the start pace until a test moves it.
    if (!xdotool({QStringLiteral("mousemove"), QString::number(kScreenSize.width() - 1),
                  QString::number(kScreenSize.height() - 1)}))
        return false;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removing WAYLAND_DISPLAY and forcing xcb keeps Qt off any desktop session the tests run in
    // and on the private display.
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // The program gets the session's own runtime directory, the same one that holds its standard
    // error file.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir.path());
    m_program.setProcessEnvironment(environment);
    // Standard output goes to the test log, while standard error goes to a file that programOk
    // searches on every poll.
    m_program.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    m_errorFile = m_runtimeDir.filePath(QStringLiteral("program-stderr"));
    m_program.setStandardErrorFile(m_errorFile);
    m_program.setChildProcessModifier(dieWithParent);
    m_program.start(kExecutable, {});
    if (!m_program.waitForStarted(static_cast<int>(kServerStartDeadline.count()))) {
        m_failure = QStringLiteral("%1 did not start: %2").arg(kExecutable, m_program.errorString());
        return false;
    }
    m_programPid = m_program.processId();
    return true;
}

bool XSession::findWindow()
{
    const Atom pidAtom = XInternAtom(m_x, "_NET_WM_PID", False);
    const auto started = std::chrono::steady_clock::now();
    while (!pastDeadline(started, kWindowDeadline)) {
        m_window = findPidWindow(m_x, DefaultRootWindow(m_x), static_cast<unsigned long>(m_programPid), pidAtom);
        // The program writes a run-time error out before its message box
        // appears, so a window found here is the message box if an error
        // has been written.
        if (!programOk())
            return false;
        if (m_window)
            return true;
        std::this_thread::sleep_for(kPollInterval);
    }
    m_failure = QStringLiteral("no window of the program appeared on %1").arg(m_display);
    return false;
}

// A zero-time waitForFinished lets QProcess notice a child that has already exited, without
// blocking.
bool XSession::programRunning()
{
    return m_program.state() != QProcess::NotRunning && !m_program.waitForFinished(0);
}

bool XSession::programOk()
{
    // Once failed, always failed: m_failure keeps the first reason and it is printed only once.
    if (m_programFailed)
        return false;
    const QByteArray errors = programErrors();
    // A reported run-time error is checked before the exit state, so it wins even when the program
    // has also ended. For "x\nrun-time error here\ny" only the middle line is quoted; with no
    // newline after it, the text runs to the end.
    const qsizetype at = errors.indexOf("run-time error");
    if (at >= 0) {
        const qsizetype lineStart = errors.lastIndexOf('\n', at) + 1;
        const qsizetype lineEnd = errors.indexOf('\n', at);
        m_failure = QStringLiteral("the program reported: %1")
                        .arg(QString::fromLocal8Bit(errors.mid(lineStart, lineEnd < 0 ? -1 : lineEnd - lineStart)));
    } else if (!programRunning()) {
        m_failure = m_program.exitStatus() == QProcess::CrashExit
            ? QStringLiteral("the program died of a signal")
            : QStringLiteral("the program ended with exit code %1").arg(m_program.exitCode());
    } else {
        return true;
    }
    m_programFailed = true;
    std::fprintf(stderr, "e2e: %s\n", qPrintable(m_failure));
    return false;
}

QByteArray XSession::programErrors() const
{
    QFile file(m_errorFile);
    // Empty when the file cannot be opened, including before startProgram has named it.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool XSession::waitForProgramEnd(Duration deadline)
{
    // True at once when the program is already gone.
    return m_program.state() == QProcess::NotRunning || m_program.waitForFinished(static_cast<int>(deadline.count()));
}

QByteArray XSession::windowProperty(const char *name) const
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    QByteArray value;
    const Atom atom = XInternAtom(m_x, name, False);
    // Asks for up to 1024 32-bit units and keeps the value only when it is 8-bit data. Its type is
    // not checked, so STRING and UTF8_STRING both pass, and anything else or a failure gives an
    // empty array.
    if (XGetWindowProperty(m_x, m_window, atom, 0, 1024, False, AnyPropertyType, &type, &format, &items, &after,
                           &data)
            == Success
        && data) {
        if (format == 8)
            value = QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(items));
        XFree(data);
    }
    return value;
}

QSize XSession::windowSize() const
{
    Window root = 0;
    int x = 0;
    int y = 0;
    unsigned int width = 0;
    unsigned int height = 0;
    unsigned int border = 0;
    unsigned int depth = 0;
    // The size excludes the border; a failed query gives an empty QSize.
    if (!XGetGeometry(m_x, m_window, &root, &x, &y, &width, &height, &border, &depth))
        return {};
    return QSize(static_cast<int>(width), static_cast<int>(height));
}

SizeHints XSession::sizeHints() const
{
    XSizeHints hints{};
    long supplied = 0;
    SizeHints result;
    if (!XGetWMNormalHints(m_x, m_window, &hints, &supplied))
        return result;
    // The flags say which fields the program set; the sizes are copied either way, so they only
    // mean something when their flag is true.
    result.hasMinimum = hints.flags & PMinSize;
    result.hasMaximum = hints.flags & PMaxSize;
    result.minimum = QSize(hints.min_width, hints.min_height);
    result.maximum = QSize(hints.max_width, hints.max_height);
    return result;
}

bool XSession::xdotool(const QStringList &arguments)
{
    // Each call is its own process and blocks for up to kXdotoolDeadline; on a timeout it is
    // killed and reaped before returning.
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    tool.setProcessEnvironment(environment);
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.setChildProcessModifier(dieWithParent);
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(static_cast<int>(kXdotoolDeadline.count()))) {
        tool.kill();
        tool.waitForFinished();
        m_failure = QStringLiteral("xdotool %1 did not finish").arg(arguments.join(QLatin1Char(' ')));
        return false;
    }
    // Only a normal exit with code 0 counts as success, and any failure sets m_failure.
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        m_failure = QStringLiteral("xdotool %1 failed").arg(arguments.join(QLatin1Char(' ')));
        return false;
    }
    return true;
}

bool XSession::key(const QStringList &keysyms)
{
    // All keysyms go in one call, which presses and releases them in order, to the program's
    // window.
    return xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--window"), QString::number(m_window)}
                   + keysyms);
}

bool XSession::keyDown(const QString &keysym)
{
    // The key is pressed and left down; nothing here releases it.
    return xdotool({QStringLiteral("keydown"), QStringLiteral("--window"), QString::number(m_window), keysym});
}

bool XSession::moveTo(QPoint windowPixel)
{
    // The coordinates are relative to the program's window, so they may lie outside it.
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(m_window),
                    QString::number(windowPixel.x()), QString::number(windowPixel.y())});
}

bool XSession::click()
{
    // Clicks button 1 wherever the pointer is, without aiming at any window.
    return xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

bool XSession::sendCloseRequest()
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = m_window;
    event.xclient.message_type = XInternAtom(m_x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // Cleared before sending and read after XSync, so any error from this request has arrived and
    // been recorded by then.
    lastXError = 0;
    const Status sent = XSendEvent(m_x, m_window, False, NoEventMask, &event);
    XSync(m_x, False);
    return sent && lastXError == 0;
}

QImage XSession::grab()
{
    if (!m_x || !m_window)
        return {};
    // The area at kShownTopLeft is read in window coordinates. XGetImage fails, giving a null
    // result, when the window is gone or the area does not fit inside it.
    XImage *image = XGetImage(m_x, m_window, kShownTopLeft.x(), kShownTopLeft.y(),
                              static_cast<unsigned int>(kShownSize.width()),
                              static_cast<unsigned int>(kShownSize.height()), AllPlanes, ZPixmap);
    if (!image)
        return {};
    QImage shot;
    // Xvfb's 24-bit screen holds XRGB in 32-bit words, which is QImage's RGB32.
    if (image->bits_per_pixel == 32 && image->red_mask == 0xff0000 && image->green_mask == 0x00ff00
        && image->blue_mask == 0x0000ff) {
        shot = QImage(kShownSize, QImage::Format_RGB32);
        // Copied row by row because bytes_per_line may include padding beyond width times 4. Any
        // other pixel layout leaves shot null.
        for (int y = 0; y < kShownSize.height(); ++y)
            std::memcpy(shot.scanLine(y), image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line,
                        static_cast<std::size_t>(kShownSize.width()) * 4);
    }
    XDestroyImage(image);
    return shot;
}

FrameMatch XSession::shownFrame()
{
    return FrameCatalogue::instance().match(grab());
}

// Returns the last entry seen, so the caller tells success by comparing it with entry. It also
// returns on a program failure or at the deadline.
int XSession::waitForFrame(int entry, Duration deadline)
{
    const auto started = std::chrono::steady_clock::now();
    int seen = -1;
    for (;;) {
        seen = shownFrame().entry;
        if (seen == entry || !programOk() || pastDeadline(started, deadline))
            return seen;
        std::this_thread::sleep_for(kPollInterval);
    }
}

FrameMatch XSession::waitForRecognisedFrame(Duration deadline)
{
    const auto started = std::chrono::steady_clock::now();
    for (;;) {
        const FrameMatch match = shownFrame();
        // A failed program gives a default match, so a caller checks programOk to tell that apart
        // from a timeout.
        if (!programOk())
            return {};
        if (match.entry >= 0 || pastDeadline(started, deadline))
            return match;
        std::this_thread::sleep_for(kPollInterval);
    }
}

std::optional<int> XSession::waitForStill(Duration still, Duration deadline)
{
    const auto started = std::chrono::steady_clock::now();
    auto since = started;
    int current = -1;
    while (!pastDeadline(started, deadline) && programOk()) {
        const auto now = std::chrono::steady_clock::now();
        const int seen = shownFrame().entry;
        // Any change restarts the still period, including a change to an unrecognised grab. For
        // example, if entry 5 is first seen at 0 ms and is still shown at the still time, 5 is
        // returned. Runs of unrecognised grabs never count as still.
        if (seen != current) {
            current = seen;
            since = now;
        } else if (seen >= 0 && now - since >= still) {
            return seen;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    return std::nullopt;
}

std::optional<int> XSession::standStill()
{
    // Sends "slash" to the window, then waits for the shown frame to stop changing; nullopt when
    // the key could not be sent, on a timeout, or on a program failure.
    if (!key(QStringLiteral("slash")))
        return std::nullopt;
    return waitForStill();
}

QList<int> XSession::watch(Duration duration)
{
    QList<int> seen;
    const auto started = std::chrono::steady_clock::now();
    while (!pastDeadline(started, duration) && programOk()) {
        const int entry = shownFrame().entry;
        // Unrecognised grabs are skipped and repeats are collapsed: grabs 2, 2, unrecognised, 2, 3
        // give [2, 3].
        if (entry >= 0 && (seen.isEmpty() || seen.last() != entry))
            seen << entry;
        std::this_thread::sleep_for(kPollInterval);
    }
    return seen;
}

void XSession::stopProgram()
{
    if (m_program.state() == QProcess::NotRunning)
        return;
    // The program is killed outright, not asked to close, and waited for for up to kStopDeadline.
    m_program.kill();
    m_program.waitForFinished(static_cast<int>(kStopDeadline.count()));
}

void XSession::stopServer()
{
    // The connection is closed while the server still answers, so Xlib never sees it drop.
    if (m_x) {
        XCloseDisplay(m_x);
        m_x = nullptr;
    }
    if (m_server.state() == QProcess::NotRunning)
        return;
    // SIGTERM lets the server remove its lock file and socket.
    m_server.terminate();
    if (!m_server.waitForFinished(static_cast<int>(kStopDeadline.count()))) {
        m_server.kill();
        m_server.waitForFinished(static_cast<int>(kStopDeadline.count()));
    }
}

QString executable()
{
    return kExecutable;
}

QList<pid_t> childProcesses()
{
    QList<pid_t> children;
    const pid_t self = getpid();
    // Every numeric /proc entry is a process; its parent is read from its stat file.
    for (const QString &name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const pid_t pid = name.toInt(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(name));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid ...; comm may hold blanks and parentheses.
        const QByteArray line = stat.readAll();
        // Cutting after the last ')' skips comm whatever it holds. For "12 (a b) c) S 45 ..." the
        // fields start "S", "45", so fields[1] is the parent 45.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == self)
            children << pid;
    }
    return children;
}

QString describe(const QList<int> &entries)
{
    QStringList text;
    for (int entry : entries)
        text << QString::number(entry);
    // Space-separated entries, for failure messages.
    return text.join(QLatin1Char(' '));
}

QList<int> positionSteps(const QList<int> &entries)
{
    QList<int> steps;
    for (qsizetype i = 1; i < entries.size(); ++i)
        steps << (entries[i] % player::kFramesPerLift - entries[i - 1] % player::kFramesPerLift
                  + player::kFramesPerLift)
                     % player::kFramesPerLift;
    return steps;
}

} // namespace e2e
