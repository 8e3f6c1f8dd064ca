#pragma once

#include "scan/utf8_text.h" // the letter case rule of find_ignoring_case

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

inline constexpr std::int32_t no_topic = -1;

// The text a link target stands for. A target is an attribute value of its
// topic file, so the authoring tool writes the topic Q&A as "Q&amp;A":
// &lt; &gt; &amp; &quot; &apos;, &#N; and &#xH; become their characters. A
// reference naming no character that XML allows, and any other &name;, stays
// as written.
std::string decode_character_references(std::string_view target);
// The same without a copy: a view of target when it holds no "&", else of
// scratch.
std::string_view decode_character_references(std::string_view target, std::string &scratch);

// Finds topics by ID. Both look-ups give the first topic of the ID in list
// order:
// - find: the ID byte for byte. This is how a link target names a topic in
//   the report, after its character references are decoded.
// - find_ignoring_case: letter case ignored. This is how a clicked link or a
//   typed name finds its row.
class TopicIdIndex
{
public:
    // The IDs' storage must outlive the index; moving the vector keeps it.
    explicit TopicIdIndex(const std::vector<std::string> &ids);
    // The index of same_ids over ids, which hold the same IDs in the same
    // order: taken over rather than hashed again.
    TopicIdIndex(const TopicIdIndex &same_ids, const std::vector<std::string> &ids)
        : TopicIdIndex(same_ids)
    {
        this->ids = ids.data();
    }

    std::int32_t find(std::string_view id) const { return table[slot_of(id)].topic; }
    // The first topic whose ID equals that of topic.
    std::int32_t first_of(std::size_t topic) const { return first_of_id[topic]; }
    std::int32_t find_ignoring_case(std::string_view text) const;

private:
    struct Slot
    {
        std::uint32_t hash_bits = 0;
        std::int32_t topic = no_topic;
    };
    // The slot that holds id, or the empty slot where it belongs.
    std::size_t slot_of(std::string_view id) const;

    const std::string *ids;
    // Open addressing keeps a look-up to a slot or two and one ID, where a
    // node-based map chases pointers.
    std::vector<Slot> table;
    std::size_t mask = 0;
    std::vector<std::int32_t> first_of_id;
};

} // namespace tavrel
