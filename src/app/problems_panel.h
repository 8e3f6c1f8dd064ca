#pragma once

#include "scan/project_paths.h"

#include <QWidget>

#include <array>
#include <memory>
#include <optional>

namespace tavrel {
enum class Check;
struct CheckResults;
struct Finding;
enum class Severity;
} // namespace tavrel

class ProblemPreview;
class ProblemsModel;
class WantedTopicsModel;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTableView;
class QToolButton;

// The findings of the last GO's checks: a table to sort by any column, and
// filters by severity, by check and by text. Activating a row asks for its
// topic's row in the report; "Open file" asks for the finding's file.
class ProblemsPanel : public QWidget
{
    Q_OBJECT

public:
    explicit ProblemsPanel(QWidget *parent = nullptr);
    ~ProblemsPanel() override;

    // The findings of a GO on the project at paths; null shows none.
    void setResults(std::shared_ptr<const tavrel::CheckResults> results, const tavrel::ProjectPaths &paths);
    // Shows no findings, only why there are none.
    void showFailure(const QString &text);
    void clear();

    ProblemsModel *model() const { return m_model; }
    QTableView *table() const { return m_table; }
    QToolButton *severityButton(tavrel::Severity severity) const;
    QComboBox *checkBox() const { return m_checkBox; }
    QLineEdit *filterEdit() const { return m_filterEdit; }
    QLabel *summaryLabel() const { return m_summaryLabel; }
    // The current problem in its context, beside the list.
    ProblemPreview *preview() const { return m_preview; }
    // Shows the broken links grouped by target instead of the problems;
    // activating a target lists its problems.
    QToolButton *groupByTargetButton() const { return m_groupButton; }
    QTableView *wantedTable() const { return m_wantedTable; }
    WantedTopicsModel *wantedModel() const { return m_wantedModel; }
    // On the current row: show its topic in the report (Enter, double-click)
    // and open its file.
    QAction *showTopicAction() const { return m_showTopicAction; }
    QAction *openFileAction() const { return m_openFileAction; }
    // On the selected rows: copy them whole (Ctrl+C); on the current row:
    // copy the line of .tavrelignore that would leave it out.
    QAction *copyRowsAction() const { return m_copyRowsAction; }
    QAction *copyIgnoreRuleAction() const { return m_copyIgnoreRuleAction; }

    // The sort, the column widths and the filters, from and into the user's
    // settings.
    void restoreSettings();
    void rememberSettings() const;

signals:
    // The findings per severity, all of them whatever the filters show.
    void countsChanged(int errors, int warnings, int notes);
    // topic is the finding's inventory entry.
    void topicRequested(int topic);
    void openFileRequested(const QString &path);

private:
    void fillCheckBox(const tavrel::CheckResults *results);
    void showCounts();
    void showTopicOfRow(int row);
    void openFileOfCurrentRow();
    void followCurrentRow();
    void showOnlyAtFirstClick(tavrel::Severity clicked);
    void showGroupedByTarget(bool grouped);
    void showProblemsOfWantedRow(int row);
    void previewWantedRow();
    void copySelectedRows();
    void copyIgnoreRule();
    static QString ignoreRuleFor(const tavrel::Finding &finding);
    // The file of a finding on this machine; empty when it is not there.
    QString existingFile(const tavrel::Finding &finding) const;

    ProblemsModel *m_model;
    QTableView *m_table;
    std::array<QToolButton *, 3> m_severityButtons{}; // per Severity
    QComboBox *m_checkBox;
    QLineEdit *m_filterEdit;
    QLabel *m_summaryLabel;
    QToolButton *m_groupButton;
    WantedTopicsModel *m_wantedModel;
    QTableView *m_wantedTable;
    QStackedWidget *m_lists; // the problems, or the wanted topics
    ProblemPreview *m_preview;
    QAction *m_showTopicAction;
    QAction *m_openFileAction;
    QAction *m_copyRowsAction;
    QAction *m_copyIgnoreRuleAction;
    tavrel::ProjectPaths m_paths;
    std::optional<tavrel::Check> m_chosenCheck; // by the user; none: every check
};
