// Following the project: after a GO the window watches the project's
// folders and re-runs on a change; a re-run shows at the place of the report
// before it, marks what changed, and says so in the status bar.

#include "app/main_window.h"

#include "app/print_job.h"
#include "app/problems_model.h"
#include "app/problems_panel.h"
#include "app/project_watch.h"
#include "app/user_settings.h"
#include "app/window_status_bar.h"
#include "links/link_model.h"
#include "scan/file_reading.h"
#include "scan/folder_watch.h"
#include "view/report_view.h"

#include <QAction>
#include <QDateTime>
#include <QLocale>

#include <array>
#include <map>
#include <unordered_set>

namespace {

const QString follow_changes_key = QStringLiteral("view/followChanges");

QString counted(std::size_t count, const QString &one, const QString &many)
{
    return QString::number(count) + u' ' + (count == 1 ? one : many);
}

// "updated 14:02:18: 1 file changed, 1 new error, 2 fixed": the topic files
// read anew or gone, the findings new by severity and those gone.
QString rerunSummary(const tavrel::ProjectSession::Run &run, const QDateTime &finished)
{
    const tavrel::ReadChanges &files = run.checked->outcome.changes;
    QStringList parts{counted(files.added.size() + files.removed.size() + files.changed.size(),
                              QStringLiteral("file changed"), QStringLiteral("files changed"))};
    if (run.findings) {
        std::array<std::size_t, 3> added{}; // per Severity
        for (const tavrel::Finding *finding : run.findings->added)
            ++added[std::size_t(finding->severity)];
        const std::pair<tavrel::Severity, std::pair<QString, QString>> names[] = {
            {tavrel::Severity::error, {QStringLiteral("new error"), QStringLiteral("new errors")}},
            {tavrel::Severity::warning, {QStringLiteral("new warning"), QStringLiteral("new warnings")}},
            {tavrel::Severity::note, {QStringLiteral("new note"), QStringLiteral("new notes")}},
        };
        for (const auto &[severity, name] : names)
            if (added[std::size_t(severity)] > 0)
                parts << counted(added[std::size_t(severity)], name.first, name.second);
        if (!run.findings->removed.empty())
            parts << QString::number(run.findings->removed.size()) + QStringLiteral(" fixed");
        if (run.findings->added.empty() && run.findings->removed.empty())
            parts << QStringLiteral("no new problems");
    }
    return QStringLiteral("updated ") + QLocale::c().toString(finished.time(), QStringLiteral("HH:mm:ss"))
        + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}

// The row of the new page that shows what a row of the old one showed: the
// same topic, by its ID; where it went, the nearest topic that stayed,
// looking below first; past the topics (totals, notes), the same row
// counted from the page's end.
std::size_t rowOnNewPage(const tavrel::LinkModel &before, const tavrel::LinkModel &after, std::size_t row)
{
    if (row == 0)
        return 0;
    if (row > before.size())
        return row - before.size() + after.size();
    const auto newRowOf = [&](std::size_t oldRow) -> std::optional<std::size_t> {
        if (oldRow == 0 || oldRow > before.size())
            return std::nullopt;
        const std::int32_t topic = after.topic_index().find(before.topic_id(oldRow - 1));
        return topic == tavrel::no_topic ? std::nullopt : std::optional(std::size_t(topic) + 1);
    };
    for (std::size_t distance = 0; distance <= before.size(); ++distance) {
        if (const auto below = newRowOf(row + distance))
            return *below;
        if (distance < row)
            if (const auto above = newRowOf(row - distance))
                return *above;
    }
    return after.size() == 0 ? 0 : 1;
}

bool namesAFolder(const QString &folderText)
{
    const tavrel::ProjectPaths paths = tavrel::make_project_paths(folderText.toStdString());
    return paths.names_a_folder() && tavrel::is_folder(tavrel::path_in_project(paths, ""));
}

} // namespace

void MainWindow::setUpFollowing()
{
    m_projectWatch->setObjectName(QStringLiteral("projectWatch"));
    const QVariant remembered = UserSettings().value(follow_changes_key);
    action(Command::followChanges)->setChecked(!remembered.isValid() || remembered.toBool());
    connect(m_projectWatch, &ProjectWatch::changed, this, [this] {
        m_changeWaiting = true;
        takeWaitingChange();
    });
    connect(m_projectWatch, &ProjectWatch::pollingInstead, this, [this](const QString &reason) {
        m_statusBar->showFollowing(reason + QStringLiteral("; the folders are compared every ")
                                   + QString::number(tavrel::FolderWatch::default_polling_interval.count())
                                   + QStringLiteral(" seconds instead"));
    });
    connect(m_projectWatch, &ProjectWatch::ended, this, [this](const QString &reason) {
        m_changeWaiting = false;
        m_statusBar->showFollowing(QStringLiteral("Changes are no longer followed: ") + reason);
    });
    // A change seen while a page printed is taken up once the job ends.
    connect(m_printJob, &PrintJob::runningChanged, this, [this](bool running) {
        if (!running)
            takeWaitingChange();
    });
}

void MainWindow::setFollowingChanges(bool on)
{
    UserSettings().setValue(follow_changes_key, on);
    takeWaitingChange();
}

void MainWindow::followProject(const QString &folderText)
{
    if (!namesAFolder(folderText)) {
        m_projectWatch->stop();
        return;
    }
    if (m_projectWatch->folderText() != folderText.toStdString())
        m_projectWatch->follow(folderText.toStdString());
}

void MainWindow::takeWaitingChange()
{
    if (!m_changeWaiting || m_projectWatch->folderText().empty())
        return;
    if (!action(Command::followChanges)->isChecked()) {
        m_statusBar->showFollowing(QStringLiteral("Project changed: F5 to update"));
        return;
    }
    // The run going on and the page printing are left to end first.
    if (goRunning() || isPrinting())
        return;
    startGo(QString::fromStdString(m_projectWatch->folderText()));
    m_runFollowsChange = true;
}

void MainWindow::showRerun(const tavrel::ProjectSession::Run &run)
{
    const std::shared_ptr<const tavrel::LinkModel> before = m_links;
    const ReportPlace place = m_reportView->place();
    const std::optional<ProblemsPanel::FindingPlace> problem = m_problemsPanel->currentFindingPlace();
    showGoOutcome(run.checked->outcome);
    std::vector<bool> newFindings;
    if (run.findings && run.checked->results) {
        const std::unordered_set<const tavrel::Finding *> added(run.findings->added.begin(), run.findings->added.end());
        for (const tavrel::Finding &finding : run.checked->results->findings)
            newFindings.push_back(added.contains(&finding));
    }
    showProblems(run.checked, std::move(newFindings));
    if (problem)
        m_problemsPanel->showFindingPlace(*problem);

    // Once the rows shown follow the new problems, the place comes back.
    const auto newRow = [&](std::size_t row) { return rowOnNewPage(*before, *m_links, row); };
    m_reportView->showPlace({newRow(place.row), place.offset});
    m_history.moveRows(newRow);
    m_problemPlace.reset();
    forgetJumpNames();
    std::vector<std::size_t> changedRows;
    for (const std::uint32_t topic : run.checked->outcome.changes.changed_topics)
        changedRows.push_back(std::size_t(topic) + 1);
    if (!changedRows.empty())
        m_reportView->flashRows(std::move(changedRows));
    m_statusBar->showFollowing(rerunSummary(run, QDateTime::currentDateTime()));
    updateActions();
}

void MainWindow::goToProblem(bool next)
{
    const ProblemsModel &model = *m_problemsPanel->model();
    if (!m_links || shownView() != m_reportView || !model.results())
        return;
    // Each report row with a problem listed, and its first problem as listed.
    std::map<std::size_t, std::size_t> problemOfRow;
    for (int row = 0; row < model.rowCount(); ++row)
        if (const tavrel::Finding &finding = model.finding(row); finding.topic_index >= 0)
            problemOfRow.try_emplace(std::size_t(finding.topic_index) + 1, model.findingNumber(row));
    if (problemOfRow.empty())
        return;
    // From the row landed on, else from the top of the view: the row there
    // is the next one's first candidate.
    const bool fromLanding = m_problemPlace == m_reportView->place();
    const std::size_t from = fromLanding ? m_problemRow : m_reportView->topRow();
    auto found = next ? (fromLanding ? problemOfRow.upper_bound(from) : problemOfRow.lower_bound(from))
                      : problemOfRow.lower_bound(from);
    if (next && found == problemOfRow.end())
        found = problemOfRow.begin(); // round again from the top
    else if (!next)
        found = found == problemOfRow.begin() ? std::prev(problemOfRow.end()) : std::prev(found);
    showTopicRow(found->first);
    m_problemRow = found->first;
    m_problemPlace = m_reportView->place();
    m_problemsPanel->showFinding(found->second);
}
