#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// A URL taken apart as far as asking for it needs.
struct WebUrl
{
    std::string scheme;   // lower case: "https"
    std::string host;     // lower case, without credentials or port
    std::string address;  // what is asked for: no credentials, no fragment
    std::string fragment; // after "#", percent-decoded; empty: none
};

// The scheme of a URL ("mailto"), lower case; nothing without one.
std::optional<std::string> url_scheme(std::string_view url);

// An absolute http or https URL taken apart; nothing for any other.
std::optional<WebUrl> parse_web_url(std::string_view url);

// Where a Location header leads from base: absolute, "//host/..",
// "/path", "?query" or a path relative to base's folder.
std::string resolve_url(std::string_view base, std::string_view location);

} // namespace tavrel
