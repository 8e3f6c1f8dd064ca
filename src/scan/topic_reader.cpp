#include "scan/topic_reader.h"

#include "scan/file_reading.h"
#include "scan/text_decoding.h"
#include "scan/topic_inventory.h"

#include <algorithm>
#include <functional>

namespace tavrel {

namespace {

constexpr std::string_view opening_title_start = "<title";
constexpr std::string_view closing_title_tag = "</title>";
constexpr std::string_view link_pattern = "type=\"topiclink\" href=\"";

bool is_tag_white_space(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Position just behind the opening title tag: the first "<title" followed by
// ">" or white space, ending at the next ">".
std::optional<std::size_t> find_title_start(std::string_view text)
{
    for (std::size_t at = text.find(opening_title_start); at != std::string_view::npos;
         at = text.find(opening_title_start, at + 1)) {
        const std::size_t next = at + opening_title_start.size();
        if (next >= text.size())
            return std::nullopt;
        if (text[next] == '>' || is_tag_white_space(text[next])) {
            const std::size_t tag_end = text.find('>', next);
            if (tag_end == std::string_view::npos)
                return std::nullopt;
            return tag_end + 1;
        }
    }
    return std::nullopt;
}

const std::boyer_moore_horspool_searcher<std::string_view::const_iterator> link_searcher(
    link_pattern.begin(), link_pattern.end());

std::size_t find_link_pattern(std::string_view text, std::size_t from)
{
    const auto hit = std::search(text.begin() + from, text.end(), link_searcher);
    return hit == text.end() ? std::string_view::npos : std::size_t(hit - text.begin());
}

} // namespace

std::string parse_topic_text(std::string_view text, const LinkVisitor &on_link)
{
    text = text.substr(0, text.find('\0'));
    std::string title;
    std::string scratch;

    std::size_t position = 0;
    if (const auto title_start = find_title_start(text)) {
        position = *title_start;
        const std::size_t title_end = text.find(closing_title_tag, position);
        if (title_end != std::string_view::npos)
            title = normalize_line_breaks(text.substr(position, title_end - position));
    }

    for (std::size_t handled = 0; handled < max_links_per_file; ++handled) {
        const std::size_t hit = find_link_pattern(text, position);
        if (hit == std::string_view::npos)
            break;
        position = hit + link_pattern.size();
        const std::size_t quote = text.find('"', position);
        if (quote == std::string_view::npos)
            break; // no later pattern can follow either
        // The next search starts at the target's first character.
        on_link(normalize_line_breaks(text.substr(position, quote - position), scratch));
    }
    return title;
}

std::string topic_id_from_file_name(std::string_view file_name)
{
    std::string id;
    id.reserve(file_name.size());
    for (std::size_t i = 0; i < file_name.size();) {
        const std::string_view rest = file_name.substr(i, 4);
        const bool is_extension = rest.size() == 4 && rest[0] == '.' && (rest[1] | 0x20) == 'x'
            && (rest[2] | 0x20) == 'm' && (rest[3] | 0x20) == 'l';
        if (is_extension) {
            i += 4;
        } else {
            id += file_name[i];
            ++i;
        }
    }
    return id;
}

std::optional<ReadFailure> read_topic_files(TopicInventory &inventory, std::string_view topics_root)
{
    std::string buffer;
    std::string scratch;
    for (std::size_t i = 0; i < inventory.size(); ++i) {
        std::string path;
        path.reserve(topics_root.size() + inventory.folder_list[i].size() + inventory.topic_list[i].size());
        path.append(topics_root).append(inventory.folder_list[i]).append(inventory.topic_list[i]);

        const FileReadResult read = read_whole_file(path, buffer);
        if (!read.ok)
            return ReadFailure{i, std::move(path), read.error};

        const std::string_view text = decode_to_utf8(std::string_view(buffer.data(), read.size), scratch);
        const auto add_link = [&](std::string_view target) { inventory.add_link(i, target); };
        inventory.set_title(i, parse_topic_text(text, add_link));
        inventory.set_topic_id(i, topic_id_from_file_name(inventory.topic_list[i]));
    }
    return std::nullopt;
}

} // namespace tavrel
