// The problems panel: the findings of the checks that run with every GO,
// under the report.

#include "app/main_window.h"

#include "app/contents_dock.h"
#include "app/problem_preview.h"
#include "app/problems_model.h"
#include "app/problems_panel.h"
#include "app/show_choice.h"
#include "app/user_settings.h"
#include "app/window_status_bar.h"
#include "check/checked_go.h"
#include "links/link_model.h"
#include "report/page_fragments.h"
#include "view/report_view.h"
#include "view/topic_jump.h"
#include "view/utf8_qstring.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QHeaderView>
#include <QTableView>
#include <QLayout>
#include <QScrollBar>
#include <QUrl>

#include <algorithm>

namespace {

const QString dock_height_key = QStringLiteral("problems/dockHeight");

} // namespace

void MainWindow::createProblemsPanel()
{
    m_problemsDock = new QDockWidget(QStringLiteral("Problems"), this);
    // QMainWindow::saveState() knows a dock by its name; nothing saves the
    // window's state yet, so each start shows the panel under the report.
    m_problemsDock->setObjectName(QStringLiteral("problemsDock"));
    m_problemsDock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable
                                | QDockWidget::DockWidgetFloatable);
    m_problemsDock->setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea);
    m_problemsPanel = new ProblemsPanel(m_problemsDock);
    m_problemsPanel->setObjectName(QStringLiteral("problemsPanel"));
    m_problemsDock->setWidget(m_problemsPanel);
    addDockWidget(Qt::BottomDockWidgetArea, m_problemsDock);
    m_problemsDock->hide(); // until problems are found
    m_problemsPanel->restoreSettings();
    // Tab goes from the report to the window's first control, as it always
    // has; the panel takes the focus by click and by its action.
    for (QWidget *control : m_problemsPanel->findChildren<QWidget *>())
        if (control->focusPolicy() & Qt::TabFocus)
            control->setFocusPolicy(Qt::ClickFocus);
    connect(m_problemsPanel, &ProblemsPanel::topicRequested, this,
            [this](int topic) { showTopicRow(std::size_t(topic) + 1); });
    // The system's program for the file opens it at its start: the preview
    // says the line to go to, or that nothing could open it.
    connect(m_problemsPanel, &ProblemsPanel::openFileRequested, this, [this](const QString &path) {
        m_problemsPanel->preview()->showOpened(openUrl(QUrl::fromLocalFile(path)));
    });
    connect(m_problemsPanel, &ProblemsPanel::countsChanged, this, [this](int errors, int warnings, int notes) {
        if (m_problemsPanel->model()->results())
            m_statusBar->setProblemCounts(errors, warnings, notes);
        else
            m_statusBar->clearProblemCounts();
    });
    // The dock's own close button hides it as the action does.
    connect(m_problemsDock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (!visible && !m_problemsDock->isVisibleTo(this) && !isMinimized() && isVisible())
            action(Command::problems)->setChecked(false);
    });
}

// Shows the panel and takes the focus to it; hides it when it has the focus
// already.
void MainWindow::toggleProblems()
{
    const bool focused = m_problemsPanel->isAncestorOf(QApplication::focusWidget());
    const bool shown = !m_problemsDock->isVisibleTo(this) || !focused;
    action(Command::problems)->setChecked(shown);
    m_problemsDock->setVisible(shown);
    layout()->activate(); // the report takes the room at once
    if (shown)
        m_problemsPanel->setFocus(Qt::ShortcutFocusReason);
    else if (shownView()->isVisible())
        shownView()->setFocus(Qt::OtherFocusReason);
}

// Errors or warnings found bring the panel up, unless the user hid it; notes
// alone wait for the user to ask. It comes up as high as the user left it,
// at first a quarter of the window, so that the report keeps its rows.
void MainWindow::showProblems(const tavrel::CheckedGo &run)
{
    const bool problems
        = run.results ? run.results->counts[std::size_t(tavrel::Severity::error)] > 0
                            || run.results->counts[std::size_t(tavrel::Severity::warning)] > 0
                      : !run.ignore_path.empty();
    if (problems && action(Command::problems)->isChecked() && !m_problemsDock->isVisibleTo(this)) {
        m_problemsDock->show();
        bool remembered = false;
        const int height = UserSettings().value(dock_height_key).toInt(&remembered);
        resizeDocks({m_problemsDock}, {remembered && height > 0 ? height : defaultProblemsHeight()}, Qt::Vertical);
        layout()->activate();
        bringFirstRowsIntoView();
    }
    fillProblemsPanel(std::make_shared<const tavrel::CheckedGo>(run));
}

// With the panel up, a short view can hold no more than the page's
// introduction: it scrolls just far enough for the first rows, which are
// what the user came for. A view already scrolled stays where it is.
void MainWindow::bringFirstRowsIntoView()
{
    QScrollBar *scrollBar = m_reportView->verticalScrollBar();
    if (shownView() != m_reportView || !m_links || m_links->size() == 0 || scrollBar->value() != 0)
        return;
    constexpr std::size_t rows_wanted = 2;
    const std::size_t below = std::min(rows_wanted + 1, m_links->size());
    if (!m_reportView->positionToAnchor(rowAnchor(1)))
        return;
    const int firstTop = scrollBar->value();
    m_reportView->positionToAnchor(rowAnchor(qint64(below)));
    const int belowTop = scrollBar->value();
    // Past the last row, half the view is room enough for it; a first row
    // taller than the view shows from its top.
    const int viewHeight = m_reportView->viewport()->height();
    const int wanted = below > rows_wanted ? belowTop - viewHeight : belowTop - viewHeight / 2;
    scrollBar->setValue(std::clamp(wanted, 0, firstTop));
}

// Room for the panel's bar and a handful of rows, at most a quarter of the
// window: the report's first rows stay in sight below its introduction.
int MainWindow::defaultProblemsHeight() const
{
    constexpr int rows_shown = 5;
    const QTableView *table = m_problemsPanel->table();
    const int wanted = m_problemsPanel->sizeHint().height() - table->sizeHint().height()
                       + table->horizontalHeader()->sizeHint().height()
                       + rows_shown * table->verticalHeader()->defaultSectionSize() + 2 * table->frameWidth()
                       + m_problemsDock->sizeHint().height() - m_problemsPanel->sizeHint().height();
    return std::min(wanted, height() / 4);
}

void MainWindow::rememberProblemsPanel()
{
    m_problemsPanel->rememberSettings();
    if (m_problemsDock->isVisibleTo(this) && !m_problemsDock->isFloating())
        UserSettings().setValue(dock_height_key, m_problemsDock->height());
}

void MainWindow::fillProblemsPanel(const std::shared_ptr<const tavrel::CheckedGo> &run)
{
    m_checksShown = run;
    m_contentsDock->setRun(run);
    m_showChoice->setRun(run);
    if (run && run->results) {
        m_problemsPanel->setResults(run->results, run->outcome.paths);
    } else if (run && !run->ignore_path.empty()) {
        // The project's ignore file is there but could not be read.
        m_problemsPanel->showFailure(fromUtf8(tavrel::file_failure_message) + u' ' + fromUtf8(run->ignore_path)
                                     + QStringLiteral(" (") + fromUtf8(run->ignore_read.error) + u')');
    } else {
        m_problemsPanel->clear();
    }
}
