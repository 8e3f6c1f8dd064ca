/*
 * Keeps a number within a range and lets two stacked arrow buttons change it. Presses,
 * returnToStart and moveTo all hand a difference to step, which alone changes the position after
 * construction and emits clicked.
 */
#include "app/up_down.h"

#include <QEvent>
#include <QToolButton>

UpDown::UpDown(int minimum, int maximum, int increment, int position, QWidget *parent)
    : QWidget(parent)
    , m_up(new QToolButton(this))
    , m_down(new QToolButton(this))
    , m_minimum(minimum)
    , m_maximum(maximum)
    , m_increment(increment)
    , m_position(position)
    , m_start(position)
{
    for (QToolButton *arrow : {m_up, m_down}) {
        arrow->setAutoRepeat(true);
        arrow->setFocusPolicy(Qt::NoFocus);
    }
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    connect(m_up, &QToolButton::clicked, this, [this] { step(m_increment); });
    connect(m_down, &QToolButton::clicked, this, [this] { step(-m_increment); });
}

void UpDown::returnToStart()
{
    if (isEnabled())
        step(m_start - m_position);
}

void UpDown::moveTo(int position)
{
    step(std::clamp(position, m_minimum, m_maximum) - m_position);
}

void UpDown::step(int delta)
{
    // Near an end the step is cut short: with maximum 10, position 9 and increment 3 give 10.
    const int next = std::clamp(m_position + delta, m_minimum, m_maximum);
    if (next == m_position)
        return;
    // Stored before the signal, so that a slot reading position() gets the new value.
    m_position = next;
    emit clicked();
}

void UpDown::resizeEvent(QResizeEvent *)
{
    // An odd height leaves the spare pixel to the down arrow: 25 splits into 12 and 13.
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    m_down->setGeometry(0, half, width(), height() - half);
}

void UpDown::changeEvent(QEvent *event)
{
    // Tooltips of the arrows follow the control's hint.
    if (event->type() == QEvent::ToolTipChange) {
        m_up->setToolTip(toolTip());
        m_down->setToolTip(toolTip());
    }
    QWidget::changeEvent(event);
}
