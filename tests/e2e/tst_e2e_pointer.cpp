// The pointer over the picture: pace in play mode, steps in mouse-step mode.
#include "state.h"
#include "xsession.h"

#include <QTest>

#include <memory>
#include <thread>

using namespace e2e;
using player::kFramesPerLift;

namespace {

// The picture area's sunken edge: the pointer there reports no motion.
constexpr QPoint kOnEdge{1, 1}; // window pixel
// Mouse-step mode shows a frame every 20 ms, so a stray step would show well within this.
constexpr Duration kMouseStepStill = 300ms;
constexpr Duration kPaceWatch = 2s;
constexpr Duration kScreenshotGap = 10ms;

using Clock = std::chrono::steady_clock;

// A recognised screenshot and the time around it.
struct Sighting {
    int entry;
    Clock::time_point asked;
    Clock::time_point got;
};

QList<Sighting> sightings(XSession &session, Duration duration)
{
    QList<Sighting> seen;
    const auto started = Clock::now();
    while (Clock::now() - started < duration && session.programOk()) {
        const auto asked = Clock::now();
        const int entry = session.shownFrame().entry;
        if (entry >= 0)
            seen.append({entry, asked, Clock::now()});
        std::this_thread::sleep_for(kScreenshotGap);
    }
    return seen;
}

// Successive sightings between which the picture moved on further than the
// start pace could have moved it.  Counting these rather than changes keeps
// the measure fair when a busy machine takes few screenshots.
int outpaced(const QList<Sighting> &seen)
{
    int count = 0;
    for (qsizetype i = 1; i < seen.size(); ++i) {
        const auto between = seen[i].got - seen[i - 1].asked;
        const auto most = between / kStartFrameTime + 1;
        if (positionSteps({seen[i - 1].entry, seen[i].entry}).first() > most)
            ++count;
    }
    return count;
}

} // namespace

class TestE2ePointer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void mouseStepFromStandingStill();
    void mouseStepStopsRunAndClickResumesIt();
    void motionSetsPace();

private:
    std::unique_ptr<XSession> m_session;
};

void TestE2ePointer::init()
{
    m_session = std::make_unique<XSession>();
    QVERIFY2(m_session->startPlaying(), qPrintable(m_session->failure()));
}

void TestE2ePointer::cleanup()
{
    m_session.reset();
}

void TestE2ePointer::mouseStepFromStandingStill()
{
    const std::optional<int> start = m_session->standStill();
    QVERIFY(start);
    QVERIFY(*start < kFramesPerLift);
    QVERIFY(m_session->moveTo(kOnEdge));
    QVERIFY(m_session->click());

    // Each motion steps one frame: back when it goes up, forward otherwise.
    // The first compares with height 0, so it goes forward.
    const struct {
        QPoint at; // inner pixel
        int step;
    } motions[] = {
        {{100, 100}, 1}, {{100, 150}, 1}, {{100, 200}, 1}, {{100, 120}, -1},
        {{100, 60}, -1}, {{250, 60}, 1},  {{400, 60}, 1},
    };
    int expected = *start;
    for (const auto &motion : motions) {
        expected = (expected + kFramesPerLift + motion.step) % kFramesPerLift;
        QVERIFY(m_session->moveToInner(motion.at));
        QCOMPARE(m_session->waitForFrame(expected), expected);
        QCOMPARE(m_session->waitForStill(kMouseStepStill), std::optional<int>(expected));
    }

    // Back in play mode, standing still as before.
    QVERIFY(m_session->click());
    QCOMPARE(m_session->waitForStill(), std::optional<int>(expected));
}

void TestE2ePointer::mouseStepStopsRunAndClickResumesIt()
{
    QVERIFY(m_session->moveTo(kOnEdge));
    QVERIFY(m_session->key(QStringLiteral("plus")));
    QVERIFY(m_session->watch(3 * kStartFrameTime).size() >= 2);
    QVERIFY(m_session->click());

    const int before = m_session->shownFrame().entry;
    QVERIFY(before >= 0);
    QVERIFY(m_session->moveToInner(QPoint(200, 200)));
    const std::optional<int> stopped = m_session->waitForStill();
    QVERIFY(stopped);
    // Input is handled once per frame; the motion may reach the program one
    // frame after the screenshot, and xdotool on a busy machine one more.
    constexpr int kLatestStop = 2;
    const int ranOn = positionSteps({before, *stopped}).first();
    QVERIFY2(ranOn <= kLatestStop, qPrintable(describe({before, *stopped})));

    // The second click puts the run back.
    QVERIFY(m_session->click());
    const QList<int> resumed = m_session->watch(4 * kStartFrameTime);
    QVERIFY2(resumed.size() >= 3, qPrintable(describe(resumed)));
    for (int entry : resumed)
        QVERIFY2(entry < kFramesPerLift, qPrintable(describe(resumed)));
}

void TestE2ePointer::motionSetsPace()
{
    const QList<Sighting> atStartPace = sightings(*m_session, kPaceWatch);
    QVERIFY2(atStartPace.size() >= 2, "too few screenshots recognised");
    QCOMPARE(outpaced(atStartPace), 0);
    QVERIFY2(atStartPace.first().entry != atStartPace.last().entry, "the start-up run does not move");

    // Near the top-left corner a frame waits a few microseconds, so between
    // two screenshots the picture lands anywhere in the lift, and only a few
    // of the 24 positions are within the start pace's reach.
    constexpr int kFewestPairs = 6;
    QVERIFY(m_session->moveToInner(QPoint(10, 10)));
    const QList<Sighting> nearCorner = sightings(*m_session, kPaceWatch);
    const qsizetype pairs = nearCorner.size() - 1;
    QVERIFY2(pairs >= kFewestPairs, "too few screenshots recognised");
    QVERIFY2(outpaced(nearCorner) * 3 >= pairs,
             qPrintable(QStringLiteral("%1 of %2 screenshot pairs outpace the start pace")
                            .arg(outpaced(nearCorner))
                            .arg(pairs)));
}

QTEST_GUILESS_MAIN(TestE2ePointer)
#include "tst_e2e_pointer.moc"
