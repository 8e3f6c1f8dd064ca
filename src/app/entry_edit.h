#pragma once

#include <QLineEdit>

// A one-line edit box that never selects its text by itself on entry and
// tells when the user enters it (not when its window comes to the front). A selection that a handler of
// entered makes survives the click that brought the focus.
class EntryEdit : public QLineEdit
{
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

signals:
    void entered();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_keepEntrySelection = false;
};
