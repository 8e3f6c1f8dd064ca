// tavrel-bench: how fast a GO run is, next to merely reading the topic files,
// next to ripgrep pulling out the same links and next to tavrel-report
// --check, and how much memory GO and the check need. Projects of 1,000 to 50,000 topics are generated once and kept in
// $TAVREL_BENCH_PROJECTS (default: <temp folder>/tavrel-bench-projects).
#include "child_process.h"
#include "statistics.h"
#include "project_generator.h"

#include "cli/report_command.h"
#include "go/go_run.h"
#include "scan/project_paths.h"
#include "scan/topic_inventory.h"
#include "scan/topic_scan.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using tavrel::bench::find_in_path;
using tavrel::bench::median;
using tavrel::bench::minor_page_faults;
using tavrel::bench::ProjectKind;
using tavrel::bench::own_executable;
using tavrel::bench::run_child;

constexpr std::uint64_t project_seed = 1;
constexpr std::array<std::int64_t, 4> project_sizes = {1'000, 10'000, 20'000, 50'000};
// The bench program runs itself with these options to measure one GO, or one
// check, in a fresh process.
constexpr std::string_view peak_memory_option = "--peak-memory-of-go";
constexpr std::string_view check_peak_memory_option = "--peak-memory-of-check";
constexpr double bytes_per_megabyte = 1e6;
constexpr double peak_memory_headroom_mb = 64;

struct BenchProject
{
    std::string folder_text; // as typed into the folder box
    std::filesystem::path topics_folder;
    std::vector<std::string> topic_paths; // in GO order
    std::uintmax_t topic_bytes = 0;
};

std::filesystem::path projects_root()
{
    if (const char *folder = std::getenv("TAVREL_BENCH_PROJECTS"))
        return folder;
    return std::filesystem::temp_directory_path() / "tavrel-bench-projects";
}

// Generates the project unless an earlier run left a complete one of the
// same generator version; the stamp file is written last.
void make_sure_project_exists(const std::filesystem::path &folder, std::size_t topic_count, ProjectKind kind)
{
    const std::filesystem::path stamp_path = folder / "generated.stamp";
    const std::string stamp = "generator version " + std::to_string(tavrel::bench::project_generator_version);
    std::string found_stamp;
    std::getline(std::ifstream(stamp_path), found_stamp);
    if (found_stamp == stamp)
        return;
    std::cerr << "generating " << topic_count << " topics in " << folder.string() << " ...\n";
    std::filesystem::remove_all(folder);
    tavrel::bench::generate_project(folder, topic_count, project_seed, kind);
    std::ofstream(stamp_path) << stamp << '\n';
}

BenchProject prepare_project(std::size_t topic_count, ProjectKind kind)
{
    const std::filesystem::path folder =
        projects_root()
        / ("topics-" + std::to_string(topic_count) + "-seed-" + std::to_string(project_seed)
           + (kind == ProjectKind::well_kept ? "-well-kept" : ""));
    make_sure_project_exists(folder, topic_count, kind);

    BenchProject project;
    project.folder_text = folder.string();
    project.topics_folder = folder / "Topics";
    // The same files in the same order as a GO, listed by the core's own scan.
    const tavrel::ProjectPaths paths = tavrel::make_project_paths(project.folder_text);
    tavrel::TopicInventory inventory;
    tavrel::scan_project(inventory, paths);
    for (std::size_t i = 0; i < inventory.size(); ++i) {
        project.topic_paths.push_back(paths.topics_root + inventory.folder_list[i] + inventory.topic_list[i]);
        project.topic_bytes += std::filesystem::file_size(project.topic_paths.back());
    }
    return project;
}

const BenchProject &project_of_size(std::int64_t topic_count, ProjectKind kind = ProjectKind::as_found)
{
    static std::map<std::pair<std::int64_t, ProjectKind>, BenchProject> projects;
    auto [entry, added] = projects.try_emplace({topic_count, kind});
    if (added)
        entry->second = prepare_project(std::size_t(topic_count), kind);
    return entry->second;
}

// The least any GO has to do: open, read and close every topic file.
// Returns the number of bytes read; a file that cannot be opened adds none.
std::uintmax_t read_files_plainly(const std::vector<std::string> &paths, std::vector<char> &buffer)
{
    std::uintmax_t total = 0;
    for (const std::string &path : paths) {
        std::FILE *file = std::fopen(path.c_str(), "rb");
        if (!file)
            continue;
        for (std::size_t count; (count = std::fread(buffer.data(), 1, buffer.size(), file)) > 0;)
            total += count;
        std::fclose(file);
    }
    return total;
}

// Reads the project once so that every benchmark finds its files in the page cache.
void warm_page_cache(const BenchProject &project)
{
    std::vector<char> buffer(1 << 16);
    read_files_plainly(project.topic_paths, buffer);
}

struct GoRun
{
    std::string error; // empty when the page was built
    std::size_t page_bytes = 0;
    std::chrono::duration<double, std::milli> scan_time{};
    std::chrono::duration<double, std::milli> read_time{};
    std::chrono::duration<double, std::milli> report_time{};
};

// One GO as tavrel-report makes it, minus writing the page out, timed phase
// by phase through its progress calls.
GoRun run_whole_go(const std::string &folder_text)
{
    using Clock = std::chrono::steady_clock;
    GoRun run;
    const auto start = Clock::now();
    Clock::time_point scanned, read;
    tavrel::GoProgress progress;
    progress.scanned = [&](const tavrel::ProjectPaths &, std::size_t) { scanned = Clock::now(); };
    progress.topic_reported = [&](std::size_t row) {
        if (row == 1)
            read = Clock::now();
    };
    const tavrel::GoOutcome outcome = tavrel::run_go(folder_text, progress);
    const auto end = Clock::now();
    if (outcome.status != tavrel::GoStatus::report_built) {
        run.error = outcome.failure ? "cannot read " + outcome.failure->path + ": " + outcome.failure->reason
                                    : "no topic files found";
        return run;
    }
    benchmark::DoNotOptimize(outcome.page->html.data());
    run.page_bytes = outcome.page->html.size();
    run.scan_time = scanned - start;
    run.read_time = read - scanned;
    run.report_time = end - read;
    return run;
}

double megabytes(std::uintmax_t bytes)
{
    return double(bytes) / bytes_per_megabyte;
}

void set_read_counters(benchmark::State &state, const BenchProject &project)
{
    state.counters["topics"] = double(project.topic_paths.size());
    state.counters["MB_read"] = megabytes(project.topic_bytes);
    state.counters["MB_per_s"] =
        benchmark::Counter(megabytes(project.topic_bytes), benchmark::Counter::kIsIterationInvariantRate);
}

// Page faults per run: on a virtual machine each first touch of fresh memory
// costs microseconds, so they explain much of what a run takes beyond its
// instructions.
void set_fault_counter(benchmark::State &state, std::uintmax_t faults_before)
{
    state.counters["faults"] =
        benchmark::Counter(double(minor_page_faults() - faults_before), benchmark::Counter::kAvgIterations);
}

void whole_go(benchmark::State &state, ProjectKind kind)
{
    const BenchProject &project = project_of_size(state.range(0), kind);
    warm_page_cache(project);
    GoRun run;
    double scan_ms = 0, read_ms = 0, report_ms = 0;
    const std::uintmax_t faults_before = minor_page_faults();
    for (auto _ : state) {
        run = run_whole_go(project.folder_text);
        if (!run.error.empty()) {
            state.SkipWithError(run.error.c_str());
            break;
        }
        scan_ms += run.scan_time.count();
        read_ms += run.read_time.count();
        report_ms += run.report_time.count();
    }
    set_read_counters(state, project);
    state.counters["page_MB"] = megabytes(run.page_bytes);
    state.counters["scan_ms"] = benchmark::Counter(scan_ms, benchmark::Counter::kAvgIterations);
    state.counters["read_ms"] = benchmark::Counter(read_ms, benchmark::Counter::kAvgIterations);
    state.counters["report_ms"] = benchmark::Counter(report_ms, benchmark::Counter::kAvgIterations);
    set_fault_counter(state, faults_before);
}

// Takes the output of a check and keeps only its size: the command line hands
// its output on (to a file or a pipe) and holds none of it, so a growing string
// here would measure the benchmark's memory, not the program's.
class CountingOutput : public std::streambuf
{
public:
    std::size_t size() const { return m_size; }

protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            ++m_size;
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char *, std::streamsize count) override
    {
        m_size += std::size_t(count);
        return count;
    }

private:
    std::size_t m_size = 0;
};

// tavrel-report --check as the command line runs it, its output counted
// instead of being written out. Returns the exit code.
int run_check(const std::string &folder_text, std::size_t &output_bytes, bool all_checks = false)
{
    CountingOutput output;
    std::ostream out(&output);
    std::ostringstream err;
    std::vector<std::string> arguments = {"--check", "--fail-on", "never", folder_text};
    if (all_checks)
        arguments.insert(arguments.begin() + 1, "--all");
    const int exit_code = tavrel::run_report_command(arguments, out, err);
    output_bytes = output.size();
    return exit_code;
}

void check(benchmark::State &state, bool all_checks)
{
    const BenchProject &project = project_of_size(state.range(0));
    warm_page_cache(project);
    std::size_t output_bytes = 0;
    for (auto _ : state) {
        if (run_check(project.folder_text, output_bytes, all_checks) != 0) {
            state.SkipWithError("tavrel-report --check failed");
            break;
        }
    }
    set_read_counters(state, project);
    state.counters["output_MB"] = megabytes(output_bytes);
}

// The GO and tavrel-report --check --all one after the other in each
// iteration, so that both meet the machine as it is that moment: the median
// of the pairs' ratios holds steadier than a ratio of two benchmarks' times
// on a machine whose speed drifts from one minute to the next.
void check_all_next_to_go(benchmark::State &state, ProjectKind kind)
{
    using Clock = std::chrono::steady_clock;
    const BenchProject &project = project_of_size(state.range(0), kind);
    warm_page_cache(project);
    std::vector<double> go_ms, check_ms, ratios;
    std::size_t output_bytes = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const GoRun run = run_whole_go(project.folder_text);
        const auto between = Clock::now();
        if (!run.error.empty() || run_check(project.folder_text, output_bytes, true) != 0) {
            state.SkipWithError("the GO or the check failed");
            return;
        }
        const std::chrono::duration<double, std::milli> go = between - start, checked = Clock::now() - between;
        go_ms.push_back(go.count());
        check_ms.push_back(checked.count());
        ratios.push_back(checked / go);
    }
    state.counters["GO_ms"] = median(go_ms);
    state.counters["check_ms"] = median(check_ms);
    state.counters["check_over_GO"] = median(ratios);
}

// 100,000 ignore globs of every kind (whole names, literal starts, literal
// ends, wildcards only in the middle) that match none of the project's
// findings, so that each finding is tried against them all.
std::vector<std::string> ignore_glob_arguments(std::size_t count)
{
    std::vector<std::string> arguments;
    arguments.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string number = std::to_string(i);
        const std::string globs[] = {"never_topic_" + number, "never_" + number + "_*", "*_never_" + number,
                                     "never?" + number + "*x", "*never*" + number + "*"};
        arguments.push_back("--ignore");
        arguments.push_back(globs[i % 100 == 99 ? 4 : i % 4]); // one in a hundred without literal ends
    }
    return arguments;
}

// tavrel-report --check --all on the project, with or without 100,000
// --ignore globs: the globs' share of the time, side by side.
void check_ignore_globs(benchmark::State &state, bool with_globs, ProjectKind kind)
{
    const BenchProject &project = project_of_size(state.range(0), kind);
    warm_page_cache(project);
    std::vector<std::string> arguments = {"--check", "--all", "--fail-on", "never"};
    if (with_globs) {
        const std::vector<std::string> globs = ignore_glob_arguments(100'000);
        arguments.insert(arguments.end(), globs.begin(), globs.end());
    }
    arguments.push_back(project.folder_text);
    std::size_t output_bytes = 0;
    const std::uintmax_t faults_before = minor_page_faults();
    for (auto _ : state) {
        CountingOutput output;
        std::ostream out(&output);
        std::ostringstream err;
        if (tavrel::run_report_command(arguments, out, err) != 0) {
            state.SkipWithError("tavrel-report --check failed");
            break;
        }
        output_bytes = output.size();
    }
    state.counters["output_MB"] = megabytes(output_bytes);
    set_fault_counter(state, faults_before);
}

void read_floor(benchmark::State &state)
{
    const BenchProject &project = project_of_size(state.range(0));
    warm_page_cache(project);
    std::vector<char> buffer(1 << 16);
    for (auto _ : state) {
        if (read_files_plainly(project.topic_paths, buffer) != project.topic_bytes) {
            state.SkipWithError("a topic file could not be read whole");
            break;
        }
    }
    set_read_counters(state, project);
}

void read_floor_system_calls(benchmark::State &state)
{
    const BenchProject &project = project_of_size(state.range(0));
    warm_page_cache(project);
    std::vector<char> buffer(1 << 16);
    for (auto _ : state) {
        if (tavrel::bench::read_files_with_system_calls(project.topic_paths, buffer) != project.topic_bytes) {
            state.SkipWithError("a topic file could not be read whole");
            break;
        }
    }
    set_read_counters(state, project);
}

// ripgrep pulling the link targets out of the same files, each on a line of
// its own. The parent reads the output through a pipe: rg stops at the first
// match when its output is /dev/null.
void ripgrep(benchmark::State &state, const std::optional<std::filesystem::path> &rg, bool one_thread)
{
    if (!rg) {
        state.SkipWithError("ripgrep (rg) is not installed");
        return;
    }
    const BenchProject &project = project_of_size(state.range(0));
    warm_page_cache(project);
    std::vector<std::string> arguments = {"--no-filename", "--only-matching", "--no-line-number", "-r", "$1",
                                          R"re(type="topiclink" href="([^"]*)")re", project.topics_folder.string()};
    if (one_thread)
        arguments.insert(arguments.begin(), "-j1");
    std::size_t lines = 0;
    for (auto _ : state) {
        lines = 0;
        const auto child = run_child(*rg, arguments, [&](std::string_view output) {
            lines += std::size_t(std::count(output.begin(), output.end(), '\n'));
        });
        if (!child.started || child.exit_code != 0) {
            state.SkipWithError("rg failed");
            break;
        }
    }
    set_read_counters(state, project);
    state.counters["links"] = double(lines);
}

// Peak memory of one GO, or one check, measured in a fresh process of this
// program so that nothing the benchmarks held before counts.
void peak_memory(benchmark::State &state, std::string_view option)
{
    const BenchProject &project = project_of_size(state.range(0));
    std::string output;
    for (auto _ : state) {
        output.clear();
        const auto child = run_child(own_executable(), {std::string(option), project.folder_text},
                                     [&](std::string_view piece) { output += piece; });
        if (!child.started || child.exit_code != 0) {
            state.SkipWithError("the measuring process failed");
            return;
        }
    }
    std::size_t peak_kib = 0;
    std::size_t written_bytes = 0; // the page, or the check's output
    std::istringstream(output) >> peak_kib >> written_bytes;
    const double peak_mb = double(peak_kib) * 1024 / bytes_per_megabyte;
    state.counters["topics"] = double(project.topic_paths.size());
    state.counters["peak_RSS_MB"] = peak_mb;
    if (option == check_peak_memory_option) {
        state.counters["output_MB"] = megabytes(written_bytes);
        return;
    }
    const double allowed_mb = megabytes(written_bytes) + peak_memory_headroom_mb;
    state.counters["page_MB"] = megabytes(written_bytes);
    state.counters["spare_MB"] = allowed_mb - peak_mb; // negative: more than page size + 64 MB
}

// The child's side of peak_memory for GO: prints "<peak KiB> <page bytes>".
int print_peak_memory_of_go(const std::string &folder_text)
{
    const GoRun run = run_whole_go(folder_text);
    const auto peak_kib = tavrel::bench::peak_resident_kib();
    if (!run.error.empty() || !peak_kib) {
        std::cerr << (run.error.empty() ? "cannot read the peak memory" : run.error) << '\n';
        return 1;
    }
    std::cout << *peak_kib << ' ' << run.page_bytes << '\n';
    return 0;
}

// The child's side of peak_memory for the check: prints "<peak KiB> <output bytes>".
int print_peak_memory_of_check(const std::string &folder_text)
{
    std::size_t output_bytes = 0;
    const int exit_code = run_check(folder_text, output_bytes);
    const auto peak_kib = tavrel::bench::peak_resident_kib();
    if (exit_code != 0 || !peak_kib) {
        std::cerr << (exit_code != 0 ? "tavrel-report --check failed" : "cannot read the peak memory") << '\n';
        return 1;
    }
    std::cout << *peak_kib << ' ' << output_bytes << '\n';
    return 0;
}

void register_benchmarks()
{
    const auto rg = find_in_path("rg");
    if (!rg)
        std::cerr << "ripgrep (rg) is not installed; its benchmarks are skipped\n";
    for (const std::int64_t size : project_sizes) {
        // Wall-clock time: child processes work outside this process's CPU time.
        // The fastest repetition is the steadiest figure on a machine shared with others.
        auto add = [size](auto *benchmark) {
            return benchmark->Arg(size)->UseRealTime()->Unit(benchmark::kMillisecond)->ComputeStatistics(
                "min", [](const std::vector<double> &values) { return *std::min_element(values.begin(), values.end()); });
        };
        add(benchmark::RegisterBenchmark("whole_GO", whole_go, ProjectKind::as_found));
        add(benchmark::RegisterBenchmark("check", check, false));
        add(benchmark::RegisterBenchmark("check_all", check, true));
        add(benchmark::RegisterBenchmark("check_all_in_process", check_ignore_globs, false, ProjectKind::as_found));
        add(benchmark::RegisterBenchmark("check_all_100k_ignore_globs", check_ignore_globs, true, ProjectKind::as_found));
        // The same on a project whose links, anchors and images all lead somewhere.
        add(benchmark::RegisterBenchmark("whole_GO_well_kept", whole_go, ProjectKind::well_kept));
        add(benchmark::RegisterBenchmark("check_all_in_process_well_kept", check_ignore_globs, false,
                                         ProjectKind::well_kept));
        // Twelve pairs make a steady median.
        add(benchmark::RegisterBenchmark("check_all_next_to_GO", check_all_next_to_go, ProjectKind::as_found))
            ->Iterations(12);
        add(benchmark::RegisterBenchmark("check_all_next_to_GO_well_kept", check_all_next_to_go,
                                         ProjectKind::well_kept))
            ->Iterations(12);
        add(benchmark::RegisterBenchmark("read_floor", read_floor));
        add(benchmark::RegisterBenchmark("read_floor_syscalls", read_floor_system_calls));
        add(benchmark::RegisterBenchmark("ripgrep_j1", ripgrep, rg, true));
        add(benchmark::RegisterBenchmark("ripgrep_default_threads", ripgrep, rg, false));
        add(benchmark::RegisterBenchmark("GO_peak_memory", peak_memory, peak_memory_option))->Iterations(1);
        add(benchmark::RegisterBenchmark("check_peak_memory", peak_memory, check_peak_memory_option))->Iterations(1);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && argv[1] == peak_memory_option)
        return print_peak_memory_of_go(argv[2]);
    if (argc == 3 && argv[1] == check_peak_memory_option)
        return print_peak_memory_of_check(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    register_benchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
