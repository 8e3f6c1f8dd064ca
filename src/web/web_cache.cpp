/*
 * Keeps the results of earlier page checks in a JSON file and decides whether one can still be
 * used. read loads the file into the pages map, fresh looks a page up there, and write puts back
 * the entries that are still young enough, so old ones drop out of the file. A file that cannot be
 * read, parsed or written is reported through warn, and the run goes on without it.
 */
#include "web/web_cache.h"

#include "scan/file_reading.h"
#include "scan/file_writing.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace tavrel {

namespace {

constexpr int cache_version = 1;

// A time in the future counts as too old, so a clock set back cannot keep an entry alive. With now
// 1000 and max_age 100, 901 passes while 900 and 1001 do not.
bool young_enough(std::int64_t checked, std::int64_t now, std::int64_t max_age)
{
    return checked <= now && now - checked < max_age;
}

} // namespace

WebCache WebCache::read(const std::string &path, const Warning &warn)
{
    WebCache cache;
    std::string buffer;
    const FileReadResult read = read_whole_file(path, buffer);
    if (!read.ok) {
        if (!read.missing)
            warn("cannot read the web cache \"" + path + "\" (" + read.error + "); it is not used");
        return cache;
    }
    try {
        const nlohmann::json document = nlohmann::json::parse(std::string_view(buffer.data(), read.size));
        // at and get throw on a missing key or a wrong type, so such a file ends in the catch
        // below, like one that is not JSON.
        if (document.at("web-cache").get<int>() != cache_version)
            throw std::runtime_error("not a web cache of version 1");
        for (const auto &[address, entry] : document.at("pages").items()) {
            CachedPage page;
            page.checked = entry.at("checked").get<std::int64_t>();
            if (entry.contains("moved-to"))
                page.moved_to = entry.at("moved-to").get<std::string>();
            if (entry.contains("fragments"))
                page.fragments = entry.at("fragments").get<std::vector<std::string>>();
            cache.pages[address] = std::move(page);
        }
    } catch (const std::exception &error) {
        warn("the web cache \"" + path + "\" is damaged (" + error.what() + "); it is not used");
        // Entries read before the error go too: the cache is used whole or not at all.
        cache.pages.clear();
    }
    return cache;
}

// The pointer leads into the map, so it must not outlive the cache, and a later keep for the same
// address changes what it shows.
const CachedPage *WebCache::fresh(const std::string &address, const std::vector<std::string> &fragments,
                                  std::int64_t now, std::int64_t max_age) const
{
    const auto found = pages.find(address);
    if (found == pages.end() || !young_enough(found->second.checked, now, max_age))
        return nullptr;
    const std::vector<std::string> &known = found->second.fragments;
    // One unknown fragment is enough to ask again: the entry does not say whether that id is
    // absent from the page or was not looked for.
    for (const std::string &fragment : fragments)
        if (std::find(known.begin(), known.end(), fragment) == known.end())
            return nullptr;
    return &found->second;
}

void WebCache::write(const std::string &path, std::int64_t now, std::int64_t max_age, const Warning &warn) const
{
    // ordered_json keeps the order of insertion, so the tool and version stay at the top of the
    // file.
    nlohmann::ordered_json document = {{"tool", "tavrel"}, {"web-cache", cache_version}};
    nlohmann::ordered_json written_pages = nlohmann::ordered_json::object();
    for (const auto &[address, page] : pages) {
        if (!young_enough(page.checked, now, max_age))
            continue;
        nlohmann::ordered_json entry = {{"checked", page.checked}};
        if (!page.moved_to.empty())
            entry["moved-to"] = page.moved_to;
        if (!page.fragments.empty())
            entry["fragments"] = page.fragments;
        written_pages[address] = std::move(entry);
    }
    document["pages"] = std::move(written_pages);
    std::error_code ignored; // a folder that cannot be made fails the write, which says why
    std::filesystem::create_directories(path_from_utf8(path).parent_path(), ignored);
    std::ostringstream failure;
    // Invalid UTF-8 is replaced because dump would by default throw on it.
    const std::string text = document.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (!write_file_replacing(
            path, "web cache", [&](std::ostream &file) { file << text; }, failure))
        warn(failure.str());
}

std::optional<std::string> default_web_cache_path()
{
    // Platform place: the user's cache folder.
#ifdef _WIN32
    if (const wchar_t *local = _wgetenv(L"LOCALAPPDATA"); local && *local)
        return utf8_from_path(std::filesystem::path(local) / "Tavrel" / "web-cache.json");
    return std::nullopt;
#else
    // A relative XDG_CACHE_HOME is passed over, as the XDG rules ask, and HOME is tried next.
    if (const char *cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/')
        return std::string(cache) + "/tavrel/web-cache.json";
    if (const char *home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.cache/tavrel/web-cache.json";
    return std::nullopt;
#endif
}

} // namespace tavrel
