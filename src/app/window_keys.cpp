// The keys people expect beside the window's buttons, and their hints.

#include "app/main_window.h"

#include "app/entry_edit.h"
#include "app/up_down.h"
#include "view/html_viewer.h"
#include "view/report_view.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

namespace {

QString keyNames(const QList<QKeySequence> &keys)
{
    QStringList names;
    for (const QKeySequence &key : keys)
        names << key.toString(QKeySequence::NativeText);
    return names.join(QStringLiteral(", "));
}

// A window-wide shortcut that runs the action.
template<typename Action>
void addKeys(QWidget *window, const QList<QKeySequence> &keys, Action action)
{
    auto *shortcut = new QShortcut(window);
    shortcut->setKeys(keys);
    QObject::connect(shortcut, &QShortcut::activated, window, action);
}

// The hint keeps its text and gains the keys' description on a line of its own.
void addToHint(QWidget *control, const QString &keys)
{
    control->setToolTip(control->toolTip().isEmpty() ? keys : control->toolTip() + u'\n' + keys);
}

} // namespace

void TForm1::addWindowKeys()
{
    // The keys press the buttons, so that whatever disables a button also
    // silences its keys.
    connect(Edit1, &QLineEdit::returnPressed, go_button, &QPushButton::click);
    connect(jump_edit, &QLineEdit::returnPressed, jump_button, &QPushButton::click);

    const QList<QKeySequence> goAgain{QKeySequence(Qt::Key_F5)};
    const QList<QKeySequence> copyAll{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)};
    const QList<QKeySequence> zoomIn{QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)};
    const QList<QKeySequence> zoomOut{QKeySequence::ZoomOut};
    const QList<QKeySequence> zoomReset{QKeySequence(Qt::CTRL | Qt::Key_0)};
    const QList<QKeySequence> save{QKeySequence::Save};
    const QList<QKeySequence> printDialog{QKeySequence::Print};

    addKeys(this, goAgain, [this] { go_button->click(); });
    addKeys(this, copyAll, [this] { copy_all_button->click(); });
    // The up arrow makes the page smaller.
    addKeys(this, zoomIn, [this] { text_updown->downArrow()->click(); });
    addKeys(this, zoomOut, [this] { text_updown->upArrow()->click(); });
    addKeys(this, zoomReset, [this] { text_updown->returnToStart(); });
    addKeys(this, save, [this] { saveShownPage(); });
    addKeys(this, printDialog, [this] { printWithDialog(); });

    addToHint(go_button, keyNames(goAgain) + QStringLiteral(", or Enter in the folder box"));
    addToHint(jump_button, QStringLiteral("Enter in the number box"));
    addToHint(copy_all_button, keyNames(copyAll) + QStringLiteral("\n") + keyNames(save)
                                   + QStringLiteral(": save the page as an HTML file"));
    addToHint(print_button, QStringLiteral("prints on the default printer\n") + keyNames(printDialog)
                                + QStringLiteral(": choose the printer, or print to a PDF file"));
    addToHint(text_updown, QStringLiteral("bigger ") + keyNames({zoomIn.front()}) + QStringLiteral(", smaller ")
                               + keyNames(zoomOut) + QStringLiteral(", 100% ") + keyNames(zoomReset));
    addToHint(choose_button, QStringLiteral("choose the project's .hmxp file\n"
                                            "or drop the project folder or the file on the window"));

    // The page views take the focus by click only, and Tab leaves them.
    for (QWidget *view : {static_cast<QWidget *>(html_viewer), static_cast<QWidget *>(report_view)}) {
        view->setFocusPolicy(Qt::ClickFocus);
        QWidget::setTabOrder(jump_edit, view);
        view->installEventFilter(this);
    }
}

// Tab and Shift+Tab in the report view move on to the window's next or
// previous control instead of through the links of the page.
bool TForm1::passTabOn(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    if (key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && key->modifiers() & Qt::ShiftModifier))
        return focusNextPrevChild(false);
    if (key->key() == Qt::Key_Tab)
        return focusNextPrevChild(true);
    return false;
}
