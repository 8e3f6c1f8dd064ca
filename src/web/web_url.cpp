/*
 * Splits http and https URLs into the parts a request needs, and joins a Location value to the URL
 * it came from. Both jobs start with url_scheme: parse_web_url uses it to turn down other schemes,
 * resolve_url to spot a location that is already absolute. The functions share no state, and
 * resolve_url returns plain joined text that it does not check as a web URL.
 */
#include "web/web_url.h"

#include "scan/utf8_text.h"

#include <algorithm>

namespace tavrel {

namespace {

std::string lower_case(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), ascii_lower);
    return lower;
}

} // namespace

std::optional<std::string> url_scheme(std::string_view url)
{
    const std::size_t colon = url.find(':');
    // The colon tests come first, so url[0] is not read from an empty text.
    if (colon == 0 || colon == std::string_view::npos || !is_ascii_letter(url[0]))
        return std::nullopt;
    const std::string_view scheme = url.substr(0, colon);
    const bool well_formed = std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    });
    return well_formed ? std::optional(lower_case(scheme)) : std::nullopt;
}

std::optional<WebUrl> parse_web_url(std::string_view url)
{
    WebUrl parts;
    const auto scheme = url_scheme(url);
    if (!scheme || (*scheme != "http" && *scheme != "https"))
        return std::nullopt;
    parts.scheme = *scheme;
    std::string_view rest = url.substr(scheme->size() + 1);
    if (!rest.starts_with("//"))
        return std::nullopt;
    rest.remove_prefix(2);
    // The fragment goes first, so a "/", "?" or "@" inside it cannot be mistaken for part of the
    // authority or path.
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        const std::string_view fragment = rest.substr(hash + 1);
        parts.fragment = percent_decoded(fragment).value_or(std::string(fragment));
        rest = rest.substr(0, hash);
    }
    const std::size_t authority_end = std::min(rest.find_first_of("/?"), rest.size());
    std::string_view authority = rest.substr(0, authority_end);
    // Credentials in a URL are never sent.
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    // The port is dropped from host but stays in address. A bracketed IPv6 host keeps its
    // brackets; with no "]", npos + 1 wraps to 0 and the empty host is refused below.
    std::string_view host = authority;
    if (host.starts_with('['))
        host = host.substr(0, host.find(']') + 1);
    else
        host = host.substr(0, host.find(':'));
    if (host.empty())
        return std::nullopt;
    parts.host = lower_case(host);
    parts.address = parts.scheme + "://" + std::string(authority) + std::string(rest.substr(authority_end));
    return parts;
}

std::string resolve_url(std::string_view base, std::string_view location)
{
    if (url_scheme(location))
        return std::string(location);
    const std::size_t scheme_end = base.find("://");
    if (scheme_end == std::string_view::npos)
        return std::string(location);
    if (location.starts_with("//"))
        return std::string(base.substr(0, scheme_end + 1)) + std::string(location);
    const std::size_t path_start = std::min(base.find_first_of("/?#", scheme_end + 3), base.size());
    const std::string_view origin = base.substr(0, path_start);
    std::string_view path = base.substr(path_start);
    path = path.substr(0, std::min(path.find('#'), path.size()));
    if (location.starts_with('/'))
        return std::string(origin) + std::string(location);
    const std::string_view path_only = path.substr(0, std::min(path.find('?'), path.size()));
    if (location.empty() || location.starts_with('#'))
        return std::string(origin) + std::string(path) + std::string(location);
    if (location.starts_with('?'))
        return std::string(origin) + std::string(path_only) + std::string(location);
    const std::size_t last_slash = path_only.rfind('/');
    const std::string_view folder = last_slash == std::string_view::npos ? "/" : path_only.substr(0, last_slash + 1);
    return std::string(origin) + std::string(folder) + std::string(location);
}

} // namespace tavrel
