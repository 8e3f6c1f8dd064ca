/*
 * Shows the findings of a check run in one of two lists, the problems or the targets that broken
 * links want, with a preview beside them that both lists share. setResults() hands one run to both
 * models, and the severity buttons, the check box and the text field each pass their state to the
 * problems model as a filter. A reset of that model leads to showCounts() and from there to
 * followCurrentRow(), which matches the actions and the preview to the current row. Opening a
 * topic or a file is left to whoever receives the panel's signals. The preview of a target looks
 * its finding up by number in the problems model's results, so both models must hold the same run.
 */
#include "app/problems_panel.h"

#include "app/problem_preview.h"
#include "app/problems_model.h"
#include "app/wanted_topics_model.h"
#include "app/user_settings.h"
#include "check/checks.h"
#include "check/ignore_list.h"
#include "check/wanted_topics.h"
#include "view/utf8_qstring.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace {

// The order of the buttons in the bar and of the characters in the saved severities setting.
// Another order here would give settings already saved another meaning.
constexpr std::array<tavrel::Severity, 3> severities{tavrel::Severity::error, tavrel::Severity::warning,
                                                    tavrel::Severity::note};

// Three errors give "Errors (3)". The count is that of the whole run, so the text stays the same
// while filters hide findings.
QString severityButtonText(tavrel::Severity severity, std::size_t count)
{
    const QString name = severity == tavrel::Severity::error     ? QStringLiteral("Errors")
                         : severity == tavrel::Severity::warning ? QStringLiteral("Warnings")
                                                                 : QStringLiteral("Notes");
    return name + QStringLiteral(" (") + QString::number(count) + u')';
}

// The button shows the severity's icon while its findings show, a greyed one
// while they are hidden.
QIcon onOffIcon(tavrel::Severity severity)
{
    // The icons come from the application's style, so they look as they do in the platform's
    // message boxes.
    const QStyle::StandardPixmap pixmap = severity == tavrel::Severity::error     ? QStyle::SP_MessageBoxCritical
                                          : severity == tavrel::Severity::warning ? QStyle::SP_MessageBoxWarning
                                                                                  : QStyle::SP_MessageBoxInformation;
    // A checkable button draws the On pixmap while it is checked and the Off pixmap otherwise, so
    // the icon needs no code that follows the toggling.
    const QPixmap on = QApplication::style()->standardIcon(pixmap).pixmap(16, 16);
    QStyleOption option;
    option.palette = QApplication::palette();
    QIcon icon;
    icon.addPixmap(on, QIcon::Normal, QIcon::On);
    icon.addPixmap(QApplication::style()->generatedIconPixmap(QIcon::Disabled, on, &option), QIcon::Normal,
                   QIcon::Off);
    return icon;
}

// Where the panel keeps what the user set, in the user's settings.
const QString sort_column_key = QStringLiteral("problems/sortColumn");
const QString sort_order_key = QStringLiteral("problems/sortOrder");
// One character per severity in the order of the array above, 1 for shown and 0 for hidden: "101"
// shows errors and notes and hides warnings.
const QString severities_key = QStringLiteral("problems/severitiesShown");
const QString check_key = QStringLiteral("problems/check");
const QString filter_key = QStringLiteral("problems/filter");
// Holds the header's whole saved state, which includes its sort indicator as well as the widths.
const QString columns_key = QStringLiteral("problems/columnWidths");
const QString grouped_key = QStringLiteral("problems/groupByTarget");

// A read-only list of whole rows, one line each: rows of one height, set by
// the caller, so that tens of thousands need no measuring.
void setUpRowList(QTableView *table, const QFont &font, QAbstractItemModel *model,
                  QAbstractItemView::SelectionMode selection)
{
    table->setFont(font);
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(selection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves on to the next control instead of from cell to cell.
    table->setTabKeyNavigation(false);
    table->setWordWrap(false);
    table->setShowGrid(false);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->hide();
    // Fixed sections keep the default section size, which the caller sets once from the font.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

} // namespace

ProblemsPanel::ProblemsPanel(QWidget *parent)
    : QWidget(parent)
    , m_model(new ProblemsModel(this))
    , m_table(new QTableView(this))
    , m_checkBox(new QComboBox(this))
    , m_filterEdit(new QLineEdit(this))
    , m_summaryLabel(new QLabel(this))
    , m_groupButton(new QToolButton(this))
    , m_wantedModel(new WantedTopicsModel(this))
    , m_wantedTable(new QTableView(this))
    , m_lists(new QStackedWidget(this))
    , m_preview(new ProblemPreview(this))
    , m_showTopicAction(new QAction(QStringLiteral("Show in report"), this))
    , m_openFileAction(new QAction(QStringLiteral("Open file"), this))
    , m_copyRowsAction(new QAction(QStringLiteral("Copy"), this))
    , m_copyIgnoreRuleAction(new QAction(QStringLiteral("Copy as ignore rule"), this))
{
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    for (const tavrel::Severity severity : severities) {
        auto *button = new QToolButton(this);
        button->setCheckable(true);
        // Checked before the connections are made, so no signal goes out. The model too starts
        // with all three severities shown, and the two must agree from the start.
        button->setChecked(true);
        button->setIcon(onOffIcon(severity));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setText(severityButtonText(severity, 0));
        button->setToolTip(QStringLiteral("show or hide these findings; while all show, a click shows these only"));
        // toggled also comes from setChecked(), so restored settings and the other methods here
        // filter the model by setting a button, without a call of their own.
        connect(button, &QToolButton::toggled, this,
                [this, severity](bool shown) { m_model->setSeverityShown(severity, shown); });
        // clicked comes from the user's clicks and not from setChecked(), and it comes after
        // toggled. When showOnlyAtFirstClick() runs, the button has therefore already changed its
        // state.
        connect(button, &QToolButton::clicked, this, [this, severity] { showOnlyAtFirstClick(severity); });
        m_severityButtons[std::size_t(severity)] = button;
        bar->addWidget(button);
    }
    m_checkBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_checkBox->setToolTip(QStringLiteral("show the findings of one check"));
    // The entry "All checks" carries no data, so its invalid variant becomes an empty optional,
    // which means no filter by check. The choice is also kept in m_chosenCheck, so that it
    // outlasts the refilling of the box.
    connect(m_checkBox, &QComboBox::currentIndexChanged, this, [this] {
        const QVariant check = m_checkBox->currentData();
        m_chosenCheck = check.isValid() ? std::optional(tavrel::Check(check.toInt())) : std::nullopt;
        m_model->setCheckShown(m_chosenCheck);
    });
    bar->addWidget(m_checkBox);
    m_groupButton->setText(QStringLiteral("Group by target"));
    m_groupButton->setCheckable(true);
    m_groupButton->setToolTip(QStringLiteral("list the targets of the broken links with the number of topics that "
                                             "link to each: one new topic or one rename mends them all"));
    connect(m_groupButton, &QToolButton::toggled, this, &ProblemsPanel::showGroupedByTarget);
    bar->addWidget(m_groupButton);
    m_filterEdit->setPlaceholderText(QStringLiteral("Filter by topic, message or file"));
    m_filterEdit->setClearButtonEnabled(true);
    connect(m_filterEdit, &QLineEdit::textChanged, m_model, &ProblemsModel::setFilterText);
    bar->addWidget(m_filterEdit, 1);
    bar->addWidget(m_summaryLabel);

    // The list in the regular weight, whatever the window's controls use;
    // the rest of the font as theirs.
    QFont regular;
    regular.setBold(false);
    setUpRowList(m_table, regular, m_model, QAbstractItemView::ExtendedSelection);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    QHeaderView *header = m_table->horizontalHeader();
    // Turning sorting on sorts at once by the indicator's column and order, so the indicator is
    // set first.
    header->setSortIndicator(ProblemsModel::defaultSortColumn, Qt::AscendingOrder);
    m_table->setSortingEnabled(true);
    // The call for all sections comes before the one for the message column, which it would
    // otherwise undo. The message takes the width that the other columns leave.
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(ProblemsModel::MessageColumn, QHeaderView::Stretch);
    // Narrow enough that the message keeps room beside the preview.
    header->resizeSection(ProblemsModel::SeverityColumn, 110); // room for "error (new)"
    header->resizeSection(ProblemsModel::CheckColumn, 130);
    header->resizeSection(ProblemsModel::TopicColumn, 140);
    header->resizeSection(ProblemsModel::FileColumn, 210);

    connect(m_table, &QAbstractItemView::activated, this, [this](const QModelIndex &index) {
        showTopicOfRow(index.row());
    });
    connect(m_showTopicAction, &QAction::triggered, this, [this] {
        if (m_table->currentIndex().isValid())
            showTopicOfRow(m_table->currentIndex().row());
    });
    // Return is the key of the main keyboard and Enter that of the number pad; Qt tells them
    // apart.
    m_openFileAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    // With this context the shortcut works only while a widget that holds the action has the
    // focus, which is why the action is added to the table below.
    m_openFileAction->setShortcutContext(Qt::WidgetShortcut);
    m_openFileAction->setToolTip(QStringLiteral("open the finding's file with the system's program for it"));
    connect(m_openFileAction, &QAction::triggered, this, &ProblemsPanel::openFileOfCurrentRow);
    m_table->addAction(m_openFileAction);
    m_copyRowsAction->setShortcut(QKeySequence::Copy);
    m_copyRowsAction->setShortcutContext(Qt::WidgetShortcut);
    m_copyRowsAction->setToolTip(QStringLiteral("copy the selected problems whole, as text and as a table (TSV)"));
    connect(m_copyRowsAction, &QAction::triggered, this, &ProblemsPanel::copySelectedRows);
    m_table->addAction(m_copyRowsAction);
    m_copyIgnoreRuleAction->setToolTip(
        QStringLiteral("copy the line that .tavrelignore needs to leave this problem out (Tavrel never writes it)"));
    connect(m_copyIgnoreRuleAction, &QAction::triggered, this, &ProblemsPanel::copyIgnoreRule);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        // The position is in the viewport's coordinates, as a scroll area reports it, so it is
        // looked up as it is and turned into a screen position through the viewport.
        const QModelIndex index = m_table->indexAt(position);
        if (!index.isValid())
            return;
        // The actions work on the current row, so the row under the mouse becomes current before
        // the menu opens. The change runs followCurrentRow(), which enables or disables the
        // actions for it.
        m_table->setCurrentIndex(index);
        // The menu can live on the stack because exec() returns only once it is closed. The
        // actions belong to the panel and outlive it.
        QMenu menu(this);
        menu.addAction(m_showTopicAction);
        menu.addAction(m_openFileAction);
        menu.addSeparator();
        menu.addAction(m_copyRowsAction);
        menu.addAction(m_copyIgnoreRuleAction);
        menu.exec(m_table->viewport()->mapToGlobal(position));
    });
    // The selection model exists only since setUpRowList() set the table's model. Setting another
    // model later would replace it and leave this connection behind.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentChanged, this, &ProblemsPanel::followCurrentRow);

    m_wantedTable->setObjectName(QStringLiteral("wantedTopicsTable"));
    setUpRowList(m_wantedTable, regular, m_wantedModel, QAbstractItemView::SingleSelection);
    m_wantedTable->verticalHeader()->setDefaultSectionSize(m_table->verticalHeader()->defaultSectionSize());
    m_wantedTable->horizontalHeader()->setSectionResizeMode(WantedTopicsModel::TargetColumn, QHeaderView::Stretch);
    m_wantedTable->setToolTip(QStringLiteral("Enter or a double-click lists the problems of a target"));
    connect(m_wantedTable, &QAbstractItemView::activated, this,
            [this](const QModelIndex &index) { showProblemsOfWantedRow(index.row()); });
    connect(m_wantedTable->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &ProblemsPanel::previewWantedRow);
    // The first widget added becomes the current page, so the panel opens with the problems and
    // the unchecked group button agrees with it.
    m_lists->addWidget(m_table);
    m_lists->addWidget(m_wantedTable);
    m_preview->setObjectName(QStringLiteral("problemPreview"));
    auto *sides = new QSplitter(Qt::Horizontal, this);
    sides->setChildrenCollapsible(false);
    sides->addWidget(m_lists);
    sides->addWidget(m_preview);
    sides->setStretchFactor(0, 2);
    sides->setStretchFactor(1, 1);
    // Filter and result changes that reset the model bring the summary up to date through this
    // connection.
    connect(m_model, &QAbstractItemModel::modelReset, this, &ProblemsPanel::showCounts);
    followCurrentRow();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(4);
    layout->addLayout(bar);
    layout->addWidget(sides, 1);
    setFocusProxy(m_table);
    // Gives the check box its "All checks" entry and the buttons their zero counts by the same
    // path as later results.
    clear();
}

ProblemsPanel::~ProblemsPanel() = default;

QToolButton *ProblemsPanel::severityButton(tavrel::Severity severity) const
{
    // Indexed by the value of the severity, not by its place in the array above, so the values
    // must stay within 0 to 2.
    return m_severityButtons[std::size_t(severity)];
}

void ProblemsPanel::setResults(std::shared_ptr<const tavrel::CheckResults> results, const tavrel::ProjectPaths &paths,
                               std::vector<bool> newFindings)
{
    // The paths come first because the model's reset can reach followCurrentRow(), which looks for
    // the finding's file under them.
    m_paths = paths;
    // Reads the results before the next line moves them into the model. The check filter is thus
    // already settled when the new findings arrive.
    fillCheckBox(results.get());
    m_model->setResults(std::move(results), std::move(newFindings));
    // The pointer passed in is empty after the move, so the rest reads the results through the
    // model, which keeps them alive.
    const tavrel::CheckResults *shown = m_model->results();
    m_wantedModel->setResults(shown);
    m_groupButton->setText(QStringLiteral("Group by target (") + QString::number(m_wantedModel->rowCount()) + u')');
    for (const tavrel::Severity severity : severities)
        severityButton(severity)->setText(
            severityButtonText(severity, shown ? shown->counts[std::size_t(severity)] : 0));
    showCounts();
    emit countsChanged(shown ? int(shown->counts[std::size_t(tavrel::Severity::error)]) : 0,
                       shown ? int(shown->counts[std::size_t(tavrel::Severity::warning)]) : 0,
                       shown ? int(shown->counts[std::size_t(tavrel::Severity::note)]) : 0);
}

void ProblemsPanel::showFailure(const QString &text)
{
    // Must come before the text is set, as clearing the results also clears the label.
    clear();
    m_summaryLabel->setText(text);
}

void ProblemsPanel::clear()
{
    setResults(nullptr, {});
}

// The checks that found something, with their counts; the check the user
// chose stays chosen for as long as it finds something.
void ProblemsPanel::fillCheckBox(const tavrel::CheckResults *results)
{
    // The map sorts the entries by the check's name, whatever the order of the findings. Its keys
    // only view the names and do not hold copies.
    std::map<std::string_view, std::pair<tavrel::Check, int>> found; // by name
    if (results)
        for (const tavrel::Finding &finding : results->findings) {
            // The first finding of a check makes an entry with a count of zero, so three findings
            // of one check end at 3.
            auto &entry = found[tavrel::info(finding.check).name];
            entry.first = finding.check;
            ++entry.second;
        }
    // Clearing and filling the box would otherwise emit currentIndexChanged, and its handler would
    // replace the user's choice with "All checks". With the signals blocked, the model has to be
    // told of the filter by hand at the end.
    const QSignalBlocker quiet(m_checkBox);
    m_checkBox->clear();
    m_checkBox->addItem(QStringLiteral("All checks"));
    for (const auto &[name, entry] : found) {
        m_checkBox->addItem(fromUtf8(name) + QStringLiteral(" (") + QString::number(entry.second) + u')',
                            int(entry.first));
        m_checkBox->setItemData(m_checkBox->count() - 1, checkTooltip(entry.first), Qt::ToolTipRole);
    }
    // findData() gives -1 when the chosen check found nothing this time. The box then falls back
    // to entry 0 and the filter is lifted, but m_chosenCheck stays, so the check is chosen again
    // as soon as a later run finds something for it.
    const int chosen = m_chosenCheck ? m_checkBox->findData(int(*m_chosenCheck)) : 0;
    m_checkBox->setCurrentIndex(std::max(chosen, 0));
    m_model->setCheckShown(chosen > 0 ? m_chosenCheck : std::nullopt);
}

void ProblemsPanel::showCounts()
{
    const tavrel::CheckResults *results = m_model->results();
    if (!results) {
        m_summaryLabel->clear();
        return;
    }
    const auto total = qsizetype(results->findings.size());
    const int shown = m_model->rowCount();
    // With 40 findings this reads "40 shown" while no filter hides one, and "12 of 40 shown" when
    // 12 pass.
    m_summaryLabel->setText(total == 0       ? QStringLiteral("no problems found")
                            : shown == total ? QString::number(total) + QStringLiteral(" shown")
                                             : QString::number(shown) + QStringLiteral(" of ")
                                                   + QString::number(total) + QStringLiteral(" shown"));
    // A reset drops the view's current row without a currentChanged signal, so the actions and the
    // preview are brought up to date here.
    followCurrentRow();
}

// A finding of no topic (the project file's, the table of contents') has
// its file as its place.
void ProblemsPanel::showTopicOfRow(int row)
{
    const tavrel::Finding &finding = m_model->finding(row);
    // A negative index stands for a finding without a topic.
    if (finding.topic_index >= 0) {
        emit topicRequested(finding.topic_index);
        return;
    }
    const QString file = existingFile(finding);
    if (!file.isEmpty())
        emit openFileRequested(file);
}

void ProblemsPanel::openFileOfCurrentRow()
{
    const QModelIndex current = m_table->currentIndex();
    if (!current.isValid())
        return;
    const QString file = existingFile(m_model->finding(current.row()));
    if (!file.isEmpty())
        emit openFileRequested(file);
}

// The actions work on the current row, where it has what they need.
void ProblemsPanel::followCurrentRow()
{
    const QModelIndex current = m_table->currentIndex();
    // Points into the results that the model holds, so it is good for this call and not to be
    // kept.
    const tavrel::Finding *finding = current.isValid() ? &m_model->finding(current.row()) : nullptr;
    m_showTopicAction->setEnabled(finding && finding->topic_index >= 0);
    m_openFileAction->setEnabled(finding && !existingFile(*finding).isEmpty());
    m_copyIgnoreRuleAction->setEnabled(finding && !ignoreRuleFor(*finding).isEmpty());
    // While the targets are in front the preview belongs to them, and a reset of the hidden
    // problems list must not replace what it shows.
    if (m_lists->currentWidget() == m_table)
        m_preview->showFinding(finding, m_paths);
}

void ProblemsPanel::showGroupedByTarget(bool grouped)
{
    // Asked before the switch, because hiding the page takes the focus from its table. The focus
    // moves to the new list only if the old one had it, so a click on the button does not pull it
    // there.
    const bool hadFocus = m_lists->currentWidget()->hasFocus();
    m_lists->setCurrentWidget(grouped ? m_wantedTable : m_table);
    setFocusProxy(m_lists->currentWidget());
    if (hadFocus)
        m_lists->currentWidget()->setFocus(Qt::OtherFocusReason);
    if (grouped)
        previewWantedRow();
    else
        followCurrentRow();
}

// A target's problems: its broken links, all of them whatever else was
// filtered.
void ProblemsPanel::showProblemsOfWantedRow(int row)
{
    // Copied out first, since the steps below change the filters and the list in front.
    const QString target = fromUtf8(m_wantedModel->wanted(row).target);
    severityButton(tavrel::Severity::error)->setChecked(true);
    // Without an entry for broken links, findData() gives -1 and the box goes to "All checks".
    m_checkBox->setCurrentIndex(std::max(m_checkBox->findData(int(tavrel::Check::broken_link)), 0));
    // The quotes belong to the text searched for and keep longer names out: "intro" in quotes is
    // not found within "intro_old" in quotes.
    m_filterEdit->setText(u'"' + target + u'"');
    // Unchecking runs showGroupedByTarget(), which brings the problems list to the front. The
    // first row is made current after that, so the preview follows it.
    m_groupButton->setChecked(false);
    if (m_model->rowCount() > 0)
        m_table->setCurrentIndex(m_model->index(0, ProblemsModel::MessageColumn));
}

// A target shows its first broken link in the preview.
void ProblemsPanel::previewWantedRow()
{
    const QModelIndex current = m_wantedTable->currentIndex();
    const tavrel::CheckResults *results = m_model->results();
    // first_finding is a number in the run's findings, not a row, so sorting and filtering the
    // problems do not affect it. Without a current target the preview gets null.
    m_preview->showFinding(
        current.isValid() && results ? &results->findings[m_wantedModel->wanted(current.row()).first_finding] : nullptr,
        m_paths);
}

// While every severity shows, a click on one shows that one only: the
// errors first, without two more clicks.
void ProblemsPanel::showOnlyAtFirstClick(tavrel::Severity clicked)
{
    // The clicked button has already toggled, so it is left out of the question. With all three
    // on, a click on Warnings first turns it off; the other two are still on, so Warnings comes
    // back on and Errors and Notes go off.
    const bool othersShown = std::all_of(severities.begin(), severities.end(), [&](tavrel::Severity severity) {
        return severity == clicked || severityButton(severity)->isChecked();
    });
    // With only Errors on, a click on it finds the others hidden and stops here: the button stays
    // off and nothing shows.
    if (severityButton(clicked)->isChecked() || !othersShown)
        return;
    for (const tavrel::Severity severity : severities)
        severityButton(severity)->setChecked(severity == clicked);
}

// The selected rows in the order shown, whole: as text and as a table.
void ProblemsPanel::copySelectedRows()
{
    // selectedRows() gives one index for each row that is selected across all its columns. With
    // none, the current row is copied instead.
    QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (rows.isEmpty() && m_table->currentIndex().isValid())
        rows << m_table->currentIndex();
    if (rows.isEmpty())
        return;
    // The selection lists rows in the order of its ranges, which depends on how they were picked.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QString table;
    for (const QModelIndex &row : rows)
        table += m_model->rowAsTableLine(row.row()) + u'\n';
    // The clipboard takes ownership of this object. Programs that know the table format can take
    // that one, and others get the same lines as plain text.
    auto *data = new QMimeData;
    data->setText(table);
    data->setData(QStringLiteral("text/tab-separated-values"), table.toUtf8());
    QApplication::clipboard()->setMimeData(data);
}

// The line of the project's ignore file that leaves the finding out: its
// target's, which leaves out the findings about the same target, else its
// topic's.
QString ProblemsPanel::ignoreRuleFor(const tavrel::Finding &finding)
{
    return fromUtf8(tavrel::ignore_line_for(finding.target ? *finding.target : finding.topic));
}

void ProblemsPanel::copyIgnoreRule()
{
    const QModelIndex current = m_table->currentIndex();
    if (!current.isValid())
        return;
    const QString rule = ignoreRuleFor(m_model->finding(current.row()));
    // The line break makes it a whole line to paste into the ignore file.
    if (!rule.isEmpty())
        QApplication::clipboard()->setText(rule + u'\n');
}

// Names the current finding in a way that can be found again in another run, where its number may
// differ. The occurrence counts the findings of equal identity before it in report order: if
// numbers 2, 5 and 7 are equal, number 7 has occurrence 2. Sorting and filtering play no part in
// it.
std::optional<ProblemsPanel::FindingPlace> ProblemsPanel::currentFindingPlace() const
{
    const QModelIndex current = m_table->currentIndex();
    if (!current.isValid())
        return std::nullopt;
    const std::size_t number = m_model->findingNumber(current.row());
    const tavrel::Findings &findings = m_model->results()->findings;
    FindingPlace place{tavrel::identity_of(findings[number]), 0};
    for (std::size_t before = 0; before < number; ++before)
        place.occurrence += tavrel::identity_of(findings[before]) == place.identity;
    return place;
}

void ProblemsPanel::showFindingPlace(const FindingPlace &place)
{
    if (!m_model->results())
        return;
    std::size_t occurrence = 0;
    const tavrel::Findings &findings = m_model->results()->findings;
    // The counter moves only at findings of equal identity, as the right side is not evaluated for
    // others. For occurrence 2 it compares 0, 1 and then 2 at the third match. With fewer matches
    // the current row stays as it was.
    for (std::size_t number = 0; number < findings.size(); ++number)
        if (tavrel::identity_of(findings[number]) == place.identity && occurrence++ == place.occurrence) {
            showFinding(number);
            return;
        }
}

void ProblemsPanel::showFinding(std::size_t number)
{
    const std::optional<int> row = m_model->rowOfFinding(number);
    // A finding without a row leaves the selection alone; the filters are not changed to bring it
    // up.
    if (!row)
        return;
    const QModelIndex index = m_model->index(*row, 0);
    // Selects the whole row, as copySelectedRows() counts only rows selected in full.
    m_table->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_table->scrollTo(index);
}

void ProblemsPanel::restoreSettings()
{
    const UserSettings settings;
    QHeaderView *header = m_table->horizontalHeader();
    const QByteArray widths = settings.value(columns_key).toByteArray();
    // Comes before the sort is read, since the saved state also sets the indicator and the sort
    // settings are to have the last word.
    if (!widths.isEmpty())
        header->restoreState(widths);
    bool valid = false;
    const int column = settings.value(sort_column_key).toInt(&valid);
    // A missing or unreadable number leaves the indicator as it is. The value -1 is allowed and
    // means report order.
    if (valid && column >= -1 && column < ProblemsModel::ColumnCount)
        header->setSortIndicator(column, settings.value(sort_order_key).toInt() == int(Qt::DescendingOrder)
                                             ? Qt::DescendingOrder
                                             : Qt::AscendingOrder);
    // The model sorts by the indicator, report order without one.
    m_model->sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
    const QString shown = settings.value(severities_key).toString();
    // Text of another length is ignored, and so is "000", which would open the panel with every
    // finding hidden.
    if (shown.size() == int(severities.size()) && shown.contains(u'1'))
        for (std::size_t i = 0; i < severities.size(); ++i)
            severityButton(severities[i])->setChecked(shown[qsizetype(i)] == u'1');
    // Only the choice is noted here. The box and the filter take it up in fillCheckBox() when the
    // next results come.
    if (const std::optional<tavrel::Check> check = tavrel::check_named(settings.value(check_key).toString().toStdString()))
        m_chosenCheck = check;
    // Setting the text and the button emits their signals, which filter the model and switch the
    // list.
    m_filterEdit->setText(settings.value(filter_key).toString());
    m_groupButton->setChecked(settings.value(grouped_key).toBool());
}

void ProblemsPanel::rememberSettings() const
{
    UserSettings settings;
    const QHeaderView *header = m_table->horizontalHeader();
    settings.setValue(columns_key, header->saveState());
    settings.setValue(sort_column_key, header->sortIndicatorSection());
    settings.setValue(sort_order_key, int(header->sortIndicatorOrder()));
    QString shown;
    for (const tavrel::Severity severity : severities)
        shown += severityButton(severity)->isChecked() ? u'1' : u'0';
    settings.setValue(severities_key, shown);
    // Saves the user's choice and not the entry the box shows, so a check that found nothing in
    // the last run is still remembered. The name is stored because the number would change with
    // the order of the checks.
    settings.setValue(check_key, m_chosenCheck ? fromUtf8(tavrel::info(*m_chosenCheck).name) : QString());
    settings.setValue(filter_key, m_filterEdit->text());
    settings.setValue(grouped_key, m_groupButton->isChecked());
}

QString ProblemsPanel::existingFile(const tavrel::Finding &finding) const
{
    if (finding.file.empty() || m_paths.topics_root.empty())
        return {};
    // The disk is asked at each change of the current row, so "Open file" is disabled for a file
    // that is missing at that moment.
    const QString path = fromUtf8(tavrel::path_in_project(m_paths, finding.file));
    return QFileInfo::exists(path) ? path : QString();
}
