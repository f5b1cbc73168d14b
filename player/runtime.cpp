/*
 * Supplies the window's process services through Qt: the routine is queued on the window to run
 * after the current dispatch, events are dispatched in one sweep without waiting, and both endings
 * leave through _Exit, skipping destructors and exit handlers.
 */
#include "runtime.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>

namespace player {

void QtRuntime::startMainRoutine(QObject *window, std::function<void()> routine)
{
    QMetaObject::invokeMethod(window, std::move(routine), Qt::QueuedConnection);
}

void QtRuntime::processEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtRuntime::end()
{
    // Nothing is saved, so nothing needs to run on the way out.
    std::_Exit(EXIT_SUCCESS);
}

void QtRuntime::error(const QString &message)
{
    const QString line = QStringLiteral("quimbrelax: run-time error: %1").arg(message);
    // Written and flushed before the modal box, so standard error holds the line while the box
    // waits for the user.
    std::fprintf(stderr, "%s\n", qPrintable(line));
    std::fflush(stderr);
    QMessageBox::critical(nullptr, QStringLiteral("Kvo Quimbrelax"), line);
    std::_Exit(EXIT_FAILURE);
}

} // namespace player
