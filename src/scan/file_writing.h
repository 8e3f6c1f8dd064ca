#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace tavrel {

// A file written as a new file beside it that then takes its place, so that
// a failure at any step leaves the old file as it was. A link is followed,
// so that its target gets the text; a device or pipe (/dev/stdout) is
// written directly.
//
// The new file is made with the mode the old one has (a new target: the
// mode any new file gets), so that no one reads the text while it is
// written who could not read the old file. A file that is write-protected
// (no one may write it) or that the user may not write is not replaced. An
// interrupted program (SIGINT, SIGTERM, SIGHUP; Ctrl+C or a closed console
// on Windows) removes the new files it was writing.
class FileReplacement
{
public:
    explicit FileReplacement(const std::string &target);
    ~FileReplacement(); // removes the new file unless it took the target's place
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;

    // Why the new file could not be made, or took the target's place;
    // empty while all is well.
    const std::string &failure() const { return m_failure; }
    // Where to write the text: the new file, or the target itself when it
    // is written directly.
    const std::string &path_to_write() const { return m_path_to_write; }
    // The new file, written and closed, takes the target's place; false,
    // with failure() set, when it cannot.
    bool finish();

private:
    std::string m_target;
    std::string m_path_to_write;
    std::string m_failure;
    int m_cleanup_slot = -1; // where an interrupt finds the new file; -1: none
    bool m_replacing = false;
    bool m_old_exists = false;
};

// The system's text for an errno value, or "" for 0.
std::string error_text(int error);

// "Sorry, failed to write the findings to "out.json": No such file or directory."
std::string described_failure(std::string_view what, std::string_view where, std::string_view reason);

using TextWriter = std::function<void(std::ostream &)>;

// Writes the text to path through a FileReplacement; a failure is said on
// err, what naming the text in the message ("findings", "baseline", "page").
bool write_file_replacing(const std::string &path, std::string_view what, const TextWriter &write, std::ostream &err);

} // namespace tavrel
