#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {
class LinkLists;
}

namespace tavrel::testing {

// A project folder in the temporary directory, removed again at the end of the test.
class FixtureProject
{
public:
    FixtureProject();
    ~FixtureProject();
    FixtureProject(const FixtureProject &) = delete;
    FixtureProject &operator=(const FixtureProject &) = delete;

    const std::filesystem::path &root() const { return root_; }
    // The root as the user would type it into the folder box.
    std::string folder_text() const;
    // Writes bytes to a file below the root, making its folders.
    void write_file(std::string_view relative_path, std::string_view bytes) const;
    void make_folder(std::string_view relative_path) const;

private:
    std::filesystem::path root_;
};

// The text of an HM7-like topic file with a translatable title and topic links.
std::string topic_xml(std::string_view title, const std::vector<std::string> &link_targets);

// Every topic's link targets, for comparing with expected lists.
std::vector<std::vector<std::string>> as_vectors(const LinkLists &link_lists);

// '/' replaced by the platform's path separator.
std::string native(std::string_view path);

} // namespace tavrel::testing
