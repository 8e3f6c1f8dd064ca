#pragma once

#include <QDockWidget>

#include <memory>

namespace tavrel {
struct CheckedGo;
}

class QLabel;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The table of contents beside the report: its captions in their order and
// depth, an entry that names no topic marked, and a second list of the
// topics of the Topics folder itself that it does not list. Activating an
// entry or a topic asks for the topic's row.
class ContentsDock : public QDockWidget
{
    Q_OBJECT

public:
    explicit ContentsDock(QWidget *parent = nullptr);

    // The contents of the run's project; null, or a run without them, leaves
    // the dock empty, saying why.
    void setRun(std::shared_ptr<const tavrel::CheckedGo> run);

    // Shows the dock and takes the focus into it; from inside it, hides it.
    void toggle();
    QTabWidget *tabs() const { return m_tabs; }
    QTreeWidget *contentsTree() const { return m_contentsTree; }
    QTreeWidget *leftOutList() const { return m_leftOutList; }
    // Why the tree is empty: no GO yet, no table of contents, or one that cannot be read.
    QLabel *emptyLabel() const { return m_emptyLabel; }

    // The dock's place and width for the next start.
    void rememberSettings() const;
    void restoreSettings();

signals:
    // The topic, by its place in the inventory.
    void topicRequested(int topic);
    // The dock came up or went, by toggle(), its own close button or the
    // settings remembered.
    void shownChanged(bool shown);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Fills the lists for the run, once the dock shows: tens of thousands
    // of entries take a while, and a hidden dock need not hold up a GO.
    void fillWhenShown();
    void fillContents();
    void fillLeftOut();
    void activate(const QTreeWidgetItem *item);
    QTreeWidget *currentList() const;

    std::shared_ptr<const tavrel::CheckedGo> m_run;
    bool m_filled = false;   // the lists show m_run
    bool m_widthSet = false; // shown at its first width, or the one remembered
    QTabWidget *m_tabs;
    QTreeWidget *m_contentsTree;
    QTreeWidget *m_leftOutList;
    QLabel *m_emptyLabel;
};
