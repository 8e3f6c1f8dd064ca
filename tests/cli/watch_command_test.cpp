/*
 * Runs the report command in watch mode against a temporary project and checks what it prints as
 * topic files change. WatchRun runs the command on a second thread that writes into SharedText,
 * while the test's thread edits files and blocks in wait_for until the expected text arrives. The
 * offset a wait returns is where the next one starts, so text already seen cannot satisfy it.
 * Further tests cover refused arguments, the documented formats and the real program, run as a
 * child and read through a pipe.
 */
#include "check/finding_output.h"
#include "cli/report_command.h"
#include "fixture_project.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <thread>

#ifndef _WIN32
#include <csignal> // POSIX only: the program run as a child and ended with SIGTERM
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tavrel {
namespace {

using namespace std::chrono_literals;

// A stream that another thread may read while the command writes it.
class SharedText : public std::streambuf
{
public:
    // Waits until the text holds part after from; gives where it ends, or
    // npos after the timeout.
    std::size_t wait_for(std::string_view part, std::size_t from = 0, std::chrono::seconds timeout = 5s)
    {
        std::unique_lock lock(mutex);
        std::size_t at = std::string::npos;
        // The predicate runs with the mutex held and searches the text before the first sleep, so
        // a part written before the call is found at once. The text is only ever appended to, so
        // returned offsets stay valid.
        changed.wait_for(lock, timeout, [&] { return (at = text.find(part, from)) != std::string::npos; });
        return at == std::string::npos ? at : at + part.size();
    }
    std::string all()
    {
        const std::lock_guard lock(mutex);
        return text;
    }

protected:
    std::streamsize xsputn(const char *data, std::streamsize count) override
    {
        const std::lock_guard lock(mutex);
        text.append(data, std::size_t(count));
        changed.notify_all();
        return count;
    }
    // No put area is set, so characters written singly arrive here. The mutex is not recursive and
    // xsputn locks it, so this must not lock as well.
    int_type overflow(int_type c) override
    {
        if (c != traits_type::eof()) {
            const char one = char(c);
            xsputn(&one, 1);
        }
        return c;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::string text;
};

// tavrel-report --check --watch run on a thread of its own, ended by the
// test's stop source as Ctrl+C ends the program.
class WatchRun
{
public:
    explicit WatchRun(std::vector<std::string> arguments)
        : thread([this, arguments] {
            std::ostream out(&out_text), err(&err_text);
            exit_code = run_report_command(arguments, out, err, [this] { return ending.get_token(); });
        })
    {
    }
    // A failed ASSERT returns from the test early, and destroying a std::thread that is still
    // joinable would terminate the whole test program.
    ~WatchRun() { end(); }
    // May be called more than once: the destructor calls it again after a test has, and joinable()
    // then skips the second join. Joining first also makes exit_code readable without a lock.
    int end()
    {
        ending.request_stop();
        if (thread.joinable())
            thread.join();
        return exit_code;
    }

    SharedText out_text, err_text;

private:
    std::stop_source ending;
    int exit_code = -1;
    // Must stay the last member: the thread starts in the constructor's initializer list and at
    // once uses the streams, the stop source and exit_code, which therefore have to be constructed
    // before it.
    std::thread thread;
};

void write_topic(const testing::FixtureProject &project, const std::string &file, const std::string &title,
                 const std::vector<std::string> &links)
{
    project.write_file(file, testing::topic_xml(title, links));
}

TEST(WatchCommand, PrintsTheFindingsThatAppearAndGoAfterEachChange)
{
    testing::FixtureProject project;
    write_topic(project, "Topics/a.xml", "A", {"b"});
    write_topic(project, "Topics/b.xml", "B", {"a", "gone"});
    // Declared after the project so that it is destroyed first, which ends the command before the
    // folder is removed. Of the three links only the one to "gone" has no topic, hence 1 error.
    WatchRun watch({"--check", "--watch", "--only", "broken-link", project.folder_text()});
    std::size_t seen = watch.out_text.wait_for("1 error, 0 warnings, 0 notes in 2 topics\n");
    ASSERT_NE(seen, std::string::npos) << watch.err_text.all();
    // topic_xml puts the links on the fifth line of the file, which is the 5 in the expected
    // positions.
    EXPECT_NE(watch.out_text.all().find("Topics/b.xml:5:"), std::string::npos);

    write_topic(project, "Topics/a.xml", "A", {"missing"});
    // Searching from seen matters, as the first summary also ends with "in 2 topics".
    seen = watch.out_text.wait_for("in 2 topics\n", seen);
    ASSERT_NE(seen, std::string::npos) << watch.out_text.all();
    const std::string update = watch.out_text.all();
    EXPECT_NE(update.find("+ Topics/a.xml:5:"), std::string::npos) << update;
    EXPECT_NE(update.find("link to \"missing\" matches no topic [broken-link]\n"
                          "update: 1 topic file changed, 1 finding appeared, 0 went; 2 errors, 0 warnings, 0 notes "
                          "in 2 topics\n"),
              std::string::npos)
        << update;

    // A topic file that cannot be read says so; the next change runs again.
    std::filesystem::remove(project.root() / "Topics/b.xml");
    // A folder under the topic's name makes reading it fail on any platform, without touching
    // permissions.
    std::filesystem::create_directory(project.root() / "Topics/b.xml");
    ASSERT_NE(watch.err_text.wait_for("Sorry, failed to read file."), std::string::npos);
    std::filesystem::remove(project.root() / "Topics/b.xml");
    // With b.xml gone, its finding for "gone" goes too, and a.xml's link to "missing" remains as
    // the 1 error in 1 topic.
    seen = watch.out_text.wait_for("in 1 topic\n", seen);
    ASSERT_NE(seen, std::string::npos) << watch.out_text.all();
    EXPECT_NE(watch.out_text.all().find("- Topics/b.xml:5:"), std::string::npos);
    EXPECT_NE(watch.out_text.all().find("update: 1 topic file changed, 0 findings appeared, 1 went; 1 error"),
              std::string::npos)
        << watch.out_text.all();
    EXPECT_EQ(watch.end(), 0);
}

TEST(WatchCommand, JsonGivesOneObjectALine)
{
    testing::FixtureProject project;
    write_topic(project, "Topics/a.xml", "A", {"gone"});
    WatchRun watch({"--check", "--watch", "--format=json", "--only=broken-link", project.folder_text()});
    std::size_t seen = watch.out_text.wait_for("}\n");
    ASSERT_NE(seen, std::string::npos);
    write_topic(project, "Topics/a.xml", "A", {"elsewhere"});
    ASSERT_NE(watch.out_text.wait_for("}\n", seen), std::string::npos);
    EXPECT_EQ(watch.end(), 0);

    std::vector<nlohmann::json> lines;
    const std::string out = watch.out_text.all();
    // Cuts the output at each newline and parses every piece by itself, so an object spread over
    // several lines would make parse throw. The command has ended by now, so the text no longer
    // grows.
    for (std::size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(nlohmann::json::parse(out.substr(at, end - at)));
    ASSERT_EQ(lines.size(), 2u) << out;
    EXPECT_EQ(lines[0]["added"].size(), 1u);
    EXPECT_EQ(lines[0]["added"][0]["target"], "gone");
    EXPECT_EQ(lines[1]["added"][0]["target"], "elsewhere");
    // Replacing the only link swaps one finding for another: "elsewhere" is added, "gone" is
    // removed, and the error count stays at 1.
    EXPECT_EQ(lines[1]["removed"][0]["target"], "gone");
    EXPECT_EQ(lines[1]["summary"], nlohmann::json::parse(R"({"errors":1,"warnings":0,"notes":0,"topics":1,
                                                             "files_changed":1})"));
}

TEST(WatchCommand, RefusesWhatItCannotWrite)
{
    for (const std::vector<std::string> &arguments :
         {std::vector<std::string>{"--check", "--watch", "--format", "sarif", "folder"},
          std::vector<std::string>{"--check", "--watch", "--output", "out.txt", "folder"},
          std::vector<std::string>{"--check", "--watch=yes", "folder"},
          std::vector<std::string>{"--check", "--watch", "--web", "folder"}}) {
        std::ostringstream out, err;
        EXPECT_EQ(run_report_command(arguments, out, err), wrong_usage) << arguments[2];
        EXPECT_NE(err.str().find("--watch"), std::string::npos) << err.str();
    }
}

// --help and the README name the formats that the table lets --watch write.
TEST(WatchCommand, TheHelpAndTheReadmeNameTheFormatsItWrites)
{
    std::vector<std::string> names;
    for (const OutputFormatInfo &format : all_output_formats())
        if (format.write_update)
            names.push_back(std::string(format.name));
    // The lines below index names[0] and names[1], so a third format that can write updates has to
    // be added to them as well as to the help and README.
    ASSERT_EQ(names.size(), 2u);
    std::ostringstream out, err;
    run_report_command(std::vector<std::string>{"--help"}, out, err);
    EXPECT_NE(out.str().find("formats " + names[0] + ", " + names[1] + "\n"), std::string::npos) << out.str();
    std::ifstream readme_file(TAVREL_SOURCE_DIR "/README.md");
    const std::string readme((std::istreambuf_iterator<char>(readme_file)), std::istreambuf_iterator<char>());
    // The newline is part of the expected text, so rewrapping this README sentence fails the test.
    EXPECT_NE(readme.find("Only `" + names[0] + "` and `" + names[1] + "` can grow by\nupdates"), std::string::npos);
}

TEST(WatchCommand, EndsWhenTheProjectFolderIsGone)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows removes a folder only once nothing watches it";
#endif
    // Held by pointer so that reset() can delete the folder while the command still watches it.
    auto project = std::make_unique<testing::FixtureProject>();
    write_topic(*project, "Topics/a.xml", "A", {});
    WatchRun watch({"--check", "--watch", project->folder_text()});
    ASSERT_NE(watch.out_text.wait_for("in 1 topic\n"), std::string::npos);
    project.reset();
    ASSERT_NE(watch.err_text.wait_for("the project folder is gone"), std::string::npos);
    // The code differs from the 0 of a requested stop, which shows that the command ended because
    // of the missing folder.
    EXPECT_EQ(watch.end(), no_topic_files);
}

#ifndef _WIN32

// The program itself: SIGTERM ends it with exit code 0 after whole lines.
TEST(WatchCommand, SigtermEndsTheProgramWithExitCodeZero)
{
    testing::FixtureProject project;
    write_topic(project, "Topics/a.xml", "A", {});
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child never returns into the test: if execl fails, _exit(127) ends it without running
    // destructors, so it cannot remove the project folder the parent still uses.
    if (child == 0) {
        ::dup2(pipe_ends[1], STDOUT_FILENO);
        ::close(pipe_ends[0]);
        const std::string folder = project.folder_text();
        ::execl(TAVREL_REPORT_PROGRAM, "tavrel-report", "--check", "--watch", folder.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(pipe_ends[1]);
    // Collects all output since the start. The parent has closed its write end, as otherwise read
    // would never report the end of the pipe.
    std::string out;
    const auto count_of = [&](std::string_view part) {
        std::size_t count = 0;
        for (std::size_t at = out.find(part); at != std::string::npos; at = out.find(part, at + 1))
            ++count;
        return count;
    };
    // Reads until the output holds part count times.
    const auto read_until = [&](std::string_view part, std::size_t count = 1) {
        for (const auto end = std::chrono::steady_clock::now() + 5s;
             count_of(part) < count && std::chrono::steady_clock::now() < end;) {
            // The short poll lets the loop look at its deadline again even when the child prints
            // nothing.
            pollfd ready{pipe_ends[0], POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            char buffer[4096];
            // This count is the bytes of one read and hides the parameter, which the loop
            // condition and the return value use.
            const ssize_t count = ::read(pipe_ends[0], buffer, sizeof buffer);
            if (count <= 0)
                break;
            out.append(buffer, std::size_t(count));
        }
        return count_of(part) >= count;
    };
    // EXPECT rather than ASSERT, so that a failure still goes on to end the child and wait for it.
    EXPECT_TRUE(read_until("in 1 topic\n")) << out;
    write_topic(project, "Topics/a.xml", "A", {"nowhere"});
    // Asks for 2 because the first summary is still in out and counts as one.
    EXPECT_TRUE(read_until("in 1 topic\n", 2)) << out;
    EXPECT_NE(out.find("\n+ Topics/a.xml:5:"), std::string::npos) << out;
    ::kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // This part is not expected in the output, so reading goes on until read gives 0, at the
    // latest after five seconds.
    read_until("\x01"); // whatever is left, up to the pipe's end
    ::close(pipe_ends[0]);
    // False if the signal itself killed the process, so the program has to handle SIGTERM and exit
    // normally.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(out.ends_with("\n")) << out;
}

#endif

} // namespace
} // namespace tavrel
