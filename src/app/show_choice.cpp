#include "app/show_choice.h"

#include "check/checked_go.h"
#include "links/link_model.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>

#include <vector>

ShowChoice::ShowChoice(ReportView *view, Actions actions, QWidget *parent)
    : QObject(parent)
    , m_view(view)
    , m_actions(actions)
    , m_group(new QActionGroup(this))
    , m_shownLabel(new QLabel(parent))
{
    // Checkable actions come checked; the group keeps one of them so only
    // when it sees the change.
    for (QAction *action : {actions.all, actions.withProblems, actions.matchingFind}) {
        action->setChecked(false);
        m_group->addAction(action);
    }
    m_actions.all->setChecked(true);
    m_shownLabel->setObjectName(QStringLiteral("shownTopicsLabel"));
    m_shownLabel->hide();
    connect(m_view, &ReportView::rowsShownChanged, this, &ShowChoice::followView);
}

void ShowChoice::choose(ReportView::RowsShown rows)
{
    m_chosen = rows;
    showChosen();
    // Narrowed to the find text, the find bar is where the text is typed.
    if (rows == ReportView::RowsShown::matchingFind && m_view->page())
        m_view->openFindBar();
}

void ShowChoice::setRun(std::shared_ptr<const tavrel::CheckedGo> run)
{
    m_run = std::move(run);
    if (m_chosen == ReportView::RowsShown::listed)
        showChosen();
}

void ShowChoice::showChosen()
{
    if (m_chosen != ReportView::RowsShown::listed) {
        m_view->showRows(m_chosen);
        return;
    }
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

// The view shows every row again when one it hid is brought into view.
void ShowChoice::followView()
{
    m_chosen = m_view->rowsShown();
    QAction *checked = m_chosen == ReportView::RowsShown::all ? m_actions.all
        : m_chosen == ReportView::RowsShown::listed           ? m_actions.withProblems
                                                              : m_actions.matchingFind;
    checked->setChecked(true);
    const bool narrowed = m_view->page() && m_chosen != ReportView::RowsShown::all;
    m_shownLabel->setVisible(narrowed);
    if (narrowed)
        m_shownLabel->setText(
            QStringLiteral("%1 of %2 topics shown").arg(m_view->shownTopicCount()).arg(m_view->topicCount()));
}
