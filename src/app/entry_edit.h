#pragma once

#include <QLineEdit>

// A one-line edit box that never selects its text by itself on entry and
// tells when it receives the keyboard focus.
class EntryEdit : public QLineEdit
{
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

signals:
    void entered();

protected:
    void focusInEvent(QFocusEvent *event) override;
};
