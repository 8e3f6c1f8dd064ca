/*
 * Checks how a raw folder text turns into the folders and display text built from it. The first
 * test takes the collapsing of separators by itself and the last takes the trimming by itself. The
 * two between them run make_project_paths, whose results show both steps at work together with the
 * fixed subfolders it appends.
 */
#include "fixture_project.h"
#include "scan/project_paths.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using testing::native;

TEST(CollapseSeparators, RunOfNBecomesNMinusHalfN)
{
    // Three separators become 3 - 1 = 2 and four become 4 - 2 = 2, so a result can still hold a
    // doubled separator.
    const struct { std::string_view in, out; } cases[] = {
        {"a/b", "a/b"}, {"a//b", "a/b"}, {"a///b", "a//b"}, {"a////b", "a//b"}, {"//net/x", "/net/x"}, {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(collapse_separators(native(c.in)), native(c.out)) << c.in;
}

TEST(ProjectPaths, FolderTextVariantsGiveTheSamePaths)
{
    struct Case { std::string_view folder_box, folder, topics_root, project_path_text; };
    // Outer blanks and a closing separator make no difference to the paths. An empty text still
    // gives a path, /Topics/ at the root, and not an empty one.
    const Case cases[] = {
        {"/help/proj", "/help/proj/Topics/", "/help/proj/Topics/", "/help/proj/ ... ..."},
        {"/help/proj/", "/help/proj/Topics/", "/help/proj/Topics/", "/help/proj/ ... ..."},
        {" \t/help/proj/\r\n ", "/help/proj/Topics/", "/help/proj/Topics/", "/help/proj/ ... ..."},
        {"//net/proj", "/net/proj/Topics/", "/net/proj/Topics/", "/net/proj/ ... ..."},
        {"/a///b", "/a//b/Topics/", "/a//b/Topics/", "/a//b/ ... ..."},
        {"", "/Topics/", "/Topics/", "/ ... ..."},
    };
    for (const Case &c : cases) {
        const ProjectPaths paths = make_project_paths(native(c.folder_box));
        EXPECT_EQ(paths.topic_folders[0].folder, native(c.folder)) << c.folder_box;
        EXPECT_EQ(paths.topics_root, native(c.topics_root)) << c.folder_box;
        EXPECT_EQ(paths.project_path_text, native(c.project_path_text)) << c.folder_box;
    }
}

TEST(ProjectPaths, FiveTopicFoldersInOrder)
{
    const ProjectPaths paths = make_project_paths(native("/p"));
    const std::pair<std::string_view, std::string_view> expected[] = {
        {"/p/Topics/", ""},
        {"/p/Topics/Snippets/", "Snippets/"},
        {"/p/Topics/Invisible/", "Invisible/"},
        {"/p/Topics/Invisible/Multitopics/", "Invisible/Multitopics/"},
        {"/p/Topics/Dummy/", "Dummy/"},
    };
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(paths.topic_folders[i].folder, native(expected[i].first));
        EXPECT_EQ(paths.topic_folders[i].folder_prefix, native(expected[i].second));
    }
}

TEST(ProjectPaths, TrimOnlyRemovesCodesUpTo32)
{
    // Codes 1, 31 and 32 go from the ends, while 127 stays and so shields the space before it.
    EXPECT_EQ(trim_folder_text("\x01\x1f proj \x7f\x20"), "proj \x7f");
    EXPECT_EQ(trim_folder_text(" \t\n"), "");
}

} // namespace
} // namespace tavrel
