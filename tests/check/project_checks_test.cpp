/*
 * Runs the project checks from the command line over small made-up help projects and compares the
 * findings with exact lists. String builders produce the XML of topics, project files, tables of
 * contents and links. A fixture writes them to a folder, the command runs there with chosen
 * checks, and its JSON output becomes short lines such as "unused-anchor Topics/a.xml -> y". One
 * table of cases pins the rules, with things that must stay unreported beside those reported.
 * Other tests cover places in the text output, very large topics, image folders, and the agreement
 * of help, README and check table.
 */
#include "check/checks.h"
#include "check_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

namespace tavrel {
namespace {

using testing::Files;
using testing::Strings;

// A topic file with the body given as XML.
std::string topic(std::string_view title, std::string_view body, std::string_view topic_attributes = "")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<topic template=\"Default\"" + std::string(topic_attributes)
        + ">\n  <title translate=\"true\">" + std::string(title) + "</title>\n  <body>\n    <para>"
        + std::string(body) + "</para>\n  </body>\n</topic>\n";
}

std::string project_file(std::string_view config)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<helpproject><config>" + std::string(config)
        + "</config>\n<project-files><file href=\"Topics/*.xml\" filetype=\"topic\"/></project-files></helpproject>\n";
}

// Folders are separated by semicolons and written with backslashes, as in ".\;.\graphics\". A
// blank piece after the last semicolon names no folder: the case with "; " at its end expects no
// finding for it.
std::string search_path(std::string_view folders)
{
    return project_file("<config-group name=\"project\"><config-value name=\"searchpath\">" + std::string(folders)
                        + "</config-value></config-group>");
}

std::string contents(std::string_view entries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map>\n" + std::string(entries) + "</map>\n";
}

// An empty href is still written, while an empty anchor leaves the attribute out. So link("") is a
// link to nowhere, but link("", "z") in topic a means an anchor of that same topic and is reported
// as a#z.
std::string link(std::string_view href, std::string_view anchor = "")
{
    return "<link displaytype=\"text\" type=\"topiclink\" href=\"" + std::string(href) + "\""
        + (anchor.empty() ? "" : " anchor=\"" + std::string(anchor) + "\"") + ">see</link>";
}

// The check may be several names joined by commas. The result keeps the order of the command's
// output, so callers compare order and number as well as content.
Strings findings(const Files &files, const std::string &check)
{
    // A project for this call alone, which lives until the command has run and its output is held
    // in memory.
    testing::FixtureProject project;
    testing::write_files(project, files);
    const auto result = testing::run_command({"--check", "--only", check, "--format", "json", project.folder_text()});
    // Any text on the error stream fails the test, but the findings are still returned, so the
    // caller's comparison shows what went wrong as well.
    EXPECT_EQ(result.err, "") << check;
    return testing::findings_of(result.out);
}

// A row gives its name, the checks to run, the files and the full list of findings, so one finding
// too many fails like one too few. In the row on topics listed again, the nested "a" repeats the
// first and the second "a" with anchor x repeats the one before it, which makes two findings. The
// first "a" with anchor x, "A", both "gone" entries and the web link add none.
TEST(ProjectChecks, EachCheckFoundAndNotFound)
{
    // Shared by two rows. In the one on unused images the file is called A.png, so it also shows
    // that an image named in another letter case counts as shown.
    const std::string shows_a = topic("A", "<image src=\"a.png\"/>");
    // Some names are split into two literals because a hex escape takes in every hex digit that
    // follows: unsplit, the "ab" of "ablon" would become part of the escape. The sharp s has three
    // bytes as a capital and two as a small letter, so names that differ only in case can differ
    // in length, and comparing them byte by byte would miss the pair.
    const struct { std::string name, check; Files files; Strings expected; } cases[] = {
        {"images in the search path, the project folder and Baggage", "missing-image",
         {{"P.hmxp", search_path(".\\;.\\graphics\\")}, {"Graphics/a.png", "png"}, {"b.gif", "gif"},
          {"Baggage/c.jpg", "jpg"},
          {"Topics/t.xml", topic("T", "<image src=\"a.png\"/><image src=\"b.gif\"/><image src=\"c.jpg\"/>"
                                      "<image src=\"gone.png\"/><image src=\"A.PNG\"/><image src=\"Graphics/a.png\"/>")}},
         {"missing-image Topics/t.xml -> gone.png"}},
        {"without a project file: the project folder and Baggage", "missing-image",
         {{"Baggage/a.png", "png"}, {"Graphics/b.png", "png"},
          {"Topics/t.xml", topic("T", "<image src=\"a.png\"/><image src=\"b.png\"/>")}},
         {"missing-image Topics/t.xml -> b.png"}},
        {"an image only in another letter case", "image-case",
         {{"P.hmxp", search_path(".\\Graphics\\")}, {"Graphics/Logo.png", "png"}, {"Graphics/a.png", "png"},
          {"Topics/t.xml", topic("T", "<image src=\"logo.PNG\"/><image src=\"a.png\"/><image src=\"gone.png\"/>")}},
         {"image-case Topics/t.xml -> logo.PNG"}},
        {"images and folders in another letter case beyond ASCII", "missing-image,image-case,unused-image",
         {{"P.hmxp", search_path(".\\Graphics\\")},
          {"Graphics/\xC8\x98" "ablon.png", "png"},                                      // Șablon.png
          {"Graphics/\xC3\x84rger.png", "png"},                                          // Ärger.png
          {"Graphics/\xCE\x86\xCE\xBB\xCF\x86\xCE\xB1/a.png", "png"},                 // Άλφα/a.png
          {"Graphics/STRA\xE1\xBA\x9E" "E.png", "png"},                                 // STRAẞE.png
          {"Topics/t.xml", topic("T", "<image src=\"\xC8\x99" "ablon.png\"/><image src=\"\xC3\xA4rger.png\"/>"
                                      "<image src=\"\xCE\xAC\xCE\xBB\xCF\x86\xCE\xB1/a.png\"/>"
                                      "<image src=\"stra\xC3\x9F" "e.png\"/>")}},
         {"image-case Topics/t.xml -> \xC8\x99" "ablon.png", "image-case Topics/t.xml -> \xC3\xA4rger.png",
#ifndef _WIN32 // Windows itself finds a folder named in another letter case
          "image-case Topics/t.xml -> \xCE\xAC\xCE\xBB\xCF\x86\xCE\xB1/a.png",
#endif
          "image-case Topics/t.xml -> stra\xC3\x9F" "e.png"}},
        {"search path folders that do not exist", "image-folder-missing",
         {{"P.hmxp", search_path(".\\;.\\Gone\\;.\\graphics\\; ")}, {"Graphics/a.png", "png"},
          {"Topics/a.xml", shows_a}},
         {"image-folder-missing P.hmxp -> .\\Gone\\"}},
        {"image files no topic shows", "unused-image",
         {{"P.hmxp", search_path(".\\Graphics\\;.\\Graphics\\")}, {"Graphics/A.png", "png"},
          {"Graphics/b.JPG", "jpg"}, {"Graphics/notes.txt", "txt"}, {"Baggage/c.svg", "svg"}, {"Topics/a.xml", shows_a}},
         {"unused-image Baggage/c.svg -> c.svg", "unused-image Graphics/b.JPG -> b.JPG"}},
        {"links to anchors", "anchor-missing",
         {{"Topics/a.xml", topic("A", link("b", "x") + link("b", "y") + link("", "z") + link("", "here")
                                          + link("gone", "x") + "<anchor id=\"here\"/>")},
          {"Topics/b.xml", topic("B", "<anchor id=\"x\"/>" + link("a"))}},
         {"anchor-missing Topics/a.xml -> b#y", "anchor-missing Topics/a.xml -> a#z"}},
        {"topic links that lead nowhere", "empty-link",
         {{"Topics/a.xml", topic("A", link("") + link("", "x") + link("a") + "<anchor id=\"x\"/>")}},
         {"empty-link Topics/a.xml"}},
        {"anchors nothing leads to", "unused-anchor",
         {{"Topics/a.xml", topic("A", "<anchor id=\"x\"/><anchor id=\"y\"/><anchor id=\"z\"/>" + link("", "z"))},
          {"Topics/b.xml", topic("B", link("a", "x"))},
          {"Maps/table_of_contents.xml", contents("<topicref href=\"a\" anchor=\"y\"><caption>A</caption></topicref>")}},
         {}},
        {"an anchor nothing leads to", "unused-anchor",
         {{"Topics/a.xml", topic("A", "<anchor id=\"x\"/><anchor id=\"y\"/>")},
          {"Topics/b.xml", topic("B", link("a", "x") + link("b", "y"))}},
         {"unused-anchor Topics/a.xml -> y"}},
        {"captions as displayed", "toc-caption-differs",
         {{"Topics/a.xml", topic("Q &amp; A", "text")}, {"Topics/b.xml", topic("Intro", "text")},
          {"Maps/table_of_contents.xml",
           contents("<topicref href=\"a\"><caption translate=\"true\"> Q &amp; A\n</caption></topicref>"
                    "<topicref href=\"b\"><caption>Start</caption></topicref>"
                    "<topicref href=\"gone\"><caption>Gone</caption></topicref>")}},
         {"toc-caption-differs Maps/table_of_contents.xml -> b"}},
        {"a status on a listed topic", "unfinished-topic",
         {{"Topics/a.xml", topic("A", "text", " status=\"Needs Review\"")},
          {"Topics/b.xml", topic("B", "text", " status=\"\"")},
          {"Topics/c.xml", topic("C", "text", " status=\"Under Construction\"")},
          {"Maps/table_of_contents.xml", contents("<topicref href=\"a\"/><topicref href=\"b\"/>")}},
         {"unfinished-topic Topics/a.xml -> Needs Review"}},
        {"titles as displayed", "duplicate-title",
         {{"Topics/a.xml", topic("Same", "")}, {"Topics/b.xml", topic(" Same ", "")},
          {"Topics/c.xml", topic("same", "")}, {"Topics/d.xml", topic("", "")}, {"Topics/e.xml", topic(" ", "")},
          {"Topics/Snippets/f.xml", topic("Same", "")}},
         {"duplicate-title Topics/b.xml -> Same = Topics/a.xml",
          "duplicate-title Topics/Snippets/f.xml -> Same = Topics/a.xml"}},
        {"variables used in topics, the table of contents and the project file", "unused-variable",
         {{"P.hmxp", project_file("<variables><variable id=\"PRODUCT\">P</variable><variable id=\"VERSION\"/>"
                                  "<variable id=\"COPY\"/><variable id=\"UNUSED\"/><variable id=\"HALF\"/>"
                                  "</variables><config-value name=\"t\"><![CDATA[<%COPY%> %HALF%]]></config-value>")},
          {"Topics/a.xml", topic("A", "&lt;%PRODUCT%&gt; HALF%")},
          {"Maps/table_of_contents.xml", contents("<topicref href=\"a\"><caption>&lt;%version%&gt;</caption></topicref>")}},
         {"unused-variable P.hmxp -> UNUSED", "unused-variable P.hmxp -> HALF"}},
        {"conditional text", "conditional-text",
         {{"Topics/a.xml", topic("A", "<conditional-text type=\"IF\" value=\"A\"/>x<conditional-text type=\"IFNOT\" value=\"B\"/>"
                                      "y<conditional-text type=\"ELSE\"/>z<conditional-text type=\"END\"/>"
                                      "<conditional-text type=\"END\"/>")},
          {"Topics/b.xml", topic("B", "<conditional-text type=\"END\"/><conditional-text type=\"ELSE\"/>"
                                      "<conditional-text type=\"IFNOT\" value=\"B\"/>")}},
         {"conditional-text Topics/b.xml -> END", "conditional-text Topics/b.xml -> ELSE",
          "conditional-text Topics/b.xml -> IFNOT"}},
        {"web links", "web-link",
         {{"Topics/a.xml", topic("A", "<link type=\"weblink\" href=\"http://localhost/help\">l</link>"
                                      "<link type=\"weblink\" href=\"https://127.0.0.1:8080/\">l</link>"
                                      "<link type=\"weblink\" href=\"\">l</link>"
                                      "<link type=\"weblink\" href=\"https://example.com/a b\">l</link>"
                                      "<link type=\"weblink\" href=\"https://LOCALHOST.example.com/\">l</link>"
                                      "<link type=\"weblink\" href=\"mailto:a@example.com\">l</link>")}},
         {"web-link Topics/a.xml -> http://localhost/help", "web-link Topics/a.xml -> https://127.0.0.1:8080/",
          "web-link Topics/a.xml -> ", "web-link Topics/a.xml -> https://example.com/a b"}},
        {"plain http", "http-link",
         {{"Topics/a.xml", topic("A", "<link type=\"weblink\" href=\"HTTP://example.com/\">l</link>"
                                      "<link type=\"weblink\" href=\"https://example.com/\">l</link>"
                                      "<link type=\"weblink\" href=\"http://localhost/\">l</link>")}},
         {"http-link Topics/a.xml -> HTTP://example.com/"}},
        {"help context numbers", "help-context",
         {{"P.hmxp", project_file("<helpcontext-numbers><helpcontext-number href=\"a\" value=\"10\"/>"
                                  "<helpcontext-number href=\"b\" value=\"11\"/><helpcontext-number href=\"c\" value=\"10\"/>"
                                  "<helpcontext-number href=\"gone\" value=\"12\"/></helpcontext-numbers>")},
          {"Topics/a.xml", topic("A", "x")}, {"Topics/b.xml", topic("B", "x")}, {"Topics/c.xml", topic("C", "x")}},
         {"help-context P.hmxp -> c", "help-context P.hmxp -> gone"}},
        {"empty topics", "empty-topic",
         {{"Topics/a.xml", topic("A", "&#160; \n")}, {"Topics/b.xml", topic("B", "<image src=\"b.png\"/>")},
          {"Topics/c.xml", topic("C", "<text>c</text>")}, {"Topics/d.xml", "<topic><title>D</title></topic>"},
          {"Topics/e.xml", "not XML at all"}},
         {"empty-topic Topics/a.xml", "empty-topic Topics/d.xml"}},
        {"topics left out of the table of contents: only those of Topics itself", "not-in-toc",
         {{"Topics/a.xml", topic("A", "x")}, {"Topics/b.xml", topic("B", link("a"))},
          {"Topics/Snippets/c.xml", topic("C", "x")}, {"Topics/Invisible/d.xml", topic("D", "x")},
          {"Maps/table_of_contents.xml",
           contents("<topicref><caption>Heading</caption><topicref href=\"a\" anchor=\"x\"/></topicref>"
                    "<topicref type=\"weblink\" href=\"b\"/><topicref href=\"gone\"/>")}},
         {"not-in-toc Topics/b.xml"}},
        {"no table of contents: nothing left out of it", "not-in-toc", {{"Topics/a.xml", topic("A", "x")}}, {}},
        {"a topic listed again, with the same anchor or none", "toc-duplicate",
         {{"Topics/a.xml", topic("A", "<anchor id=\"x\"/>")}, {"Topics/b.xml", topic("B", "x")},
          {"Maps/table_of_contents.xml",
           contents("<topicref href=\"a\"/><topicref href=\"b\"/><topicref><topicref href=\"a\"/></topicref>"
                    "<topicref href=\"a\" anchor=\"x\"/><topicref href=\"a\" anchor=\"x\"/>"
                    "<topicref href=\"A\"/><topicref href=\"gone\"/><topicref href=\"gone\"/>"
                    "<topicref type=\"weblink\" href=\"b\"/>")}},
         {"toc-duplicate Maps/table_of_contents.xml -> a", "toc-duplicate Maps/table_of_contents.xml -> a"}},
    };
    // A failing row prints its name and the loop goes on, so one run shows all rows that broke. An
    // empty expected list, as for a project with no table of contents, means the check must stay
    // silent.
    for (const auto &c : cases)
        EXPECT_EQ(findings(c.files, c.check), c.expected) << c.name;
}

// Compares the whole text output, without a format option, so wording, order, places and the
// closing count are all fixed here.
TEST(ProjectChecks, FindingsStandAtTheirElements)
{
    testing::FixtureProject project;
    project.write_file("P.hmxp", search_path(".\\Gone\\"));
    project.write_file("Topics/a.xml", topic("A", "<image src=\"gone.png\"/>"));
    project.write_file("Baggage/unused.png", "png");
    // One check of each severity is chosen, and the files give one finding for each, so the last
    // line must count one error, one warning and one note.
    const auto result = testing::run_command({"--check", "--only", "missing-image,image-folder-missing,unused-image",
                                              project.folder_text()});
    // The columns point at the start of the element. In the topic, four spaces and the para tag
    // take 10 characters, so the image is at column 11. In the project file, the tags before the
    // config-value take 13 + 8 + 29 = 50 characters, which gives column 51. An image file has no
    // element to point at and gets 1:1.
    EXPECT_EQ(result.out, "Topics/a.xml:5:11: error: image \"gone.png\" is in no image folder [missing-image]\n"
                          "P.hmxp:2:51: warning: image folder \".\\Gone\\\" does not exist [image-folder-missing]\n"
                          "Baggage/unused.png:1:1: note: image \"unused.png\" is shown by no topic [unused-image]\n"
                          "1 error, 1 warning, 1 note in 1 topic\n");
}

// Links to a topic with many anchors: each link looks its anchor up rather
// than going through the target's anchors (links times anchors would take
// minutes here).
TEST(ProjectChecks, AnchorsOfATopicAreLookedUpNotSearched)
{
    // Comparing each link with each anchor would take 150,000 times 150,000, or 22.5 billion,
    // comparisons.
    constexpr int anchor_count = 150'000;
    std::string anchors;
    std::string links;
    for (int i = 0; i < anchor_count; ++i) {
        anchors += "<anchor id=\"a" + std::to_string(i) + "\"/>";
        // Every one of these links names the last anchor, a149999, so a search from the front
        // would pass all the others first. They all resolve and must give no finding.
        links += "<link type=\"topiclink\" href=\"b\" anchor=\"a" + std::to_string(anchor_count - 1) + "\">l</link>";
    }
    // The one link whose anchor does not exist. Its finding proves that the anchors were really
    // looked up and not skipped because of their number.
    links += link("b", "gone");
    EXPECT_EQ(findings({{"Topics/a.xml", topic("A", links)}, {"Topics/b.xml", topic("B", anchors)}}, "anchor-missing"),
              Strings{"anchor-missing Topics/a.xml -> b#gone"});
}

// Folders outside the project: one above it, and one by its absolute path.
// The same folder named twice is listed once.
TEST(ProjectChecks, ImageFoldersOutsideTheProject)
{
    // The project is the subfolder Proj, so Shared lies outside the project but still inside the
    // fixture's own folder.
    testing::FixtureProject root;
    root.write_file("Shared/shown.png", "png");
    root.write_file("Shared/unused.png", "png");
    root.write_file("Proj/Topics/a.xml", topic("A", "<image src=\"shown.png\"/><image src=\"gone.png\"/>"));
    // The absolute path depends on where the fixture lies, so it is built at run time, in the
    // system's own way of writing paths.
    const std::string shared = testing::native(root.folder_text() + "/Shared");
    // Both entries mean the same folder, once relative with a trailing separator and once absolute
    // without one, so comparing the two as text would not show that they are equal.
    root.write_file("Proj/P.hmxp", search_path("..\\Shared\\;" + shared));
    // The command is called directly because the findings helper would check the fixture's top
    // folder instead of Proj.
    const auto result = testing::run_command(
        {"--check", "--only", "missing-image,unused-image,image-folder-missing", "--format", "json",
         testing::native(root.folder_text() + "/Proj")});
    // One line for unused.png shows that the folder was listed once, and that its path is given
    // relative to the project even though it was also named absolutely. Both entries exist, so no
    // folder is reported missing.
    EXPECT_EQ(testing::findings_of(result.out),
              (Strings{"missing-image Topics/a.xml -> gone.png", "unused-image ../Shared/unused.png -> unused.png"}));
}

// An image is a file of the project: a path that climbs out of the project
// folder is never looked up there, and a folder is no image, whatever its name.
TEST(ProjectChecks, ImagesAreFilesInsideTheProjectFolder)
{
    testing::FixtureProject root;
    // Exists on disk one level above the project, so only the rule on climbing out, and not its
    // absence, can make it count as missing.
    root.write_file("secret.png", "png");
    root.write_file("Proj/Graphics/a.png", "png");
    // Makes a folder whose name ends like an image file, inside Baggage, which is searched for
    // images.
    root.write_file("Proj/Baggage/folder.png/inner.png", "png");
    root.write_file("Proj/P.hmxp", search_path(".\\Graphics\\"));
    // Seen from Graphics, "../../Proj/Graphics/a.png" leaves the project and comes back to a real
    // file, yet it counts as climbing out. "../Graphics/a.png" goes up only as far as the project
    // folder and is found.
    root.write_file("Proj/Topics/a.xml",
                    topic("A", "<image src=\"../secret.png\"/><image src=\"../SECRET.PNG\"/>"
                               "<image src=\"../../Proj/Graphics/a.png\"/><image src=\"Topics\"/>"
                               "<image src=\"folder.png\"/><image src=\"../Graphics/a.png\"/>"));
    const auto result = testing::run_command({"--check", "--only", "missing-image,image-case,unused-image", "--format",
                                              "json", testing::native(root.folder_text() + "/Proj")});
    // The path to SECRET.PNG must be missing and not a matter of letter case, since that would
    // mean the outer folder was read. Graphics/a.png is not reported as unused, as the last image
    // shows it, and neither is inner.png, which lies a level below Baggage.
    EXPECT_EQ(testing::findings_of(result.out),
              (Strings{"missing-image Topics/a.xml -> ../secret.png", "missing-image Topics/a.xml -> ../SECRET.PNG",
                       "missing-image Topics/a.xml -> ../../Proj/Graphics/a.png", "missing-image Topics/a.xml -> Topics",
                       "missing-image Topics/a.xml -> folder.png"}));
}

// The check table is the source: a check added, renamed, moved or given another default there must
// be changed in the README too, or this test fails.
TEST(ProjectChecks, TheHelpAndTheReadmeListEveryCheckFromTheTable)
{
    const std::string help = testing::run_command({"--help"}).out;
    // The macro has to be a string literal, as it is joined to the file name at compile time. If
    // the file can't be opened, the text stays empty and the comparison at the end finds no rows.
    std::ifstream readme_file(TAVREL_SOURCE_DIR "/README.md");
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function and not a string.
    const std::string readme((std::istreambuf_iterator<char>(readme_file)), std::istreambuf_iterator<char>());
    // The README's rows: | `name` | default | finds |
    Strings readme_rows;
    // A match starts with the line break before its row and leaves the one after it, which the
    // next row needs, since matches don't overlap. The header has no backticks and is passed over.
    // A name with a digit or capital would not match and so would be lacking from the rows.
    const std::regex row(R"(\n\| `([a-z-]+)` \| ([a-z, ]+) \| [^\n]+ \|)");
    // The iterator refers to both the text and the expression, so they must outlive the loop; a
    // default-made iterator marks the end.
    for (auto at = std::sregex_iterator(readme.begin(), readme.end(), row); at != std::sregex_iterator(); ++at)
        readme_rows.push_back((*at)[1].str() + " (" + (*at)[2].str() + ")");
    Strings table_rows;
    for (const CheckInfo &check : all_checks()) {
        const std::string row = std::string(check.name) + " (" + default_setting_text(check) + ")";
        table_rows.push_back(row);
        // The help needs to contain this text somewhere, in any order. Each check that is lacking
        // is named, as the loop goes on after a failure.
        EXPECT_NE(help.find(row), std::string::npos) << row;
    }
    // Stricter than for the help: the README must have the same rows in the table's order, with
    // none left over.
    EXPECT_EQ(readme_rows, table_rows);
}

} // namespace
} // namespace tavrel
