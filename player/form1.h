#pragma once

#include "state.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

namespace player {

class PictureBox;
class Runtime;

inline constexpr auto kCaption = "Kvo Quimbrelax      SpaceBar:NextLift   +-/*mouse     ESC to Quit";
inline constexpr QSize kClientSize{512, 384};
inline constexpr QSize kPictureAreaSize{512, 768};
inline constexpr QSize kFrameSize{512, 384};
inline constexpr int kPictureAreaEdge = 2; // sunken edge, pixels on each side

// The player's one window.  It owns the state the loop and the handlers share,
// the picture area `Picture1` with its hidden holders `Image1` ... `Image72`,
// and the frame table.  Its main routine starts on the first activation and
// runs the loop for the rest of the program's life.
class Form1 : public QWidget, public State {
    Q_OBJECT
public:
    // Takes the decoded frame pictures, ImageN's at index N - 1, and gives
    // each holder its own.  A picture that is missing or null (one that could
    // not be decoded) is a run-time error before the window is ever shown.
    Form1(std::vector<QImage> pictures, Runtime &runtime);

    PictureBox *const Picture1;

    // The main routine: loads the frame table, sets the start values, then
    // shows frame after frame for ever.  Does not return.
    [[noreturn]] void mainRoutine();

    // The stages of the main routine.
    void load();
    void pass();
    void delay();

    // Entry i of the frame table.
    const QPixmap &frame(int i) const { return frames.at(static_cast<std::size_t>(i)); }
    // The entry the picture area shows, or -1 when it shows none of them.
    int shownEntry() const;

    // Handlers of the picture area's events.
    void Click();
    void DblClick();
    void KeyPress(std::int16_t code);
    void MouseMove(float x, float y);

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void givePicturesToHolders(std::vector<QImage> pictures);
    void endSequence();
    void showFrame(int entry);

    std::array<QPixmap, kFrameCount> frames;
    Runtime &m_runtime;
    bool m_mainRoutineStarted = false;
};

} // namespace player
