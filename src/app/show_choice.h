#pragma once

#include "view/report_view.h"

#include <QObject>

#include <memory>

namespace tavrel {
struct CheckedGo;
}

class QAction;
class QActionGroup;
class QLabel;

// The choice of the topic rows the report shows: all topics, the topics with
// problems (a finding of the last GO's checks) or the topics matching the
// find text, one of three checkable actions. It narrows only the rows on
// screen; a label for the status bar says how many of the topics show while
// it narrows them.
class ShowChoice : public QObject
{
    Q_OBJECT

public:
    struct Actions
    {
        QAction *all;
        QAction *withProblems;
        QAction *matchingFind;
    };
    ShowChoice(ReportView *view, Actions actions, QWidget *parent);

    QLabel *shownLabel() const { return m_shownLabel; }

    // What the actions run; their check marks follow.
    void choose(ReportView::RowsShown rows);
    // The findings that tell the topics with problems; null while a GO runs.
    void setRun(std::shared_ptr<const tavrel::CheckedGo> run);

private:
    void showChosen();
    void followView();

    ReportView *m_view;
    std::shared_ptr<const tavrel::CheckedGo> m_run;
    Actions m_actions;
    QActionGroup *m_group;
    ReportView::RowsShown m_chosen = ReportView::RowsShown::all;
    QLabel *m_shownLabel;
};
