// The problems panel in the real window: GO fills it with the checks'
// findings, it filters and sorts, and its rows lead to the report and to the
// files.
#include "window_test.h"

#include "app/entry_edit.h"
#include "app/go_runner.h"
#include "app/problems_model.h"
#include "app/problems_panel.h"
#include "app/window_status_bar.h"
#include "check/checks.h"
#include "fixture_project.h"
#include "go/go_run.h"
#include "view/report_view.h"
#include "view/status_page_view.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using tavrel::testing::FixtureProject;

// Topics P01 to P60 in rows 1 to 60: P01 links to every other topic but
// P45, and each links back. Findings: P30's broken link to "Gone" and the
// table of contents entry "Missing" (errors), P35's empty title and the
// orphan P45 (warnings), P45 not in the table of contents (a note), which
// lists every other topic.
void writeCheckedProject(const FixtureProject &project)
{
    writeSixtyTopics(project);
    std::string entries;
    for (int row = 1; row <= 60; ++row)
        if (row != 45)
            entries += "<topicref href=\"" + sixtyTopicsId(row) + "\"><caption>" + (row == 35 ? "" : "Topic " + sixtyTopicsId(row))
                       + "</caption></topicref>\n";
    project.write_file("Maps/table_of_contents.xml",
                       "<map>\n<topicref type=\"topic\" href=\"Missing\"><caption>M</caption></topicref>\n" + entries
                           + "</map>\n");
}

class ProblemsPanelTest : public ShownWindowTest
{
protected:
    ProblemsPanel &panel() { return *named<ProblemsPanel>(window, "problemsPanel"); }
    QTableView &table() { return *panel().table(); }
    ProblemsModel &model() { return *panel().model(); }

    void go(const std::string &folder)
    {
        named<EntryEdit>(window, "folderEdit")->setFocus(Qt::MouseFocusReason);
        named<EntryEdit>(window, "folderEdit")->setText(QString::fromStdString(folder));
        QTest::mouseClick(named<QPushButton>(window, "goButton"), Qt::LeftButton);
        waitForGo();
    }

    // Reads the display role, so the tests compare the text that the table shows and not the
    // finding behind it.
    QString cell(int row, int column) { return model().index(row, column).data().toString(); }

    // One column of every row shown, top to bottom.
    QStringList column(int column)
    {
        QStringList texts;
        for (int row = 0; row < model().rowCount(); ++row)
            texts << cell(row, column);
        return texts;
    }

    // The row showing the finding of that check on that topic; -1 if none.
    int rowOf(const QString &check, const QString &topic)
    {
        // Both texts are needed: P45 has two findings, told apart by their check. The table of
        // contents finding has an empty topic and is asked for with "".
        for (int row = 0; row < model().rowCount(); ++row)
            if (cell(row, ProblemsModel::CheckColumn) == check && cell(row, ProblemsModel::TopicColumn) == topic)
                return row;
        return -1;
    }

    // Moves the focus to the table along with the current row, so a later hasFocus() check tells
    // whether the table kept it.
    void makeCurrent(int row)
    {
        table().setFocus(Qt::OtherFocusReason);
        table().setCurrentIndex(model().index(row, 0));
    }

    // GoogleTest makes a new fixture object for each test. The checked topics are there only once
    // the test has called writeCheckedProject().
    FixtureProject project;
};

TEST_F(ProblemsPanelTest, GoFillsThePanelWithTheFindings)
{
    writeCheckedProject(project);
    EXPECT_FALSE(panel().isVisible()); // the terms page has the whole place
    QSignalSpy counts(&panel(), &ProblemsPanel::countsChanged);
    // The report shows while the checks run, before the GO ends.
    QSignalSpy built(named<GoRunner>(window, "goRunner"), &GoRunner::reportBuilt);
    QSignalSpy finished(named<GoRunner>(window, "goRunner"), &GoRunner::finished);
    QObject::connect(named<GoRunner>(window, "goRunner"), &GoRunner::reportBuilt, &window, [&] {
        EXPECT_EQ(finished.count(), 0);
        EXPECT_TRUE(named<ReportView>(window, "reportView")->isVisible());
    });
    go(project.folder_text());
    EXPECT_EQ(built.count(), 1);
    EXPECT_EQ(finished.count(), 1);

    ASSERT_TRUE(panel().isVisible());
    // In a dock under the report.
    EXPECT_EQ(window.dockWidgetArea(named<QDockWidget>(window, "problemsDock")), Qt::BottomDockWidgetArea);
    EXPECT_LT(named<ReportView>(window, "reportView")
                  ->mapTo(&window, QPoint(0, named<ReportView>(window, "reportView")->height()))
                  .y(),
              named<QDockWidget>(window, "problemsDock")->geometry().top());
    // Errors first, then warnings, then notes; each by file and line.
    EXPECT_EQ(column(ProblemsModel::TopicColumn), (QStringList{"", "P30", "P35", "P45", "P45"}));
    EXPECT_EQ(column(ProblemsModel::SeverityColumn), (QStringList{"error", "error", "warning", "warning", "note"}));
    const int broken = rowOf("broken-link", "P30");
    ASSERT_GE(broken, 0);
    EXPECT_EQ(cell(broken, ProblemsModel::SeverityColumn), "error");
    EXPECT_EQ(cell(broken, ProblemsModel::MessageColumn), "link to \"Gone\" matches no topic");
    EXPECT_EQ(cell(broken, ProblemsModel::FileColumn), "Topics/P30.xml:5");
    const int contents = rowOf("toc-missing-topic", "");
    ASSERT_GE(contents, 0);
    EXPECT_EQ(cell(contents, ProblemsModel::FileColumn), "Maps/table_of_contents.xml:2");
    EXPECT_EQ(cell(rowOf("orphan-topic", "P45"), ProblemsModel::SeverityColumn), "warning");
    EXPECT_EQ(cell(rowOf("not-in-toc", "P45"), ProblemsModel::SeverityColumn), "note");
    EXPECT_EQ(cell(rowOf("empty-title", "P35"), ProblemsModel::SeverityColumn), "warning");

    ASSERT_FALSE(counts.isEmpty());
    EXPECT_EQ(counts.last(), (QVariantList{2, 2, 1}));
    EXPECT_EQ(panel().severityButton(tavrel::Severity::error)->text(), "Errors (2)");
    EXPECT_EQ(panel().severityButton(tavrel::Severity::warning)->text(), "Warnings (2)");
    EXPECT_EQ(panel().severityButton(tavrel::Severity::note)->text(), "Notes (1)");
    // The toggles read as on or off: checkable, their icon greyed when off.
    for (const tavrel::Severity severity : {tavrel::Severity::error, tavrel::Severity::warning, tavrel::Severity::note}) {
        const QToolButton *button = panel().severityButton(severity);
        EXPECT_TRUE(button->isCheckable() && button->isChecked());
        const QImage on = button->icon().pixmap(16, QIcon::Normal, QIcon::On).toImage();
        EXPECT_FALSE(on.isNull());
        EXPECT_NE(on, button->icon().pixmap(16, QIcon::Normal, QIcon::Off).toImage());
    }
    QStringList checks;
    for (int i = 0; i < panel().checkBox()->count(); ++i)
        checks << panel().checkBox()->itemText(i);
    EXPECT_EQ(checks, (QStringList{"All checks", "broken-link (1)", "empty-title (1)", "not-in-toc (1)",
                                   "orphan-topic (1)", "toc-missing-topic (1)"}));
    // The painted table shows the rows.
    EXPECT_TRUE(table().viewport()->isVisible());
    EXPECT_TRUE(table().visualRect(model().index(4, 0)).isValid());
}

TEST_F(ProblemsPanelTest, FiltersAndSorting)
{
    writeCheckedProject(project);
    go(project.folder_text());
    ASSERT_EQ(model().rowCount(), 5);

    const auto chooseCheck = [&](const QString &prefix) {
        for (int i = 0; i < panel().checkBox()->count(); ++i)
            if (panel().checkBox()->itemText(i).startsWith(prefix))
                panel().checkBox()->setCurrentIndex(i);
    };
    const struct
    {
        const char *name;
        std::function<void()> filter;
        QStringList checks; // shown, in the panel's order
        QString summary;
    } cases[] = {
        {"the first click shows errors only", [&] { panel().severityButton(tavrel::Severity::error)->click(); },
         {"toc-missing-topic", "broken-link"}, "2 of 5 shown"},
        {"later clicks toggle",
         [&] {
             panel().severityButton(tavrel::Severity::error)->click();
             panel().severityButton(tavrel::Severity::note)->click();
         },
         {"toc-missing-topic", "broken-link", "not-in-toc"}, "3 of 5 shown"},
        {"errors off again",
         [&] {
             panel().severityButton(tavrel::Severity::error)->click();
             panel().severityButton(tavrel::Severity::warning)->click();
             panel().severityButton(tavrel::Severity::error)->click();
         },
         {"empty-title", "orphan-topic"}, "2 of 5 shown"},
        {"one check", [&] { chooseCheck("orphan-topic"); }, {"orphan-topic"}, "1 of 5 shown"},
        {"text in topics and files, case ignored", [&] { QTest::keyClicks(panel().filterEdit(), "p3"); },
         {"broken-link", "empty-title"}, "2 of 5 shown"},
        {"text in a message", [&] { QTest::keyClicks(panel().filterEdit(), "GONE"); }, {"broken-link"},
         "1 of 5 shown"},
        {"text in the table of contents' file", [&] { QTest::keyClicks(panel().filterEdit(), "maps/"); },
         {"toc-missing-topic"}, "1 of 5 shown"},
        {"filters add up",
         [&] {
             QTest::keyClicks(panel().filterEdit(), "p45");
             panel().severityButton(tavrel::Severity::warning)->click();
         },
         {"orphan-topic"}, "1 of 5 shown"},
        {"text found nowhere", [&] { QTest::keyClicks(panel().filterEdit(), "zzz"); }, {}, "0 of 5 shown"},
    };
    for (const auto &c : cases) {
        c.filter();
        EXPECT_EQ(column(ProblemsModel::CheckColumn), c.checks) << c.name;
        EXPECT_EQ(panel().summaryLabel()->text(), c.summary) << c.name;
        // Back to everything.
        for (QToolButton *button : panel().findChildren<QToolButton *>())
            if (button->isCheckable())
                button->setChecked(true);
        panel().checkBox()->setCurrentIndex(0);
        panel().filterEdit()->clear();
        ASSERT_EQ(model().rowCount(), 5) << c.name;
    }

    // A click on a header sorts by its column, a second click the other way;
    // equal rows keep report order.
    QHeaderView *header = table().horizontalHeader();
    const auto clickHeader = [&](int section) {
        const QPoint centre(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
    };
    // The current row stays on its finding.
    makeCurrent(rowOf("broken-link", "P30"));
    clickHeader(ProblemsModel::TopicColumn);
    const QStringList ascending{"", "P30", "P35", "P45", "P45"};
    const QStringList descending{"P45", "P45", "P35", "P30", ""};
    EXPECT_EQ(column(ProblemsModel::TopicColumn), header->sortIndicatorOrder() == Qt::AscendingOrder ? ascending
                                                                                                      : descending);
    EXPECT_EQ(cell(table().currentIndex().row(), ProblemsModel::CheckColumn), "broken-link");
    clickHeader(ProblemsModel::TopicColumn);
    EXPECT_EQ(column(ProblemsModel::TopicColumn), header->sortIndicatorOrder() == Qt::AscendingOrder ? ascending
                                                                                                      : descending);
    table().sortByColumn(ProblemsModel::SeverityColumn, Qt::AscendingOrder);
    EXPECT_EQ(column(ProblemsModel::SeverityColumn), (QStringList{"error", "error", "warning", "warning", "note"}));
    table().sortByColumn(ProblemsModel::CheckColumn, Qt::DescendingOrder);
    EXPECT_EQ(column(ProblemsModel::CheckColumn), (QStringList{"toc-missing-topic", "orphan-topic", "not-in-toc",
                                                               "empty-title", "broken-link"}));
    // A filter keeps the order.
    QTest::keyClicks(panel().filterEdit(), "p");
    EXPECT_EQ(column(ProblemsModel::CheckColumn),
              (QStringList{"toc-missing-topic", "orphan-topic", "not-in-toc", "empty-title", "broken-link"}));
    panel().filterEdit()->setText("p4");
    EXPECT_EQ(column(ProblemsModel::CheckColumn), (QStringList{"orphan-topic", "not-in-toc"}));

    // The filters and the order stay through the next GO.
    chooseCheck("orphan-topic");
    go(project.folder_text());
    EXPECT_EQ(column(ProblemsModel::CheckColumn), (QStringList{"orphan-topic"}));
    EXPECT_TRUE(panel().checkBox()->currentText().startsWith("orphan-topic"));
    panel().filterEdit()->clear();
    panel().checkBox()->setCurrentIndex(0);
    EXPECT_EQ(column(ProblemsModel::CheckColumn), (QStringList{"toc-missing-topic", "orphan-topic", "not-in-toc",
                                                               "empty-title", "broken-link"}));
}

TEST_F(ProblemsPanelTest, ARowLeadsToItsTopicsRowAndToItsFile)
{
    writeCheckedProject(project);
    go(project.folder_text());
    QList<QUrl> opened;
    window.openUrl = [&](const QUrl &address) {
        opened << address;
        return true;
    };
    ASSERT_LT(named<ReportView>(window, "reportView")->topRow(), 30u);

    // Enter, and a double-click.
    makeCurrent(rowOf("broken-link", "P30"));
    QTest::keyClick(&table(), Qt::Key_Return);
    EXPECT_EQ(named<ReportView>(window, "reportView")->topRow(), 30u);
    EXPECT_TRUE(table().hasFocus()); // the next problem is a key away
    const int orphan = rowOf("orphan-topic", "P45");
    const QRect orphanRect = table().visualRect(model().index(orphan, ProblemsModel::MessageColumn));
    QTest::mouseClick(table().viewport(), Qt::LeftButton, {}, orphanRect.center());
    QTest::mouseDClick(table().viewport(), Qt::LeftButton, {}, orphanRect.center());
    EXPECT_EQ(named<ReportView>(window, "reportView")->topRow(), 45u);
    EXPECT_TRUE(panel().showTopicAction()->isEnabled());

    // Ctrl+Enter opens the finding's file, as the link menu opens a topic's.
    QTest::keyClick(&table(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.last(), QUrl::fromLocalFile(QString::fromStdString(tavrel::testing::native(
                                 project.folder_text() + "/Topics/P45.xml"))));
    EXPECT_EQ(named<ReportView>(window, "reportView")->topRow(), 45u);

    // The table of contents has no row: Enter leaves the report where it is
    // and opens its file, as "Open file" does.
    makeCurrent(rowOf("toc-missing-topic", ""));
    EXPECT_FALSE(panel().showTopicAction()->isEnabled());
    QTest::keyClick(&table(), Qt::Key_Return);
    EXPECT_EQ(named<ReportView>(window, "reportView")->topRow(), 45u);
    const QUrl contentsFile = QUrl::fromLocalFile(
        QString::fromStdString(tavrel::testing::native(project.folder_text() + "/Maps/table_of_contents.xml")));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.last(), contentsFile);
    panel().openFileAction()->trigger();
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened.last(), contentsFile);

    // A file gone since the GO is not offered.
    makeCurrent(rowOf("empty-title", "P35"));
    EXPECT_TRUE(panel().openFileAction()->isEnabled());
    std::filesystem::remove(project.root() / "Topics" / "P35.xml");
    makeCurrent(rowOf("broken-link", "P30"));
    makeCurrent(rowOf("empty-title", "P35"));
    EXPECT_FALSE(panel().openFileAction()->isEnabled());
    QTest::keyClick(&table(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(opened.size(), 3);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ProblemsPanelTest, ANewGoEmptiesThePanelAndAFailedGoShowsNone)
{
    writeCheckedProject(project);
    go(project.folder_text());
    ASSERT_EQ(model().rowCount(), 5);
    QSignalSpy counts(&panel(), &ProblemsPanel::countsChanged);

    // A GO on another project, held after its scan: meanwhile the panel is
    // empty.
    FixtureProject other;
    writeCheckedProject(other);
    named<EntryEdit>(window, "folderEdit")->setText(QString::fromStdString(other.folder_text()));
    std::atomic<bool> release = false;
    named<GoRunner>(window, "goRunner")->runGo = [&](std::string_view folderText, const tavrel::GoProgress &progress,
                                                     const tavrel::GoOptions &options) {
        tavrel::GoProgress held = progress;
        held.scanned = [&](const tavrel::ProjectPaths &paths, std::size_t topicCount) {
            progress.scanned(paths, topicCount);
            for (int waited = 0; waited < 4000 && !release; ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        return tavrel::run_go(folderText, held, options);
    };
    QTest::mouseClick(named<QPushButton>(window, "goButton"), Qt::LeftButton);
    ASSERT_TRUE(window.goRunning());
    EXPECT_EQ(model().rowCount(), 0);
    ASSERT_FALSE(counts.isEmpty());
    EXPECT_EQ(counts.last(), (QVariantList{0, 0, 0}));
    EXPECT_EQ(panel().severityButton(tavrel::Severity::error)->text(), "Errors (0)");
    release = true;
    waitForGo();
    EXPECT_EQ(model().rowCount(), 5);
    EXPECT_EQ(counts.last(), (QVariantList{2, 2, 1}));

    go("/no/such/project");
    EXPECT_EQ(model().rowCount(), 0);
    EXPECT_EQ(counts.last(), (QVariantList{0, 0, 0}));

    // A project without findings says so.
    FixtureProject clean;
    clean.write_file("Topics/A.xml", tavrel::testing::topic_xml("A", {"B"}));
    clean.write_file("Topics/B.xml", tavrel::testing::topic_xml("B", {"A"}));
    go(clean.folder_text());
    EXPECT_EQ(model().rowCount(), 0);
    EXPECT_EQ(panel().summaryLabel()->text(), "no problems found");

    // An ignore file that cannot be read shows no findings, and why.
    project.make_folder(".tavrelignore");
    go(project.folder_text());
    EXPECT_EQ(model().rowCount(), 0);
    EXPECT_TRUE(panel().summaryLabel()->text().startsWith("Sorry, failed to read file."));
    EXPECT_EQ(counts.last(), (QVariantList{0, 0, 0}));
}

TEST_F(ProblemsPanelTest, TheProblemsActionHidesAndShowsThePanel)
{
    // A project without problems leaves the report the whole place.
    FixtureProject clean;
    clean.write_file("Topics/A.xml", tavrel::testing::topic_xml("A", {"B"}));
    clean.write_file("Topics/B.xml", tavrel::testing::topic_xml("B", {"A"}));
    go(clean.folder_text());
    EXPECT_FALSE(panel().isVisible());
    const QRect whole(12, 100, 1176, 690);
    EXPECT_EQ(named<ReportView>(window, "reportView")->geometry(), whole);

    writeCheckedProject(project);
    go(project.folder_text());
    QAction *action = named<QAction>(window, "problemsAction");
    EXPECT_EQ(action->text(), "Problems");
    EXPECT_TRUE(action->isChecked());
    ASSERT_TRUE(panel().isVisible());
    const QRect withPanel = named<ReportView>(window, "reportView")->geometry();
    EXPECT_LT(withPanel.height(), whole.height());

    // Shown without the focus, the panel takes it; with the focus, it goes.
    ASSERT_TRUE(named<ReportView>(window, "reportView")->hasFocus());
    QTest::keyClick(&window, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(panel().isVisible());
    EXPECT_TRUE(table().hasFocus());
    QTest::keyClick(&window, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(panel().isVisible());
    EXPECT_FALSE(action->isChecked());
    EXPECT_EQ(named<ReportView>(window, "reportView")->geometry(), whole);
    EXPECT_TRUE(named<ReportView>(window, "reportView")->hasFocus()); // the focus does not vanish with the panel

    // Hidden, it stays hidden through a GO; shown again, it has the findings.
    go(project.folder_text());
    EXPECT_FALSE(panel().isVisible());
    QTest::keyClick(&window, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(panel().isVisible());
    EXPECT_TRUE(action->isChecked());
    EXPECT_EQ(named<ReportView>(window, "reportView")->geometry(), withPanel);
    EXPECT_EQ(model().rowCount(), 5);
    EXPECT_TRUE(table().hasFocus());
}

// The filter and the sort ignore letter case by the rule of the checks: by
// folded letters, not by code points of capitals and small letters apart.
TEST(ProblemsModelCase, FilterAndSortFoldLettersBeyondAscii)
{
    auto results = std::make_shared<tavrel::CheckResults>();
    for (const char *topic : {"\xCF\x89mega", "\xCE\x91lpha", "\xCE\xA9mega", "\xCE\xB2" "eta"}) // ωmega Αlpha Ωmega βeta
        results->findings.push_back({tavrel::Check::empty_title, tavrel::Severity::warning, 0, {1, 1}, topic,
                                     "Topics/t.xml", std::nullopt, std::nullopt, "no title"});
    ProblemsModel model;
    model.setResults(results);
    const auto topics = [&] {
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown << model.data(model.index(row, ProblemsModel::TopicColumn), Qt::DisplayRole).toString();
        return shown;
    };
    model.sort(ProblemsModel::TopicColumn, Qt::AscendingOrder);
    EXPECT_EQ(topics(), QString::fromUtf8("\xCE\x91lpha \xCE\xB2" "eta \xCF\x89mega \xCE\xA9mega").split(u' '));
    model.setFilterText(QString::fromUtf8("\xCE\xA9M")); // ΩM
    EXPECT_EQ(topics(), QString::fromUtf8("\xCF\x89mega \xCE\xA9mega").split(u' '));
}

// Ctrl+C copies the selected rows whole, as text and as a table; "Copy as
// ignore rule" gives the line that, put into .tavrelignore, leaves the
// finding out of the next GO; a check's tooltip explains it.
TEST_F(ProblemsPanelTest, CopiesRowsWholeAndTheLineOfAnIgnoreRule)
{
    writeCheckedProject(project);
    go(project.folder_text());
    const int broken = rowOf("broken-link", "P30");
    const int contents = rowOf("toc-missing-topic", "");
    makeCurrent(broken);
    table().selectionModel()->select(model().index(contents, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(&table(), Qt::Key_C, Qt::ControlModifier);
    const QMimeData *copied = QApplication::clipboard()->mimeData();
    const QStringList lines = copied->text().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << copied->text().toStdString();
    EXPECT_EQ(QString::fromUtf8(copied->data(QStringLiteral("text/tab-separated-values"))), copied->text());
    // In the order shown: the table of contents' error first.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("error\ttoc-missing-topic\t\t"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("\tMaps/table_of_contents.xml:2:") + lines[0].section(u':', -1)));
    const QStringList fields = lines[1].split(u'\t');
    ASSERT_EQ(fields.size(), 5) << lines[1].toStdString();
    EXPECT_EQ(fields.mid(0, 4),
              (QStringList{"error", "broken-link", "P30", "link to \"Gone\" matches no topic"}));
    EXPECT_TRUE(fields[4].startsWith(QStringLiteral("Topics/P30.xml:5:"))) << fields[4].toStdString();

    const QString tooltip = model().index(broken, ProblemsModel::CheckColumn).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(tooltip.contains(QString::fromUtf8(tavrel::info(tavrel::Check::broken_link).description)))
        << tooltip.toStdString();
    const int inBox = panel().checkBox()->findText(QStringLiteral("broken-link (1)"));
    EXPECT_EQ(panel().checkBox()->itemData(inBox, Qt::ToolTipRole).toString(), tooltip);

    // The rule, written into the ignore file by the user, drops the finding.
    makeCurrent(rowOf("broken-link", "P30"));
    ASSERT_TRUE(panel().copyIgnoreRuleAction()->isEnabled());
    panel().copyIgnoreRuleAction()->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Gone\n"));
    makeCurrent(rowOf("orphan-topic", "P45"));
    panel().copyIgnoreRuleAction()->trigger();
    const QString orphanRule = QApplication::clipboard()->text();
    EXPECT_FALSE(std::filesystem::exists(project.root() / ".tavrelignore")); // Tavrel writes none
    project.write_file(".tavrelignore", "Gone\n" + orphanRule.toStdString());
    go(project.folder_text());
    EXPECT_EQ(rowOf("broken-link", "P30"), -1);
    EXPECT_EQ(rowOf("orphan-topic", "P45"), -1);
    EXPECT_GE(rowOf("empty-title", "P35"), 0);
}

// The sort, the severities, check and text shown, the column widths and the
// dock's height come back at the next start.
TEST_F(ProblemsPanelTest, RemembersItsSortFiltersColumnsAndHeight)
{
    writeCheckedProject(project);
    go(project.folder_text());
    // At first a quarter of the window at most.
    EXPECT_LE(named<QDockWidget>(window, "problemsDock")->height(), window.height() / 4);
    table().sortByColumn(ProblemsModel::TopicColumn, Qt::DescendingOrder);
    panel().severityButton(tavrel::Severity::warning)->click(); // warnings only
    QTest::keyClicks(panel().filterEdit(), "p");
    table().horizontalHeader()->resizeSection(ProblemsModel::CheckColumn, 222);
    window.resizeDocks({named<QDockWidget>(window, "problemsDock")}, {230}, Qt::Vertical);
    QTest::qWait(20);
    const int height = named<QDockWidget>(window, "problemsDock")->height();
    window.close();

    MainWindow next;
    next.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&next));
    named<EntryEdit>(next, "folderEdit")->setText(QString::fromStdString(project.folder_text()));
    QTest::mouseClick(named<QPushButton>(next, "goButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !next.goRunning(); }, 20000));
    ProblemsPanel &shown = *named<ProblemsPanel>(next, "problemsPanel");
    const QHeaderView *header = shown.table()->horizontalHeader();
    EXPECT_EQ(header->sortIndicatorSection(), int(ProblemsModel::TopicColumn));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(header->sectionSize(ProblemsModel::CheckColumn), 222);
    EXPECT_FALSE(shown.severityButton(tavrel::Severity::error)->isChecked());
    EXPECT_TRUE(shown.severityButton(tavrel::Severity::warning)->isChecked());
    EXPECT_FALSE(shown.severityButton(tavrel::Severity::note)->isChecked());
    EXPECT_EQ(shown.filterEdit()->text(), QStringLiteral("p"));
    QStringList topics;
    for (int row = 0; row < shown.model()->rowCount(); ++row)
        topics << shown.model()->index(row, ProblemsModel::TopicColumn).data().toString();
    EXPECT_EQ(topics, (QStringList{"P45", "P35"}));
    EXPECT_EQ(named<QDockWidget>(next, "problemsDock")->height(), height);
}

// Notes alone leave the report its whole height; the panel holds them.
TEST_F(ProblemsPanelTest, ComesUpByItselfOnlyForErrorsAndWarnings)
{
    // Two topics the table of contents lists and nothing links to: notes.
    project.write_file("Topics/A.xml", tavrel::testing::topic_xml("Alpha", {}));
    project.write_file("Topics/B.xml", tavrel::testing::topic_xml("Beta", {}));
    project.write_file("Maps/table_of_contents.xml",
                       "<map>\n<topicref type=\"topic\" href=\"A\"><caption>Alpha</caption></topicref>\n"
                       "<topicref type=\"topic\" href=\"B\"><caption>Beta</caption></topicref>\n</map>\n");
    go(project.folder_text());
    EXPECT_FALSE(panel().isVisible());
    ASSERT_NE(model().results(), nullptr);
    const QStringList severities = column(ProblemsModel::SeverityColumn);
    EXPECT_GE(severities.size(), 2);
    EXPECT_EQ(severities.count(QStringLiteral("note")), severities.size());
    QTest::keyClick(&window, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(panel().isVisible());
}

// When the panel comes up in a short window, the report scrolls past its
// introduction just far enough for its first rows; the status bar's texts
// fit at the smallest window.
TEST_F(ProblemsPanelTest, FirstRowsAndStatusTextsStayInSightInASmallWindow)
{
    writeCheckedProject(project);
    window.resize(1100, 560); // a laptop's screen
    QTest::qWait(20);
    go(project.folder_text());
    ASSERT_TRUE(panel().isVisible());
    // Row 1 (P01, linking to every other topic) is taller than the view:
    // it shows from its top.
    const std::optional<QRect> first = named<ReportView>(window, "reportView")->anchorLineRect(QStringLiteral("#1"));
    ASSERT_TRUE(first);
    EXPECT_TRUE(named<ReportView>(window, "reportView")->viewport()->rect().contains(*first)) << first->y();
    EXPECT_GT(named<ReportView>(window, "reportView")->verticalScrollBar()->value(), 0); // past the introduction
    window.resize(window.minimumSizeHint());
    QTest::qWait(20);
    WindowStatusBar *bar = named<WindowStatusBar>(window, "windowStatusBar");
    for (QLabel *label : {named<QLabel>(*bar, "topicsLabel"), named<QLabel>(*bar, "linksLabel"),
                          named<QLabel>(*bar, "problemsLabel"), named<QLabel>(*bar, "lastGoLabel")}) {
        EXPECT_TRUE(label->isVisible()) << label->text().toStdString();
        EXPECT_GE(label->width(), label->minimumSizeHint().width()) << label->text().toStdString();
        EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
            << label->text().toStdString();
    }
}

} // namespace
