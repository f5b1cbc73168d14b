#include "decode.h"
#include "form1.h"
#include "picturebox.h"
#include "pictures.h"
#include "runtime.h"

#include <QApplication>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs("quimbrelax: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset); "
                   "to run it on a virtual display: xvfb-run -a quimbrelax\n", stderr);
        return EXIT_FAILURE;
    }

    // Frame 0 decodes beside the connection to the display, so the window can
    // show it from its first paint.
    auto first = std::async(std::launch::async, [] { return player::decodeJpeg(pictures::builtIn(1)); });
    QApplication app(argc, argv);

    const QImage firstPicture = first.get();

    // The other frames decode once the window is up, on every core, when
    // loading asks for them.
    player::QtRuntime runtime;
    player::Form1 form([&] {
        std::array<QByteArrayView, player::kFrameCount - 1> files;
        for (int number = 2; number <= player::kFrameCount; ++number)
            files[static_cast<std::size_t>(number - 2)] = pictures::builtIn(number);
        std::vector<QImage> all = player::decodeAll(files, std::thread::hardware_concurrency());
        all.insert(all.begin(), firstPicture);
        return all;
    }, runtime);
    form.Picture1->setPicture(QPixmap::fromImage(firstPicture));
    form.show();
    // Without a window manager nothing activates the window, and the player
    // starts on its first activation.
    form.activateWindow();
    return app.exec();
}
