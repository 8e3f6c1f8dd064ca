/*
 * Shows a run's table of contents as a tree and, in a second tab, the topics it leaves out.
 * setRun() keeps the run, and fillWhenShown() builds both lists, at once if the dock is visible
 * and otherwise from showEvent(); m_filled limits this to one build per run. Each list item
 * carries its topic's number in Qt::UserRole, which activate() reads to emit topicRequested().
 * Showing and hiding is reported through shownChanged(), and m_widthSet keeps the first width from
 * replacing one already set.
 */
#include "app/contents_dock.h"

#include "app/user_settings.h"
#include "check/checked_go.h"
#include "check/table_of_contents.h"
#include "check/toc_coverage_checks.h"
#include "links/link_model.h"
#include "view/page_search.h"
#include "view/utf8_qstring.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// rememberSettings() writes under these keys and restoreSettings() reads them; a changed key loses
// what users have stored.
const QString shown_key = QStringLiteral("contents/shown");
const QString width_key = QStringLiteral("contents/width");
// An entry that names no topic stands out as the report's broken links do.
const QColor broken_red(192, 0, 0);
// A lower bound in pixels: a dock 250 wide grows to 330, one 400 wide stays.
constexpr int first_width = 330;

QString quoted(std::string_view text)
{
    return u'"' + fromUtf8(text) + u'"';
}

// What an item of the tree is, for its tooltip and for screen readers.
QString itemDescription(const tavrel::TableOfContentsItem &item, const tavrel::TopicTable &topics, std::int32_t topic)
{
    // Must come first: the next case uses the topic as an index, which needs a topic that was
    // found.
    if (item.topic_entry >= 0 && topic == tavrel::no_topic)
        return QStringLiteral("names no topic: ") + quoted(item.href);
    if (item.topic_entry >= 0)
        return QStringLiteral("topic ") + quoted(item.href) + QStringLiteral(", ")
            + fromUtf8(tavrel::topic_file_path(topics, std::size_t(topic)));
    // Tested before the type, so an entry without a target is a heading whatever its type says.
    if (item.href.empty())
        return QStringLiteral("heading");
    if (item.type == "weblink")
        return QStringLiteral("web link to ") + quoted(item.href);
    return QStringLiteral("entry of type ") + quoted(item.type) + QStringLiteral(" for ") + quoted(item.href);
}

// A screen reader reads the table as rows: the level gives the depth the
// eye sees.
void describe(QTreeWidgetItem *node, const QString &description, std::size_t depth)
{
    node->setToolTip(0, description);
    // Depth 0 is read out as "level 1". The number is filled in before the description is added,
    // so a "%1" in an href stays as it is.
    node->setData(0, Qt::AccessibleDescriptionRole, QStringLiteral("level %1: ").arg(depth + 1) + description);
}

} // namespace

ContentsDock::ContentsDock(QWidget *parent)
    : QDockWidget(QStringLiteral("Contents"), parent)
    , m_tabs(new QTabWidget(this))
    , m_contentsTree(new QTreeWidget)
    , m_leftOutList(new QTreeWidget)
    , m_emptyLabel(new QLabel)
{
    // The window benchmark finds the dock by this name, and Qt uses it to tell docks apart when it
    // saves a window's state.
    setObjectName(QStringLiteral("contentsDock"));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    m_tabs->setObjectName(QStringLiteral("contentsTabs"));

    m_contentsTree->setObjectName(QStringLiteral("contentsTree"));
    m_contentsTree->setAccessibleName(QStringLiteral("Contents"));
    m_contentsTree->setHeaderHidden(true);
    // Lets Qt measure one row instead of each, which matters with tens of thousands of entries.
    // The rows must then all have the same height.
    m_contentsTree->setUniformRowHeights(true);
    m_leftOutList->setObjectName(QStringLiteral("leftOutList"));
    m_leftOutList->setAccessibleName(QStringLiteral("Not in contents"));
    m_leftOutList->setHeaderLabels({QStringLiteral("Topic"), QStringLiteral("Title")});
    m_leftOutList->setRootIsDecorated(false);
    m_leftOutList->setUniformRowHeights(true);
    m_leftOutList->setToolTip(
        QStringLiteral("The topics of the Topics folder itself that no entry of the table of contents names"));
    m_emptyLabel->setObjectName(QStringLiteral("contentsEmptyLabel"));
    m_emptyLabel->setWordWrap(true);
    m_emptyLabel->setMargin(6);

    auto *contentsPage = new QWidget;
    auto *layout = new QVBoxLayout(contentsPage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_emptyLabel);
    layout->addWidget(m_contentsTree, 1);
    // The order of the tabs is fixed: currentList() and the fill methods use 0 for the tree and 1
    // for the topics left out. Adding the pages also makes them descendants of the dock, so the
    // findChildren() loop below must come later.
    m_tabs->addTab(contentsPage, QStringLiteral("Contents"));
    m_tabs->addTab(m_leftOutList, QStringLiteral("Not in contents"));
    setWidget(m_tabs);

    for (QTreeWidget *list : {m_contentsTree, m_leftOutList})
        connect(list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) { activate(item); });
    // Tab goes from the report to the window's first control, as it always
    // has; the dock takes the focus by click and by its action.
    for (QWidget *control : findChildren<QWidget *>())
        if (control->focusPolicy() & Qt::TabFocus)
            control->setFocusPolicy(Qt::ClickFocus);

    // The tab bar takes no focus of its own (see above): Ctrl+Page Down and
    // Ctrl+Page Up go from list to list.
    for (const auto &[keys, step] : {std::pair{QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
                                     std::pair{QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1}}) {
        auto *switchTab = new QAction(this);
        switchTab->setShortcut(keys);
        // The keys work only while the focus is in the dock, which leaves them free for the rest
        // of the window.
        switchTab->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // "step = step" makes a copy, as C++17 lambdas cannot capture a structured binding by
        // name.
        connect(switchTab, &QAction::triggered, this, [this, step = step] {
            int tab = m_tabs->currentIndex();
            // Adding the count keeps the result from going negative: from tab 0, step -1 gives (0
            // - 1 + 2) % 2 = 1. Disabled tabs are passed over, and coming back to the current tab
            // ends the search.
            do
                tab = (tab + step + m_tabs->count()) % m_tabs->count();
            while (!m_tabs->isTabEnabled(tab) && tab != m_tabs->currentIndex());
            m_tabs->setCurrentIndex(tab);
            currentList()->setFocus(Qt::TabFocusReason);
        });
        addAction(switchTab);
    }

    // The dock's own close button hides it as toggle() does.
    connect(this, &QDockWidget::visibilityChanged, this, [this] {
        // Qt also sends this signal when the window itself is hidden or minimized, which is no
        // closing of the dock. isVisibleTo() stays true for a dock that is merely behind another
        // one's tab.
        if (parentWidget() && parentWidget()->isVisible() && !parentWidget()->isMinimized())
            emit shownChanged(isVisibleTo(parentWidget()));
    });
    // Hidden explicitly, so that it does not come up along with its window. The null run is filled
    // in even so and sets the label's first text.
    hide();
    setRun(nullptr);
}

void ContentsDock::toggle()
{
    const bool focused = isAncestorOf(QApplication::focusWidget());
    // A hidden dock is shown, a shown one without the focus stays and takes it, and only one
    // holding the focus is hidden.
    const bool shown = !isVisibleTo(parentWidget()) || !focused;
    setVisible(shown);
    // setVisible() may already have sent this through visibilityChanged, so receivers must cope
    // with hearing the same state twice.
    emit shownChanged(shown);
    if (shown) {
        // At first as wide as both tabs' titles, or as the user left it.
        if (auto *window = qobject_cast<QMainWindow *>(parentWidget()); window && !m_widthSet) {
            // Once only: later calls leave the width as the user has made it.
            m_widthSet = true;
            window->resizeDocks({this}, {std::max(width(), first_width)}, Qt::Horizontal);
        }
        raise();
        currentList()->setFocus(Qt::ShortcutFocusReason);
    } else if (parentWidget()) {
        // The list that had the focus is now hidden, so the window takes it.
        parentWidget()->setFocus(Qt::OtherFocusReason);
    }
}

QTreeWidget *ContentsDock::currentList() const
{
    return m_tabs->currentIndex() == 0 ? m_contentsTree : m_leftOutList;
}

// The shared pointer keeps the run alive until the dock is shown. Until then a hidden dock still
// holds the items of the run before.
void ContentsDock::setRun(std::shared_ptr<const tavrel::CheckedGo> run)
{
    m_run = std::move(run);
    m_filled = false;
    fillWhenShown();
}

void ContentsDock::showEvent(QShowEvent *event)
{
    QDockWidget::showEvent(event);
    fillWhenShown();
}

void ContentsDock::fillWhenShown()
{
    // A null run does not wait for the dock to show: emptying the lists is quick, and it lets go
    // of the old run's items.
    if (m_filled || (!isVisible() && m_run))
        return;
    // Set before the filling, so a show event that arrives meanwhile does not start it again.
    m_filled = true;
    fillContents();
    fillLeftOut();
}

void ContentsDock::fillContents()
{
    m_contentsTree->clear();
    const tavrel::TableOfContents *contents = m_run ? m_run->contents.get() : nullptr;
    const tavrel::LinkModel *model = m_run ? m_run->outcome.model.get() : nullptr;
    QString why;
    if (!contents || !model)
        why = QStringLiteral("GO shows the table of contents of the project here.");
    else if (contents->state == tavrel::TableOfContents::State::absent)
        why = QStringLiteral("This project has no table of contents (") + fromUtf8(tavrel::table_of_contents_path)
            + QStringLiteral(").");
    else if (contents->state == tavrel::TableOfContents::State::unreadable)
        why = QStringLiteral("The table of contents cannot be read: ") + fromUtf8(contents->error);
    else if (contents->items.empty())
        why = QStringLiteral("The table of contents has no entries.");
    m_emptyLabel->setText(why);
    // With entries to show, the text is empty and the label gives its room to the tree.
    m_emptyLabel->setVisible(!why.isEmpty());
    // Takes away the last run's count of broken entries, also when the method returns just below.
    m_tabs->setTabText(0, QStringLiteral("Contents"));
    if (!contents || contents->state != tavrel::TableOfContents::State::read)
        return;

    const tavrel::TopicTable &topics = model->topic_table();
    const QIcon brokenIcon = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    // Gathered first and added in one call, so the tree updates once and not for each entry.
    QList<QTreeWidgetItem *> topLevel;
    std::vector<QTreeWidgetItem *> open; // the last item at each depth
    int broken = 0;
    for (const tavrel::TableOfContentsItem &item : contents->items) {
        // A depth below the last item's goes back to its parents; the XML
        // nests each item in the one before it, one level at a time.
        const std::size_t depth = std::min(item.depth, open.size());
        // Keeps just the ancestors of the new item. For depths 0, 1, 1, 0 the list is cut to 0, 1,
        // 1 and 0 items: both middle ones go under the first, and the last starts a new top level.
        // A depth of 3 after a single top item counts as 1.
        open.resize(depth);
        auto *node = depth == 0 ? new QTreeWidgetItem : new QTreeWidgetItem(open.back());
        if (depth == 0)
            topLevel << node;
        open.push_back(node);
        // Looked up only for entries that refer to a topic, so headings and web links carry
        // no_topic.
        const std::int32_t topic = item.topic_entry >= 0 ? topics.topic_index().find(item.href) : tavrel::no_topic;
        node->setText(0, item.caption.empty() ? fromUtf8(item.href) : fromUtf8(item.caption));
        node->setData(0, Qt::UserRole, topic);
        describe(node, itemDescription(item, topics, topic), depth);
        if (item.topic_entry >= 0 && topic == tavrel::no_topic) {
            ++broken;
            node->setIcon(0, brokenIcon);
            node->setForeground(0, broken_red);
        }
    }
    m_contentsTree->addTopLevelItems(topLevel);
    // Only after the items are in the tree, since expanding belongs to the view and not to loose
    // items.
    m_contentsTree->expandAll();
    m_tabs->setTabText(0, broken ? QStringLiteral("Contents (%1 broken)").arg(broken) : QStringLiteral("Contents"));
    m_tabs->setTabToolTip(0, broken ? QStringLiteral("%1 of the entries name no topic").arg(broken) : QString());
}

void ContentsDock::fillLeftOut()
{
    m_leftOutList->clear();
    const tavrel::TableOfContents *contents = m_run ? m_run->contents.get() : nullptr;
    const tavrel::LinkModel *model = m_run ? m_run->outcome.model.get() : nullptr;
    const bool read = contents && model && contents->state == tavrel::TableOfContents::State::read;
    // A disabled tab is also skipped by the Ctrl+Page keys.
    m_tabs->setTabEnabled(1, read);
    m_tabs->setTabText(1, QStringLiteral("Not in contents"));
    if (!read)
        return;
    const tavrel::TopicTable &topics = model->topic_table();
    // Worked out once for the whole table, so the loop below need not go through the entries for
    // each topic.
    const std::vector<bool> listed = tavrel::first_topics_listed(topics, tavrel::topics_of_entries(topics, *contents));
    QList<QTreeWidgetItem *> items;
    for (std::size_t topic = 0; topic < topics.size(); ++topic) {
        if (!tavrel::left_out_of_contents(topics, listed, topic))
            continue;
        auto *node =
            new QTreeWidgetItem({fromUtf8(topics.topic_id(topic)), fromUtf8(visible_text(topics.title(topic)))});
        // The same role as in the tree, so that activate() serves both lists.
        node->setData(0, Qt::UserRole, qint32(topic));
        const QString file = fromUtf8(tavrel::topic_file_path(topics, topic));
        node->setToolTip(0, file);
        node->setToolTip(1, file);
        items << node;
    }
    m_leftOutList->addTopLevelItems(items);
    // The width is taken from the contents, so the items must be in the list first.
    m_leftOutList->resizeColumnToContents(0);
    // A count of 0 is shown too: it says the table was read and lists every topic it should,
    // whereas no count means there was none to compare.
    m_tabs->setTabText(1, QStringLiteral("Not in contents (%1)").arg(items.size()));
}

void ContentsDock::activate(const QTreeWidgetItem *item)
{
    // Each item needs its number set when it is made: an unset role would read as 0, which is the
    // first topic.
    const int topic = item ? item->data(0, Qt::UserRole).toInt() : -1;
    if (topic >= 0)
        emit topicRequested(topic);
}

void ContentsDock::rememberSettings() const
{
    UserSettings settings;
    // isVisibleTo() ignores whether the window itself is visible, so the answer holds even if the
    // window has already closed.
    settings.setValue(shown_key, isVisibleTo(parentWidget()));
    // The width of a hidden or floating dock says nothing about its docked width, so the one
    // stored earlier is kept.
    if (isVisibleTo(parentWidget()) && !isFloating())
        settings.setValue(width_key, width());
}

void ContentsDock::restoreSettings()
{
    const UserSettings settings;
    // With nothing stored yet this reads as false, and the dock stays hidden.
    if (!settings.value(shown_key).toBool())
        return;
    show();
    // Sent by hand because the visibilityChanged handler keeps quiet while the window is not
    // visible, as at a start.
    emit shownChanged(true);
    bool remembered = false;
    const int width = settings.value(width_key).toInt(&remembered);
    if (auto *window = qobject_cast<QMainWindow *>(parentWidget()); window && remembered && width > 0) {
        window->resizeDocks({this}, {width}, Qt::Horizontal);
        // Keeps toggle() from widening the dock to its first width. Without a usable stored width
        // the flag stays false, and the next toggle() that shows the dock sets one.
        m_widthSet = true;
    }
}
