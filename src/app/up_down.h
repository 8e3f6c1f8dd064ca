#pragma once

#include <QWidget>

class QToolButton;

// A pair of arrow buttons that step a position between a minimum and a
// maximum without wrapping. The up arrow raises the position. clicked is
// emitted after each press that changed the position; a press at an end of
// the range changes nothing. Held down, an arrow repeats.
class UpDown : public QWidget
{
    Q_OBJECT

public:
    UpDown(int minimum, int maximum, int increment, int position, QWidget *parent = nullptr);

    int position() const { return m_position; }
    // Back to the position it was made with, as a press would: only when
    // enabled, and clicked only when the position changes.
    void returnToStart();
    // To the position, kept within the range, as presses would take it there.
    void moveTo(int position);
    QToolButton *upArrow() const { return m_up; }
    QToolButton *downArrow() const { return m_down; }

signals:
    void clicked();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void step(int delta);

    QToolButton *m_up;
    QToolButton *m_down;
    int m_minimum;
    int m_maximum;
    int m_increment;
    int m_position;
    const int m_start;
};
