/*
 * Builds a fixed-size window holding a picture box with one hidden label holder per frame, and
 * hands each holder its decoded picture by name. On the first activation the runtime is given the
 * main routine, which copies the holders' pixmaps into the frames table, sets the start values,
 * then alternates pass and delay for ever. A pass applies the pending command, picks a frame index
 * and shows that frame; a delay waits for the time the pace k gives, then lets the runtime process
 * events. The user-input handlers hand their work to the pacing functions, and every failure is
 * reported through the runtime's error.
 */
#include "form1.h"

#include "pacing.h"
#include "picturebox.h"
#include "runtime.h"

#include <QCloseEvent>
#include <QLabel>

#include <chrono>
#include <utility>

namespace player {

namespace {

QString holderName(int number)
{
    return QStringLiteral("Image%1").arg(number);
}

// The holders are made in this order; the table is filled by name, so the
// order must not matter.
std::array<int, kFrameCount> holderCreationOrder()
{
    // Fills every slot exactly once: the numbers from kFrameCount down to 14, then 12, 11 and 13,
    // then 10 down to 1, which makes kFrameCount entries in all.
    std::array<int, kFrameCount> order{};
    std::size_t at = 0;
    for (int number = kFrameCount; number >= 14; --number)
        order[at++] = number;
    for (int number : {12, 11, 13})
        order[at++] = number;
    for (int number = 10; number >= 1; --number)
        order[at++] = number;
    return order;
}

} // namespace

Form1::Form1(std::vector<QImage> pictures, Runtime &runtime)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      Picture1(new PictureBox(this)),
      m_runtime(runtime)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromLatin1(kCaption));
    setFixedSize(kClientSize);
    Picture1->setGeometry(QRect(QPoint(0, 0), kPictureAreaSize));

    // Each holder is placed at the picture box's inner corner, inside its edge, at the full frame
    // size.
    const QPoint innerTopLeft = Picture1->contentsRect().topLeft();
    for (int number : holderCreationOrder()) {
        auto *holder = new QLabel(Picture1);
        holder->setObjectName(holderName(number));
        holder->setGeometry(QRect(innerTopLeft, kFrameSize));
        holder->hide();
    }
    Picture1->setFocus();
    givePicturesToHolders(std::move(pictures));
}

void Form1::givePicturesToHolders(std::vector<QImage> pictures)
{
    for (int number = 1; number <= kFrameCount; ++number) {
        const auto index = static_cast<std::size_t>(number - 1);
        // A missing or null picture is reported through the runtime before its holder is looked
        // up.
        if (index >= pictures.size() || pictures[index].isNull())
            m_runtime.error(QStringLiteral("the picture of %1 could not be decoded").arg(holderName(number)));
        // The lookup is by name among Picture1's direct children, where the constructor put every
        // holder.
        auto *holder = Picture1->findChild<QLabel *>(holderName(number), Qt::FindDirectChildrenOnly);
        // Moved, so the pixmap takes the decoded pixels without a copy.
        holder->setPixmap(QPixmap::fromImage(std::move(pictures[index])));
    }
}

void Form1::mainRoutine()
{
    // The frames table must be filled before the start values are set and before any pass shows a
    // frame from it.
    load();
    setStartValues(*this);
    for (;;) {
        pass();
        delay();
    }
}

void Form1::load()
{
    for (int entry = 0; entry < kFrameCount; ++entry) {
        const auto *holder = Picture1->findChild<QLabel *>(holderName(entry + 1), Qt::FindDirectChildrenOnly);
        const QPixmap picture = holder ? holder->pixmap() : QPixmap();
        if (picture.isNull())
            m_runtime.error(QStringLiteral("%1 holds no picture").arg(holderName(entry + 1)));
        frames[static_cast<std::size_t>(entry)] = picture;
        // Frame 0 is shown as soon as it is copied, so the window shows it while the remaining
        // entries load; events are processed between those later entries.
        if (entry == 0)
            showFrame(0);
        else
            m_runtime.processEvents();
    }
}

void Form1::pass()
{
    applyCommand(*this);
    const int entry = frameIndex(*this);
    // Only indices 0 to kFrameCount - 1 reach the frames table; any other index is reported as an
    // error.
    if (entry < 0 || entry >= kFrameCount)
        m_runtime.error(QStringLiteral("frame index %1 out of range").arg(entry));
    showFrame(entry);
}

void Form1::delay()
{
    // Events are processed only after the wait, so input read during it takes effect on the next
    // pass.
    waitUntil(std::chrono::steady_clock::now() + waitTime(passCount(k)));
    m_runtime.processEvents();
}

void Form1::showFrame(int entry)
{
    if (!Picture1->setPicture(frames[static_cast<std::size_t>(entry)]))
        m_runtime.error(QStringLiteral("Picture1 could not show frame %1").arg(entry));
}

int Form1::shownEntry() const
{
    // Copies of a QPixmap share its cache key, so the key of the shown picture identifies the
    // frame it came from; the result is -1 when no loaded frame matches.
    const qint64 shown = Picture1->picture().cacheKey();
    for (int entry = 0; entry < kFrameCount; ++entry) {
        const QPixmap &picture = frames[static_cast<std::size_t>(entry)];
        if (!picture.isNull() && picture.cacheKey() == shown)
            return entry;
    }
    return -1;
}

void Form1::Click()
{
    click(*this);
}

void Form1::DblClick()
{
    endSequence();
}

void Form1::KeyPress(std::int16_t code)
{
    if (keyPress(*this, code) == KeyEffect::End)
        endSequence();
}

void Form1::MouseMove(float x, float y)
{
    // mouseMove returning false means the pace could not be computed for this position.
    if (!mouseMove(*this, x, y))
        m_runtime.error(QStringLiteral("floating-point error in the pace for X = %1, Y = %2").arg(x).arg(y));
}

void Form1::endSequence()
{
    hide();
    m_runtime.end();
}

bool Form1::event(QEvent *event)
{
    // The main routine never returns, so it must not run inside the dispatch
    // of the activation itself; and it runs once, however often the window is
    // activated again.
    if (event->type() == QEvent::WindowActivate && !m_mainRoutineStarted) {
        // The flag is set before the hand-off, so an activation that arrives during it cannot
        // start a second routine.
        m_mainRoutineStarted = true;
        m_runtime.startMainRoutine(this, [this] { mainRoutine(); });
    }
    return QWidget::event(event);
}

void Form1::closeEvent(QCloseEvent *event)
{
    // Without a window the endless loop would go on in the background.
    event->accept();
    endSequence();
}

} // namespace player
