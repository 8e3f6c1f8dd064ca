#include "fixture_project.h"
#include "scan/project_paths.h"
#include "scan/topic_inventory.h"
#include "scan/topic_scan.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using testing::native;

TEST(TopicScan, FindsXmlEntriesOfTheFiveFoldersInOrderWithoutRecursing)
{
    testing::FixtureProject project;
    for (std::string_view file : {"Topics/b.xml", "Topics/A.XML", "Topics/.hidden.xml", "Topics/notes.txt",
                                  "Topics/Dummy/Intro.xml", "Topics/Snippets/s.xml",
                                  "Topics/Invisible/Multitopics/m.xml", "Topics/Invisible/i.xml",
                                  "Topics/Other/o.xml", "Topics/Snippets/Deeper/d.xml", "Topics/Intro.xml"})
        project.write_file(file, "x");
    project.make_folder("Topics/Old.xml");

    TopicInventory inventory;
    inventory.add_topic_file("left over", "from before");
    scan_project(inventory, make_project_paths(project.folder_text()));

    const std::vector<std::string> names = {".hidden.xml", "A.XML", "b.xml", "Intro.xml", "Old.xml",
                                            "s.xml", "i.xml", "m.xml", "Intro.xml"};
    const std::vector<std::string> prefixes = {"", "", "", "", "", native("Snippets/"), native("Invisible/"),
                                               native("Invisible/Multitopics/"), native("Dummy/")};
    EXPECT_EQ(inventory.topic_list, names);
    EXPECT_EQ(inventory.folder_list, prefixes);
    EXPECT_EQ(inventory.title_list, std::vector<std::string>(names.size()));
    EXPECT_EQ(testing::as_vectors(inventory.link_lists), std::vector<std::vector<std::string>>(names.size()));
    EXPECT_EQ(inventory.links_found, 0);
    EXPECT_TRUE(inventory.lists_consistent());
}

TEST(TopicScan, MissingProjectGivesAnEmptyInventory)
{
    TopicInventory inventory;
    scan_project(inventory, make_project_paths(native("/no/such/folder/anywhere")));
    EXPECT_EQ(inventory.size(), 0u);
    EXPECT_TRUE(inventory.lists_consistent());
}

TEST(TopicScan, XmlExtensionIgnoresCase)
{
    for (std::string_view name : {"a.xml", "a.XML", "a.XmL", ".xml"})
        EXPECT_TRUE(has_xml_extension(name)) << name;
    for (std::string_view name : {"a.xmlx", "a.xm", "axml", "a.xml.bak", "xml"})
        EXPECT_FALSE(has_xml_extension(name)) << name;
}

TEST(TopicScan, NtfsNameOrder)
{
    // Letters compare upper-cased, so "_" (0x5F) sorts after every letter;
    // names equal but for case sort by their raw bytes.
    const std::vector<std::string> sorted = {"aB.xml", "ABC.xml", "abc.xml", "abcd.xml", "A_b.xml", "b.xml",
                                             "\xC3\x84rger.xml"};
    for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
        EXPECT_TRUE(ntfs_name_less(sorted[i], sorted[i + 1])) << sorted[i] << " < " << sorted[i + 1];
        EXPECT_FALSE(ntfs_name_less(sorted[i + 1], sorted[i])) << sorted[i + 1] << " < " << sorted[i];
    }
}

} // namespace
} // namespace tavrel
