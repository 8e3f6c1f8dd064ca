#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// A page that answered as it should, as the cache keeps it: failures are
// never kept, so that they are asked again.
struct CachedPage
{
    std::int64_t checked = 0;           // seconds since 1970, UTC
    std::string moved_to;               // where a permanent redirect led; empty: none
    std::vector<std::string> fragments; // the ids looked for and found on it
};

using Warning = std::function<void(std::string_view message)>;

// What earlier runs learnt of web pages, by the address asked for: one JSON
// file, written as a new file that takes the old one's place.
class WebCache
{
public:
    // Reads the file; one that is not there is an empty cache, and so is a
    // damaged one, which warn is told about.
    static WebCache read(const std::string &path, const Warning &warn);

    // The page when it was checked less than max_age seconds before now
    // and its entry knows every fragment of those wanted.
    const CachedPage *fresh(const std::string &address, const std::vector<std::string> &fragments, std::int64_t now,
                            std::int64_t max_age) const;
    void keep(const std::string &address, CachedPage page) { pages[address] = std::move(page); }
    // Writes the pages younger than max_age, making the file's folder when
    // it is missing; a failure is told to warn.
    void write(const std::string &path, std::int64_t now, std::int64_t max_age, const Warning &warn) const;

private:
    std::map<std::string, CachedPage> pages;
};

// Where the cache lives by default: $XDG_CACHE_HOME/tavrel (else
// ~/.cache/tavrel), %LOCALAPPDATA%\Tavrel on Windows; nothing when the
// environment names no such folder.
std::optional<std::string> default_web_cache_path();

} // namespace tavrel
