#include "picturebox.h"

#include "form1.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace player {

namespace {

// One frame (512 x 384 pixels) spans 15 x 15 units of the area's own scale.
constexpr int kUnitsPerFrame = 15;

QPoint pixelAt(QPointF position)
{
    return {static_cast<int>(std::floor(position.x())), static_cast<int>(std::floor(position.y()))};
}

} // namespace

PictureBox::PictureBox(Form1 *form)
    : QFrame(form), m_form(form)
{
    setObjectName(QStringLiteral("Picture1"));
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

bool PictureBox::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    // Painted now, so the frame reaches the screen with this pass and not
    // only after the wait that follows it.
    repaint(contentsRect());
    return !picture.isNull();
}

QPointF PictureBox::toScale(QPoint innerPixel)
{
    // Multiples of 15/512 and 15/384 are exact in single precision.
    const float x = static_cast<float>(innerPixel.x() * kUnitsPerFrame) / static_cast<float>(kFrameSize.width());
    const float y = static_cast<float>(innerPixel.y() * kUnitsPerFrame) / static_cast<float>(kFrameSize.height());
    return {x, y};
}

void PictureBox::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setClipRect(contentsRect());
    painter.drawPixmap(contentsRect().topLeft(), m_picture);
}

void PictureBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        m_form->KeyPress(kEscCode);
        return;
    }
    // Keys that type nothing (Shift, arrows, function keys) are no key press.
    const QString text = event->text();
    if (text.isEmpty()) {
        QFrame::keyPressEvent(event);
        return;
    }
    for (QChar character : text)
        m_form->KeyPress(static_cast<std::int16_t>(character.unicode()));
}

void PictureBox::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pixel = pixelAt(event->position());
    // The edge reports nothing; while a button is held the area keeps the
    // pointer and reports wherever it goes.
    if (!contentsRect().contains(pixel) && event->buttons() == Qt::NoButton)
        return;
    const QPointF scaled = toScale(pixel - contentsRect().topLeft());
    m_form->MouseMove(static_cast<float>(scaled.x()), static_cast<float>(scaled.y()));
}

void PictureBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_leftPressed = true;
}

void PictureBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_leftPressed)
        return;
    m_leftPressed = false;
    if (rect().contains(pixelAt(event->position())))
        m_form->Click();
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_leftPressed = false;
    m_form->DblClick();
}

} // namespace player
