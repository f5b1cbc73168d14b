// How the real process layer ends the program, each case in a child process.
#include "runtime.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace player;

namespace {

// Default values mean the child did not run to completion: pipe or fork failed, or waitpid did not
// return it.
struct Outcome {
    bool ran = false; // the child was started and waited for
    // The exit code when the child exited normally, and -1 when it ended any other way, such as by
    // a signal.
    int exitStatus = -1;
    std::string stderrText;
};

// Runs `body` in a child process whose standard error goes to a pipe.
Outcome inChild(const std::function<void()> &body)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    // Flushes every C stream first; otherwise buffered output would be written twice, once by each
    // process.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return {};
    }
    if (child == 0) {
        // Only the child's standard error is redirected; its standard output still goes wherever
        // the test's does.
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        body();
        std::_Exit(99); // only reached when the body returned
    }
    // The parent must drop its write end, or the read below would never see end-of-file.
    close(pipeEnds[1]);
    Outcome outcome;
    char buffer[512];
    // Reads to end-of-file before waitpid, so a child that writes more than the pipe holds cannot
    // block forever.
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        outcome.stderrText.append(buffer, static_cast<std::size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return outcome;
    outcome.ran = true;
    outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// Its line in the captured output shows that atexit handlers ran.
void sayOnExit()
{
    std::fputs("exit handler ran\n", stderr);
}

} // namespace

class TestRuntime : public QObject {
    Q_OBJECT
private slots:
    void endRunsNothingMore();
    void errorIsReportedAndEnds();
};

// A zero exit with nothing on standard error means end() quit without running atexit handlers and
// without returning, which would have given 99.
void TestRuntime::endRunsNothingMore()
{
    const Outcome outcome = inChild([] {
        std::atexit(sayOnExit);
        QtRuntime().end();
    });
    QVERIFY2(outcome.ran, "could not run the child process");
    QCOMPARE(outcome.exitStatus, 0);
    QCOMPARE(outcome.stderrText, std::string());
}

// Expects the message on standard error prefixed with the argv[0] name given here, an EXIT_FAILURE
// exit once the modal message is closed, and no atexit handler run.
void TestRuntime::errorIsReportedAndEnds()
{
    const Outcome outcome = inChild([] {
        // The offscreen platform lets QApplication start without a display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        int argc = 1;
        char name[] = "quimbrelax";
        char *argv[] = {name, nullptr};
        QApplication app(argc, argv);
        // Stands in for the user who reads the message and closes it.
        QTimer closer;
        // Fires every 50 ms and closes whatever modal widget is up, so error() can get past its
        // message.
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (QWidget *box = QApplication::activeModalWidget())
                box->close();
        });
        closer.start(50);
        std::atexit(sayOnExit);
        QtRuntime().error(QStringLiteral("frame index 99 out of range"));
    });
    QVERIFY2(outcome.ran, "could not run the child process");
    QCOMPARE(outcome.exitStatus, EXIT_FAILURE);
    QVERIFY2(outcome.stderrText.find("quimbrelax: run-time error: frame index 99 out of range\n") != std::string::npos,
             outcome.stderrText.c_str());
    QVERIFY(outcome.stderrText.find("exit handler ran") == std::string::npos);
}

QTEST_APPLESS_MAIN(TestRuntime)
#include "tst_runtime.moc"
