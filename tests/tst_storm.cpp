// Random input as fast as it can come, during loading and playback: the
// player keeps to its lifts and ends only when asked.
#include "form1.h"
#include "pacing.h"
#include "picturebox.h"
#include "runtime.h"

#include <QMouseEvent>
#include <QTest>

#include <random>
#include <set>

using namespace player;

namespace {

class StormRuntime : public Runtime {
public:
    int ended = 0;
    std::function<void()> beforeProcessing;

    void startMainRoutine(QObject *, std::function<void()>) override {}
    void processEvents() override
    {
        if (beforeProcessing)
            beforeProcessing();
        QCoreApplication::processEvents();
    }
    void end() override { ++ended; }
    // Going on after a run-time error would show no real frame.
    void error(const QString &message) override { qFatal("run-time error: %s", qPrintable(message)); }
};

constexpr unsigned kSeed = 20261214;
constexpr int kPasses = 3000;
constexpr int kMostEventsPerProcessing = 6;
// Paces up to this many empty passes are waited for for real; longer ones
// would only make the run slow without changing what it does.
constexpr float kLongestRealPace = 4000;

class Storm {
public:
    explicit Storm(Form1 &form) : m_form(form), m_picture(form.Picture1) {}

    void burst()
    {
        const int events = std::uniform_int_distribution(0, kMostEventsPerProcessing)(m_random);
        for (int i = 0; i < events; ++i)
            oneEvent();
    }

private:
    void oneEvent()
    {
        switch (std::uniform_int_distribution(0, 9)(m_random)) {
        case 0:
        case 1:
        case 2:
        case 3:
            typeKey();
            break;
        case 4:
            QTest::mouseClick(m_picture, Qt::LeftButton, Qt::NoModifier, somewhere(false));
            break;
        case 5:
            move(somewhere(true), Qt::LeftButton);
            break;
        default:
            move(somewhere(true), Qt::NoButton);
            break;
        }
    }

    void typeKey()
    {
        // Every printable ASCII character but Esc (which is not printable),
        // with the command keys and the space more often.
        static const char commands[] = "+-,./* ";
        const bool command = std::uniform_int_distribution(0, 1)(m_random) == 0;
        const char key = command ? commands[std::uniform_int_distribution<std::size_t>(0, sizeof commands - 2)(m_random)]
                                 : static_cast<char>(std::uniform_int_distribution(32, 126)(m_random));
        QTest::keyClick(m_picture, key);
    }

    // Over the visible picture, on its edge, or off it (only when asked).
    QPoint somewhere(bool offTheArea)
    {
        const int where = std::uniform_int_distribution(0, offTheArea ? 2 : 1)(m_random);
        if (where == 0)
            return {std::uniform_int_distribution(2, 509)(m_random), std::uniform_int_distribution(2, 383)(m_random)};
        if (where == 1) {
            const int along = std::uniform_int_distribution(0, 511)(m_random);
            return std::uniform_int_distribution(0, 1)(m_random) ? QPoint(along, 1) : QPoint(510, along % 384);
        }
        return {std::uniform_int_distribution(-3000, 3000)(m_random), std::uniform_int_distribution(-3000, 3000)(m_random)};
    }

    void move(QPoint at, Qt::MouseButtons buttons)
    {
        QMouseEvent event(QEvent::MouseMove, at, m_picture->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(m_picture, &event);
    }

    Form1 &m_form;
    PictureBox *m_picture;
    std::mt19937 m_random{kSeed};
};

} // namespace

class TestStorm : public QObject {
    Q_OBJECT
private slots:
    void stormKeepsToTheLifts();
};

void TestStorm::stormKeepsToTheLifts()
{
    std::vector<QImage> pictures;
    for (int entry = 0; entry < kFrameCount; ++entry) {
        QImage picture(kFrameSize, QImage::Format_RGB32);
        picture.fill(qRgb(entry, entry, entry));
        pictures.push_back(picture);
    }
    StormRuntime runtime;
    Form1 form(pictures, runtime);
    form.show();
    Storm storm(form);

    runtime.beforeProcessing = [&] { storm.burst(); };
    form.load();
    setStartValues(form);
    // What the storm reached, so that a storm that misses the states it is
    // meant to shake shows up.
    std::set<int> lifts, modes;
    bool ranBackward = false, ranForward = false;
    for (int pass = 0; pass < kPasses; ++pass) {
        form.pass();
        const int shown = form.shownEntry();
        QVERIFY(form.l >= 0 && form.l < kFramesPerLift);
        QVERIFY(form.hl >= 0 && form.hl < kLifts);
        QCOMPARE(shown, frameIndex(form));
        QCOMPARE(shown / kFramesPerLift, form.hl);
        QVERIFY(!(form.m == 1 && form.mm == 1));
        QVERIFY(form.nm == 0 || form.nm == 1);
        lifts.insert(form.hl);
        modes.insert(form.nm);
        ranBackward |= form.m == 1;
        ranForward |= form.mm == 1;
        if (passCount(form.k) <= passCount(kLongestRealPace))
            form.delay();
        else
            runtime.processEvents();
        QCOMPARE(runtime.ended, 0);
    }
    QCOMPARE(lifts, std::set<int>({0, 1, 2}));
    QCOMPARE(modes, std::set<int>({0, 1}));
    QVERIFY(ranBackward && ranForward);

    // Calm again: "/" leaves it standing wherever the storm left it.
    runtime.beforeProcessing = nullptr;
    if (form.nm == 1)
        QTest::mouseClick(form.Picture1, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::keyClick(form.Picture1, '/');
    form.pass();
    const int standing = form.shownEntry();
    for (int pass = 0; pass < 3; ++pass) {
        runtime.processEvents();
        form.pass();
        QCOMPARE(form.shownEntry(), standing);
    }
    QTest::keyClick(form.Picture1, Qt::Key_Escape);
    QCOMPARE(runtime.ended, 1);
}

QTEST_MAIN(TestStorm)
#include "tst_storm.moc"
