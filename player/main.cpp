#include "decode.h"
#include "form1.h"
#include "picturebox.h"
#include "pictures.h"
#include "runtime.h"

#include <QApplication>
#include <QLabel>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// What Qt logs while QApplication connects to the display, held back until
// the connection is known to work.  Without a display Qt logs a few lines and
// then aborts with a core dump; the user gets one line and status 1 instead.
struct HeldMessage {
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};
std::mutex heldLock;
std::vector<HeldMessage> held;

const char *orNull(const QByteArray &text)
{
    return text.isNull() ? nullptr : text.constData();
}

void holdWhileConnecting(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        // A platform that cannot start is the only fatal error QApplication's
        // construction has, and it never starts without its display.
        const QByteArray display = qEnvironmentVariableIsEmpty("DISPLAY") ? qgetenv("WAYLAND_DISPLAY")
                                                                          : qgetenv("DISPLAY");
        if (display.isEmpty())
            std::fputs("quimbrelax: cannot open a display: DISPLAY is unset\n", stderr);
        else
            std::fprintf(stderr, "quimbrelax: cannot open display %s\n", display.constData());
        std::_Exit(EXIT_FAILURE);
    }
    const std::lock_guard lock(heldLock);
    held.push_back({type, context.file, context.line, context.function, context.category, text});
}

void passOnHeldMessages(QtMessageHandler handler)
{
    const std::lock_guard lock(heldLock);
    for (const HeldMessage &message : held) {
        const QMessageLogContext context(orNull(message.file), message.line, orNull(message.function),
                                         orNull(message.category));
        handler(message.type, context, message.text);
    }
    held.clear();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fprintf(stderr,
                     "quimbrelax: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset); "
                     "to run it on a virtual display: xvfb-run -a %s\n",
                     argc > 0 ? argv[0] : "quimbrelax");
        return EXIT_FAILURE;
    }

    // The frames decode on every core beside the connection to the display,
    // so the window is created with all of them ready.
    auto decoding = std::async(std::launch::async, [] {
        std::array<QByteArrayView, player::kFrameCount> files;
        for (int number = 1; number <= player::kFrameCount; ++number)
            files[static_cast<std::size_t>(number - 1)] = pictures::builtIn(number);
        return player::decodeAll(files, std::thread::hardware_concurrency());
    });

    const QtMessageHandler defaultHandler = qInstallMessageHandler(holdWhileConnecting);
    QApplication app(argc, argv);
    qInstallMessageHandler(defaultHandler);
    passOnHeldMessages(defaultHandler);

    player::QtRuntime runtime;
    player::Form1 form(decoding.get(), runtime);
    // The main routine's first act is to show frame 0; showing it already
    // spares the user an empty picture area until the window is activated.
    form.Picture1->setPicture(form.Picture1->findChild<QLabel *>(QStringLiteral("Image1"))->pixmap());
    form.show();
    // Without a window manager nothing activates the window, and the player
    // starts on its first activation.
    form.activateWindow();
    return app.exec();
}
