// Every way the program ends: promptly, and with nothing left running; and
// how it refuses to start without a display it can open.
#include "xsession.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTest>

#include <memory>

#include <csignal>

using namespace e2e;

namespace {

enum class Ending { Escape, DoubleClick, CloseRequest, ServerGone, Terminate, Interrupt };

// How long the program may take to end once the request has reached the server.
constexpr Duration kEndDeadline = 2s;
// Well inside the double-click interval (400 ms by default).
constexpr int kDoubleClickGapMs = 80;
constexpr Duration kRefusalDeadline = 20s;

// A display number no X server on this machine has taken.
QString unusedDisplay()
{
    int number = 999;
    while (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))
           || QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
        --number;
    return QStringLiteral(":%1").arg(number);
}

} // namespace

Q_DECLARE_METATYPE(Ending)

class TestE2eEnding : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void endings_data();
    void endings();
    void noDisplay_data();
    void noDisplay();

private:
    std::unique_ptr<XSession> m_session;
};

void TestE2eEnding::cleanup()
{
    m_session.reset();
}

void TestE2eEnding::endings_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<bool>("endsItself"); // exits with code 0 rather than dying of a signal

    QTest::newRow("Esc") << Ending::Escape << true;
    QTest::newRow("double click") << Ending::DoubleClick << true;
    QTest::newRow("close request") << Ending::CloseRequest << true;
    QTest::newRow("X server gone") << Ending::ServerGone << false;
    QTest::newRow("SIGTERM") << Ending::Terminate << false;
    QTest::newRow("SIGINT") << Ending::Interrupt << false;
}

void TestE2eEnding::endings()
{
    QFETCH(Ending, ending);
    QFETCH(bool, endsItself);
    m_session = std::make_unique<XSession>();
    QVERIFY2(m_session->startPlaying(), qPrintable(m_session->failure()));

    const qint64 pid = m_session->programPid();
    switch (ending) {
    case Ending::Escape:
        QVERIFY(m_session->keyDown(QStringLiteral("Escape")));
        break;
    case Ending::DoubleClick:
        QVERIFY(m_session->moveToInner(QPoint(300, 10)));
        QVERIFY(m_session->xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                                    QStringLiteral("--delay"), QString::number(kDoubleClickGapMs),
                                    QStringLiteral("1")}));
        break;
    case Ending::CloseRequest:
        QVERIFY(m_session->sendCloseRequest());
        break;
    case Ending::ServerGone:
        m_session->stopServer();
        break;
    case Ending::Terminate:
        QCOMPARE(::kill(static_cast<pid_t>(pid), SIGTERM), 0);
        break;
    case Ending::Interrupt:
        QCOMPARE(::kill(static_cast<pid_t>(pid), SIGINT), 0);
        break;
    }

    QVERIFY2(m_session->waitForProgramEnd(kEndDeadline), "the program is still running");
    QProcess &program = m_session->program();
    if (endsItself) {
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
    QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
    // Only the X server may be left, and only where it was not the one to go.
    QList<pid_t> expected;
    if (ending != Ending::ServerGone)
        expected << static_cast<pid_t>(m_session->serverPid());
    QCOMPARE(childProcesses(), expected);
}

void TestE2eEnding::noDisplay_data()
{
    QTest::addColumn<QString>("display"); // DISPLAY, unset when null
    QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM, unset when null
    QTest::addColumn<QString>("message");   // the one line expected on standard error

    const QString display = unusedDisplay();
    QTest::newRow("no display named")
        << QString() << QString()
        << QStringLiteral("quimbrelax: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset); "
                          "to run it on a virtual display: xvfb-run -a %1")
               .arg(executable());
    QTest::newRow("display that cannot be opened")
        << display << QString() << QStringLiteral("quimbrelax: cannot open display %1").arg(display);
    QTest::newRow("X platform asked for, no display")
        << QString() << QStringLiteral("xcb") << QStringLiteral("quimbrelax: cannot open a display: DISPLAY is unset");
}

void TestE2eEnding::noDisplay()
{
    QFETCH(QString, display);
    QFETCH(QString, platform);
    QFETCH(QString, message);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    if (!display.isNull())
        environment.insert(QStringLiteral("DISPLAY"), display);
    if (!platform.isNull())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(executable(), {});
    QVERIFY2(program.waitForFinished(static_cast<int>(kRefusalDeadline.count())), "the program is still running");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()), message + QLatin1Char('\n'));
}

QTEST_GUILESS_MAIN(TestE2eEnding)
#include "tst_e2e_ending.moc"
