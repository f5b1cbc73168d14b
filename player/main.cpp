#include "decode.h"
#include "form1.h"
#include "pictures.h"
#include "runtime.h"

#include <QApplication>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <future>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs("quimbrelax: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset); "
                   "to run it on a virtual display: xvfb-run -a quimbrelax\n", stderr);
        return EXIT_FAILURE;
    }

    // Decoding runs beside the connection to the display, on every core.
    auto decoded = std::async(std::launch::async, [] {
        std::array<QByteArrayView, player::kFrameCount> files;
        for (int number = 1; number <= player::kFrameCount; ++number)
            files[static_cast<std::size_t>(number - 1)] = pictures::builtIn(number);
        return player::decodeAll(files);
    });

    QApplication app(argc, argv);
    player::QtRuntime runtime;
    const std::vector<QImage> pictures = decoded.get();
    player::Form1 form(pictures, runtime);
    form.show();
    // Without a window manager nothing activates the window, and the player
    // starts on its first activation.
    form.activateWindow();
    return app.exec();
}
