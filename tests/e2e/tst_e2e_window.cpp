// The window as the X server sees it, and the first frame it shows.
#include "xsession.h"

#include <QTest>

#include <memory>

using namespace e2e;

class TestE2eWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void firstFrame();
    void captionAndSize();

private:
    std::unique_ptr<XSession> m_session;
};

void TestE2eWindow::init()
{
    m_session = std::make_unique<XSession>();
    QVERIFY2(m_session->start(), qPrintable(m_session->failure()));
}

void TestE2eWindow::cleanup()
{
    m_session.reset();
}

void TestE2eWindow::firstFrame()
{
    // Frame 0 appears with the window and frame 1 a moment later; a
    // slow machine may let a few more pass before the first screenshot.
    constexpr int kLastEarlyFrame = 3;
    const FrameMatch first = m_session->waitForRecognisedFrame();
    QVERIFY2(m_session->programOk(), qPrintable(m_session->failure()));
    QVERIFY2(first.entry >= 0 && first.entry <= kLastEarlyFrame,
             qPrintable(QStringLiteral("entry %1, distance %2, runner-up %3")
                            .arg(first.entry)
                            .arg(first.distance)
                            .arg(first.runnerUpDistance)));
}

void TestE2eWindow::captionAndSize()
{
    const QByteArray caption("Kvo Quimbrelax      SpaceBar:NextLift   +-/*mouse     ESC to Quit");
    QCOMPARE(m_session->windowProperty("WM_NAME"), caption);
    QCOMPARE(m_session->windowProperty("_NET_WM_NAME"), caption);
    QCOMPARE(m_session->windowSize(), QSize(512, 384));
    // Minimum and maximum alike: no window manager lets it be resized.
    const SizeHints hints = m_session->sizeHints();
    QVERIFY(hints.hasMinimum);
    QVERIFY(hints.hasMaximum);
    QCOMPARE(hints.minimum, QSize(512, 384));
    QCOMPARE(hints.maximum, QSize(512, 384));
}

QTEST_GUILESS_MAIN(TestE2eWindow)
#include "tst_e2e_window.moc"
