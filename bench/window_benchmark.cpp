// The report view in the real window (offscreen): GO from the click to the
// first screen painted, then zoom, resize, jump, End, scrolling and find,
// each until its screen is painted, and the process's peak memory after GO.
// One project per run, so that the peak belongs to that project alone:
//   tavrel-window-bench PROJECT_FOLDER
#include "child_process.h"
#include "statistics.h"

#include "app/contents_dock.h"
#include "app/entry_edit.h"
#include "app/go_runner.h"
#include "app/main_window.h"
#include "app/problems_panel.h"
#include "app/up_down.h"
#include "check/checked_go.h"
#include "check/table_of_contents.h"
#include "go/go_run.h"
#include "links/link_model.h"
#include "view/find_bar.h"
#include "view/report_view.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using tavrel::bench::median;

// Milliseconds from the action to its screen painted.
double timed(ReportView &view, const std::function<void()> &action)
{
    // The events that the action queued are handled first, then repaint() paints at once instead
    // of queuing, so the painting falls inside the measured time.
    QElapsedTimer clock;
    clock.start();
    action();
    QCoreApplication::processEvents();
    view.viewport()->repaint();
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

// The steps share one window and run in a fixed order: each starts from the scroll place, find
// text and shown rows that the one before left. Moving a step changes what the later ones measure.
int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform when constructed. A platform already
    // set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Checked after QApplication is made, because it takes Qt's own options out of argc and argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: tavrel-window-bench PROJECT_FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);

    MainWindow window;
    // Nobody is there to answer a message, so the window's messages are dropped.
    window.showMessage = [](const QString &) {};
    window.show();
    // A window that is not exposed is not painted, and the timings below would mean nothing.
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "tavrel-window-bench: the window did not show\n");
        return 1;
    }
    // The controls are found by object name, here and below. The names must match those the window
    // sets, since findChild() gives null for an unknown one and the results are used unchecked.
    ReportView &view = *window.findChild<ReportView *>(QStringLiteral("reportView"));
    auto *jumpEdit = window.findChild<EntryEdit *>(QStringLiteral("jumpEdit"));
    auto *jumpButton = window.findChild<QPushButton *>(QStringLiteral("jumpButton"));
    window.findChild<EntryEdit *>(QStringLiteral("folderEdit"))->setFocus();
    window.findChild<EntryEdit *>(QStringLiteral("folderEdit"))->setText(folder);

    QElapsedTimer clock;
    // The report shows while the checks still run; the GO ends with the
    // problems panel filled.
    double reportMs = 0;
    // Runs inside the GO's event loop below and reads the clock started at the click, so the time
    // includes the report's first painting. It stays 0 if no report is built.
    QObject::connect(window.findChild<GoRunner *>(QStringLiteral("goRunner")), &GoRunner::reportBuilt, &window, [&] {
        view.viewport()->repaint();
        reportMs = double(clock.nsecsElapsed()) / 1e6;
    });
    clock.start();
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("goButton")), Qt::LeftButton);
    // Sleeps between events rather than spinning, so the waiting takes no processor time from the
    // GO.
    while (window.goRunning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Both views are painted before the clock is read, so the GO's time ends with the report and
    // the problems on screen.
    view.viewport()->repaint();
    window.findChild<ProblemsPanel *>(QStringLiteral("problemsPanel"))->table()->viewport()->repaint();
    const double goMs = double(clock.nsecsElapsed()) / 1e6;
    // Read before the other steps, since a peak never falls and they could raise it. KiB become MB
    // of a million bytes: 500,000 KiB print as 512. An unknown peak prints as 0.
    const double peakMb = double(tavrel::bench::peak_resident_kib().value_or(0)) * 1024 / 1e6;
    const std::size_t topics = window.linkModel()->size();

    // One step down and one back up, timed apart.
    const double zoomMs = timed(view, [&] {
        QTest::mouseClick(window.findChild<UpDown *>(QStringLiteral("zoomUpDown"))->downArrow(), Qt::LeftButton);
    });
    const double zoomBackMs = timed(view, [&] {
        QTest::mouseClick(window.findChild<UpDown *>(QStringLiteral("zoomUpDown"))->upArrow(), Qt::LeftButton);
    });
    // The events handled inside the action deliver the new size and layout before timed() paints.
    const double resizeMs = timed(view, [&] {
        window.resize(1100, 760);
        QCoreApplication::processEvents();
    });
    std::vector<double> jumps;
    // The targets lie far apart and go back and forth, so that a jump does not land on rows
    // already on screen. With 1,200 topics they are 600, 400, 1199, 7 and 900.
    for (const std::size_t row : {topics / 2, topics / 3, topics - 1, std::size_t(7), topics * 3 / 4})
        jumps.push_back(timed(view, [&] {
            jumpEdit->setText(QString::number(row));
            QTest::mouseClick(jumpButton, Qt::LeftButton);
        }));
    // Home also brings the view back to the top, where the scrolling below starts.
    const double endMs = timed(view, [&] { QTest::keyClick(&view, Qt::Key_End); });
    const double homeMs = timed(view, [&] { QTest::keyClick(&view, Qt::Key_Home); });
    std::vector<double> steps;
    // 30 single steps, then 30 pages. The median and maximum printed cover both kinds together.
    for (int i = 0; i < 60; ++i)
        steps.push_back(timed(view, [&] { QTest::keyClick(&view, i < 30 ? Qt::Key_Down : Qt::Key_PageDown); }));
    view.openFindBar();
    std::vector<double> finds;
    // The first find is kept at the front of the list and printed apart from the five that follow,
    // as it does work they need not repeat.
    finds.push_back(timed(view, [&] { view.findBar()->find(QStringLiteral("backup")); }));
    for (int i = 0; i < 5; ++i)
        finds.push_back(timed(view, [&] { view.findBar()->findNext(); }));
    // Not timed: it only asks for the number of matches.
    const int matches = view.findBar()->find(QStringLiteral("backup"));
    // A second text: the page's visible text is made by the first find only.
    const double findAgainMs = timed(view, [&] { view.findBar()->find(QStringLiteral("network")); });
    view.findBar()->dismiss();
    // The first letter typed in the jump box gathers the IDs and titles it offers.
    jumpEdit->setFocus();
    // The box still holds the row number of the last jump. It is emptied outside the timing, so
    // that the next key is the first letter.
    jumpEdit->clear();
    const double firstNameKeyMs = timed(view, [&] { QTest::keyClick(jumpEdit, Qt::Key_B); });
    const double nextNameKeyMs = timed(view, [&] { QTest::keyClick(jumpEdit, Qt::Key_A); });

    // View > Show ...: the rows on screen narrowed and widened again.
    const auto command = [&](const char *name) { return window.findChild<QAction *>(QLatin1String(name)); };
    const double withProblemsMs = timed(view, [&] { command("showTopicsWithProblemsAction")->trigger(); });
    // Read before the next command, which changes the rows shown.
    const std::size_t withProblems = view.shownTopicCount();
    const double problemsScrollMs = timed(view, [&] { QTest::keyClick(&view, Qt::Key_End); });
    // The command and the find are timed as one step, up to the rows for that text being painted.
    const double matchingMs = timed(view, [&] {
        command("showTopicsMatchingFindAction")->trigger();
        view.findBar()->find(QStringLiteral("backup"));
    });
    const std::size_t matching = view.shownTopicCount();
    view.findBar()->dismiss();
    const double allAgainMs = timed(view, [&] { command("showAllTopicsAction")->trigger(); });

    // The GO without window or checks, on a folder the window's GO has already read. It comes
    // after the peak was taken, so its memory is not counted there.
    clock.restart();
    const tavrel::GoOutcome core = tavrel::run_go(folder.toStdString());
    const double coreMs = double(clock.nsecsElapsed()) / 1e6;
    // The same GO as the window's: what the checks add to it.
    clock.restart();
    const tavrel::CheckedGo checked =
        tavrel::run_checked_go(folder.toStdString(), {}, tavrel::GoOptions{}, tavrel::CheckSettings(), {});
    const double checkedMs = double(clock.nsecsElapsed()) / 1e6;
    // The Contents dock filled from that run, as when it is shown after a GO.
    window.findChild<ContentsDock *>(QStringLiteral("contentsDock"))
        ->setRun(std::make_shared<const tavrel::CheckedGo>(checked));
    // The run was copied and handed over before this. A hidden dock only keeps it, so the time
    // covers showing the dock and filling both lists, without a forced painting.
    clock.restart();
    command("contentsAction")->trigger();
    const double contentsMs = double(clock.nsecsElapsed()) / 1e6;

    std::printf("topics %zu  page_MB %.1f  core_GO_ms %.0f  window_GO_to_panel_filled_ms %.0f  peak_MB_after_GO %.0f\n",
                topics, double(core.page->html.size()) / 1e6, coreMs, goMs, peakMb);
    std::printf("zoom_step_ms %.1f / %.1f  resize_ms %.1f  jump_ms median %.1f max %.1f  end_ms %.1f  home_ms %.1f\n",
                zoomMs, zoomBackMs, resizeMs, median(jumps), *std::max_element(jumps.begin(), jumps.end()), endMs,
                homeMs);
    std::printf("scroll_step_ms median %.1f max %.1f  find_first_ms %.1f  find_next_ms median %.1f (%d matches)"
                "  find_again_ms %.1f\n",
                median(steps), *std::max_element(steps.begin(), steps.end()), finds.front(),
                median(std::vector<double>(finds.begin() + 1, finds.end())), matches, findAgainMs);
    std::printf("jump_box_first_key_ms %.1f  next_key_ms %.1f\n", firstNameKeyMs, nextNameKeyMs);
    // A run without results prints 0 findings, as does one that found none.
    std::printf("window_GO_to_report_painted_ms %.0f  core_GO_with_checks_ms %.0f  findings %zu\n", reportMs,
                checkedMs,
                checked.results ? checked.results->findings.size() : std::size_t(0));
    std::printf("show_with_problems_ms %.1f (%zu topics)  end_while_narrowed_ms %.1f  show_matching_find_ms %.1f"
                " (%zu topics)  show_all_again_ms %.1f  contents_dock_fill_ms %.0f (%zu entries)\n",
                withProblemsMs, withProblems, problemsScrollMs, matchingMs, matching, allAgainMs, contentsMs,
                checked.contents ? checked.contents->items.size() : std::size_t(0));
    // The exit code says only that the measuring went through, however slow it was; 1 means that
    // no window showed, 2 wrong arguments.
    return 0;
}
