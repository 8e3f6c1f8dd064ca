/*
 * Runs the command on projects with something unreadable, unwritable or wrongly named, and checks
 * the exit code, the message and what is left on disk. The tests expect 1 for wrong usage, 3 for a
 * failed read, 4 for a failed write, 5 for findings and 0 for success. Most build a project, spoil
 * one thing, run the command in this process and then read the files again, since a refused or
 * failed run must leave them as they were. Where the system cannot make the needed link or large
 * file, the test is skipped from that point, so cases that need no such help come first.
 */
#include "check/check_run.h"
#include "cli/report_command.h"
#include "fixture_project.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#ifndef _WIN32
#include <sys/stat.h> // POSIX only: mkfifo, chmod
#include <unistd.h>
#endif

namespace tavrel {
namespace {

using testing::CommandResult;
using testing::Strings;
constexpr auto run = testing::run_command;

// Reads in binary, so line endings compare exactly. A file that cannot be opened gives an empty
// text, not an error.
std::string contents_of(const std::filesystem::path &path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// A link loop: something is there, and opening it fails even for root.
bool make_link_loop(const std::filesystem::path &path)
{
    std::error_code error;
    // The target is the bare file name, which is looked up in the link's own folder, so the link
    // points at itself. The result is false when the link could not be made, for example because
    // its folder is not there.
    std::filesystem::create_symlink(path.filename(), path, error);
    return !error;
}

TEST(CommandFailures, TopicFileTooLargeToHoldIsAReadFailure)
{
    testing::FixtureProject project;
    project.write_file("Topics/a.xml", testing::topic_xml("A", {"b"}));
    project.write_file("Topics/b.xml", "");
    std::error_code error;
    // Growing the file to 2 to the power of 40 bytes sets its length without writing any data, so
    // a file system with sparse files needs hardly any space for it.
    std::filesystem::resize_file(project.root() / "Topics" / "b.xml", std::uintmax_t(1) << 40, error); // sparse
    if (error)
        GTEST_SKIP() << "this file system cannot hold a sparse 1 TB file: " << error.message();
    // The plain report and the check must both stop in the same way when a topic file cannot be
    // held.
    for (const std::vector<std::string> &arguments :
         {std::vector<std::string>{project.folder_text()}, {"--check", project.folder_text()}}) {
        const CommandResult result = run(arguments);
        EXPECT_EQ(result.exit_code, 3) << arguments.size();
        EXPECT_TRUE(contains(result.err, "Sorry, failed to read file.\n")) << result.err;
        EXPECT_TRUE(contains(result.err, testing::native("Topics/b.xml"))) << result.err;
        EXPECT_TRUE(contains(result.err, "too large")) << result.err;
        // The failure comes before any output, so no half report can be taken for a whole one.
        EXPECT_EQ(result.out, "");
    }
}

// Each case points an output option at a file that already belongs to the project or is named by
// another option. The run must end as wrong usage, and the file must keep its contents.
TEST(CommandFailures, OutputNamingAnInputIsRefused)
{
    const std::string topic = testing::topic_xml("A", {"gone"});
    const std::string contents = "<?xml version=\"1.0\"?><map><topicref href=\"a\"/></map>";
    // The output option, the file it names, and other options naming project files.
    const struct
    {
        std::string name, option, output;
        std::vector<std::pair<std::string, std::string>> options;
    } cases[] = {
        {"a topic file", "--output", "Topics/a.xml", {}},
        {"a topic file spelt otherwise", "--output", "Topics/../Topics/./a.xml", {}},
        {"a topic file of a topic folder", "--output", "Topics/Snippets/s.xml", {}},
        {"the table of contents", "--output", "Maps/table_of_contents.xml", {}},
        {"the project file", "--output", "Project.HMXP", {}},
        {"the project's ignore file", "--output", ".tavrelignore", {}},
        {"the ignore file given", "--output", "globs.txt", {{"--ignore-file", "globs.txt"}}},
        {"the baseline given", "--output", "base.json", {{"--baseline", "base.json"}}},
        {"a topic file as the baseline to write", "--write-baseline", "Topics/a.xml", {}},
        {"the project file as the baseline to write", "--write-baseline", "Project.HMXP", {}},
        {"a file of a topic folder that is no topic", "--output", "Topics/Invisible/notes.txt", {}},
        {"another file of Maps", "--output", "Maps/other.xml", {}},
        {"an image of a searchpath folder", "--output", "Graphics/Pic.png", {}},
        {"another file of a searchpath folder", "--write-baseline", "Graphics/readme.txt", {}},
        {"a file of Baggage", "--output", "Baggage/style.css", {}},
        {"an image of the project folder", "--output", "logo.PNG", {}},
    };
    for (const auto &c : cases) {
        // A new project for each case keeps one overwritten input from spoiling the cases after
        // it.
        testing::FixtureProject project;
        project.write_file("Topics/a.xml", topic);
        project.write_file("Topics/Snippets/s.xml", topic);
        project.write_file("Maps/table_of_contents.xml", contents);
        // The search path is written with backslashes and a small letter, while the folder on disk
        // is Graphics. The two Graphics cases therefore hold only if the folder is found in spite
        // of both differences.
        project.write_file("Project.HMXP", "<helpproject><config><config-value name=\"searchpath\">.\\graphics\\"
                                           "</config-value></config></helpproject>");
        project.write_file("Topics/Invisible/notes.txt", "notes");
        project.write_file("Maps/other.xml", "<map/>");
        project.write_file("Graphics/Pic.png", "png");
        project.write_file("Graphics/readme.txt", "about the images");
        project.write_file("Baggage/style.css", "p {}");
        project.write_file("logo.PNG", "png");
        project.write_file(".tavrelignore", "x*\n");
        project.write_file("globs.txt", "y*\n");
        project.write_file("base.json", "{\"tool\": \"tavrel\", \"baseline\": 1, \"findings\": []}\n");
        const std::string output = testing::native(project.folder_text() + "/" + c.output);
        std::vector<std::string> arguments = {"--check", "--format=json", c.option, output};
        // These options name files inside the project too, so their paths are built the same way
        // as the output's.
        for (const auto &[option, file] : c.options)
            arguments.insert(arguments.end(), {option, testing::native(project.folder_text() + "/" + file)});
        arguments.push_back(project.folder_text());
        // Read before the run, since afterwards there would be nothing left to compare an
        // overwritten file with.
        const std::string before = contents_of(project.root() / testing::native(c.output));

        const CommandResult result = run(arguments);
        EXPECT_EQ(result.exit_code, 1) << c.name;
        // The baseline has a message of its own, so either wording is accepted.
        EXPECT_TRUE(contains(result.err, "names a file that the check reads")
                    || contains(result.err, "names the baseline that the check reads"))
            << c.name << ": " << result.err;
        EXPECT_EQ(contents_of(project.root() / testing::native(c.output)), before) << c.name;
    }

    // A link to an input is the input too.
    testing::FixtureProject project;
    project.write_file("Topics/a.xml", topic);
    // The comma makes the condition look at the error only after the call has set it.
    if (std::error_code error; std::filesystem::create_symlink(project.root() / "Topics" / "a.xml",
                                                               project.root() / "out.json", error), error)
        GTEST_SKIP() << "this system cannot make a symbolic link here: " << error.message();
    EXPECT_EQ(run({"--check", "--output", testing::native(project.folder_text() + "/out.json"), project.folder_text()})
                  .exit_code,
              1);
    // Writing through the link would have changed the topic file itself, so the topic is what gets
    // compared.
    EXPECT_EQ(contents_of(project.root() / "Topics" / "a.xml"), topic);
}

TEST(CommandFailures, OutputBesideTheProjectsFilesIsWrittenAndReplaced)
{
    testing::FixtureProject project;
    project.write_file("Topics/a.xml", testing::topic_xml("A", {"gone"}));
    project.write_file("Project.hmxp", "<helpproject/>");
    project.write_file("Topics/Other/kept.json", "old");
    // The same name comes twice on purpose: the first run creates the file and the second replaces
    // it. A report left by an earlier run must not count as an input. The third output replaces an
    // older file in a folder below Topics that holds no topic.
    for (const std::string output : {"tavrel.sarif", "tavrel.sarif", "Topics/Other/kept.json", "reports/new.txt"}) {
        project.make_folder("reports");
        const CommandResult result =
            run({"--check", "--output", testing::native(project.folder_text() + "/" + output), project.folder_text()});
        // Code 5 stands for the broken link that was found, so the output was written and the run
        // went through to its end.
        EXPECT_EQ(result.exit_code, 5) << output << ": " << result.err;
        EXPECT_TRUE(contents_of(project.root() / testing::native(output)).ends_with("in 1 topic\n")) << output;
    }
}

// Two outputs of one run in one file would leave only the second.
TEST(CommandFailures, OutputAndBaselineToWriteMustBeTwoFiles)
{
    testing::FixtureProject project;
    project.write_file("Topics/a.xml", testing::topic_xml("A", {"gone"}));
    project.write_file("old.json", "{\"tool\": \"tavrel\", \"baseline\": 1, \"findings\": []}\n");
    const std::string folder = project.folder_text();
    const struct
    {
        std::string output, baseline;
    } cases[] = {
        {"new.json", "new.json"},
        {"old.json", "old.json"},
        {"old.json", "./old.json"},
        {"new.json", "Topics/../new.json"},
    };
    for (const auto &c : cases) {
        const CommandResult result = run({"--check", "--output", testing::native(folder + "/" + c.output),
                                          "--write-baseline", testing::native(folder + "/" + c.baseline), folder});
        EXPECT_EQ(result.exit_code, 1) << c.output << " " << c.baseline;
        EXPECT_TRUE(contains(result.err, "--output and --write-baseline name one file")) << result.err;
        // The refusal must come before either output is opened: no new file appears and the old
        // one keeps its contents.
        EXPECT_FALSE(std::filesystem::exists(project.root() / "new.json"));
        EXPECT_EQ(contents_of(project.root() / "old.json"), "{\"tool\": \"tavrel\", \"baseline\": 1, \"findings\": []}\n");
    }
    // The baseline read may be written anew.
    const std::string baseline = testing::native(folder + "/old.json");
    // Reading and writing the same baseline is allowed, and the run ends with 0 although the topic
    // has a broken link.
    EXPECT_EQ(run({"--check", "--baseline", baseline, "--write-baseline", baseline, folder}).exit_code, 0);
}

TEST(CommandFailures, WriteProtectedFileIsNotReplaced)
{
    for (const std::string option : {"--output", "--write-baseline"}) {
        testing::FixtureProject project;
        project.write_file("Topics/a.xml", testing::topic_xml("A", {"gone"}));
        project.write_file("kept.txt", "kept");
        const std::filesystem::path kept = project.root() / "kept.txt";
        // The file can be read by all and written by none.
        std::filesystem::permissions(kept, std::filesystem::perms(0444));
#ifndef _WIN32
        // Permission bits do not stop root from writing. Under root the refusal can therefore come
        // only from looking at the bits, not from a failed open.
        const bool root = ::geteuid() == 0;
        if (root) {
            // Under root the file is given to another user, because a file put in its place would
            // belong to root and show up in the owner check below.
            ASSERT_EQ(::chown(kept.c_str(), 1234, 1234), 0);
        }
#endif
        const CommandResult result =
            run({"--check", option, testing::native(project.folder_text() + "/kept.txt"), project.folder_text()});
        EXPECT_EQ(result.exit_code, 4) << option;
        EXPECT_TRUE(contains(result.err, "kept.txt\": the file is write-protected.\n")) << result.err;
        EXPECT_EQ(contents_of(kept), "kept");
        // Contents alone would not reveal a file that was replaced with the same text, so the
        // permissions are compared as well.
        EXPECT_EQ(std::filesystem::status(kept).permissions(), std::filesystem::perms(0444));
#ifndef _WIN32
        struct stat facts {};
        ASSERT_EQ(::stat(kept.c_str(), &facts), 0);
        if (root) {
            EXPECT_EQ(facts.st_uid, 1234u) << option;
        }
#endif
        // Windows does not delete a read-only file, so the write permission is given back before
        // the project goes out of scope.
        std::filesystem::permissions(kept, std::filesystem::perms(0644));
    }
}

// A stream that takes nothing, as standard output on a full disk.
class RefusingBuffer : public std::streambuf
{
protected:
    // The buffer sets up no space of its own, so each single character comes here, and the
    // end-of-file answer makes the stream go bad.
    int_type overflow(int_type) override { return traits_type::eof(); }
    // Taking 0 characters of a longer text counts as a failed write in the stream that uses this
    // buffer.
    std::streamsize xsputn(const char *, std::streamsize) override { return 0; }
};

TEST(CommandFailures, UsageThatCannotBeWrittenIsAFailedWrite)
{
    // The last case asks for the usage in the middle of other arguments and names a folder that is
    // never made, so the usage must come before any reading of the project.
    for (const Strings &arguments : {Strings{"--help"}, Strings{"-h"}, Strings{"--check", "--help", "p"}}) {
        RefusingBuffer refusing;
        // The stream keeps a pointer to the buffer, so the buffer is declared first and outlives
        // it.
        std::ostream out(&refusing);
        std::ostringstream err;
        EXPECT_EQ(run_report_command(arguments, out, err), 4) << arguments.front();
        EXPECT_EQ(err.str(), "Sorry, failed to write the usage to standard output.\n");
    }
}

TEST(CommandFailures, OutputFileIsReplacedWholeOrLeftAlone)
{
    testing::FixtureProject project;
    project.write_file("Topics/a.xml", testing::topic_xml("A", {"gone"}));
    const std::string output = testing::native(project.folder_text() + "/findings.txt");
    // The old contents are far longer than the new report. Writing over them without cutting the
    // file would leave a tail of x, which the check of the ending would notice.
    project.write_file("findings.txt", std::string(100000, 'x'));
    EXPECT_EQ(run({"--check", "--output", output, project.folder_text()}).exit_code, 5);
    const std::string written = contents_of(project.root() / "findings.txt");
    EXPECT_TRUE(written.starts_with("Topics/a.xml:") && written.ends_with("in 1 topic\n")) << written;

    // A target that cannot be replaced stays as it was, and no new file is left behind.
    project.write_file("taken/inside.txt", "kept");
    const CommandResult failed = run({"--check", "--output", testing::native(project.folder_text() + "/taken"),
                                      project.folder_text()});
    EXPECT_EQ(failed.exit_code, 4);
    EXPECT_TRUE(contains(failed.err, "Sorry, failed to write the findings to")) << failed.err;
    EXPECT_EQ(contents_of(project.root() / "taken" / "inside.txt"), "kept");
    // A temporary file left in the project folder after the failed run would make a fourth entry.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(project.root()))
        ++entries;
    EXPECT_EQ(entries, 3u) << "Topics, findings.txt and taken only";

#ifndef _WIN32
    // A device is written to, not replaced.
    EXPECT_EQ(run({"--check", "--output", "/dev/null", project.folder_text()}).exit_code, 5);
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
#endif

    // Every failed open says why.
    const CommandResult no_folder = run({"--check", "--output", testing::native(project.folder_text() + "/no/such/x"),
                                         project.folder_text()});
    EXPECT_EQ(no_folder.exit_code, 4);
    EXPECT_TRUE(contains(no_folder.err, "No such file or directory")) << no_folder.err;
}

// A project file that is there must be read: its topic folders would be
// missing, and their topics' links shown as broken.
TEST(CommandFailures, ProjectFileThatCannotBeReadEndsTheRun)
{
    // Each case makes something unreadable under the name Help.hmxp and tells whether that worked.
    // An empty reason means that the system's own wording follows, which differs between systems,
    // so only the text before it is compared.
    const struct
    {
        const char *name;
        std::function<bool(const testing::FixtureProject &, const std::filesystem::path &)> make;
        const char *reason;
    } cases[] = {
        {"no closing tag",
         [](const testing::FixtureProject &project, const std::filesystem::path &) {
             // The file breaks off before its closing tag, after naming a topic folder. What could
             // be read up to there must not be used as if it were the whole.
             project.write_file("Help.hmxp", "<helpproject>\n  <file href=\"Topics/Extra/*.xml\" filetype=\"topic\"/>");
             return true;
         },
         "not well-formed XML"},
        {"a folder of that name",
         [](const testing::FixtureProject &project, const std::filesystem::path &) {
             project.make_folder("Help.hmxp");
             return true;
         },
         "not a regular file"},
#ifndef _WIN32
        {"a FIFO",
         [](const testing::FixtureProject &, const std::filesystem::path &path) {
             // Opening a FIFO for reading waits until something opens it for writing, so the kind
             // of file has to be looked at first, or the run would hang.
             return ::mkfifo(path.c_str(), 0600) == 0;
         },
         "not a regular file"},
#endif
        {"a link to nothing",
         [](const testing::FixtureProject &project, const std::filesystem::path &path) {
             std::error_code error;
             // The link is there but its target is not, which must count as a project file that
             // cannot be read, not as a project without one.
             std::filesystem::create_symlink(project.root() / "nowhere.hmxp", path, error);
             return !error;
         },
         ""},
        {"a link loop", [](const testing::FixtureProject &, const std::filesystem::path &path) { return make_link_loop(path); },
         ""},
    };
    for (const auto &c : cases) {
        testing::FixtureProject project;
        project.write_file("Topics/a.xml", testing::topic_xml("A", {"x"}));
        project.write_file("Topics/Extra/x.xml", testing::topic_xml("X", {}));
        const std::filesystem::path path = project.root() / "Help.hmxp";
        if (!c.make(project, path))
            GTEST_SKIP() << c.name << ": this system cannot make it here"; // the links come last
        // The text stops after the opening bracket and the reason. Whatever the message adds after
        // that is not compared.
        const std::string expected = "Sorry, failed to read file.\n" + testing::native(project.folder_text() + "/Help.hmxp")
            + "\n(" + c.reason;
        // The project file is needed for the plain report and for the check, so both have to stop.
        for (const bool check : {false, true}) {
            const CommandResult result =
                check ? run({"--check", project.folder_text()}) : run({project.folder_text()});
            EXPECT_EQ(result.exit_code, 3) << c.name << (check ? " --check" : "");
            EXPECT_TRUE(result.err.starts_with(expected)) << c.name << ":\n" << result.err;
            EXPECT_EQ(result.out, "") << c.name;
        }
    }
}

#ifndef _WIN32 // Windows file names cannot hold control characters
TEST(CommandFailures, PathThatCannotBeReadIsPrintedWithVisibleEscapes)
{
    testing::FixtureProject project;
    project.write_file("Topics/a.xml", testing::topic_xml("A", {}));
    // A folder with the name of a topic file makes the read fail, and its name carries an escape
    // character, a bell and a character that turns the reading direction.
    project.make_folder("Topics/b\x1B]0;PWNED\x07\xE2\x80\xAE.xml");
    for (const bool check : {false, true}) {
        const CommandResult result = check ? run({"--check", project.folder_text()}) : run({project.folder_text()});
        EXPECT_EQ(result.exit_code, 3);
        EXPECT_TRUE(contains(result.err, "/Topics/b\\x1B]0;PWNED\\x07\\u202E.xml\n(")) << result.err;
        EXPECT_EQ(result.err.find('\x1B'), std::string::npos);
    }
}
#endif

// Gives each finding as its check, a space and its message. A test can then look at the check by
// the start of the text and still show the message when it fails.
std::vector<std::string> checks_found(const std::string &json_text)
{
    std::vector<std::string> checks;
    const nlohmann::json document = nlohmann::json::parse(json_text);
    for (const auto &finding : document.at("findings"))
        checks.push_back(finding.at("check").get<std::string>() + " " + finding.at("message").get<std::string>());
    return checks;
}

// Something stands where the table of contents belongs, but it cannot be opened. Treating that
// like a project without one would hide the problem, so a finding must report it.
TEST(CommandFailures, TableOfContentsThatCannotBeReachedIsNotTakenAsAbsent)
{
    const auto project_with_links = [] {
        auto project = std::make_unique<testing::FixtureProject>();
        project->write_file("Topics/a.xml", testing::topic_xml("A", {}));
        return project;
    };
    const auto toc_checks = [](const testing::FixtureProject &project) {
        // Only the two checks about the table of contents run, so other findings cannot add to the
        // counts below.
        const CommandResult result = run({"--check", "--format=json", "--only=toc-unreadable,toc-missing-topic",
                                          project.folder_text()});
        EXPECT_EQ(result.exit_code, 5) << result.err;
        return checks_found(result.out);
    };
    {
        const auto project = project_with_links();
        // The link cannot be made while its folder is missing, so a failed first try is followed
        // by making Maps and trying again.
        if (!make_link_loop(project->root() / "Maps" / "table_of_contents.xml")) {
            project->make_folder("Maps");
            if (!make_link_loop(project->root() / "Maps" / "table_of_contents.xml"))
                GTEST_SKIP() << "this system cannot make a symbolic link here";
        }
        const auto found = toc_checks(*project);
        // Exactly one finding may come: a table that was never read gives no ground for reporting
        // missing topics.
        ASSERT_EQ(found.size(), 1u);
        EXPECT_TRUE(found[0].starts_with("toc-unreadable")) << found[0];
    }
#ifndef _WIN32 // Windows reports a file on the way as a path that is not there
    const auto project = project_with_links();
    // With a plain file named Maps, the system reports that a part of the path is no folder, which
    // is a different error from a path that is not there.
    project->write_file("Maps", "a file where the folder belongs");
    const auto found = toc_checks(*project);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0].starts_with("toc-unreadable")) << found[0];
#endif
}

// Tells three situations apart. The project's own ignore file may be absent, one that was asked
// for must exist, and one that is there but cannot be reached ends the run as a failed read.
TEST(CommandFailures, IgnoreFileThatCannotBeReachedEndsTheRun)
{
    testing::FixtureProject project;
    project.write_file("Topics/a.xml", testing::topic_xml("A", {"gone"}));
    project.write_file("plain.txt", "a file");

    // Not there at all: nothing to ignore for the project's own, wrong usage for one given.
    EXPECT_EQ(run({"--check", project.folder_text()}).exit_code, 5);
    EXPECT_EQ(run({"--check", "--ignore-file", testing::native(project.folder_text() + "/none"), project.folder_text()})
                  .exit_code,
              1);
#ifndef _WIN32 // Windows reports a file on the way as a path that is not there
    // The path goes on below a plain file, so looking it up fails with another error than for a
    // missing file and gives 3, not 1.
    const std::string beyond_a_file = testing::native(project.folder_text() + "/plain.txt/globs");
    const CommandResult given = run({"--check", "--ignore-file", beyond_a_file, project.folder_text()});
    EXPECT_EQ(given.exit_code, 3);
    EXPECT_TRUE(contains(given.err, "Sorry, failed to read file.\n" + beyond_a_file + "\n(")) << given.err;
#endif
    // The loop is made last because the runs above need a project without an ignore file of its
    // own.
    if (!make_link_loop(project.root() / ".tavrelignore"))
        GTEST_SKIP() << "this system cannot make a symbolic link here";
    const CommandResult own = run({"--check", project.folder_text()});
    EXPECT_EQ(own.exit_code, 3);
    EXPECT_TRUE(contains(own.err, ".tavrelignore\n(")) << own.err;
}

TEST(CommandFailures, AllTakesNoValue)
{
    testing::FixtureProject project;
    project.write_file("Topics/a.xml", testing::topic_xml("A", {}));
    // An equals sign with nothing after it still gives a value, an empty one, and is refused like
    // the others. Even "yes" is refused, so nobody can take "no" for a way to switch the option
    // off.
    for (const std::string all : {"--all=no", "--all=", "--all=yes"}) {
        const CommandResult result = run({"--check", all, project.folder_text()});
        EXPECT_EQ(result.exit_code, 1) << all;
        EXPECT_TRUE(contains(result.err, "--all takes no value")) << result.err;
    }
    // Without a value the option is accepted, and never failing on findings leaves 0 as the exit
    // code whatever the check reports.
    EXPECT_EQ(run({"--check", "--all", "--fail-on=never", project.folder_text()}).exit_code, 0);
}

} // namespace
} // namespace tavrel
