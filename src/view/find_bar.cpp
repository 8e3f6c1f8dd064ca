/*
 * Keeps the list of matching rows and an index into it, and reports changes through signals.
 * Typing runs a fresh search, which picks the first match from the top of the view on; stepping
 * moves the index round the list. Both end in showMatch, which updates the count before the view
 * is told.
 */
#include "view/find_bar.h"

#include "view/page_search.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

FindBar::FindBar(std::function<std::size_t()> firstRowShown, QWidget *parent)
    : QWidget(parent)
    , m_firstRowShown(std::move(firstRowShown))
    , m_edit(new QLineEdit(this))
    , m_count(new QLabel(this))
{
    setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addWidget(new QLabel(QStringLiteral("Find:"), this));
    m_edit->setMinimumWidth(200);
    layout->addWidget(m_edit);
    m_count->setMinimumWidth(90);
    layout->addWidget(m_count);
    hide();
    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString &text) { find(text); });
    connect(m_edit, &QLineEdit::returnPressed, this, [this] { findNext(); });
}

void FindBar::setPage(const PageRowTexts *texts)
{
    m_texts = texts;
    // Row numbers belong to the page they were found in. With the list empty, the next findNext
    // searches the new page.
    m_rows.clear();
    m_current = -1;
}

void FindBar::open()
{
    show();
    raise();
    m_edit->setFocus(Qt::ShortcutFocusReason);
    m_edit->selectAll();
}

void FindBar::dismiss()
{
    if (!isVisible())
        return;
    hide();
    m_current = -1;
    emit dismissed();
}

std::optional<std::size_t> FindBar::currentRow() const
{
    if (m_current < 0)
        return std::nullopt;
    return m_rows[std::size_t(m_current)];
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            dismiss();
            return true;
        }
        if (key == QKeySequence::FindNext || key == QKeySequence::FindPrevious) {
            findNext(key == QKeySequence::FindPrevious);
            return true;
        }
        // Handled before the line edit sees it, or its returnPressed would step forwards.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && key->modifiers().testFlag(Qt::ShiftModifier)) {
            findNext(true);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

int FindBar::find(const QString &text)
{
    // setText does not emit textEdited, so this does not start a second search.
    if (m_edit->text() != text)
        m_edit->setText(text);
    m_text = text;
    // At this point text() is already the new one, while currentRow() still answers from the
    // search before.
    emit searched();
    m_rows = m_texts ? rows_showing(m_texts->rows(), text.toStdString()) : std::vector<std::size_t>{};
    if (m_rowSearched)
        std::erase_if(m_rows, [&](std::size_t row) { return !m_rowSearched(row); });
    m_current = -1;
    if (!m_rows.empty()) {
        // The first match from the row at the top of the view on.
        const auto from = std::lower_bound(m_rows.begin(), m_rows.end(), m_firstRowShown());
        // With matches in rows 2, 7 and 9 and row 5 at the top, index 1 is chosen; with row 10 at
        // the top the search wraps to index 0. The rows must be in ascending order for this.
        m_current = from == m_rows.end() ? 0 : int(from - m_rows.begin());
    }
    showMatch();
    return int(m_rows.size());
}

void FindBar::findNext(bool backwards)
{
    if (m_rows.empty()) {
        find(m_edit->text());
        return;
    }
    const int count = int(m_rows.size());
    // Going back adds count - 1 because the remainder of a negative number is negative in C++:
    // from index 0 of 5, (0 + 4) % 5 gives 4.
    m_current = (m_current + (backwards ? count - 1 : 1)) % count;
    showMatch();
}

void FindBar::showMatch()
{
    m_count->setText(status());
    emit matchChanged();
}

QString FindBar::status() const
{
    // Without a match m_current is -1, which gives "0 of 0".
    return QStringLiteral("%1 of %2").arg(m_current + 1).arg(m_rows.size());
}
