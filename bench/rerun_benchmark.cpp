// tavrel-rerun-bench: a re-run over a followed project next to a fresh GO, in
// one process and side by side; the memory a followed project keeps; and
// tavrel-report --check --watch from a topic file's write to its printed
// finding, and after a rewrite of 5,000 files. Projects of its own (it edits
// them) are generated once in $TAVREL_BENCH_PROJECTS/rerun-N.
#include "child_process.h"
#include "project_generator.h"
#include "statistics.h"

#include "check/checked_go.h"
#include "check/project_session.h"
#include "links/link_model.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using tavrel::bench::median;

// Clock is the steady clock, so a change of the system time during a run cannot distort a result.
// Fractions of a millisecond are kept.
double milliseconds_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

fs::path projects_root()
{
    if (const char *folder = std::getenv("TAVREL_BENCH_PROJECTS"))
        return folder;
    return fs::temp_directory_path() / "tavrel-bench-projects";
}

// Gives the project of that size and generates it on first use. Later runs use the same folder,
// with the edits that earlier runs made in it.
fs::path project_of(std::size_t topics)
{
    const fs::path folder = projects_root() / ("rerun-" + std::to_string(topics));
    const fs::path stamp = folder / "generated.stamp";
    // The stamp is written last, so a generation that broke off leaves none and is started over.
    // The folder is removed first because generate_project throws when it finds a Topics folder
    // there.
    if (!fs::exists(stamp)) {
        std::cerr << "generating " << topics << " topics in " << folder << " ...\n";
        fs::remove_all(folder);
        tavrel::bench::generate_project(folder, topics, 1);
        std::ofstream(stamp) << "generator version " << tavrel::bench::project_generator_version << '\n';
    }
    return folder;
}

std::vector<fs::path> topic_files(const fs::path &project)
{
    std::vector<fs::path> files;
    for (const auto &entry : fs::recursive_directory_iterator(project / "Topics"))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    // A directory is walked in no fixed order. Sorting makes an index name the same file from run
    // to run.
    std::sort(files.begin(), files.end());
    return files;
}

std::string contents_of(const fs::path &file)
{
    // Binary mode here and in the writes keeps the line ends as they are, so an edit changes no
    // other bytes.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives the file's first topic link a new target, which names no topic.
void retarget_first_link(const fs::path &file, const std::string &target)
{
    std::string text = contents_of(file);
    // The two attributes must stand in just this order with one space between them. A file without
    // such a link is left unwritten.
    const std::string pattern = "type=\"topiclink\" href=\"";
    const std::size_t at = text.find(pattern);
    if (at == std::string::npos)
        return;
    const std::size_t begin = at + pattern.size();
    // The length runs from after the opening quote to before the closing one: href="abc" has 3
    // characters replaced, and an empty target has the new one inserted.
    text.replace(begin, text.find('"', begin) - begin, target);
    std::ofstream(file, std::ios::binary) << text;
}

// A generated project of that many topics, and a session that has run GO
// on it once.
struct SessionOnProject
{
    explicit SessionOnProject(std::size_t topics)
        : project(project_of(topics))
        , folder(project.string())
        , files(topic_files(project))
    {
        // This first run reads the project and leaves its state in the session, so any later run
        // on the session is a re-run.
        session.run(folder, {}, {}, settings, {});
    }

    // Members are initialised in the order they are declared. folder and files are made from
    // project, so project must stay ahead of them.
    const fs::path project;
    const std::string folder;
    const std::vector<fs::path> files;
    const tavrel::CheckSettings settings;
    tavrel::ProjectSession session;
};

// One changed topic file: the re-run and a fresh GO with the checks, as the
// window runs them, alternately first.
void one_changed_file(std::size_t topics, int pairs)
{
    SessionOnProject ready(topics);
    std::vector<double> fresh_ms, rerun_ms, ratios, scan_ms;
    std::size_t files_read = 0;
    bool same = true;
    for (int pair = 0; pair < pairs; ++pair) {
        // The factor spreads the edits over the list: of 20,000 files, pairs 0 to 3 take numbers
        // 0, 7919, 15838 and 3757. The time in the target makes it new in each pair and in each
        // run of the program; a target already in the file would leave its text unchanged.
        retarget_first_link(ready.files[std::size_t(pair) * 7919 % ready.files.size()],
                            "changed_" + std::to_string(std::chrono::system_clock::now().time_since_epoch().count()));
        double fresh = 0, rerun = 0;
        // Both results are empty when a pair begins and are let go when it ends, so releasing them
        // here falls outside the two clocks.
        std::shared_ptr<const tavrel::CheckedGo> followed;
        tavrel::CheckedGo alone;
        const auto time_fresh = [&] {
            const auto start = Clock::now();
            alone = tavrel::run_checked_go(ready.folder, {}, {}, ready.settings, {});
            fresh = milliseconds_since(start);
        };
        const auto time_rerun = [&] {
            const auto start = Clock::now();
            // Set by the progress call when the scan is done. The scan time below is taken from
            // it, so it relies on run making that call.
            Clock::time_point scanned;
            tavrel::GoProgress progress;
            progress.scanned = [&](const tavrel::ProjectPaths &, std::size_t) { scanned = Clock::now(); };
            followed = ready.session.run(ready.folder, progress, {}, ready.settings, {}).checked;
            rerun = milliseconds_since(start);
            scan_ms.push_back(std::chrono::duration<double, std::milli>(scanned - start).count());
        };
        // Whichever goes first may warm the file cache for the other. Changing the order from pair
        // to pair keeps that advantage from going to one side: of 9 pairs, 5 begin with the fresh
        // GO and 4 with the re-run.
        if (pair % 2 == 0) {
            time_fresh();
            time_rerun();
        } else {
            time_rerun();
            time_fresh();
        }
        files_read = std::max(files_read, followed->outcome.changes.files_read);
        // One differing pair keeps this false to the end. The pages are compared by their html,
        // the findings by their number.
        same = same && followed->outcome.page->html == alone.outcome.page->html
            && followed->results->findings.size() == alone.results->findings.size();
        fresh_ms.push_back(fresh);
        rerun_ms.push_back(rerun);
        // The ratio is taken within a pair, whose two runs follow each other closely, so a machine
        // that slows down over the benchmark touches both sides alike.
        ratios.push_back(rerun / fresh);
    }
    // Only the table of contents written again: the topics, model and page are kept whole.
    std::vector<double> contents_ms;
    const fs::path contents = ready.project / "Maps" / "table_of_contents.xml";
    // Read once and written back with the same bytes, before the clock starts, so the re-run meets
    // a rewritten file whose content has not changed.
    const std::string contents_text = contents_of(contents);
    for (int pair = 0; pair < pairs; ++pair) {
        std::ofstream(contents, std::ios::binary) << contents_text;
        const auto start = Clock::now();
        ready.session.run(ready.folder, {}, {}, ready.settings, {});
        contents_ms.push_back(milliseconds_since(start));
    }
    std::printf("table of contents written again, %zu topics: re-run %.1f ms\n", topics, median(contents_ms));
    // median and min_element need at least one value, so pairs must be 1 or more.
    std::printf("one changed file, %zu topics, %d pairs: fresh GO %.1f ms, re-run %.1f ms (of it paths, project "
                "file and scan %.1f ms), re-run / fresh %.3f (median of the pairs' ratios; lowest %.3f); "
                "at most %zu files read; same page and findings: %s\n",
                topics, pairs, median(fresh_ms), median(rerun_ms), median(scan_ms), median(ratios),
                *std::min_element(ratios.begin(), ratios.end()), files_read, same ? "yes" : "NO");
}

// The same for the report alone (run_go, no checks): what the re-run saves
// before the checks.
void one_changed_file_report_only(std::size_t topics, int pairs)
{
    const fs::path project = project_of(topics);
    const std::string folder = project.string();
    const std::vector<fs::path> files = topic_files(project);
    // keep_read asks run_go to hand back what it read, which the next run takes as its earlier
    // state.
    const tavrel::GoOptions keeping{.keep_read = true};
    std::shared_ptr<const tavrel::KeptRead> kept = tavrel::run_go(folder, {}, keeping).kept;
    std::vector<double> fresh_ms, rerun_ms, ratios;
    for (int pair = 0; pair < pairs; ++pair) {
        retarget_first_link(files[std::size_t(pair) * 7919 % files.size()],
                            "changed_" + std::to_string(std::chrono::system_clock::now().time_since_epoch().count()));
        auto start = Clock::now();
        // Each re-run builds on the state left by the one before and replaces it, so it finds just
        // the one file edited since. The fresh run below gets no earlier state and leaves kept
        // alone.
        tavrel::GoOptions over_kept = keeping;
        over_kept.earlier = kept;
        kept = tavrel::run_go(folder, {}, over_kept).kept;
        const double rerun = milliseconds_since(start);
        start = Clock::now();
        tavrel::run_go(folder);
        const double fresh = milliseconds_since(start);
        fresh_ms.push_back(fresh);
        rerun_ms.push_back(rerun);
        ratios.push_back(rerun / fresh);
    }
    std::printf("one changed file, report alone, %zu topics: fresh GO %.1f ms, re-run %.1f ms, re-run / fresh %.3f "
                "(lowest %.3f)\n",
                topics, median(fresh_ms), median(rerun_ms), median(ratios),
                *std::min_element(ratios.begin(), ratios.end()));
}

// The heap a run leaves held, for the report alone, the window's GO with
// the checks, and a followed project after a re-run.
void memory_kept(std::size_t topics)
{
    const std::string folder = project_of(topics).string();
    const tavrel::CheckSettings settings;
    // kept stays alive until the second heap reading is done and is freed on return, so the next
    // measurement does not start with it. The difference is unsigned, so run must leave the heap
    // larger than it found it. The result is in MB of a million bytes.
    const auto held = [](const auto &run) {
        const std::size_t before = tavrel::bench::heap_in_use();
        const auto kept = run();
        return double(tavrel::bench::heap_in_use() - before) / 1e6;
    };
    const double report = held([&] { return tavrel::run_go(folder); });
    const double checked = held([&] { return tavrel::run_checked_go(folder, {}, {}, settings, {}); });
    // The session itself is returned, so its state is still held when the heap is read. What the
    // two runs return is dropped at once and counts only as far as the session holds on to it.
    const double followed = held([&] {
        auto session = std::make_unique<tavrel::ProjectSession>();
        session->run(folder, {}, {}, settings, {});
        session->run(folder, {}, {}, settings, {});
        return session;
    });
    std::printf("memory held, %zu topics: report alone (page and link model) %.1f MB, GO with the checks %.1f MB, "
                "followed project after a re-run %.1f MB: %.2f x the report alone, %.2f x the GO with the checks\n",
                topics, report, checked, followed, followed / report, followed / checked);
}

// tavrel-report --check --watch: from the write to the printed finding, and
// how many runs a rewrite of 5,000 files gives.
void watch_latency(std::size_t topics, int repetitions, const fs::path &program)
{
    const fs::path project = project_of(topics);
    const std::vector<fs::path> files = topic_files(project);
    tavrel::bench::RunningChild watch(program, {"--check", "--watch", project.string()});
    // wait_for gives a position in the child's output, or nothing when the time in milliseconds
    // runs out. The position is where the next search starts, so text already dealt with is not
    // found again. The first run gets a full minute.
    auto seen = watch.wait_for(" topics\n", 0, 60'000);
    if (!seen) {
        std::printf("--watch gave no findings\n");
        return;
    }
    std::vector<double> latencies;
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        // The pause sets this write apart from the run that came before it.
        std::this_thread::sleep_for(1s);
        // A target that no earlier run of the benchmark wrote.
        const std::string target = "watch_probe_" + std::to_string(repetition) + "_"
            + std::to_string(std::chrono::system_clock::now().time_since_epoch().count());
        // The clock also covers reading the file and replacing the link, not just the write.
        const auto start = Clock::now();
        // Another factor than in the in-process runs, so other files are edited: of 20,000,
        // repetition 1 takes number 4729 and repetition 2 number 9458.
        retarget_first_link(files[std::size_t(repetition) * 104729 % files.size()], target);
        // The quotes tie the search to the whole target as the finding prints it.
        const auto printed = watch.wait_for("\"" + target + "\"", *seen, 10'000);
        if (!printed) {
            std::printf("--watch printed no finding for %s\n", target.c_str());
            return;
        }
        latencies.push_back(milliseconds_since(start));
        // Waits for the end of this run's report, so the next search starts behind it.
        seen = watch.wait_for(" topics\n", *printed, 10'000);
    }
    std::printf("--watch, %zu topics: write to printed finding %.0f ms (median of %d; fastest %.0f, slowest %.0f)\n",
                topics, median(latencies), repetitions, *std::min_element(latencies.begin(), latencies.end()),
                *std::max_element(latencies.begin(), latencies.end()));

    // A checkout that rewrites 5,000 files, their texts read beforehand.
    std::vector<std::string> texts;
    // The added space makes each file differ from the one on disk in size as well as in write
    // time. A project with fewer than 5,000 topic files has them all rewritten.
    for (std::size_t file = 0; file < 5000 && file < files.size(); ++file)
        texts.push_back(contents_of(files[file]) + ' ');
    std::this_thread::sleep_for(1s);
    // Updates printed for the single edits lie before this position and are not counted.
    const std::size_t from = watch.output().size();
    const auto start = Clock::now();
    for (std::size_t file = 0; file < texts.size(); ++file)
        std::ofstream(files[file], std::ios::binary) << texts[file];
    const double rewrite_ms = milliseconds_since(start);
    // Read on until no update has come for 4 s.
    std::size_t updates = 0;
    std::size_t last_update = from;
    double last_update_ms = 0;
    // Each pass searches on from the update before it, and the loop ends after 4 s without a new
    // one. That silence is not in the result, as the time is taken inside the loop.
    for (std::size_t at = from; const auto updated = watch.wait_for("update: ", at, 4'000); at = *updated) {
        ++updates;
        last_update = *updated;
        // The rest of the line may arrive later than its start. It must be there before the time
        // is taken and before the line is cut out for printing.
        watch.wait_for("\n", last_update, 4'000);
        last_update_ms = milliseconds_since(start);
    }
    // Both times count from the same start, so their difference is the wait after the rewrite: 900
    // ms less 650 ms gives 250 ms.
    std::printf("--watch, 5,000 files rewritten in %.0f ms: %zu run(s), the last update printed %.0f ms after the "
                "rewrite ended: %s\n",
                rewrite_ms, updates, last_update_ms - rewrite_ms,
                watch.output().substr(last_update, watch.output().find('\n', last_update) - last_update).c_str());
    std::printf("--watch ended with exit code %d\n", watch.terminate());
}

// The in-process re-run after the same rewrite, next to a fresh GO.
void many_changed_files(std::size_t topics)
{
    // The session must have run before the files are rewritten, or the run below would be a first
    // run and not a re-run.
    SessionOnProject ready(topics);
    for (std::size_t file = 0; file < 5000 && file < ready.files.size(); ++file) {
        const std::string text = contents_of(ready.files[file]);
        // The space changes the size of the file, and it stays there: each run of the benchmark
        // leaves these files one character longer.
        std::ofstream(ready.files[file], std::ios::binary) << text << ' ';
    }
    // One measurement of each, with the re-run always first, so these figures are rougher than the
    // medians above.
    auto start = Clock::now();
    const auto rerun = ready.session.run(ready.folder, {}, {}, ready.settings, {});
    const double rerun_ms = milliseconds_since(start);
    start = Clock::now();
    const tavrel::CheckedGo fresh = tavrel::run_checked_go(ready.folder, {}, {}, ready.settings, {});
    const double fresh_ms = milliseconds_since(start);
    std::printf("5,000 files rewritten, %zu topics: re-run %.1f ms (%zu files read), fresh GO %.1f ms\n", topics,
                rerun_ms, rerun.checked->outcome.changes.files_read, fresh_ms);
}

} // namespace

int main(int argc, char *argv[])
{
    // tavrel-rerun-bench [PAIRS] [TAVREL_REPORT]
    const int pairs = argc > 1 ? std::atoi(argv[1]) : 9;
    // Without a second argument the program is looked for beside this one's folder:
    // build/bench/tavrel-rerun-bench leads to build/src/tavrel-report.
    const fs::path program = argc > 2
        ? fs::path(argv[2])
        : tavrel::bench::own_executable().parent_path().parent_path() / "src" / "tavrel-report";
    for (const std::size_t topics : {20'000u, 50'000u}) {
        one_changed_file(topics, pairs);
        one_changed_file_report_only(topics, pairs);
        memory_kept(topics);
    }
    // Uses the 20,000-topic project again, with the edits made to it above.
    watch_latency(20'000, pairs, program);
    many_changed_files(20'000);
    return 0;
}
