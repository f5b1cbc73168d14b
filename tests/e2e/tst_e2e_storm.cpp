// Ten seconds of random input from outside; afterwards the program still
// answers "/" and Esc.
#include "xsession.h"

#include <QTest>

#include <random>
#include <thread>

using namespace e2e;

namespace {

constexpr std::uint32_t kSeed = 20240611;
constexpr Duration kStormTime = 10s;
// Clicks closer than Qt's double-click interval (400 ms) would end the program.
constexpr Duration kClickSpacing = 700ms;
constexpr int kMostPauseMs = 30; // between two actions
constexpr int kLogTail = 30;     // actions shown when something goes wrong

constexpr QSize kWindowSize{512, 384}; // pixels
constexpr int kEdge = 2;               // the picture area's sunken edge, pixels

// The keys the program acts on, drawn as often as all other printable keys together.
const QStringList kCommandKeys{"plus", "comma", "minus", "slash", "asterisk", "period", "space"};
const QStringList kOtherKeys{"a",         "z",         "Q",          "0",           "7",          "exclam",
                             "at",        "numbersign", "dollar",    "percent",     "asciicircum", "ampersand",
                             "parenleft", "parenright", "underscore", "equal",     "bracketleft", "bracketright",
                             "braceleft", "braceright", "semicolon", "colon",      "apostrophe",  "quotedbl",
                             "less",      "greater",   "question",   "backslash",  "bar",         "grave",
                             "asciitilde"};

class Storm {
public:
    explicit Storm(XSession &session) : m_session(session), m_random(kSeed) {}

    // One random action; false when xdotool fails.
    bool act()
    {
        const int kind = pick(0, 99);
        if (kind < 40)
            return key();
        if (kind < 85 || !clickAllowed())
            return move();
        m_lastClick = std::chrono::steady_clock::now();
        m_log << QStringLiteral("click");
        return m_session.click();
    }

    void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(pick(0, kMostPauseMs))); }

    QString tail() const
    {
        return m_log.mid(std::max<qsizetype>(m_log.size() - kLogTail, 0)).join(QLatin1String(", "));
    }
    qsizetype actions() const { return m_log.size(); }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    bool key()
    {
        const QStringList &keys = pick(0, 1) ? kCommandKeys : kOtherKeys;
        const QString keysym = keys.at(pick(0, static_cast<int>(keys.size()) - 1));
        m_log << keysym;
        return m_session.key(keysym);
    }

    // Over the picture, on its edge, or off the window; window pixels.
    bool move()
    {
        const int width = kWindowSize.width();
        const int height = kWindowSize.height();
        QPoint at;
        switch (pick(0, 3)) {
        case 0: // the inner area goes on below the window's bottom
            at = QPoint(pick(kEdge, width - kEdge - 1), pick(kEdge, height - 1));
            break;
        case 1: // top edge
            at = QPoint(pick(0, width - 1), pick(0, kEdge - 1));
            break;
        case 2: // left or right edge
            at = QPoint(pick(0, 1) ? pick(0, kEdge - 1) : pick(width - kEdge, width - 1), pick(0, height - 1));
            break;
        default: // right of or below the window
            at = pick(0, 1) ? QPoint(pick(width, kScreenSize.width() - 1), pick(0, kScreenSize.height() - 1))
                            : QPoint(pick(0, kScreenSize.width() - 1), pick(height, kScreenSize.height() - 1));
            break;
        }
        m_log << QStringLiteral("move %1,%2").arg(at.x()).arg(at.y());
        return m_session.moveTo(at);
    }

    bool clickAllowed() const { return std::chrono::steady_clock::now() - m_lastClick >= kClickSpacing; }

    XSession &m_session;
    std::mt19937 m_random;
    QStringList m_log;
    std::chrono::steady_clock::time_point m_lastClick;
};

} // namespace

class TestE2eStorm : public QObject {
    Q_OBJECT
private slots:
    void randomInput();
};

void TestE2eStorm::randomInput()
{
    XSession session;
    QVERIFY2(session.startPlaying(), qPrintable(session.failure()));

    Storm storm(session);
    const auto started = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - started < kStormTime) {
        // An action fails when the program has gone; that is the failure to report.
        const bool acted = storm.act();
        QVERIFY2(session.programOk(), qPrintable(session.failure() + QStringLiteral(", after: ") + storm.tail()));
        QVERIFY2(acted, qPrintable(session.failure()));
        storm.pause();
    }
    qInfo("%lld random actions", static_cast<long long>(storm.actions()));

    const std::optional<int> still = session.standStill();
    QVERIFY2(still, qPrintable(QStringLiteral("not standing still after: ") + storm.tail()));
    QVERIFY(session.keyDown(QStringLiteral("Escape")));
    QVERIFY2(session.waitForProgramEnd(2s), "Esc did not end the program");
    QCOMPARE(session.program().exitStatus(), QProcess::NormalExit);
    QCOMPARE(session.program().exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestE2eStorm)
#include "tst_e2e_storm.moc"
