// tavrel-report --check --web over 5,000 web links on 50 loopback hosts,
// each answering after 50 ms, side by side with other web link checkers
// given an HTML page with the same links. The servers count how many
// requests each host had at once.
//
//   tavrel-web-bench TAVREL_REPORT [RUNS] [-- PEER_NAME PROGRAM ARG... {page} ...]
//
// {page} in a peer's arguments stands for the HTML page's path.
#include "child_process.h"
#include "web/loopback_server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tavrel;
using testing::LoopbackServer;

constexpr int host_count = 50;
constexpr int links_per_host = 100;
constexpr int topic_count = 50;

// One program to time. The arguments keep their placeholders, "{cache}" among them, until
// measure() fills them in for a run.
struct Tool
{
    std::string name;
    std::filesystem::path program;
    std::vector<std::string> arguments; // "{project}", "{page}" stand for the inputs
};

// What one run gave. The three counts come from the servers, not from the tool's own output.
struct Measured
{
    double seconds = 0;
    std::size_t requests = 0;
    // The highest count reached by one host, not a sum over the hosts.
    std::size_t most_per_host = 0;
    std::size_t connections = 0;
    int exit_code = 0;
};

// The hosts change fastest: the first 50 URLs are /page/0 on each host, the next 50 /page/1.
// Neighbouring links therefore go to different hosts, and a topic of 100 links has two for each
// host.
std::vector<std::string> urls_of(const std::vector<std::unique_ptr<LoopbackServer>> &servers)
{
    std::vector<std::string> urls;
    for (int link = 0; link < links_per_host; ++link)
        for (const auto &server : servers)
            urls.push_back(server->origin() + "/page/" + std::to_string(link));
    return urls;
}

void write_inputs(const std::filesystem::path &folder, const std::vector<std::string> &urls)
{
    // This also removes the cache.json of the run before, so that no run starts from another's
    // results.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "project" / "Topics");
    // The division must leave no remainder, or the last URLs would be in the HTML page but in no
    // topic: 5,000 / 50 = 100, and topic 3 takes URLs 300 to 399.
    const std::size_t per_topic = urls.size() / topic_count;
    for (int topic = 0; topic < topic_count; ++topic) {
        std::ofstream file(folder / "project" / "Topics" / ("t" + std::to_string(topic) + ".xml"));
        file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<topic><title>T</title><body>\n";
        for (std::size_t i = topic * per_topic; i < (topic + 1) * per_topic; ++i)
            file << "<para><link type=\"weblink\" href=\"" << urls[i] << "\">w</link></para>\n";
        file << "</body></topic>\n";
    }
    std::ofstream page(folder / "links.html");
    page << "<!DOCTYPE html><html><head><title>links</title></head><body>\n";
    for (const std::string &url : urls)
        page << "<a href=\"" << url << "\">w</a>\n";
    page << "</body></html>\n";
}

// Starts new servers for each run, so that their counts begin at zero, and writes the inputs anew
// from their origins.
Measured measure(const Tool &tool, const std::filesystem::path &folder)
{
    std::vector<std::unique_ptr<LoopbackServer>> servers;
    for (int host = 0; host < host_count; ++host)
        servers.push_back(std::make_unique<LoopbackServer>(
            [](const testing::ServedRequest &) {
                // One after another, 5,000 such answers would take 250 s, so the time mostly shows
                // how much a tool does at once.
                return testing::ServedReply{200, {}, "<html><body>ok</body></html>", std::chrono::milliseconds(50)};
            },
            "127.0.0." + std::to_string(host + 2)));
    write_inputs(folder, urls_of(servers));
    std::vector<std::string> arguments;
    // Taken by value: the tool's own arguments keep their placeholders for the next run.
    for (std::string argument : tool.arguments) {
        for (const auto &[name, value] :
             {std::pair<std::string, std::string>{"{project}", (folder / "project").string()},
              {"{page}", (folder / "links.html").string()},
              {"{cache}", (folder / "cache.json").string()}})
            if (const std::size_t at = argument.find(name); at != std::string::npos)
                argument.replace(at, name.size(), value);
        arguments.push_back(argument);
    }
    // The clock starts once servers and inputs are ready, so it covers the child process alone.
    // Its output is dropped.
    const auto start = std::chrono::steady_clock::now();
    const bench::ChildOutcome outcome = bench::run_child(tool.program, arguments, [](std::string_view) {});
    Measured measured;
    measured.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // -2 in the exit column marks a program that could not be started.
    measured.exit_code = outcome.started ? outcome.exit_code : -2;
    for (const auto &server : servers) {
        measured.requests += server->request_count();
        measured.connections += server->connection_count();
        measured.most_per_host = std::max(measured.most_per_host, server->most_at_once());
    }
    return measured;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::cerr << "usage: tavrel-web-bench TAVREL_REPORT [RUNS] [-- NAME PROGRAM ARG... [-- ...]]\n";
        return 1;
    }
    std::vector<Tool> tools = {
        {"tavrel-report --check --web",
         argv[1],
         {"--check", "--web", "--web-max-age", "0", "--web-cache", "{cache}", "--fail-on", "never", "{project}"}}};
    // The run count is optional: a second argument other than "--" is read as the number.
    int runs = 3;
    int at = 2;
    if (at < argc && std::string(argv[at]) != "--")
        runs = std::stoi(argv[at++]);
    // Each "--" needs a name and a program after it. In "REPORT 5 -- peer prog {page}" the "--" is
    // argument 3, the name 4, the program 5, and the peer's arguments start at 6.
    while (at < argc && std::string(argv[at]) == "--" && at + 2 < argc) {
        Tool peer{argv[at + 1], argv[at + 2], {}};
        for (at += 3; at < argc && std::string(argv[at]) != "--"; ++at)
            peer.arguments.push_back(argv[at]);
        // Only a bare program name is replaced by the one found in the path; one given with a
        // folder stays as typed.
        if (auto found = bench::find_in_path(peer.program.string()); found && !peer.program.has_parent_path())
            peer.program = *found;
        tools.push_back(std::move(peer));
    }
    const auto folder = std::filesystem::temp_directory_path() / "tavrel-web-bench";
    std::printf("%d URLs over %d hosts (127.0.0.2-127.0.0.%d), each answering after 50 ms; %d runs, median\n",
                host_count * links_per_host, host_count, host_count + 1, runs);
    std::printf("%-30s %10s %10s %12s %14s %6s\n", "tool", "seconds", "requests", "connections", "most per host",
                "exit");
    for (const Tool &tool : tools) {
        std::vector<Measured> all;
        for (int run = 0; run < runs; ++run)
            all.push_back(measure(tool, folder));
        // The middle run by time gives the whole row but one column: of 3 runs the second, of 4
        // the third. The most per host is the highest of all runs, since a single burst counts.
        std::sort(all.begin(), all.end(), [](const Measured &a, const Measured &b) { return a.seconds < b.seconds; });
        const Measured &median = all[all.size() / 2];
        std::size_t most = 0;
        for (const Measured &measured : all)
            most = std::max(most, measured.most_per_host);
        std::printf("%-30s %10.2f %10zu %12zu %14zu %6d\n", tool.name.c_str(), median.seconds, median.requests,
                    median.connections, most, median.exit_code);
        // Shows each row as soon as its tool is done, even when the output goes to a pipe.
        std::fflush(stdout);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
