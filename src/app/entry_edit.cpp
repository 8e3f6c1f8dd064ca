#include "app/entry_edit.h"

#include <QFocusEvent>
#include <QMouseEvent>

void EntryEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // Back from a completion list while typing: the typing goes on. The
    // window coming back to the front is no entering either.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    deselect(); // Qt selects all on Tab entry; this box does not
    emit entered();
    m_keepEntrySelection = event->reason() == Qt::MouseFocusReason && hasSelectedText();
}

void EntryEdit::mousePressEvent(QMouseEvent *event)
{
    if (m_keepEntrySelection)
        return event->accept();
    QLineEdit::mousePressEvent(event);
}

void EntryEdit::mouseMoveEvent(QMouseEvent *event)
{
    if (m_keepEntrySelection)
        return event->accept();
    QLineEdit::mouseMoveEvent(event);
}

void EntryEdit::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_keepEntrySelection) {
        m_keepEntrySelection = false;
        return event->accept();
    }
    QLineEdit::mouseReleaseEvent(event);
}
