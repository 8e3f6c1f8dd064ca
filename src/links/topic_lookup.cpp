#include "links/topic_lookup.h"

#include <charconv>
#include <functional>
#include <optional>

namespace tavrel {

namespace {

bool allowed_in_xml(std::uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

void append_utf8(std::string &text, std::uint32_t c)
{
    if (c < 0x80) {
        text += char(c);
    } else if (c < 0x800) {
        text += char(0xC0 | (c >> 6));
        text += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += char(0xE0 | (c >> 12));
        text += char(0x80 | ((c >> 6) & 0x3F));
        text += char(0x80 | (c & 0x3F));
    } else {
        text += char(0xF0 | (c >> 18));
        text += char(0x80 | ((c >> 12) & 0x3F));
        text += char(0x80 | ((c >> 6) & 0x3F));
        text += char(0x80 | (c & 0x3F));
    }
}

// The character a reference's name stands for ("amp", "#38", "#x26"), or nothing.
std::optional<std::uint32_t> referenced_character(std::string_view name)
{
    static constexpr std::pair<std::string_view, char> named[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto &[entity, character] : named) {
        if (name == entity)
            return std::uint32_t(character);
    }
    if (name.size() < 2 || name[0] != '#')
        return std::nullopt;
    int base = 10;
    std::string_view digits = name.substr(1);
    if (digits[0] == 'x') {
        base = 16;
        digits.remove_prefix(1);
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || digits[0] == '+'
        || digits[0] == '-' || !allowed_in_xml(value))
        return std::nullopt;
    return value;
}

// Decodes one UTF-8 character at text[at], moving at behind it. A byte that
// starts no valid sequence stands for itself.
std::uint32_t next_character(std::string_view text, std::size_t &at)
{
    const auto lead = static_cast<unsigned char>(text[at++]);
    const int length = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (length <= 0 || at + std::size_t(length) > text.size())
        return lead;
    std::uint32_t c = lead & (0x3F >> length);
    for (int i = 0; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + std::size_t(i)]);
        if ((next & 0xC0) != 0x80)
            return lead;
        c = (c << 6) | (next & 0x3F);
    }
    at += std::size_t(length);
    return c;
}

// Upper-case letters of Latin, Greek and Cyrillic to their lower case.
std::uint32_t folded(std::uint32_t c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        || (c >= 0x410 && c <= 0x42F))
        return c + 32;
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    if (c == 0x178)
        return 0xFF;
    // Latin Extended-A and parts of Cyrillic pair each capital with the small
    // letter right behind it.
    const bool even_capital = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177) || (c >= 0x460 && c <= 0x481)
        || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F);
    const bool odd_capital = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E) || (c >= 0x4C1 && c <= 0x4CE);
    if ((even_capital && c % 2 == 0) || (odd_capital && c % 2 == 1))
        return c + 1;
    return c;
}

std::uint32_t high_bits(std::size_t hash)
{
    return std::uint32_t(std::uint64_t(hash) >> 32);
}

} // namespace

std::string decode_character_references(std::string_view target)
{
    std::string text;
    text.reserve(target.size());
    std::size_t at = 0;
    while (at < target.size()) {
        const std::size_t amp = target.find('&', at);
        const std::size_t semicolon = amp == std::string_view::npos ? amp : target.find(';', amp + 1);
        if (semicolon == std::string_view::npos) {
            text.append(target.substr(at));
            break;
        }
        text.append(target.substr(at, amp - at));
        if (const auto character = referenced_character(target.substr(amp + 1, semicolon - amp - 1))) {
            append_utf8(text, *character);
            at = semicolon + 1;
        } else {
            text += '&';
            at = amp + 1;
        }
    }
    return text;
}

bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (folded(next_character(a, i)) != folded(next_character(b, j)))
            return false;
    }
    return i == a.size() && j == b.size();
}

std::string fold_case(std::string_view text)
{
    std::string folded_text;
    folded_text.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        const std::uint32_t c = next_character(text, i);
        if (c >= 0x80 && i == start + 1)
            folded_text += text[start]; // a byte that starts no valid sequence stays itself
        else
            append_utf8(folded_text, folded(c));
    }
    return folded_text;
}

TopicIdIndex::TopicIdIndex(const std::vector<std::string> &ids_)
    : ids(ids_.data())
{
    std::size_t capacity = 16;
    while (capacity < 2 * ids_.size())
        capacity *= 2;
    table.resize(capacity);
    mask = capacity - 1;
    first_of_id.resize(ids_.size());
    for (std::size_t i = 0; i < ids_.size(); ++i) {
        Slot &slot = table[slot_of(ids_[i])];
        if (slot.topic == no_topic)
            slot = {high_bits(std::hash<std::string_view>{}(ids_[i])), std::int32_t(i)};
        first_of_id[i] = slot.topic;
    }
}

std::size_t TopicIdIndex::slot_of(std::string_view id) const
{
    const std::size_t hash = std::hash<std::string_view>{}(id);
    // The high bits are kept in the slot to skip most unequal IDs; the low
    // bits pick the slot.
    const std::uint32_t hash_bits = high_bits(hash);
    std::size_t at = hash & mask;
    while (table[at].topic != no_topic
           && (table[at].hash_bits != hash_bits || ids[std::size_t(table[at].topic)] != id))
        at = (at + 1) & mask;
    return at;
}

std::int32_t TopicIdIndex::find_ignoring_case(std::string_view text) const
{
    for (std::size_t i = 0; i < first_of_id.size(); ++i) {
        if (equal_ignoring_case(ids[i], text))
            return std::int32_t(i);
    }
    return no_topic;
}

} // namespace tavrel
