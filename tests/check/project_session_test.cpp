#include "check/baseline.h"
#include "check/checks.h"
#include "check/finding_output.h"
#include "check/project_session.h"
#include "fixture_project.h"
#include "go/go_run.h"
#include "links/link_model.h"
#include "report/report_page.h"
#include "scan/project_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

namespace tavrel {
namespace {

namespace fs = std::filesystem;

CheckSettings every_check()
{
    CheckSettings settings;
    for (const CheckInfo &check : all_checks())
        settings.turn_on(check.check);
    return settings;
}

std::string json_output(const CheckResults &results, const CheckSettings &settings)
{
    std::ostringstream out;
    output_format_named("json")->write({results, settings, "project"}, out);
    return out.str();
}

// A small project that a random author keeps editing: topics in four
// topic folders linking to each other (and to topics that are gone), with
// anchors, images, web links and a table of contents.
class EditedProject
{
public:
    explicit EditedProject(unsigned seed)
        : random(seed)
    {
        project.write_file("Graphics/shown.png", "png");
        for (int i = 0; i < 40; ++i)
            write_topic(random_folder() + new_name());
        write_contents();
    }

    const testing::FixtureProject &fixture() const { return project; }
    // Files written since the last call, that are still there.
    std::set<std::string> take_touched()
    {
        std::set<std::string> still_there;
        for (const std::string &file : touched)
            if (fs::is_regular_file(project.root() / file))
                still_there.insert(file);
        touched.clear();
        return still_there;
    }

    // One random edit, addition, deletion, rename or folder change.
    void change()
    {
        const std::vector<std::string> files = topic_files();
        switch (std::uniform_int_distribution<int>(0, 11)(random)) {
        case 0:
            write_topic(random_folder() + new_name());
            break;
        case 1:
            if (files.size() > 5)
                fs::remove(project.root() / pick(files));
            break;
        case 2: { // renamed, maybe into another folder
            const std::string from = pick(files);
            const std::string to = random_folder() + new_name();
            fs::create_directories((project.root() / to).parent_path());
            fs::rename(project.root() / from, project.root() / to);
            touched.insert(to);
            break;
        }
        case 3:
            same_size_edit(pick(files));
            break;
        case 4:
            write_contents();
            break;
        case 5: { // a topic folder goes with its topics, or comes back
            const fs::path folder = project.root() / "Topics/Dummy";
            if (fs::exists(folder))
                fs::remove_all(folder);
            else
                write_topic("Topics/Dummy/" + new_name());
            break;
        }
        case 6: { // a file cut short
            const std::string file = pick(files);
            fs::resize_file(project.root() / file, fs::file_size(project.root() / file) / 2);
            stamp(file);
            break;
        }
        case 7: // every topic ID and title stays: what the last run found for broken links holds
            retarget_first_link(pick(files));
            break;
        case 8:
            change_images();
            break;
        default:
            write_topic(pick(files));
            break;
        }
    }

    std::vector<std::string> topic_files() const
    {
        std::vector<std::string> files;
        for (const auto &entry : fs::recursive_directory_iterator(project.root() / "Topics"))
            if (entry.is_regular_file())
                files.push_back(fs::relative(entry.path(), project.root()).generic_string());
        std::sort(files.begin(), files.end());
        return files;
    }

    // Replaces one character of a link target or title by another: the file
    // keeps its size.
    void same_size_edit(const std::string &file)
    {
        std::string text = read(file);
        const std::size_t digit = text.find_first_of("0123456789", text.find("<title"));
        if (digit == std::string::npos)
            return;
        text[digit] = text[digit] == '9' ? '0' : char(text[digit] + 1);
        write(file, text);
    }

    // The file's first topic link leads elsewhere, most often to no topic.
    void retarget_first_link(const std::string &file)
    {
        std::string text = read(file);
        const std::string pattern = "type=\"topiclink\" href=\"";
        const std::size_t at = text.find(pattern);
        if (at == std::string::npos)
            return;
        const std::size_t begin = at + pattern.size();
        text.replace(begin, text.find('"', begin) - begin, random_id() + "x");
        write(file, text);
    }

    // An image file that a missing image is, or that its likely fixes would
    // name, appears or goes: in an image folder (the project folder,
    // Baggage), in a folder of its own or one below it; or that folder goes
    // with its images.
    void change_images()
    {
        static const char *const images[] = {"Pictures/missing.PNG",
                                             "Pictures/Deep/Missing.png",
                                             "Missing.gif",
                                             "Pictures/Missing.svg",
                                             "Baggage/missing.png",
                                             "Missing.png",
                                             ""};
        const std::string image = images[std::uniform_int_distribution<int>(0, 6)(random)];
        const fs::path path = project.root() / (image.empty() ? "Pictures" : image);
        if (image.empty() || fs::exists(path))
            fs::remove_all(path);
        else
            project.write_file(image, "image");
    }

private:
    std::string new_name() { return "t" + std::to_string(next_topic++) + ".xml"; }
    std::string random_folder()
    {
        static const char *const folders[] = {"Topics/", "Topics/", "Topics/Snippets/", "Topics/Invisible/",
                                              "Topics/Dummy/"};
        return folders[std::uniform_int_distribution<int>(0, 4)(random)];
    }
    std::string pick(const std::vector<std::string> &files)
    {
        return files[std::uniform_int_distribution<std::size_t>(0, files.size() - 1)(random)];
    }
    std::string random_id()
    {
        return "t" + std::to_string(std::uniform_int_distribution<int>(0, next_topic + 3)(random));
    }

    void write_topic(const std::string &file)
    {
        const auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(random) < percent; };
        std::string body;
        for (int link = std::uniform_int_distribution<int>(0, 6)(random); link > 0; --link) {
            const std::string target = chance(10) ? "" : random_id();
            body += "<link displaytype=\"text\" type=\"topiclink\" href=\"" + target + "\""
                + (chance(30) ? " anchor=\"details\"" : "") + ">see " + target + "</link>\r\n";
        }
        if (chance(30))
            body += "<anchor id=\"details\"/>";
        if (chance(30))
            body += chance(50) ? "<image src=\"shown.png\"/>" : "<image src=\"Missing.png\"/>";
        if (chance(20))
            body += "<link type=\"weblink\" href=\"http://localhost/x\">web</link>";
        const std::string title =
            chance(15) ? "" : "Title " + std::to_string(std::uniform_int_distribution<int>(0, 30)(random));
        write(file,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<topic template=\"Default\""
                  + std::string(chance(10) ? " status=\"Needs Review\"" : "") + ">\r\n  <title>" + title
                  + "</title>\r\n  <body>\r\n    <para>" + body + "</para>\r\n  </body>\r\n</topic>\r\n");
    }

public:
    void write_contents()
    {
        std::string map = "<map>";
        for (int entry = 0; entry < 12; ++entry)
            map += "<topicref type=\"topic\" href=\"" + random_id() + "\"><caption>Title " + std::to_string(entry)
                + "</caption></topicref>";
        project.write_file("Maps/table_of_contents.xml", map + "</map>");
    }

private:
    std::string read(const std::string &file) const
    {
        std::ifstream in(project.root() / file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    void write(const std::string &file, const std::string &text)
    {
        project.write_file(file, text);
        stamp(file);
    }

    // Each write gets a modification time of its own, well in the past, as
    // edits seconds apart would: the runs take the files for settled.
    void stamp(const std::string &file)
    {
        fs::last_write_time(project.root() / file,
                            fs::file_time_type::clock::now() - std::chrono::hours(24) + std::chrono::seconds(++writes));
        touched.insert(file);
    }

    testing::FixtureProject project;
    std::mt19937 random;
    int next_topic = 0;
    int writes = 0;
    std::set<std::string> touched;
};

// Where two texts part, for a failure message that a page's length would drown.
std::string first_difference(const std::string &a, const std::string &b)
{
    const std::size_t at = std::size_t(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
    if (at == a.size() && at == b.size())
        return "";
    const std::size_t from = at < 60 ? 0 : at - 60;
    return "at " + std::to_string(at) + ": \"" + a.substr(from, 120) + "\" against \"" + b.substr(from, 120) + "\"";
}

std::multiset<std::string> finding_keys(const std::vector<const Finding *> &findings)
{
    std::multiset<std::string> keys;
    for (const Finding *finding : findings) {
        const auto &[check, file, subject] = identity_of(*finding);
        keys.insert(check + "|" + file + "|" + subject + "|" + std::string(finding->message));
    }
    return keys;
}

std::vector<const Finding *> all_of(const Findings &findings)
{
    std::vector<const Finding *> all;
    for (const Finding &finding : findings)
        all.push_back(&finding);
    return all;
}

// The re-run reads only the files that changed, and gives, after every
// change, the page and the findings of a fresh GO byte for byte.
TEST(ProjectSession, EachRerunGivesWhatAFreshGoGives)
{
    const CheckSettings settings = every_check();
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        EditedProject project(seed);
        ProjectSession session;
        GoOptions options;
        options.settling_time = std::chrono::nanoseconds(0);
        const std::string folder = project.fixture().folder_text();
        const auto first = session.run(folder, {}, options, settings, {});
        ASSERT_TRUE(first.checked->results);
        EXPECT_FALSE(first.checked->outcome.changes.over_earlier);
        project.take_touched();
        std::size_t taken_over = 0;
        int kept_whole = 0;
        for (int round = 0; round < 25; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            std::mt19937 round_random(seed * 100 + unsigned(round));
            const int changes = std::uniform_int_distribution<int>(1, 4)(round_random);
            for (int change = 0; change < changes; ++change)
                if (round % 8 == 7)
                    project.write_contents(); // no topic file changes
                else
                    project.change();
            const std::set<std::string> touched = project.take_touched();
            const auto before = session.last();

            const auto rerun = session.run(folder, {}, options, settings, {});
            const CheckedGo fresh = run_checked_go(folder, {}, GoOptions{}, settings, {});
            const GoOutcome &outcome = rerun.checked->outcome;
            ASSERT_EQ(outcome.status, fresh.outcome.status);
            ASSERT_EQ(bool(rerun.checked->results), bool(fresh.results));
            if (!fresh.results)
                continue;
            ASSERT_EQ(first_difference(outcome.page->html, fresh.outcome.page->html), "");
            // The places of its rows too, which the view lays the page out by.
            EXPECT_EQ(outcome.page->row_begin, fresh.outcome.page->row_begin);
            EXPECT_EQ(outcome.page->row_parts, fresh.outcome.page->row_parts);
            EXPECT_EQ(outcome.page->entry_rules, fresh.outcome.page->entry_rules);
            EXPECT_EQ(outcome.page->cell_first_rule, fresh.outcome.page->cell_first_rule);
            ASSERT_EQ(
                first_difference(json_output(*rerun.checked->results, settings), json_output(*fresh.results, settings)),
                "");

            // Exactly the files written since the last run are read again.
            ASSERT_TRUE(outcome.changes.over_earlier);
            std::size_t touched_topics = 0;
            for (const std::string &file : touched)
                touched_topics += file.starts_with("Topics/");
            EXPECT_EQ(outcome.changes.files_read, touched_topics);
            taken_over += outcome.topic_count - outcome.changes.files_read;
            // With every topic file as it was, the model and page are kept whole.
            const ReadChanges &read = outcome.changes;
            if (read.files_read == 0 && read.added.empty() && read.removed.empty()) {
                EXPECT_EQ(outcome.model, before->outcome.model);
                EXPECT_EQ(outcome.page, before->outcome.page);
                ++kept_whole;
            }

            // The findings that appeared and went lead from the last findings
            // to these.
            ASSERT_TRUE(rerun.findings);
            std::multiset<std::string> expected = finding_keys(all_of(before->results->findings));
            for (const std::string &gone : finding_keys(rerun.findings->removed))
                expected.erase(expected.find(gone));
            expected.merge(finding_keys(rerun.findings->added));
            EXPECT_EQ(expected, finding_keys(all_of(rerun.checked->results->findings)));
        }
        EXPECT_GT(taken_over, 0u);
        EXPECT_GT(kept_whole, 0);
    }
}

// Which files a re-run found added, removed and changed, and the topics
// whose files were added or changed; a file written again counts as changed
// even where it says what it said.
TEST(ProjectSession, SaysWhichFilesAndTopicsChanged)
{
    testing::FixtureProject project;
    project.write_file("Topics/a.xml", testing::topic_xml("A", {"b"}));
    project.write_file("Topics/b.xml", testing::topic_xml("B", {"a"}));
    project.write_file("Topics/Snippets/c.xml", testing::topic_xml("C", {}));
    const auto past = [&](const char *file, int seconds) {
        fs::last_write_time(project.root() / file,
                            fs::file_time_type::clock::now() - std::chrono::hours(1) + std::chrono::seconds(seconds));
    };
    past("Topics/a.xml", 0);
    past("Topics/b.xml", 0);
    past("Topics/Snippets/c.xml", 0);
    GoOptions options;
    options.settling_time = std::chrono::nanoseconds(0);
    ProjectSession session;
    const CheckSettings settings;
    ASSERT_TRUE(session.run(project.folder_text(), {}, options, settings, {}).checked->results);

    project.write_file("Topics/a.xml", testing::topic_xml("A2", {"b"}));
    past("Topics/a.xml", 1);
    project.write_file("Topics/b.xml", testing::topic_xml("B", {"a"})); // as it was
    past("Topics/b.xml", 2);
    fs::remove(project.root() / "Topics/Snippets/c.xml");
    project.write_file("Topics/d.xml", testing::topic_xml("D", {"gone"}));
    const auto run = session.run(project.folder_text(), {}, options, settings, {});
    const ReadChanges &changes = run.checked->outcome.changes;
    EXPECT_TRUE(changes.over_earlier);
    EXPECT_EQ(changes.files_read, 3u);
    EXPECT_EQ(changes.added, std::vector<std::string>{"d.xml"});
    // Names within the project are written with the system's separator.
    EXPECT_EQ(changes.removed, std::vector<std::string>{std::string("Snippets") + path_separator + "c.xml"});
    EXPECT_EQ(changes.changed, (std::vector<std::string>{"a.xml", "b.xml"}));
    const LinkModel &model = *run.checked->outcome.model;
    std::vector<std::string> topics;
    for (const std::uint32_t topic : changes.changed_topics)
        topics.emplace_back(model.topic_id(topic));
    EXPECT_EQ(topics, (std::vector<std::string>{"a", "b", "d"}));
    ASSERT_TRUE(run.findings);
    const auto named = [](const std::vector<const Finding *> &findings) {
        std::vector<std::string> names;
        for (const Finding *finding : findings)
            names.push_back(std::string(info(finding->check).name) + " " + std::string(finding->topic));
        return names;
    };
    EXPECT_EQ(named(run.findings->added), (std::vector<std::string>{"orphan-topic d", "broken-link d"}));
    EXPECT_EQ(named(run.findings->removed), (std::vector<std::string>{"empty-topic c"}));
}

// Findings of one key are matched in their order, wherever they stand: the
// later ones of a key appeared or went, also where the runs are alike
// before and after them.
TEST(ProjectSession, FindingsOfOneKeyAreMatchedInTheirOrder)
{
    // A finding written as its file and message ("a" in "f1"), at a line.
    struct Written
    {
        const char *file;
        const char *message;
        std::uint32_t line;
    };
    const auto findings = [](const std::vector<Written> &written) {
        Findings made;
        for (const Written &finding : written)
            made.push_back({Check::broken_link, Severity::error, 0, {finding.line, 1}, "t", finding.file, "x",
                            std::nullopt, finding.message});
        return made;
    };
    struct Case
    {
        const char *name;
        std::vector<Written> before, after;
        std::vector<std::size_t> added, removed; // places in after, before
    };
    const std::vector<Case> cases = {
        {"alike", {{"f1", "a", 1}, {"f2", "b", 1}}, {{"f1", "a", 1}, {"f2", "b", 1}}, {}, {}},
        {"a later one of a key appears before one alike at the end",
         {{"f1", "a", 1}, {"f2", "k", 5}},
         {{"f1", "x", 1}, {"f2", "k", 2}, {"f2", "k", 5}},
         {0, 2},
         {0}},
        {"the later one of a key goes",
         {{"f1", "a", 1}, {"f2", "k", 2}, {"f2", "k", 5}},
         {{"f1", "x", 1}, {"f2", "k", 5}},
         {0},
         {0, 2}},
        {"changes far apart",
         {{"f1", "a", 1}, {"f2", "b", 1}, {"f3", "c", 1}, {"f4", "d", 1}},
         {{"f1", "a", 1}, {"f2", "x", 1}, {"f3", "c", 1}, {"f4", "y", 1}},
         {1, 3},
         {1, 3}},
        {"a key moves to another line", {{"f1", "k", 1}, {"f2", "b", 1}}, {{"f1", "k", 9}, {"f2", "b", 1}}, {}, {}},
        {"nothing before", {}, {{"f1", "a", 1}, {"f1", "a", 2}}, {0, 1}, {}},
        {"nothing after", {{"f1", "a", 1}}, {}, {}, {0}},
    };
    for (const Case &c : cases) {
        const Findings before = findings(c.before);
        const Findings after = findings(c.after);
        const FindingChanges changes = compare_findings(before, after);
        const auto places = [](const std::vector<const Finding *> &found, const Findings &in) {
            std::vector<std::size_t> at;
            for (const Finding *finding : found)
                for (std::size_t place = 0; place < in.size(); ++place)
                    if (&in[place] == finding)
                        at.push_back(place);
            return at;
        };
        EXPECT_EQ(places(changes.added, after), c.added) << c.name;
        EXPECT_EQ(places(changes.removed, before), c.removed) << c.name;
    }
}

} // namespace
} // namespace tavrel
