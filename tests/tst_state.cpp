// The rules of the window's state, without a window.
#include "pacing.h"
#include "picturebox.h"
#include "state.h"

#include <QTest>

#include <limits>

using namespace player;

namespace {

// Builds a State from setStartValues, then overwrites n, m, mm and l, the four fields that the
// pass and click tables vary.
State runState(int n, int m, int mm, int l)
{
    State s;
    setStartValues(s);
    s.n = n;
    s.m = m;
    s.mm = mm;
    s.l = l;
    return s;
}

} // namespace

class TestState : public QObject {
    Q_OBJECT
private slots:
    void startValues();
    void onePass_data();
    void onePass();
    void firstPassesAfterStart();
    void frameIndexStaysInLift();
    void keys_data();
    void keys();
    void keysInOneProcessing();
    void liftCycle();
    void pace_data();
    void pace();
    void mouseStep_data();
    void mouseStep();
    void nonFinitePaceLeavesK();
    void clickSavesAndRestores();
    void clickTable_data();
    void clickTable();
    void passCounts_data();
    void passCounts();
    void scale_data();
    void scale();
};

// Fills fields with values setStartValues would not produce, to see which ones it resets (n, k,
// hl, updo) and which it leaves alone.
void TestState::startValues()
{
    State s;
    s.nm = 1;
    s.yyy = 3;
    s.n1 = 3;
    s.hl = 2;
    s.updo = -1;
    s.n = -2;
    setStartValues(s);
    QCOMPARE(s.n, 1);
    QCOMPARE(s.k, 1000000.0f);
    QCOMPARE(s.hl, 0);
    QCOMPARE(s.updo, 1);
    // What a click or a mouse-step motion left during loading survives.
    QCOMPARE(s.nm, 1);
    QCOMPARE(s.yyy, 3.0f);
    QCOMPARE(s.n1, 3);
}

// Every run state against every command, from position 10, plus the wraps.
void TestState::onePass_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("mm");
    QTest::addColumn<int>("l");
    QTest::addColumn<int>("lAfter");
    QTest::addColumn<int>("nAfter");
    QTest::addColumn<int>("mAfter");
    QTest::addColumn<int>("mmAfter");

    // state: start-up run (1, 0, 0) / forward (m 0, mm 1) / backward (m 1, mm 0) / standing (0, 0, 0)
    QTest::newRow("start-up, no command") << 1 << 0 << 0 << 10 << 11 << 1 << 0 << 0;
    // Traced from l 10: -1 lands on 8 and leaves m 1, 3 lands on 12 and leaves mm 1, while -2 and
    // 2 move one step and leave n, m and mm at 0.
    QTest::newRow("start-up, -1") << -1 << 0 << 0 << 10 << 8 << 1 << 1 << 0;
    QTest::newRow("start-up, 3") << 3 << 0 << 0 << 10 << 12 << 1 << 0 << 1;
    QTest::newRow("start-up, -2") << -2 << 0 << 0 << 10 << 9 << 0 << 0 << 0;
    QTest::newRow("start-up, 2") << 2 << 0 << 0 << 10 << 11 << 0 << 0 << 0;
    QTest::newRow("forward, no command") << 1 << 0 << 1 << 10 << 11 << 1 << 0 << 1;
    QTest::newRow("forward, -1") << -1 << 0 << 1 << 10 << 8 << 1 << 1 << 0;
    QTest::newRow("forward, 3") << 3 << 0 << 1 << 10 << 12 << 1 << 0 << 1;
    // During a forward or backward run, -2 and 2 stop in place instead of stepping, unlike in the
    // start-up and standing rows.
    QTest::newRow("forward, -2 stops") << -2 << 0 << 1 << 10 << 10 << 0 << 0 << 0;
    QTest::newRow("forward, 2 stops") << 2 << 0 << 1 << 10 << 10 << 0 << 0 << 0;
    QTest::newRow("backward, no command") << 1 << 1 << 0 << 10 << 9 << 1 << 1 << 0;
    QTest::newRow("backward, -1") << -1 << 1 << 0 << 10 << 8 << 1 << 1 << 0;
    QTest::newRow("backward, 3") << 3 << 1 << 0 << 10 << 12 << 1 << 0 << 1;
    QTest::newRow("backward, -2 stops") << -2 << 1 << 0 << 10 << 10 << 0 << 0 << 0;
    QTest::newRow("backward, 2 stops") << 2 << 1 << 0 << 10 << 10 << 0 << 0 << 0;
    QTest::newRow("standing, no command") << 0 << 0 << 0 << 10 << 10 << 0 << 0 << 0;
    QTest::newRow("standing, -1") << -1 << 0 << 0 << 10 << 8 << 1 << 1 << 0;
    QTest::newRow("standing, 3") << 3 << 0 << 0 << 10 << 12 << 1 << 0 << 1;
    QTest::newRow("standing, -2") << -2 << 0 << 0 << 10 << 9 << 0 << 0 << 0;
    QTest::newRow("standing, 2") << 2 << 0 << 0 << 10 << 11 << 0 << 0 << 0;
    // The wrap rows keep l within 0..23: one past 23 is 0, two before 1 is 23, and two past 22 is
    // 0.
    QTest::newRow("wrap: start-up from 23") << 1 << 0 << 0 << 23 << 0 << 1 << 0 << 0;
    QTest::newRow("wrap: backward from 0") << 1 << 1 << 0 << 0 << 23 << 1 << 1 << 0;
    QTest::newRow("wrap: -1 from 1") << -1 << 0 << 0 << 1 << 23 << 1 << 1 << 0;
    QTest::newRow("wrap: 3 from 22") << 3 << 0 << 0 << 22 << 0 << 1 << 0 << 1;
    QTest::newRow("wrap: -2 from 0") << -2 << 0 << 0 << 0 << 23 << 0 << 0 << 0;
    QTest::newRow("wrap: 2 from 23") << 2 << 0 << 0 << 23 << 0 << 0 << 0 << 0;
    // Even at the ends of the range, a stop leaves l where it is.
    QTest::newRow("stop at 0 during backward run") << -2 << 1 << 0 << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("stop at 23 during forward run") << 2 << 0 << 1 << 23 << 23 << 0 << 0 << 0;
}

// Runs one applyCommand per row; QTEST finds each expected value in the current row by its column
// name.
void TestState::onePass()
{
    QFETCH(int, n);
    QFETCH(int, m);
    QFETCH(int, mm);
    QFETCH(int, l);
    State s = runState(n, m, mm, l);
    applyCommand(s);
    QTEST(s.l, "lAfter");
    QTEST(s.n, "nAfter");
    QTEST(s.m, "mAfter");
    QTEST(s.mm, "mmAfter");
}

// After setStartValues each pass moves one step: 1, 2, 3 from 0, and from 22 on through 23 to 0
// and 1.
void TestState::firstPassesAfterStart()
{
    State s;
    setStartValues(s);
    for (int expected : {1, 2, 3}) {
        applyCommand(s);
        QCOMPARE(frameIndex(s), expected);
    }
    s.l = 22;
    for (int expected : {23, 0, 1}) {
        applyCommand(s);
        QCOMPARE(frameIndex(s), expected);
    }
}

// The expectations fit hl × 24 + l: lift 1 wrapping from 23 gives 24, a backward run from there
// gives 46 without leaving 24..47, and lift 2 at 23 gives 71.
void TestState::frameIndexStaysInLift()
{
    State s;
    setStartValues(s);
    s.hl = 1;
    s.l = 23;
    applyCommand(s);
    QCOMPARE(frameIndex(s), 24);
    s.n = kCmdRunBackward;
    applyCommand(s);
    QCOMPARE(frameIndex(s), 46);
    s.hl = 2;
    s.l = 23;
    QCOMPARE(frameIndex(s), 71);
}

void TestState::keys_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("nAfter");
    QTest::addColumn<int>("hlAfter");

    // n as setStartValues leaves it, which startValues shows to be 1.
    constexpr int unchanged = 1;
    QTest::newRow("-") << int('-') << -1 << 0;
    QTest::newRow("+") << int('+') << 3 << 0;
    QTest::newRow(",") << int(',') << 3 << 0;
    QTest::newRow("/") << int('/') << -2 << 0;
    QTest::newRow("*") << int('*') << 2 << 0;
    QTest::newRow(".") << int('.') << 2 << 0;
    // Space changes hl, not n; from 0 it reaches 1.
    QTest::newRow("space") << int(' ') << unchanged << 1;
    QTest::newRow("letter") << int('a') << unchanged << 0;
    QTest::newRow("digit") << int('5') << unchanged << 0;
    QTest::newRow("Enter") << int('\r') << unchanged << 0;
    QTest::newRow("Backspace") << int('\b') << unchanged << 0;
    // The last three rows hold codes outside ASCII, and none of them may be read as a command.
    QTest::newRow("Latin-1 above 127") << 0xE9 << unchanged << 0;
    QTest::newRow("negative 16-bit code") << -32000 << unchanged << 0;
    // 0xFF0B does not fit in int16_t and reaches keyPress narrowed by the cast in keys(), still
    // not as '+'.
    QTest::newRow("fullwidth plus") << 0xFF0B << unchanged << 0;
}

// Besides the row's n and hl, every key must return None and leave l, m, mm and k as
// setStartValues set them. Only kEscCode returns End, and it leaves n at 1.
void TestState::keys()
{
    QFETCH(int, code);
    State s;
    setStartValues(s);
    QCOMPARE(keyPress(s, static_cast<std::int16_t>(code)), KeyEffect::None);
    QTEST(s.n, "nAfter");
    QTEST(s.hl, "hlAfter");
    QCOMPARE(s.l, 0);
    QCOMPARE(s.m, 0);
    QCOMPARE(s.mm, 0);
    QCOMPARE(s.k, kStartPace);

    State ended;
    setStartValues(ended);
    QCOMPARE(keyPress(ended, kEscCode), KeyEffect::End);
    QCOMPARE(ended.n, 1);
}

void TestState::keysInOneProcessing()
{
    // Several keys before the next pass: the last command counts, spaces add up.
    State s;
    setStartValues(s);
    s.l = 5;
    s.n = 0;
    keyPress(s, '+');
    keyPress(s, '/');
    keyPress(s, ' ');
    keyPress(s, ' ');
    applyCommand(s);
    // '/' replaces '+' to give -2, the two spaces make hl 2, and -2 from standing at 5 steps back
    // to 4, as in the standing row of onePass.
    QCOMPARE(frameIndex(s), 2 * kFramesPerLift + 4);
}

// hl goes 0, 1, 2, 1, 0 and round again, with updo 1 on the way up and -1 on the way down.
void TestState::liftCycle()
{
    struct Step {
        int hl, updo;
    };
    // From nothing written (as during loading), then round the cycle twice.
    const Step expected[] = {{0, 1}, {1, 1}, {2, -1}, {1, -1}, {0, 1}, {1, 1}, {2, -1}, {1, -1}, {0, 1}};
    State s;
    for (const Step &step : expected) {
        changeLift(s);
        QCOMPARE(s.hl, step.hl);
        QCOMPARE(s.updo, step.updo);
    }
}

// The rows fit k = x × 70 × y. Example: 7.5 × 70 × 7.5 is 3937.5. One negative coordinate gives a
// negative k (-1 × 70 × 2 = -140), and two give a positive one.
void TestState::pace_data()
{
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<float>("k");

    // The corner row takes its coordinates from PictureBox::toScale, so it follows any change to
    // that scale.
    const QPointF corner = PictureBox::toScale({507, 381});
    const double cornerPace = corner.x() * 70.0 * corner.y();
    QTest::newRow("left edge") << 0.0f << 10.0f << 0.0f;
    QTest::newRow("top edge") << 10.0f << 0.0f << 0.0f;
    QTest::newRow("middle") << 7.5f << 7.5f << 3937.5f;
    QTest::newRow("bottom-right visible corner") << float(corner.x()) << float(corner.y()) << float(cornerPace);
    QTest::newRow("left of the area") << -1.0f << 2.0f << -140.0f;
    QTest::newRow("above and left") << -1.0f << -2.0f << 140.0f;
    // Carried in double and rounded once: 0.1f * 70 * 0.1f in single steps
    // would round twice.
    QTest::newRow("rounded once") << 0.1f << 0.1f << float(double(0.1f) * 70.0 * double(0.1f));
}

// Outside mouse-step mode a motion sets k, leaves n at 1 and yyy at 0, and every row's k must stay
// below kMouseStepPace.
void TestState::pace()
{
    QFETCH(float, x);
    QFETCH(float, y);
    State s;
    setStartValues(s);
    QVERIFY(mouseMove(s, x, y));
    QTEST(s.k, "k");
    QCOMPARE(s.n, 1);
    QCOMPARE(s.yyy, 0.0f);
    QVERIFY(s.k < kMouseStepPace);
}

// With nm 1 the command depends only on y against the stored yyy: y at or above yyy gives 2, y
// below it gives -2, and x plays no part.
void TestState::mouseStep_data()
{
    QTest::addColumn<float>("yyy");
    QTest::addColumn<float>("y");
    QTest::addColumn<int>("command");

    // The first two rows start from yyy 0, so y 0 gives 2 and y -0.5 gives -2.
    QTest::newRow("first motion ever, top row") << 0.0f << 0.0f << 2;
    QTest::newRow("first motion ever, above the area") << 0.0f << -0.5f << -2;
    QTest::newRow("downward") << 3.0f << 4.0f << 2;
    QTest::newRow("sideways") << 3.0f << 3.0f << 2;
    QTest::newRow("upward") << 3.0f << 2.9f << -2;
}

// Each motion in the mode also sets k to kMouseStepPace and stores y in yyy for the next
// comparison.
void TestState::mouseStep()
{
    QFETCH(float, yyy);
    QFETCH(float, y);
    State s;
    setStartValues(s);
    s.nm = 1;
    s.yyy = yyy;
    QVERIFY(mouseMove(s, 123.0f, y));
    QTEST(s.n, "command");
    QCOMPARE(s.k, kMouseStepPace);
    QCOMPARE(s.yyy, y);
}

// Infinite or NaN inputs, and a product too large for float (max × 70 × max), make mouseMove
// return false and leave k at kStartPace; 0 × 70 × infinity is NaN.
void TestState::nonFinitePaceLeavesK()
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float huge = std::numeric_limits<float>::max();
    for (auto [x, y] : {std::pair{inf, 1.0f}, {nan, 1.0f}, {huge, huge}, {0.0f, inf}}) {
        State s;
        setStartValues(s);
        QVERIFY(!mouseMove(s, x, y));
        QCOMPARE(s.k, kStartPace);
    }
}

void TestState::clickSavesAndRestores()
{
    State s;
    setStartValues(s);
    s.n = 1;
    s.mm = 1;
    s.l = 4;
    // The click sets nm to 1 and copies n, mm and m into n1, mm1 and m1.
    click(s);
    QCOMPARE(s.nm, 1);
    QCOMPARE(s.n1, 1);
    QCOMPARE(s.mm1, 1);
    QCOMPARE(s.m1, 0);
    // In mouse-step mode a key and a space change things; leaving restores
    // only the command and the run flags.
    mouseMove(s, 1, 5);
    keyPress(s, '-');
    keyPress(s, ' ');
    // hl, k and yyy keep the values they took inside the mode.
    click(s);
    QCOMPARE(s.nm, 0);
    QCOMPARE(s.n, 1);
    QCOMPARE(s.mm, 1);
    QCOMPARE(s.m, 0);
    QCOMPARE(s.hl, 1);
    QCOMPARE(s.k, kMouseStepPace);
    QCOMPARE(s.yyy, 5.0f);
    // The saved copies stay until the next click that enters the mode.
    QCOMPARE(s.n1, 1);
}

// The state at the first click; what the first motion in mouse-step mode
// does; what the second click gives back.
void TestState::clickTable_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("mm");
    QTest::addColumn<int>("lAfterMotion");
    QTest::addColumn<int>("lAfterRestore");

    // From l = 10; the motion goes down (command 2).
    QTest::newRow("standing still") << 0 << 0 << 0 << 11 << 11;
    QTest::newRow("forward run") << 1 << 0 << 1 << 10 << 11;
    QTest::newRow("backward run") << 1 << 1 << 0 << 10 << 9;
    QTest::newRow("start-up run") << 1 << 0 << 0 << 11 << 12;
    QTest::newRow("pending +") << 3 << 0 << 0 << 11 << 13;
}

// Traced for the forward run: the click leaves mm 1, so the motion's command 2 stops in place at
// 10, as in onePass; the next pass stands; the second click restores the run and the pass steps to
// 11. For 'pending +', the step reaches 11 and the restored 3 then lands two further on, at 13.
void TestState::clickTable()
{
    QFETCH(int, n);
    QFETCH(int, m);
    QFETCH(int, mm);
    State s = runState(n, m, mm, 10);
    click(s);
    mouseMove(s, 1, 1);
    applyCommand(s);
    QTEST(s.l, "lAfterMotion");
    applyCommand(s);
    QTEST(s.l, "lAfterMotion"); // standing after the step
    click(s);
    applyCommand(s);
    QTEST(s.l, "lAfterRestore");
    // After the restore every moving row leaves n at 1, so only the standing row keeps 0.
    QCOMPARE(s.n, n == 0 ? 0 : 1);
}

// The rows fit floor(k) + 1 for k ≥ 0, negative zero included, and 0 for any k below zero: 2.7 and
// 2.0 both give 3, and 0.3 gives 1.
void TestState::passCounts_data()
{
    QTest::addColumn<float>("k");
    QTest::addColumn<qint64>("passes");

    QTest::newRow("start pace") << 1000000.0f << qint64(1000001);
    QTest::newRow("mouse-step pace") << 80000.0f << qint64(80001);
    QTest::newRow("zero") << 0.0f << qint64(1);
    QTest::newRow("0.3") << 0.3f << qint64(1);
    QTest::newRow("2.7") << 2.7f << qint64(3);
    QTest::newRow("2.0") << 2.0f << qint64(3);
    QTest::newRow("-5") << -5.0f << qint64(0);
    QTest::newRow("-0.4") << -0.4f << qint64(0);
    QTest::newRow("negative zero") << -0.0f << qint64(1);
}

void TestState::passCounts()
{
    QFETCH(float, k);
    QFETCH(qint64, passes);
    QCOMPARE(passCount(k), passes);
    // Each pass counts as 250 ns of waiting, so the start pace's 1000001 passes come to 250000250
    // ns.
    QCOMPARE(waitTime(passCount(k)), passes * std::chrono::nanoseconds(250));
}

// The rows fit x × 15 / 512 and y × 15 / 384, with no clamping for points outside the area.
// Example: 381 × 15 / 384 is exactly 14.8828125.
void TestState::scale_data()
{
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");

    QTest::newRow("inner top-left") << QPoint(0, 0) << 0.0 << 0.0;
    QTest::newRow("middle") << QPoint(254, 191) << 254 * 15 / 512.0 << 191 * 15 / 384.0;
    QTest::newRow("last visible pixel") << QPoint(507, 381) << 507 * 15 / 512.0 << 14.8828125;
    QTest::newRow("left of the inner area") << QPoint(-2, 5) << -2 * 15 / 512.0 << 5 * 15 / 384.0;
}

void TestState::scale()
{
    QFETCH(QPoint, pixel);
    QFETCH(double, x);
    QFETCH(double, y);
    const QPointF scaled = PictureBox::toScale(pixel);
    QCOMPARE(scaled.x(), x);
    QCOMPARE(scaled.y(), y);
    // Casting through float must lose nothing, so each scaled value has to be exact in single
    // precision, as all these rows are.
    QCOMPARE(double(float(scaled.x())), x);
    QCOMPARE(double(float(scaled.y())), y);
}

// No application object is created, since none of these tests shows a window.
QTEST_APPLESS_MAIN(TestState)
#include "tst_state.moc"
