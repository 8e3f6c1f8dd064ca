/*
 * Gives tests a project folder of their own under the temporary directory, fills it with topic
 * files, and deletes it when the fixture is destroyed. Paths come in as UTF-8 text relative to the
 * root, and topic_xml builds the contents that write_file stores.
 */
#include "fixture_project.h"

#include "scan/file_reading.h"
#include "scan/project_paths.h"
#include "scan/topic_inventory.h"

#include <atomic>
#include <fstream>
#include <random>

namespace tavrel::testing {

FixtureProject::FixtureProject()
{
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    // create_directories accepts a folder that already exists, so the name must be unique: the
    // counter separates fixtures within one process, the random number separates processes running
    // at the same time.
    root_ = std::filesystem::temp_directory_path()
        / ("tavrel-fixture-" + std::to_string(random()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(root_);
}

namespace {

// Removes a tree, trying each entry once. std::filesystem::remove_all can go
// on for ever on Windows when another handle holds a folder of the tree open
// for a moment (a window still following the project): the folder removed
// stays listed until that handle closes, and remove_all lists it again.
void remove_tree(const std::filesystem::path &folder)
{
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code ignored;
        // is_directory follows links, so the symlink test comes first: a link to a folder is
        // removed itself, and the files it points to stay.
        if (!entry->is_symlink(ignored) && entry->is_directory(ignored))
            remove_tree(entry->path());
        else
            std::filesystem::remove(entry->path(), ignored);
    }
    // Fails without throwing if an entry could not be removed, so the destructor lets no error out
    // and the rest of the tree stays behind.
    std::filesystem::remove(folder, error);
}

} // namespace

FixtureProject::~FixtureProject()
{
    remove_tree(root_);
}

std::string FixtureProject::folder_text() const
{
    return utf8_from_path(root_);
}

void FixtureProject::write_file(std::string_view relative_path, std::string_view bytes) const
{
    const auto path = root_ / path_from_utf8(relative_path);
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps the "\r\n" of topic_xml as written on Windows. The stream closes on
    // return, so the bytes have left its buffer by then.
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), std::streamsize(bytes.size()));
}

void FixtureProject::make_folder(std::string_view relative_path) const
{
    std::filesystem::create_directories(root_ / path_from_utf8(relative_path));
}

std::string topic_xml(std::string_view title, const std::vector<std::string> &link_targets)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<topic template=\"Default\">\r\n"
                      "  <title translate=\"true\">";
    xml.append(title).append("</title>\r\n  <body>\r\n    <para>");
    for (const std::string &target : link_targets)
        xml.append("<link displaytype=\"text\" defaultstyle=\"true\" type=\"topiclink\" href=\"")
            .append(target)
            .append("\" styleclass=\"Normal\">see</link> ");
    xml.append("</para>\r\n  </body>\r\n</topic>\r\n");
    return xml;
}

std::string native(std::string_view path)
{
    std::string result(path);
    for (char &c : result)
        if (c == '/')
            c = path_separator;
    return result;
}

std::vector<std::vector<std::string>> as_vectors(const LinkLists &link_lists)
{
    std::vector<std::vector<std::string>> lists;
    for (std::size_t topic = 0; topic < link_lists.size(); ++topic) {
        const auto targets = link_lists[topic];
        // Copies the targets, so the result does not depend on link_lists. A topic without links
        // gives an empty list, which keeps indexes equal to topic numbers.
        lists.emplace_back(targets.begin(), targets.end());
    }
    return lists;
}

} // namespace tavrel::testing
