// Moving about the report: back and forward through the rows shown by
// links, jumps and other parts of the window, and the names the jump box
// takes besides row numbers.

#include "app/entry_edit.h"
#include "app/main_window.h"
#include "links/link_model.h"
#include "view/report_view.h"
#include "view/topic_jump.h"
#include "view/topic_names.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>

namespace {

// The mouse's back and forward buttons anywhere in the window.
class NavigationButtons : public QObject
{
public:
    NavigationButtons(QWidget *window, QAction *back, QAction *forward)
        : QObject(window), m_window(window), m_back(back), m_forward(forward)
    {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType()
            || static_cast<QWidget *>(watched)->window() != m_window)
            return false;
        const Qt::MouseButton button = static_cast<QMouseEvent *>(event)->button();
        QAction *action = button == Qt::BackButton ? m_back : button == Qt::ForwardButton ? m_forward : nullptr;
        if (!action)
            return false;
        action->trigger(); // does nothing while disabled
        return true;
    }

private:
    QWidget *m_window;
    QAction *m_back;
    QAction *m_forward;
};

} // namespace

void MainWindow::setUpNavigation()
{
    qApp->installEventFilter(new NavigationButtons(this, action(Command::back), action(Command::forward)));
    connect(m_reportView, &ReportView::linkActivated, this, [this](const QString &address) {
        if (!m_links)
            return;
        const std::int32_t topic = m_links->topic_index().find_ignoring_case(address.toStdString());
        if (topic != tavrel::no_topic)
            showTopicRow(std::size_t(topic) + 1);
    });
    connect(m_jumpEdit, &QLineEdit::textEdited, this, &MainWindow::offerJumpCompletions);
}

void MainWindow::showTopicRow(std::size_t row)
{
    if (!m_links || row == 0 || row > m_links->size() || shownView() != m_reportView)
        return;
    const ReportPlace from = m_reportView->place();
    if (!m_reportView->positionToAnchor(rowAnchor(qint64(row))))
        return;
    m_history.recordMove(from);
    m_reportView->flashRow(row);
    updateActions();
}

void MainWindow::goBack()
{
    if (const std::optional<ReportPlace> place = m_history.goBack(m_reportView->place())) {
        m_reportView->showPlace(*place);
        m_reportView->flashRow(place->row);
    }
    updateActions();
}

void MainWindow::goForward()
{
    if (const std::optional<ReportPlace> place = m_history.goForward(m_reportView->place())) {
        m_reportView->showPlace(*place);
        m_reportView->flashRow(place->row);
    }
    updateActions();
}

// A new page: its places and names mean nothing on the next.
void MainWindow::forgetPageNavigation()
{
    m_history.clear();
    updateActions();
    m_lastJumpName.clear();
    m_lastJumpRow = 0;
    m_jumpEdit->setCompleter(nullptr);
    delete m_jumpCompleter;
    m_jumpCompleter = nullptr;
}

// Backspace in the report goes back, as in a browser.
bool MainWindow::goBackOnBackspace(QObject *watched, QEvent *event)
{
    if (watched != m_reportView || event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Backspace || key->modifiers() != Qt::NoModifier)
        return false;
    action(Command::back)->trigger();
    return true;
}

// The names are gathered when the first one is typed: most reports are
// never jumped through by name.
void MainWindow::offerJumpCompletions()
{
    if (m_jumpCompleter || !m_links)
        return;
    const QString text = m_jumpEdit->text();
    m_jumpCompleter = new TopicNameCompleter(topicNames(*m_links, m_reportView->rowTexts()), this);
    m_jumpCompleter->setMaxVisibleItems(12);
    // Thousands of names can begin with the first letter: one line each.
    if (auto *list = qobject_cast<QListView *>(m_jumpCompleter->popup()))
        list->setUniformItemSizes(true);
    // The box is narrow; the names are not.
    m_jumpCompleter->popup()->setMinimumWidth(m_jumpEdit->fontMetrics().averageCharWidth() * 40);
    m_jumpEdit->setCompleter(m_jumpCompleter);
    m_jumpCompleter->setCompletionPrefix(text);
    if (!text.isEmpty())
        m_jumpCompleter->complete();
}
