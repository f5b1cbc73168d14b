// The window with real Qt events on the offscreen platform.
#include "decode.h"
#include "form1.h"
#include "pacing.h"
#include "picturebox.h"
#include "runtime.h"

#include <QBuffer>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace player;

namespace {

// Thrown by TestRuntime::error so that a window which gives up stops at that point, much as an
// ended process would, and a test can catch the failure with QVERIFY_THROWS_EXCEPTION.
struct RuntimeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Records what the window asks of the process instead of ending it.
class TestRuntime : public Runtime {
public:
    // Counts calls to startMainRoutine; the routine itself never runs, so each test drives load(),
    // setStartValues() and pass() by hand.
    int starts = 0;
    // Counts calls to processEvents, so numbers passed to beforeProcessing run 1, 2, 3… across
    // load() and the test's own passes().
    int processed = 0;
    int ended = 0;
    QStringList errors;
    // Runs before each processing of events, with its number from 1.
    std::function<void(int)> beforeProcessing;

    void startMainRoutine(QObject *, std::function<void()>) override { ++starts; }
    void processEvents() override
    {
        // The count rises before the hook runs, so the first call hands the hook the number 1.
        ++processed;
        // The hook runs before Qt delivers pending events; input sent from it with QTest or
        // sendEvent reaches the window at once, in the middle of load() or a pass.
        if (beforeProcessing)
            beforeProcessing(processed);
        QCoreApplication::processEvents();
    }
    // Only counted, so the test keeps running after Esc, a double click or a close and can check
    // that the end came exactly once.
    void end() override { ++ended; }
    void error(const QString &message) override
    {
        errors << message;
        // Recording first keeps the message readable after the throw unwinds the window's code,
        // including a constructor that never finishes.
        throw RuntimeError(message.toStdString());
    }
};

QRgb colourOf(int entry)
{
    // A distinct colour per entry as long as entry * 3 stays below 256, since the red channel
    // alone differs; entry 2, for instance, gives (6, 249, 74).
    return qRgb(entry * 3, 255 - entry * 3, (entry * 37) % 256);
}

// Frame pictures that tell their entry by their colour.
std::vector<QImage> colouredPictures()
{
    // One uniformly filled RGB32 picture of kFrameSize per table entry, so one pixel is enough to
    // tell which entry a picture or holder carries.
    std::vector<QImage> pictures;
    for (int entry = 0; entry < kFrameCount; ++entry) {
        QImage picture(kFrameSize, QImage::Format_RGB32);
        picture.fill(colourOf(entry));
        pictures.push_back(picture);
    }
    return pictures;
}

QByteArray jpegFile(const QImage &image)
{
    // Encodes in memory at quality 90; the decode test relies on that loss staying within 8 per
    // channel.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

void sendMove(QWidget *widget, QPoint at, Qt::MouseButtons buttons = Qt::NoButton)
{
    // The pressed button is NoButton while `buttons` gives the held ones, which is how
    // edgeReportsNothing holds the left button during a move; sendEvent runs the handler before
    // returning.
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

// Window pixel for the inner pixel (column, row) of the picture area.
QPoint inner(int column, int row)
{
    // Adds the picture area's frame width on both axes, so inner(0, 0) is the first pixel inside
    // the frame, not the window's corner.
    return {column + kPictureAreaEdge, row + kPictureAreaEdge};
}

} // namespace

// init() builds fresh pictures, runtime and window for each test function, so state such as n, k
// or nm never carries from one test to the next.
class TestForm1 : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void window();
    void holders();
    void focusAtStart();
    void loadFillsTableByName();
    void loadProcessesEventsAfterEachEntry();
    void delayWaitsThenProcessesOnce_data();
    void delayWaitsThenProcessesOnce();
    void undecodablePictureIsAnError();
    void decodeRejectsBrokenFiles();
    void keysPassByPass();
    void roadOfOneKeyPress();
    void keysWithoutText();
    void endGestures_data();
    void endGestures();
    void keysDuringLoading();
    void pointerPace_data();
    void pointerPace();
    void edgeReportsNothing();
    void mouseStepMode();
    void clickTogglesModes_data();
    void clickTogglesModes();
    void oneClickDuringLoading();
    void twoClicksDuringLoading();

private:
    // Loads the table and sets the start values, as the main routine does.
    void startLoop();
    // Passes of the loop, returning the entries shown.
    QList<int> passes(int count);
    // The default point lies well inside the inner area, away from the frame border where motions
    // are not reported.
    void click(QPoint at = inner(100, 100));

    std::vector<QImage> m_pictures;
    // Declared before the window, which holds a reference to it.
    std::unique_ptr<TestRuntime> m_runtime;
    std::unique_ptr<Form1> m_form;
};

void TestForm1::init()
{
    m_pictures = colouredPictures();
    m_runtime = std::make_unique<TestRuntime>();
    m_form = std::make_unique<Form1>(m_pictures, *m_runtime);
}

void TestForm1::cleanup()
{
    // The window goes before the runtime it refers to, so nothing it does while being destroyed
    // reaches a freed runtime.
    m_form.reset();
    m_runtime.reset();
}

void TestForm1::startLoop()
{
    m_form->load();
    // The start values overwrite whatever input load() let through, as keysDuringLoading checks.
    setStartValues(*m_form);
}

QList<int> TestForm1::passes(int count)
{
    QList<int> shown;
    for (int i = 0; i < count; ++i) {
        // Each pass is followed by one event processing, as in the loop, so a key sent between
        // calls is handled before the next pass and shows in its entry.
        m_form->pass();
        shown << m_form->shownEntry();
        m_runtime->processEvents();
    }
    return shown;
}

void TestForm1::click(QPoint at)
{
    QTest::mouseClick(m_form->Picture1, Qt::LeftButton, Qt::NoModifier, at);
}

void TestForm1::window()
{
    Form1 &form = *m_form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Kvo Quimbrelax      SpaceBar:NextLift   +-/*mouse     ESC to Quit"));
    QCOMPARE(form.size(), QSize(512, 384));
    QCOMPARE(form.minimumSize(), QSize(512, 384));
    QCOMPARE(form.maximumSize(), QSize(512, 384));
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    for (Qt::WindowType button : {Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
                                  Qt::WindowMaximizeButtonHint})
        QVERIFY(!flags.testFlag(button));

    PictureBox *picture = form.Picture1;
    QCOMPARE(picture->objectName(), QStringLiteral("Picture1"));
    // Twice the window's height, so the window's bottom edge cuts off the area's lower half.
    QCOMPARE(picture->geometry(), QRect(0, 0, 512, 768));
    QCOMPARE(picture->contentsRect(), QRect(2, 2, 508, 764));
    QCOMPARE(picture->frameShadow(), QFrame::Sunken);
}

void TestForm1::holders()
{
    // Direct children only, so no QLabel nested deeper is counted among the holders.
    const auto holders = m_form->Picture1->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(holders.size(), kFrameCount);
    for (int number = 1; number <= kFrameCount; ++number) {
        const auto *holder = m_form->Picture1->findChild<QLabel *>(QStringLiteral("Image%1").arg(number));
        QVERIFY2(holder, qPrintable(QString::number(number)));
        QVERIFY(holder->isHidden());
        QCOMPARE(holder->geometry(), QRect(2, 2, 512, 384));
        // Each holds its picture from the window's creation on.
        QCOMPARE(holder->pixmap().toImage().pixel(0, 0), colourOf(number - 1));
    }
}

void TestForm1::focusAtStart()
{
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    QCOMPARE(QApplication::focusWidget(), m_form->Picture1);
    // The picture area is the only control that can hold the focus.
    for (QWidget *widget : m_form->findChildren<QWidget *>())
        QCOMPARE(widget->focusPolicy() != Qt::NoFocus, widget == m_form->Picture1);
    // A key sent to the picture area reaches the window's key handling, so focus on it is what
    // makes the keys work.
    QTest::keyClick(m_form->Picture1, '-');
    QCOMPARE(m_form->n, kCmdRunBackward);

    // The main routine starts on the first activation only.
    QCOMPARE(m_runtime->starts, 1);
    // Taking activation away and giving it back again shows that a second activation starts
    // nothing.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    QCOMPARE(m_runtime->starts, 1);
}

void TestForm1::loadFillsTableByName()
{
    m_form->load();
    for (int entry = 0; entry < kFrameCount; ++entry)
        QCOMPARE(m_form->frame(entry).toImage().pixel(0, 0), colourOf(entry));
    QCOMPARE(m_runtime->errors, QStringList());
}

void TestForm1::loadProcessesEventsAfterEachEntry()
{
    QList<int> storedAtProcessing;
    // -2 marks that the hook never ran for the first processing.
    int shownAtFirst = -2;
    m_runtime->beforeProcessing = [&](int number) {
        if (number == 1)
            shownAtFirst = m_form->shownEntry();
        int stored = 0;
        // Counts the stored entries from the front, stopping at the first null one.
        while (stored < kFrameCount && !m_form->frame(stored).isNull())
            ++stored;
        storedAtProcessing << stored;
    };
    m_form->load();
    QCOMPARE(m_runtime->processed, kFrameCount - 1);
    // Entry 0 is already shown when input is first handled, before the rest of the table is
    // complete.
    QCOMPARE(shownAtFirst, 0);
    // Processing number i follows the store of entry i.
    for (int i = 0; i < storedAtProcessing.size(); ++i)
        QCOMPARE(storedAtProcessing[i], i + 2);
    QCOMPARE(m_form->shownEntry(), 0);
}

void TestForm1::delayWaitsThenProcessesOnce_data()
{
    QTest::addColumn<float>("k");
    // Besides the mouse-step pace, a fractional and a negative k must both still give exactly one
    // processing after the computed wait.
    QTest::newRow("mouse-step pace") << kMouseStepPace;
    QTest::newRow("fractional") << 2.7f;
    QTest::newRow("negative") << -5.0f;
}

void TestForm1::delayWaitsThenProcessesOnce()
{
    // Input that arrives during the wait is handled right after it, once.
    QFETCH(float, k);
    using Clock = std::chrono::steady_clock;
    QList<Clock::time_point> processedAt;
    m_runtime->beforeProcessing = [&](int) { processedAt << Clock::now(); };
    m_form->k = k;
    const Clock::time_point called = Clock::now();
    m_form->delay();
    QCOMPARE(processedAt.size(), 1);
    // The processing may come late but never before the wait that passCount(k) and waitTime()
    // give.
    QVERIFY(processedAt.first() >= called + waitTime(passCount(k)));
}

void TestForm1::undecodablePictureIsAnError()
{
    // A picture that failed, or one missing: the window is never created, so
    // it is never shown and the main routine never starts.
    std::vector<QImage> pictures = colouredPictures();
    // Entry 4 is null, so the error must name its holder, Image5; the short list lacks its last
    // picture, whose holder is named instead.
    pictures[4] = QImage();
    std::vector<QImage> tooFew = colouredPictures();
    tooFew.pop_back();
    for (auto [given, holder] : {std::pair{&pictures, "Image5"}, std::pair{&tooFew, "Image72"}}) {
        TestRuntime runtime;
        QVERIFY_THROWS_EXCEPTION(RuntimeError, Form1(*given, runtime));
        QCOMPARE(runtime.errors.size(), 1);
        QVERIFY(runtime.errors.first().contains(QLatin1String(holder)));
        // The throw leaves the constructor, so no event was processed and no main routine started.
        QCOMPARE(runtime.processed, 0);
        QCOMPARE(runtime.starts, 0);
    }
}

void TestForm1::decodeRejectsBrokenFiles()
{
    QImage source(kFrameSize, QImage::Format_RGB32);
    source.fill(qRgb(200, 30, 40));
    const QByteArray good = jpegFile(source);
    const QByteArray other = jpegFile(colouredPictures()[7]);
    // Empty input, text, a truncated JPEG and one of only two bytes, each of which must decode to
    // a null image.
    const QByteArray broken[] = {QByteArray(), QByteArray("not a picture"), good.left(good.size() / 2),
                                 good.left(2)};
    // Good pictures on both sides of the broken ones, so that each must
    // land in its own place.
    std::vector<QByteArrayView> files{good};
    for (const QByteArray &file : broken)
        files.emplace_back(file);
    files.emplace_back(other);

    const std::vector<QImage> decoded = decodeAll(files, 3);
    // One result per input, in input order, even where decoding fails.
    QCOMPARE(decoded.size(), files.size());
    QCOMPARE(decoded[0].size(), kFrameSize);
    QCOMPARE(decoded[0].format(), QImage::Format_RGB32);
    const QRgb centre = decoded[0].pixel(256, 192);
    // The tolerance of 8 per channel absorbs the JPEG loss at quality 90.
    QVERIFY(qAbs(qRed(centre) - 200) < 8 && qAbs(qGreen(centre) - 30) < 8 && qAbs(qBlue(centre) - 40) < 8);
    QCOMPARE(decoded[0], decodeJpeg(good));
    QCOMPARE(decoded.back(), decodeJpeg(other));
    for (std::size_t i = 1; i + 1 < decoded.size(); ++i)
        QVERIFY2(decoded[i].isNull(), qPrintable(QString::number(i)));
}

void TestForm1::keysPassByPass()
{
    startLoop();
    // Entries are lift * 24 + position. Start values run forward one position per pass; '/' steps
    // back once and '.' forward once, each then standing; '*' stands; ',' and '-' start runs whose
    // first pass moves two positions.
    QCOMPARE(passes(3), QList<int>({1, 2, 3}));
    QTest::keyClick(m_form->Picture1, '/');
    QCOMPARE(passes(2), QList<int>({2, 2}));
    QTest::keyClick(m_form->Picture1, '.');
    QCOMPARE(passes(2), QList<int>({3, 3}));
    QTest::keyClick(m_form->Picture1, ',');
    QCOMPARE(passes(2), QList<int>({5, 6}));
    QTest::keyClick(m_form->Picture1, '*');
    QCOMPARE(passes(2), QList<int>({6, 6}));
    QTest::keyClick(m_form->Picture1, '-');
    QCOMPARE(passes(2), QList<int>({4, 3}));
    QTest::keyClick(m_form->Picture1, ' ');
    // Space keeps the position and changes the lift; here the lifts visited are 1, 2, 1, 0, 1.
    QCOMPARE(passes(1), QList<int>({24 + 2}));
    QTest::keyClick(m_form->Picture1, ' ');
    QTest::keyClick(m_form->Picture1, '/');
    QCOMPARE(passes(2), QList<int>({48 + 2, 48 + 2}));
    QTest::keyClick(m_form->Picture1, '/');
    QCOMPARE(passes(1), QList<int>({48 + 1}));
    for (int expected : {24 + 1, 0 + 1, 24 + 1}) {
        QTest::keyClick(m_form->Picture1, ' ');
        QCOMPARE(passes(1), QList<int>({expected}));
    }
    QCOMPARE(m_runtime->ended, 0);
}

void TestForm1::roadOfOneKeyPress()
{
    startLoop();
    m_form->n = 0;
    m_form->l = 5;
    // With n = 0 the loop stands at position l.
    QCOMPARE(passes(1), QList<int>({5}));
    QTest::keyClick(m_form->Picture1, '+');
    QCOMPARE(m_form->n, kCmdRunForward);
    // The first pass after the key moves two positions, 5 to 7, and then one per pass.
    QCOMPARE(passes(3), QList<int>({7, 8, 9}));
}

void TestForm1::keysWithoutText()
{
    startLoop();
    for (Qt::Key key : {Qt::Key_Shift, Qt::Key_Left, Qt::Key_F1, Qt::Key_Control})
        QTest::keyClick(m_form->Picture1, key);
    // A letter key has text but is no command either; n and hl keep their start values 1 and 0.
    QTest::keyClick(m_form->Picture1, Qt::Key_A);
    QCOMPARE(m_form->n, 1);
    QCOMPARE(m_form->hl, 0);
    QCOMPARE(m_runtime->ended, 0);
}

void TestForm1::endGestures_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<bool>("mouseStepMode");
    // Three gestures in each of the two modes give six rows.
    for (bool mouseStep : {false, true}) {
        const char *mode = mouseStep ? ", mouse-step mode" : ", play mode";
        QTest::addRow("Esc%s", mode) << "esc" << mouseStep;
        QTest::addRow("double click%s", mode) << "double click" << mouseStep;
        QTest::addRow("close request%s", mode) << "close" << mouseStep;
    }
}

void TestForm1::endGestures()
{
    QFETCH(QString, gesture);
    QFETCH(bool, mouseStepMode);
    // Shown, so the test can see the window hidden again after the end.
    m_form->show();
    startLoop();
    m_form->nm = mouseStepMode ? 1 : 0;
    if (gesture == QLatin1String("esc"))
        QTest::keyClick(m_form->Picture1, Qt::Key_Escape);
    else if (gesture == QLatin1String("double click"))
        QTest::mouseDClick(m_form->Picture1, Qt::LeftButton, Qt::NoModifier, inner(300, 10));
    else
        m_form->close();
    QCOMPARE(m_runtime->ended, 1);
    QVERIFY(!m_form->isVisible());
}

void TestForm1::keysDuringLoading()
{
    m_runtime->beforeProcessing = [&](int number) {
        if (number == 5) {
            // Input during loading; setStartValues afterwards must undo all of it.
            QTest::keyClick(m_form->Picture1, '+');
            QTest::keyClick(m_form->Picture1, ' ');
            sendMove(m_form->Picture1, inner(10, 10));
        }
    };
    startLoop();
    QCOMPARE(m_form->n, 1);
    QCOMPARE(m_form->hl, 0);
    QCOMPARE(m_form->k, kStartPace);
    // The same entries as an untouched start, so none of that input survived.
    QCOMPARE(passes(2), QList<int>({1, 2}));

    // Esc during loading ends it there: the rest of the table is never filled.
    TestRuntime runtime;
    // A second window and runtime of its own, so its end does not disturb m_form.
    Form1 form(m_pictures, runtime);
    runtime.beforeProcessing = [&](int number) {
        if (number == 3)
            QTest::keyClick(form.Picture1, Qt::Key_Escape);
    };
    form.load();
    QCOMPARE(runtime.ended, 1);
}

void TestForm1::pointerPace_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<float>("k");

    QTest::newRow("inner top-left") << inner(0, 0) << 0.0f;
    QTest::newRow("left column") << inner(0, 300) << 0.0f;
    QTest::newRow("top row") << inner(400, 0) << 0.0f;
    // Pace is x * 15 / 512 * 70 * (y * 15 / 384) for inner pixel (x, y): at (254, 191) that is
    // 7.44140625 * 70 * 7.4609375, about 3886.4; row 0 or column 0 gives 0.
    QTest::newRow("middle") << inner(254, 191)
                            << float(254 * 15 / 512.0 * 70 * (191 * 15 / 384.0));
    // 14.8828125 is 381 * 15 / 384, the value for the last visible row.
    QTest::newRow("last visible pixel") << inner(507, 381) << float(507 * 15 / 512.0 * 70 * 14.8828125);
}

void TestForm1::pointerPace()
{
    QFETCH(QPoint, at);
    startLoop();
    sendMove(m_form->Picture1, at);
    QTEST(m_form->k, "k");
    // Even the largest pointer pace stays below the mouse-step pace, so the two cannot be
    // confused.
    QVERIFY(m_form->k < kMouseStepPace);
    QCOMPARE(m_form->n, 1);
}

void TestForm1::edgeReportsNothing()
{
    startLoop();
    // Window pixels in the two-pixel frame border on the left, top and right, none of which
    // changes k.
    for (QPoint edge : {QPoint(0, 0), QPoint(1, 100), QPoint(100, 1), QPoint(510, 100), QPoint(511, 50)}) {
        sendMove(m_form->Picture1, edge);
        QCOMPARE(m_form->k, kStartPace);
    }
    // With a button held the area keeps reporting, also off its inner area.
    sendMove(m_form->Picture1, QPoint(0, 100), Qt::LeftButton);
    // Column 0 lies left of the inner area, so the reported column and with it k become negative.
    QVERIFY(m_form->k < 0);
}

void TestForm1::mouseStepMode()
{
    startLoop();
    m_form->n = 0;
    m_form->l = 10;
    // From standing at 10 the click enters mouse-step mode without moving.
    click();
    QCOMPARE(m_form->nm, 1);
    sendMove(m_form->Picture1, inner(50, 100));
    QCOMPARE(passes(1), QList<int>({11}));
    QCOMPARE(m_form->k, kMouseStepPace);
    sendMove(m_form->Picture1, inner(50, 120)); // down
    // A motion whose Y grows or stays the same steps forward once; one whose Y shrinks steps back
    // once; nothing moves between motions.
    QCOMPARE(passes(1), QList<int>({12}));
    sendMove(m_form->Picture1, inner(90, 120)); // sideways
    QCOMPARE(passes(1), QList<int>({13}));
    sendMove(m_form->Picture1, inner(90, 60)); // up
    QCOMPARE(passes(2), QList<int>({12, 12}));
    // Only the last of several motions in one processing counts.
    sendMove(m_form->Picture1, inner(90, 30));
    sendMove(m_form->Picture1, inner(90, 90));
    // Compared with Y 60, only the final Y 90 counts, a downward motion, so one step forward.
    QCOMPARE(passes(1), QList<int>({13}));
    // Keys work alike; the next motion stops the run they start.
    QTest::keyClick(m_form->Picture1, '+');
    QCOMPARE(passes(2), QList<int>({15, 16}));
    sendMove(m_form->Picture1, inner(90, 10));
    QCOMPARE(passes(2), QList<int>({16, 16}));
    // Back in play mode: standing, k stays at the mouse-step pace.
    click();
    QCOMPARE(m_form->nm, 0);
    QCOMPARE(m_form->k, kMouseStepPace);
    QCOMPARE(passes(2), QList<int>({16, 16}));
    // yyy is kept: the next visit compares with the last motion's Y.
    click();
    sendMove(m_form->Picture1, inner(0, 9));
    // The last motion was at row 10, so row 9 is upward and steps back from 16 to 15.
    QCOMPARE(passes(1), QList<int>({15}));
}

void TestForm1::clickTogglesModes_data()
{
    QTest::addColumn<QString>("before");   // keys that set up the run state
    QTest::addColumn<QList<int>>("inMode"); // entries shown after the first motion
    QTest::addColumn<QList<int>>("after");  // entries shown after the second click
    // Entries shown after a "." that follows: it stops a restored run of a
    // key in place and steps otherwise, so it shows whether the run flags came back.
    QTest::addColumn<QList<int>>("afterStep");

    // From position 10 of lift 0; the first motion goes downward.
    QTest::newRow("standing after a step") << "/" << QList<int>{10, 10} << QList<int>{10, 10} << QList<int>{11, 11};
    QTest::newRow("forward run") << "+" << QList<int>{12, 12} << QList<int>{13, 14} << QList<int>{14, 14};
    QTest::newRow("backward run") << "-" << QList<int>{8, 8} << QList<int>{7, 6} << QList<int>{6, 6};
    QTest::newRow("start-up run") << "" << QList<int>{12, 12} << QList<int>{13, 14} << QList<int>{15, 15};
}

void TestForm1::clickTogglesModes()
{
    // Keys are typed one character each; the empty row keeps the start-up run.
    QFETCH(QString, before);
    startLoop();
    m_form->l = 10;
    for (QChar key : before)
        QTest::keyClick(m_form->Picture1, key.toLatin1());
    // One pass lets the keys take effect before the mode changes.
    passes(1);
    click();
    sendMove(m_form->Picture1, inner(30, 30));
    // Entries shown in mouse-step mode after the first motion.
    QTEST(passes(2), "inMode");
    click();
    // Leaving the mode brings back the run state from before it, which is what the third and
    // fourth columns tell apart.
    QTEST(passes(2), "after");
    QTest::keyClick(m_form->Picture1, '.');
    QTEST(passes(2), "afterStep");
}

void TestForm1::oneClickDuringLoading()
{
    m_runtime->beforeProcessing = [&](int number) {
        // A click during loading enters mouse-step mode, and setStartValues leaves nm as it is.
        if (number == 10)
            click();
    };
    startLoop();
    QCOMPARE(m_form->nm, 1);
    // The first pass still shows the start-up entry 1, since no motion has come yet.
    QCOMPARE(passes(1), QList<int>({1}));
    // The first motion sets the mouse-step pace and steps instead.
    sendMove(m_form->Picture1, inner(300, 200));
    QCOMPARE(m_form->k, kMouseStepPace);
    QCOMPARE(passes(2), QList<int>({2, 2}));
    // Leaving puts back the empty command saved during loading: standing.
    click();
    QCOMPARE(passes(2), QList<int>({2, 2}));
    QTest::keyClick(m_form->Picture1, '/');
    // A step back from 2 to 1 shows that standing, not a run, was put back.
    QCOMPARE(passes(1), QList<int>({1}));
}

void TestForm1::twoClicksDuringLoading()
{
    m_runtime->beforeProcessing = [&](int number) {
        // Enter mouse-step mode, move to inner row 77, leave again, all before loading ends.
        if (number == 10)
            click();
        if (number == 11)
            sendMove(m_form->Picture1, inner(100, 77));
        if (number == 12)
            click();
    };
    startLoop();
    QCOMPARE(m_form->nm, 0);
    QCOMPARE(m_form->k, kStartPace);
    // 77 * 15 / 384 is 3.0078125; the motion's Y survives the start values while nm and k are
    // reset.
    QCOMPARE(m_form->yyy, float(77 * 15 / 384.0));
    QCOMPARE(passes(3), QList<int>({1, 2, 3}));
}

// QTEST_MAIN creates a full application object, which the widget tests need, unlike a GUI-less
// test main.
QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
