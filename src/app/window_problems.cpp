// The problems panel: the findings of the checks that run with every GO,
// under the report.

#include "app/main_window.h"

#include "app/problems_panel.h"
#include "check/checked_go.h"
#include "links/link_model.h"
#include "report/page_fragments.h"
#include "view/report_view.h"
#include "view/status_page_view.h"
#include "view/topic_jump.h"
#include "view/utf8_qstring.h"

#include <QAction>
#include <QApplication>
#include <QUrl>

#include <algorithm>

void MainWindow::createProblemsPanel()
{
    m_problemsPanel = new ProblemsPanel(m_client);
    m_problemsPanel->hide(); // until problems are found
    // Tab goes from the report to the window's first control, as it always
    // has; the panel takes the focus by click and by its action.
    for (QWidget *control : m_problemsPanel->findChildren<QWidget *>())
        if (control->focusPolicy() & Qt::TabFocus)
            control->setFocusPolicy(Qt::ClickFocus);
    m_problemsPanel->setObjectName(QStringLiteral("problemsPanel"));
    connect(m_problemsPanel, &ProblemsPanel::topicRequested, this, &MainWindow::showTopicRow);
    connect(m_problemsPanel, &ProblemsPanel::openFileRequested, this,
            [this](const QString &path) { openUrl(QUrl::fromLocalFile(path)); });

    // Shows the panel and takes the focus to it; hides it when it has the
    // focus already.
    m_problemsAction = new QAction(QStringLiteral("Problems"), this);
    m_problemsAction->setCheckable(true);
    m_problemsAction->setChecked(true);
    m_problemsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    m_problemsAction->setToolTip(QStringLiteral("show the problems the checks found, or hide them (")
                                 + m_problemsAction->shortcut().toString(QKeySequence::NativeText) + u')');
    connect(m_problemsAction, &QAction::triggered, this, [this] {
        const bool focused = m_problemsPanel->isAncestorOf(QApplication::focusWidget());
        const bool shown = !m_problemsPanel->isVisibleTo(m_client) || !focused;
        m_problemsAction->setChecked(shown);
        m_problemsPanel->setVisible(shown);
        fitToWindow();
        if (shown)
            m_problemsPanel->setFocus(Qt::ShortcutFocusReason);
        else if (shownView()->isVisible())
            shownView()->setFocus(Qt::OtherFocusReason);
    });
    addAction(m_problemsAction);
}

// The panel takes the foot of the views' place. (A dock of its own would
// serve as well; the views and the panel share the area here.)
void MainWindow::placeProblemsPanel()
{
    if (!m_problemsPanel->isVisibleTo(m_client))
        return;
    const QRect area = m_statusView->geometry();
    const int gap = 6;
    const int height = std::clamp(area.height() / 3, std::min(area.height() / 2, 140), 280);
    m_statusView->resize(area.width(), area.height() - height - gap);
    m_reportView->resize(m_statusView->size());
    m_problemsPanel->setGeometry(area.x(), m_statusView->geometry().bottom() + 1 + gap, area.width(), height);
}

// Problems found bring the panel up, unless the user hid it.
void MainWindow::showProblems(const tavrel::CheckedGo &run)
{
    const bool problems = run.results ? !run.results->findings.empty() : !run.ignore_path.empty();
    if (problems && m_problemsAction->isChecked() && !m_problemsPanel->isVisibleTo(m_client)) {
        m_problemsPanel->show();
        fitToWindow();
    }
    if (run.results) {
        m_problemsPanel->setResults(run.results, run.outcome.paths);
    } else if (!run.ignore_path.empty()) {
        // The project's ignore file is there but could not be read.
        m_problemsPanel->showFailure(fromUtf8(tavrel::file_failure_message) + u' ' + fromUtf8(run.ignore_path)
                                     + QStringLiteral(" (") + fromUtf8(run.ignore_read.error) + u')');
    }
}

// The finding's topic row comes to the top of the report, as a jump brings it.
void MainWindow::showTopicRow(int topic)
{
    if (m_links && topic >= 0 && std::size_t(topic) < m_links->size() && shownView() == m_reportView)
        m_reportView->positionToAnchor(rowAnchor(topic + 1));
}
