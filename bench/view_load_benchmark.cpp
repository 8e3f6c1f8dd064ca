// How long the report view takes to load and lay out the report of a
// generated project: the time between "formatting  list ..." and the report
// on screen.
#include "project_generator.h"
#include "go/go_run.h"
#include "view/status_page_view.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>

namespace {

QString reportOf(std::size_t topicCount)
{
    // Kept for the whole run, so the repetitions for one topic count share a report and the
    // project is generated only once.
    static std::map<std::size_t, QString> reports;
    if (const auto found = reports.find(topicCount); found != reports.end())
        return found->second;
    const auto folder = std::filesystem::temp_directory_path() / ("tavrel-view-bench-" + std::to_string(topicCount));
    // generate_project throws if the folder already holds Topics, as an interrupted run would
    // leave it.
    std::filesystem::remove_all(folder);
    tavrel::bench::generate_project(folder, topicCount, 7);
    const tavrel::GoOutcome outcome = tavrel::run_go(folder.string());
    std::filesystem::remove_all(folder);
    return reports[topicCount] = QString::fromStdString(outcome.page->html);
}

void BM_ViewLoadAndLayout(benchmark::State &state)
{
    // Made before the loop, so generating and checking the project are not in the time.
    const QString report = reportOf(std::size_t(state.range(0)));
    StatusPageView viewer;
    viewer.resize(1176, 690);
    viewer.show();
    for (auto _ : state) {
        viewer.loadHtml(report);
        // Asking for the size of the whole document makes the layout run to its end, not just as
        // far as the first screen; DoNotOptimize keeps the result from being dropped.
        benchmark::DoNotOptimize(viewer.document()->documentLayout()->documentSize());
        QApplication::processEvents(); // paint the first screen
    }
    state.counters["topics"] = double(state.range(0));
    state.counters["page_MB"] = double(report.toUtf8().size()) / 1e6;
}
// One load per repetition, each in a newly made view, so no load replaces an earlier report.
BENCHMARK(BM_ViewLoadAndLayout)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
