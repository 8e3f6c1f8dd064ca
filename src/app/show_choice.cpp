#include "app/show_choice.h"

#include "check/checked_go.h"
#include "links/link_model.h"
#include "view/report_view.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenu>

#include <vector>

ShowChoice::ShowChoice(ReportView *view, QWidget *parent)
    : QObject(parent)
    , m_view(view)
    , m_menu(new QMenu(QStringLiteral("Show"), parent))
    , m_group(new QActionGroup(this))
    , m_shownLabel(new QLabel(parent))
{
    m_menu->setObjectName(QStringLiteral("showMenu"));
    const auto choice = [this](const QString &text, const QString &hint) {
        QAction *action = m_menu->addAction(text);
        action->setCheckable(true);
        action->setToolTip(hint);
        m_group->addAction(action);
        connect(action, &QAction::triggered, this, [this, action] { choose(action); });
        return action;
    };
    m_all = choice(QStringLiteral("All Topics"), QStringLiteral("show every topic row of the report"));
    m_withProblems = choice(QStringLiteral("Topics with Problems"),
                            QStringLiteral("show only the rows of topics that the checks found problems in"));
    m_matchingFind = choice(QStringLiteral("Topics Matching the Find Text"),
                            QStringLiteral("show only the rows whose topic, links out or links in show the find text"));
    m_all->setChecked(true);
    m_shownLabel->setObjectName(QStringLiteral("shownTopicsLabel"));
    m_shownLabel->hide();
    connect(m_view, &ReportView::rowsShownChanged, this, &ShowChoice::followView);
}

void ShowChoice::choose(QAction *chosen)
{
    chosen->setChecked(true);
    showChosen();
    // Narrowed to the find text, the find bar is where the text is typed.
    if (chosen == m_matchingFind && m_view->page())
        m_view->openFindBar();
}

void ShowChoice::setRun(std::shared_ptr<const tavrel::CheckedGo> run)
{
    m_run = std::move(run);
    if (m_withProblems->isChecked())
        showChosen();
}

void ShowChoice::showChosen()
{
    if (m_all->isChecked()) {
        m_view->showRows(ReportView::RowsShown::all);
    } else if (m_matchingFind->isChecked()) {
        m_view->showRows(ReportView::RowsShown::matchingFind);
    } else {
        // The findings of the report shown: a run's model is the view's.
        std::vector<bool> listed;
        if (m_run && m_run->results && m_run->outcome.model) {
            listed.assign(m_run->outcome.model->size(), false);
            for (const tavrel::Finding &finding : m_run->results->findings)
                if (finding.topic_index >= 0 && std::size_t(finding.topic_index) < listed.size())
                    listed[std::size_t(finding.topic_index)] = true;
        }
        m_view->showRows(ReportView::RowsShown::listed, std::move(listed));
    }
}

// The view shows every row again when one it hid is brought into view.
void ShowChoice::followView()
{
    if (m_view->rowsShown() == ReportView::RowsShown::all)
        m_all->setChecked(true);
    const bool narrowed = m_view->page() && m_view->rowsShown() != ReportView::RowsShown::all;
    m_shownLabel->setVisible(narrowed);
    if (narrowed)
        m_shownLabel->setText(
            QStringLiteral("%1 of %2 topics shown").arg(m_view->shownTopicCount()).arg(m_view->topicCount()));
}
