#include "app/entry_edit.h"

void EntryEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    deselect(); // Qt selects all on Tab entry; this box does not
    emit entered();
}
