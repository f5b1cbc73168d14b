#pragma once

#include <QFrame>
#include <QPixmap>

namespace player {

class Form1;

// The picture area: shows one picture unscaled at the top-left of its inner
// area, inside a 2-pixel sunken edge, and hands its keyboard and mouse input
// to the window.
class PictureBox : public QFrame {
    Q_OBJECT
public:
    explicit PictureBox(Form1 *form);

    // False when there is no picture to show.
    bool setPicture(const QPixmap &picture);
    const QPixmap &picture() const { return m_picture; }

    // Pointer position in the area's own scale: 15 units per frame width and
    // height, from the inner top-left corner.
    static QPointF toScale(QPoint innerPixel);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    Form1 *m_form;
    QPixmap m_picture;
    bool m_leftPressed = false;
};

} // namespace player
