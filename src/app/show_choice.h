#pragma once

#include <QObject>

#include <memory>

namespace tavrel {
struct CheckedGo;
}

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class ReportView;

// The "Show" choice of the View menu: all topics, the topics with problems
// (a finding of the last GO's checks) or the topics matching the find text.
// It narrows only the rows on screen; a label for the status bar says how
// many of the topics show while it narrows them.
class ShowChoice : public QObject
{
    Q_OBJECT

public:
    ShowChoice(ReportView *view, QWidget *parent);

    QMenu *menu() const { return m_menu; }
    QAction *allAction() const { return m_all; }
    QAction *withProblemsAction() const { return m_withProblems; }
    QAction *matchingFindAction() const { return m_matchingFind; }
    QLabel *shownLabel() const { return m_shownLabel; }

    // The findings that tell the topics with problems; null while a GO runs.
    void setRun(std::shared_ptr<const tavrel::CheckedGo> run);

private:
    void choose(QAction *chosen);
    void showChosen();
    void followView();

    ReportView *m_view;
    std::shared_ptr<const tavrel::CheckedGo> m_run;
    QMenu *m_menu;
    QActionGroup *m_group;
    QAction *m_all;
    QAction *m_withProblems;
    QAction *m_matchingFind;
    QLabel *m_shownLabel;
};
