// The problems panel at 20,000 topics with 50,000 findings: filling it (the
// model and the table painted), one text filter and one sort, each until the
// table is painted; and, for comparison, the same filter and sort through a
// QSortFilterProxyModel over the same model.
#include "app/problems_model.h"
#include "app/problems_panel.h"
#include "check/checks.h"

#include <QApplication>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int topic_count = 20000;
constexpr int finding_count = 50000;

// A topic's number is padded with zeros to five digits, so 123 gives Topic_00123. The number must
// be from 0 to 99999: with six digits the unsigned 5 - number.size() would wrap round to a huge
// count.
std::string topicName(int topic)
{
    std::string number = std::to_string(topic);
    return "Topic_" + std::string(5 - number.size(), '0') + number;
}

// Findings spread over the topics as a large project's would be: mostly
// broken links, some orphans, titles and images.
std::shared_ptr<const tavrel::CheckResults> generatedResults()
{
    // The static is filled on the first call and shared afterwards. The benchmarks make that first
    // call before their timed loops, so the making of the 50,000 findings is not measured.
    static const std::shared_ptr<const tavrel::CheckResults> results = [] {
        // broken_link stands twice among the six entries, so i % 6 makes a third of the findings
        // broken links.
        constexpr tavrel::Check checks[] = {tavrel::Check::broken_link, tavrel::Check::broken_link,
                                            tavrel::Check::orphan_topic, tavrel::Check::unlinked_topic,
                                            tavrel::Check::missing_image, tavrel::Check::duplicate_title};
        auto made = std::make_shared<tavrel::CheckResults>();
        made->topic_count = topic_count;
        tavrel::TextStore &texts = made->texts.emplace_back();
        for (int i = 0; i < finding_count; ++i) {
            // Topics rise with i, two or three findings to a topic: i = 0, 1 and 2 give topic 0, 3
            // and 4 give topic 1, and 49,999 gives the last topic, 19,999.
            const int topic = int(std::int64_t(i) * topic_count / finding_count);
            const tavrel::Check check = checks[i % std::size(checks)];
            // The message has the same form whatever the check. The factor 7919 scatters the
            // targets (i = 1 names Topic_07919, i = 3 names Topic_03757), so the findings do not
            // already stand in message order and a sort by message has work to do. Targets come
            // round again after 20,000 findings, which gives the sort equal messages too.
            tavrel::Finding finding{check,
                                    tavrel::info(check).severity,
                                    topic,
                                    {std::uint32_t(10 + i % 90), 7},
                                    texts.keep(topicName(topic)),
                                    texts.keep("Topics/" + topicName(topic) + ".xml"),
                                    std::nullopt,
                                    std::nullopt,
                                    texts.keep("link to \"" + topicName((i * 7919) % topic_count)
                                               + "_gone\" matches no topic")};
            // The totals by severity are counted beside the list and must agree with it.
            ++made->counts[std::size_t(finding.severity)];
            made->findings.push_back(finding);
        }
        return made;
    }();
    return results;
}

tavrel::ProjectPaths projectPaths()
{
    tavrel::ProjectPaths paths;
    paths.topics_root = "/nowhere/Topics/";
    return paths;
}

void paint(QTableView &table)
{
    // Pending layout and model events go first. repaint() then paints before it returns, where
    // update() would only queue the paint and leave it off the clock.
    QApplication::processEvents();
    table.viewport()->repaint();
}

struct ShownPanel
{
    ProblemsPanel panel;
    // Shown once before any timing, so that making the window is not measured. The fixed size
    // keeps the number of rows to paint alike between runs.
    ShownPanel()
    {
        panel.resize(1176, 260);
        panel.show();
        QApplication::processEvents();
    }
};

void BM_ProblemsPanelFill(benchmark::State &state)
{
    ShownPanel shown;
    const auto results = generatedResults();
    for (auto _ : state) {
        // Emptying the panel and painting it empty stay off the clock, so the timed part is
        // setResults and the paint of the filled table.
        state.PauseTiming();
        shown.panel.clear();
        paint(*shown.panel.table());
        state.ResumeTiming();
        shown.panel.setResults(results, projectPaths());
        paint(*shown.panel.table());
    }
    state.counters["findings"] = double(shown.panel.model()->rowCount());
}
BENCHMARK(BM_ProblemsPanelFill)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

// The text filter, typed at once; the first filter after a fill makes the
// case-folded texts it searches, and later ones reuse them.
void BM_ProblemsPanelTextFilter(benchmark::State &state)
{
    ShownPanel shown;
    shown.panel.setResults(generatedResults(), projectPaths());
    const bool first = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        // Setting the results again counts as a new fill, so with first at 1 the timed filter has
        // to make the folded texts.
        if (first)
            shown.panel.setResults(generatedResults(), projectPaths());
        // The edit is emptied first, because setting a text it already holds would signal no
        // change and filter nothing.
        shown.panel.filterEdit()->clear();
        paint(*shown.panel.table());
        state.ResumeTiming();
        // Among the topic names this fits the ten from Topic_01230 to Topic_01239, if case is
        // ignored.
        shown.panel.filterEdit()->setText(QStringLiteral("topic_0123"));
        paint(*shown.panel.table());
    }
    state.counters["rows_shown"] = double(shown.panel.model()->rowCount());
}
BENCHMARK(BM_ProblemsPanelTextFilter)->ArgName("first")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

void BM_ProblemsPanelSort(benchmark::State &state)
{
    ShownPanel shown;
    shown.panel.setResults(generatedResults(), projectPaths());
    const int column = int(state.range(0));
    Qt::SortOrder order = Qt::AscendingOrder;
    for (auto _ : state) {
        shown.panel.table()->sortByColumn(column, order);
        paint(*shown.panel.table());
        // Turning the order gives the next pass a real sort to do: of five passes, three go up and
        // two go down.
        order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
}
BENCHMARK(BM_ProblemsPanelSort)->ArgName("column")->Arg(ProblemsModel::MessageColumn)->Arg(ProblemsModel::FileColumn)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

// The same through a proxy model, which sorts and filters on the display
// texts the model gives.
void BM_ProxyModelFilterAndSort(benchmark::State &state)
{
    ProblemsModel model;
    model.setResults(generatedResults());
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    // The pattern below is in lower case and the names begin with a capital T, so a case-sensitive
    // filter would find no topic.
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy.setFilterKeyColumn(ProblemsModel::TopicColumn);
    QTableView table;
    table.setModel(&proxy);
    table.resize(1176, 260);
    table.show();
    paint(table);
    const bool sorting = state.range(0) == 1;
    Qt::SortOrder order = Qt::AscendingOrder;
    for (auto _ : state) {
        if (sorting) {
            proxy.sort(ProblemsModel::MessageColumn, order);
            order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        } else {
            // Taking the last pattern off is not timed; the clock covers setting the pattern and
            // the paint after it.
            state.PauseTiming();
            proxy.setFilterFixedString({});
            paint(table);
            state.ResumeTiming();
            proxy.setFilterFixedString(QStringLiteral("topic_0123"));
        }
        paint(table);
    }
}
BENCHMARK(BM_ProxyModelFilterAndSort)->ArgName("sort")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

} // namespace

int main(int argc, char **argv)
{
    // QApplication picks its platform when it is constructed, so the variable must be set before.
    // A value from the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application must exist before the benchmarks run, since they build widgets.
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
