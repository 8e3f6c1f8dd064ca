#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

struct GoOutcome;

// Every file a GO run reads: the topic files, the table of contents and the
// project files, and the ignore file when one was read. An output never
// replaces one of them.
std::vector<std::string> files_read(const GoOutcome &outcome, const std::optional<std::string> &ignore_file);

// The input that path names, when it names one, compared as files rather
// than as text, so that other spellings and links are caught too.
std::optional<std::string> input_at(const std::string &path, const std::vector<std::string> &inputs);

// "Sorry, failed to write the findings to "out.json": No such file or directory."
std::string described_failure(std::string_view what, std::string_view where, int error);

using TextWriter = std::function<void(std::ostream &)>;

// Writes the text to path, replacing what is there only once all of it is
// written; a failure is said on err, what names the text in the message
// ("findings", "baseline", "page").
bool write_file_replacing(const std::string &path, std::string_view what, const TextWriter &write, std::ostream &err);

} // namespace tavrel
