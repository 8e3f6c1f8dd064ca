/*
 * Checks what is taken from a help project file and how the topic folders it declares reach the
 * finished page. The tests write a small project to disk, derive its paths with
 * make_project_paths, and then either call read_project_file and declared_topic_folders directly
 * or let run_go do the whole run. The direct tests pin down parsing, positions and the removal of
 * repeated folders. The run_go tests show that declared folders come after the fixed ones and that
 * links into them are matched.
 */
#include "fixture_project.h"
#include "go/go_run.h"
#include "links/link_model.h"
#include "scan/project_file.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using testing::native;

// The patterns go into the XML as they are, so a caller must escape them first, as in Q&amp;A. The
// baggage entry is there in each file made here, so an entry of another file type has to be passed
// over every time.
std::string project_file_declaring(const std::vector<std::string> &topic_patterns)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<helpproject>\n  <project-files>\n";
    for (const std::string &pattern : topic_patterns)
        xml += "    <file href=\"" + pattern + "\" build=\"ALL\" filetype=\"topic\"/>\n";
    return xml + "    <file href=\"Baggage/*.*\" build=\"ALL\" filetype=\"baggage\"/>\n  </project-files>\n</helpproject>\n";
}

// Only the project file is written, none of the declared folders, so the prefixes come back in the
// spelling of the declaration. The check in the loop is an EXPECT because gtest's ASSERT macros
// need a function that returns void.
std::vector<std::string> declared_prefixes(const std::vector<std::string> &topic_patterns)
{
    testing::FixtureProject project;
    project.write_file("Help.hmxp", project_file_declaring(topic_patterns));
    const ProjectPaths paths = make_project_paths(project.folder_text());
    std::vector<std::string> prefixes;
    for (const TopicFolder &folder : declared_topic_folders(paths, read_project_file(paths))) {
        EXPECT_EQ(folder.folder, paths.topics_root + folder.folder_prefix);
        prefixes.push_back(folder.folder_prefix);
    }
    return prefixes;
}

TEST(ProjectFile, DeclaredTopicFoldersBeyondTheFive)
{
    using Strings = std::vector<std::string>;
    // The third case names two folders in four patterns: separators and letter case do not make a
    // folder new, the first spelling is kept, and the order is that of first mention. In the
    // fourth, the XML escape is undone, and a folder two levels down counts as one folder with the
    // prefix A/B/.
    const struct { Strings patterns; Strings prefixes; } cases[] = {
        {{"Topics/*.xml"}, {}},
        {{"Topics/*.xml", "Topics/Non-TOC/*.xml"}, {"Non-TOC/"}},
        {{"Topics\\Non-TOC\\*.XML", "topics/Old/*.xml", "Topics/Non-TOC/*.xml", "Topics/non-toc/*.xml"},
         {"Non-TOC/", "Old/"}},
        {{"Topics/Q&amp;A/*.xml", "Topics/A/B/*.xml"}, {"Q&A/", "A/B/"}},
        // The five are scanned anyway.
        {{"Topics/Snippets/*.xml", "Topics/invisible/multitopics/*.xml", "Topics/Dummy/*.xml"}, {}},
        // Not a topic folder below Topics.
        {{"Baggage/*.xml", "Topics/Notes/*.txt", "Topics/../Maps/*.xml", "Topics//*.xml", "Topics/A/a.xml",
          "Other/Topics/*.xml", "Topics/Non-TOC"},
         {}},
    };
    for (const auto &c : cases) {
        Strings expected;
        for (const std::string &prefix : c.prefixes)
            expected.push_back(native(prefix));
        std::string patterns;
        for (const std::string &pattern : c.patterns)
            patterns += pattern + " ";
        EXPECT_EQ(declared_prefixes(c.patterns), expected) << patterns;
    }
}

TEST(ProjectFile, ReadsImageFoldersVariablesAndHelpContextNumbers)
{
    testing::FixtureProject project;
    // The file starts with a UTF-8 byte-order mark and has CR LF line ends; neither may shift the
    // positions expected below. The search path has four parts between its semicolons, of which
    // the blank one is dropped, while the space within Chp 1 stays.
    project.write_file("Help.hmxp",
                       "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<helpproject><config>\r\n"
                       "  <config-value name=\"searchpath\">.\\;.\\Graphics\\; ;.\\Chp 1\\</config-value>\r\n"
                       "  <variables><variable id=\"PRODUCT\">Tavrel</variable>\r\n"
                       "  <variable id=\"R&amp;D\"/></variables>\r\n"
                       "  <helpcontext-numbers><helpcontext-number href=\"Intro\" value=\"10\"/></helpcontext-numbers>\r\n"
                       "</config></helpproject>");
    // A second project file that is not well-formed: the one read must be Help.hmxp, as the state
    // and the name show.
    project.write_file("Zzz.hmxp", "<not read");
    const ProjectFile file = read_project_file(make_project_paths(project.folder_text()));
    EXPECT_EQ(file.state, ProjectFile::State::read);
    EXPECT_EQ(file.name, "Help.hmxp");
    EXPECT_EQ(file.image_folders, (std::vector<std::string>{".\\", ".\\Graphics\\", ".\\Chp 1\\"}));
    // Positions are line and column, both counted from 1, of the opening bracket of the element.
    EXPECT_EQ(file.image_folders_position, (TextPosition{3, 3}));
    ASSERT_EQ(file.variables.size(), 2u);
    EXPECT_EQ(file.variables[0].text, "PRODUCT");
    EXPECT_EQ(file.variables[0].position, (TextPosition{4, 14}));
    // A variable without text still counts, and its id comes back unescaped.
    EXPECT_EQ(file.variables[1].text, "R&D");
    EXPECT_EQ(file.variables[1].position, (TextPosition{5, 3}));
    ASSERT_EQ(file.help_context_numbers.size(), 1u);
    EXPECT_EQ(file.help_context_numbers[0].topic, "Intro");
    EXPECT_EQ(file.help_context_numbers[0].value, "10");
    EXPECT_EQ(file.help_context_numbers[0].position, (TextPosition{6, 24}));

    testing::FixtureProject broken;
    // An element left open makes the whole file unreadable, which is kept apart from there being
    // no project file at all.
    broken.write_file("Help.hmxp", "<helpproject>");
    EXPECT_EQ(read_project_file(make_project_paths(broken.folder_text())).state, ProjectFile::State::unreadable);
    testing::FixtureProject none;
    EXPECT_EQ(read_project_file(make_project_paths(none.folder_text())).state, ProjectFile::State::absent);
}

TEST(ProjectFile, GoReadsTheDeclaredFoldersAfterTheFive)
{
    testing::FixtureProject project;
    project.write_file("Help.hmxp", project_file_declaring({"Topics/*.xml", "Topics/Non-TOC/*.xml"}));
    project.write_file("Topics/a.xml", testing::topic_xml("A", {"n"}));
    project.write_file("Topics/Dummy/d.xml", testing::topic_xml("D", {}));
    project.write_file("Topics/Non-TOC/n.xml", testing::topic_xml("N", {"a"}));
    const GoOutcome outcome = run_go(project.folder_text());
    ASSERT_EQ(outcome.status, GoStatus::report_built);
    // The three topics are a, d and n in that order: Topics, then Dummy, then the declared folder,
    // which makes n number 2.
    ASSERT_EQ(outcome.model->size(), 3u);
    EXPECT_EQ(outcome.model->topic_id(2), "n");
    EXPECT_EQ(outcome.model->folder_prefix(2), native("Non-TOC/"));
    // The links of a and n point at each other, so none is unmatched only if Non-TOC was really
    // read.
    EXPECT_TRUE(outcome.model->unmatched_links().empty());
    EXPECT_NE(outcome.page->html.find(native("Non-TOC/") + "n<br><a href=\"n\">N</a>"), std::string::npos);
}

// Without a project file, or with one that declares nothing more, the page
// is the one the five folders give.
TEST(ProjectFile, NothingDeclaredLeavesThePageAsItWas)
{
    testing::FixtureProject project;
    project.write_file("Topics/a.xml", testing::topic_xml("A", {"n", "s"}));
    project.write_file("Topics/Snippets/s.xml", testing::topic_xml("S", {"a"}));
    project.write_file("Topics/Non-TOC/n.xml", testing::topic_xml("N", {"a"}));
    // The html is copied into a string here, since the outcome that holds the page is gone at the
    // end of the statement.
    const std::string page_without = run_go(project.folder_text()).page->html;
    project.write_file("Help.hmxp", project_file_declaring({"Topics/*.xml", "Topics/Snippets/*.xml"}));
    EXPECT_EQ(run_go(project.folder_text()).page->html, page_without);
    // The folder Non-TOC is on the disk but not declared, so nothing of it may show on the page.
    EXPECT_EQ(page_without.find("Non-TOC"), std::string::npos);
}

// The help is built on Windows, where letter case does not count: a folder
// declared in another case than the disk's is that folder.
TEST(ProjectFile, DeclaredFolderInAnotherLetterCaseIsRead)
{
    testing::FixtureProject project;
    // Four patterns, two folders: the first two both name Extra, the third names Extra/Deeper, and
    // the last names a folder that does not exist, which must not make the run fail.
    project.write_file("Help.hmxp", project_file_declaring({"Topics\\extra\\*.xml", "Topics/EXTRA/*.xml",
                                                            "Topics/Extra/deeper/*.xml", "Topics/gone/*.xml"}));
    project.write_file("Topics/a.xml", testing::topic_xml("A", {"x", "y"}));
    project.write_file("Topics/Extra/x.xml", testing::topic_xml("X", {}));
    project.write_file("Topics/Extra/Deeper/y.xml", testing::topic_xml("Y", {}));
    const GoOutcome outcome = run_go(project.folder_text());
    ASSERT_EQ(outcome.status, GoStatus::report_built);
    // The topics are a, x and y. A folder taken twice would give more than three.
    ASSERT_EQ(outcome.model->size(), 3u);
    EXPECT_TRUE(outcome.model->unmatched_links().empty());
#ifndef _WIN32 // on Windows the declared spelling names the folder as it is
    // Here the prefix has the disk's spelling, not the declared one, because on a file system that
    // tells case apart only that spelling opens the folder.
    EXPECT_EQ(outcome.model->folder_prefix(1), "Extra/");
    EXPECT_EQ(outcome.model->folder_prefix(2), "Extra/Deeper/");
#endif
}

// Each declared folder is compared with those taken before it through a
// set: a project file of many folders takes about as long per folder as
// one of a few (comparing each with every earlier one took minutes here).
TEST(ProjectFile, ManyDeclaredFoldersAreEachTakenOnce)
{
    testing::FixtureProject project;
    project.make_folder("Topics");
    constexpr std::size_t count = 40000;
    ProjectFile file;
    for (std::size_t i = 0; i < count; ++i)
        file.topic_file_patterns.push_back("Topics/Folder" + std::to_string(i) + "/*.xml");
    // The same folders once more, with other letter case and separators: of the 80000 patterns the
    // second half must add nothing.
    for (std::size_t i = 0; i < count; ++i)
        file.topic_file_patterns.push_back("topics\\FOLDER" + std::to_string(i) + "\\*.XML");
    const std::vector<TopicFolder> folders = declared_topic_folders(make_project_paths(project.folder_text()), file);
    // The size is asserted first because front and back need a list that is not empty.
    ASSERT_EQ(folders.size(), count);
    EXPECT_EQ(folders.front().folder_prefix, native("Folder0/"));
    EXPECT_EQ(folders.back().folder_prefix, native("Folder" + std::to_string(count - 1) + "/"));
}

} // namespace
} // namespace tavrel
