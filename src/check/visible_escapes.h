#pragma once

#include <string>
#include <string_view>

namespace tavrel {

// Text from a project as Tavrel prints it (text findings, messages on
// standard error) or puts it where XML cannot hold every character: always
// one line, and nothing that a terminal, a CI log or an XML parser acts on.
// Line breaks, control characters, bidirectional controls and zero-width
// characters become visible escapes ("\n", "\x1B", "\u0085", "\u202E");
// bytes that are no UTF-8 become "\xFF", or U+FFFD where only UTF-8 may
// stand.
enum class BadBytes { escaped, replaced };
void append_visible(std::string &result, std::string_view text, BadBytes bad_bytes = BadBytes::escaped);
std::string visible(std::string_view text, BadBytes bad_bytes = BadBytes::escaped);

} // namespace tavrel
