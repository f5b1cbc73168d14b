// Typed keys reaching the program through a real X server.
#include "state.h"
#include "xsession.h"

#include <QTest>

#include <memory>

using namespace e2e;
using player::kFramesPerLift;

namespace {

// The entry `steps` positions on from `entry` in the same lift.
int stepped(int entry, int steps)
{
    // Splits the entry into lift and position; adding kFramesPerLift before the last % makes
    // negative steps wrap, e.g. entry 25 with steps -3: (1 - 3) % 24 = -2, + 24 = 22, giving lift
    // 1 position 22, entry 46.
    const int lift = entry / kFramesPerLift;
    const int position = ((entry % kFramesPerLift + steps) % kFramesPerLift + kFramesPerLift) % kFramesPerLift;
    return lift * kFramesPerLift + position;
}

} // namespace

class TestE2eKeys : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void standingSteps();
    void runs_data();
    void runs();
    void lifts();
    void keysWithoutCharacter();

private:
    std::unique_ptr<XSession> m_session;
};

// Every test function gets its own X session with the program already playing; cleanup drops it
// after each one, passed or failed.
void TestE2eKeys::init()
{
    m_session = std::make_unique<XSession>();
    QVERIFY2(m_session->startPlaying(), qPrintable(m_session->failure()));
}

void TestE2eKeys::cleanup()
{
    m_session.reset();
}

void TestE2eKeys::standingSteps()
{
    const std::optional<int> start = m_session->standStill();
    QVERIFY(start);
    // The program stands still in lift 0 here, so every expected entry below is a position 0..23.
    QVERIFY(*start < kFramesPerLift);

    // Standing still, m and mm are 0, so a step command moves exactly one position: asterisk and
    // period forward, slash back.
    const struct {
        const char *keysym;
        int step;
    } steps[] = {{"asterisk", 1}, {"slash", -1}, {"period", 1}, {"asterisk", 1}, {"slash", -1}, {"slash", -1}};
    int expected = *start;
    for (const auto &step : steps) {
        expected = stepped(expected, step.step);
        QVERIFY(m_session->key(QString::fromLatin1(step.keysym)));
        // Both checks matter: the first sees the frame arrive, the second that it stays, so a step
        // that moved twice or kept running fails.
        QCOMPARE(m_session->waitForFrame(expected), expected);
        QCOMPARE(m_session->waitForStill(), std::optional<int>(expected));
    }
}

void TestE2eKeys::runs_data()
{
    QTest::addColumn<QString>("runKey");
    QTest::addColumn<QString>("stopKey");
    QTest::addColumn<bool>("forward");

    // The stop key's direction need not match the run's: a step during a key-started run adds back
    // the run's flag, e.g. slash in a forward run gives l + 23 + 1, which wraps to l.
    QTest::newRow("+ then /") << "plus" << "slash" << true;
    QTest::newRow(", then *") << "comma" << "asterisk" << true;
    QTest::newRow("- then .") << "minus" << "period" << false;
    QTest::newRow("- then /") << "minus" << "slash" << false;
}

void TestE2eKeys::runs()
{
    QFETCH(QString, runKey);
    QFETCH(QString, stopKey);
    QFETCH(bool, forward);

    const std::optional<int> start = m_session->standStill();
    QVERIFY(start);
    QVERIFY(m_session->key(runKey));
    QList<int> seen = m_session->watch(6 * kStartFrameTime);
    // The still frame goes first when the screenshots missed it, so the first step is measured
    // from where the run began.
    if (seen.isEmpty() || seen.first() != *start)
        seen.prepend(*start);
    // The pass that starts a run moves two frames, each later pass one; a
    // busy machine may take a screenshot too late for one of the later frames.
    const int sign = forward ? 1 : -1;
    const QList<int> steps = positionSteps(seen);
    QVERIFY2(steps.size() >= 3, qPrintable(describe(seen)));
    // stepped(0, d) turns a signed step into the position it reaches from 0, e.g. -2 gives 22, so
    // both directions compare the same way.
    QVERIFY2(steps.first() == stepped(0, 2 * sign), qPrintable(describe(seen)));
    for (int step : steps.mid(1))
        QVERIFY2(step == stepped(0, sign) || step == stepped(0, 2 * sign), qPrintable(describe(seen)));
    for (int entry : seen)
        QVERIFY2(entry < kFramesPerLift, qPrintable(describe(seen)));

    QVERIFY(m_session->key(stopKey));
    const std::optional<int> stopped = m_session->waitForStill();
    QVERIFY(stopped);
    QVERIFY(*stopped < kFramesPerLift);
    QVERIFY2(m_session->programOk(), qPrintable(m_session->failure()));
}

void TestE2eKeys::lifts()
{
    const std::optional<int> start = m_session->standStill();
    QVERIFY(start);
    // Lifts 1, 2, 1, 0 at the same position.
    for (int lift : {1, 2, 1, 0}) {
        // For example, start 5 and lift 2 give 5 + 48 = 53.
        const int expected = *start % kFramesPerLift + lift * kFramesPerLift;
        QVERIFY(m_session->key(QStringLiteral("space")));
        QCOMPARE(m_session->waitForFrame(expected), expected);
    }
    // Lifts go 0, 1, 2, 1, 0, so four spaces bring the start entry back.
    QCOMPARE(m_session->waitForStill(), start);
}

void TestE2eKeys::keysWithoutCharacter()
{
    // None of these keys types a character, so the picture area hands none of them to the window.
    const QStringList keys{QStringLiteral("Shift_L"), QStringLiteral("Control_L"), QStringLiteral("Alt_L"),
                           QStringLiteral("Left"),    QStringLiteral("Up"),        QStringLiteral("F1"),
                           QStringLiteral("Home"),    QStringLiteral("Insert"),    QStringLiteral("Super_L")};
    // The start-up run goes on ...
    QVERIFY(m_session->key(keys));
    // Start-up leaves n at 1, so each pass moves one position forward.
    QList<int> seen = m_session->watch(6 * kStartFrameTime);
    QVERIFY2(seen.size() >= 3, qPrintable(describe(seen)));
    // One frame per pass; a busy machine may miss one in its screenshots.
    for (int step : positionSteps(seen))
        QVERIFY2(step == 1 || step == 2, qPrintable(describe(seen)));

    // ... and a frame standing still stays.
    const std::optional<int> start = m_session->standStill();
    QVERIFY(start);
    QVERIFY(m_session->key(keys));
    QCOMPARE(m_session->waitForStill(), start);
    QVERIFY2(m_session->programOk(), qPrintable(m_session->failure()));
}

QTEST_GUILESS_MAIN(TestE2eKeys)
#include "tst_e2e_keys.moc"
