/*
 * Decodes the character references in link targets and looks topics up by ID. Decoding is one
 * left-to-right pass that turns recognised references into UTF-8 and copies the rest. The index is
 * a hash table with linear probing, filled once in the constructor; the constructor and the exact
 * look-up share slot_of, while the look-up that ignores case scans the IDs in list order.
 */
#include "links/topic_lookup.h"

#include "scan/utf8_text.h"

#include <charconv>
#include <functional>
#include <optional>

namespace tavrel {

namespace {

// Leaves out zero, most control characters, the surrogates 0xD800 to 0xDFFF, and 0xFFFE and
// 0xFFFF.
bool allowed_in_xml(std::uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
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
    // Only a lower-case x marks hexadecimal: "#x26" is 38, the same '&' as "#38", while "#X26"
    // fails as a decimal number.
    if (digits[0] == 'x') {
        base = 16;
        digits.remove_prefix(1);
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // The digits must be used up to the end, so "#38a" is refused; a value beyond 32 bits sets
    // error.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || digits[0] == '+'
        || digits[0] == '-' || !allowed_in_xml(value))
        return std::nullopt;
    return value;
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
            append_utf8(text, char32_t(*character));
            at = semicolon + 1;
        } else {
            // The search resumes right behind this '&', so a reference inside the refused stretch
            // is still found: "&x&lt;" gives "&x<".
            text += '&';
            at = amp + 1;
        }
    }
    return text;
}

std::string_view decode_character_references(std::string_view target, std::string &scratch)
{
    if (target.find('&') == std::string_view::npos)
        return target;
    scratch = decode_character_references(target);
    return scratch;
}

TopicIdIndex::TopicIdIndex(const std::vector<std::string> &ids_)
    : ids(ids_.data())
{
    std::size_t capacity = 16;
    // At least half the slots stay empty, so probing ends at one; a power of two makes mask work.
    // Nine IDs need 18 and get 32.
    while (capacity < 2 * ids_.size())
        capacity *= 2;
    table.resize(capacity);
    mask = capacity - 1;
    first_of_id.resize(ids_.size());
    for (std::size_t i = 0; i < ids_.size(); ++i) {
        Slot &slot = table[slot_of(ids_[i])];
        // A repeated ID leaves the slot to its first topic: IDs A, B, A give first_of_id 0, 1, 0.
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
