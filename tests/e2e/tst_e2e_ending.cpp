// Every way the program ends: promptly, and with nothing left running.
#include "xsession.h"

#include <QFileInfo>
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

} // namespace

Q_DECLARE_METATYPE(Ending)

class TestE2eEnding : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void endings_data();
    void endings();

private:
    std::unique_ptr<XSession> m_session;
};

void TestE2eEnding::init()
{
    m_session = std::make_unique<XSession>();
    QVERIFY2(m_session->startPlaying(), qPrintable(m_session->failure()));
}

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

QTEST_GUILESS_MAIN(TestE2eEnding)
#include "tst_e2e_ending.moc"
